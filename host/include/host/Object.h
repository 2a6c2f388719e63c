#pragma once
// Host stand-in: the host's side of an MObject. Every host object (node, attribute, data,
// component, plug-in) derives from ObjectImpl and names its kind; MObject shares ownership
// of it.
#include <maya/MFn.h>
#include <maya/MObject.h>

#include <memory>
#include <string>

namespace host {

class ObjectImpl {
public:
    virtual ~ObjectImpl() = default;
    virtual MFn::Type apiType() const = 0;
    // Whether the object also answers to `type`; by default through the kind chain of MFn.
    virtual bool hasFn(MFn::Type type) const { return MFn::isA(apiType(), type); }
    // False once the object was removed from the scene while something still holds it
    // (for example the undo queue).
    virtual bool isValid() const { return true; }
};

// The object behind a loaded plug-in (what initializePlugin receives).
class PluginObject : public ObjectImpl {
public:
    PluginObject(std::string name, std::string path) : name_(std::move(name)), path_(std::move(path)) {}
    MFn::Type apiType() const override { return MFn::kPlugin; }
    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }

    // What MFnPlugin was given at load.
    std::string vendor;
    std::string version;

private:
    std::string name_;
    std::string path_;
};

// The object of `impl` as the given implementation type, or null.
template <class T>
T* objectAs(const MObject& object)
{
    return dynamic_cast<T*>(object.impl().get());
}

}  // namespace host
