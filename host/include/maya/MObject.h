#pragma once
// Host stand-in: a handle to a host object (node, attribute, data, component, plug-in).
// It shares ownership of the host's internal object, so copies refer to the same object and
// compare equal; the null object refers to nothing.
#include <maya/MFn.h>

#include <memory>

namespace host {
class ObjectImpl;
}

class MObject {
public:
    MObject() = default;
    explicit MObject(std::shared_ptr<host::ObjectImpl> impl) : impl_(std::move(impl)) {}

    bool isNull() const { return !impl_; }
    MFn::Type apiType() const;
    bool hasFn(MFn::Type type) const;
    const char* apiTypeStr() const { return MFn::typeName(apiType()); }

    bool operator==(const MObject& other) const { return impl_ == other.impl_; }
    bool operator!=(const MObject& other) const { return impl_ != other.impl_; }

    // The host's side of the object, for host code (see <host/Object.h>).
    const std::shared_ptr<host::ObjectImpl>& impl() const { return impl_; }

    static const MObject kNullObj;

private:
    std::shared_ptr<host::ObjectImpl> impl_;
};
