#pragma once
// The host's binding module (maya._host): the small internal face that maya.cmds,
// maya.OpenMaya, maya.api.OpenMaya and maya.standalone are written on.
#include <maya/MDagPath.h>
#include <maya/MObject.h>
#include <maya/MObjectHandle.h>
#include <maya/MStatus.h>

#include <pybind11/pybind11.h>

#include <string>

namespace hostbinding {

namespace py = pybind11;

// Raises RuntimeError with the host's text when `status` failed.
void check(const MStatus& status, const char* what);

// Raises RuntimeError when no host session runs (the scene is not there).
void requireSession();

// Holds the scene lock (host::sceneMutex) for the length of a binding call, so that calls
// from several Python threads reach the scene one at a time. A call that has to wait lets
// go of the interpreter lock meanwhile: the thread holding the scene may be running Python.
class SceneEntry {
public:
    SceneEntry();
    ~SceneEntry();
    SceneEntry(const SceneEntry&) = delete;
    SceneEntry& operator=(const SceneEntry&) = delete;
};
// The extra of every binding function that reaches the scene.
using SceneCall = py::call_guard<SceneEntry>;

// A host object as Python holds it. A node is watched through a handle, never owned, so
// Python never keeps a deleted node alive nor touches it: every use checks that it is still
// in the scene (undo of the delete brings it back). Other objects (attributes, data) have
// no owner in the scene and are held.
class HostObject {
public:
    HostObject() = default;
    explicit HostObject(const MObject& object);

    bool isNull() const { return handle_.isNull() && held_.isNull(); }
    // The node is alive and in the scene (or the object is held).
    bool isValid() const;
    // The object still exists (a deleted node lives while the undo queue holds it).
    bool isAlive() const;
    // The object, or RuntimeError when it was deleted.
    MObject object() const;
    // The object or the null object, without raising.
    MObject objectOrNull() const;

    bool operator==(const HostObject& other) const;
    std::size_t hash() const { return handle_.hashCode(); }

private:
    MObjectHandle handle_;
    MObject held_;
};

void bindMath(py::module_& m);
void bindNodes(py::module_& m);

}  // namespace hostbinding
