#pragma once
// Host stand-in: a handle that watches an object without keeping it. isAlive: the object
// still exists; isValid: it exists and has not been removed from the scene. The hash code
// stays the same for the life of the handle.
#include <maya/MObject.h>

#include <memory>

class MObjectHandle {
public:
    MObjectHandle() = default;
    MObjectHandle(const MObject& object) { *this = object; }
    MObjectHandle& operator=(const MObject& object);

    MObject object() const;
    bool isNull() const;
    bool isAlive() const;
    bool isValid() const;
    unsigned int hashCode() const { return hash_; }

    bool operator==(const MObjectHandle& other) const { return sameObject(other); }
    bool operator!=(const MObjectHandle& other) const { return !(*this == other); }
    bool operator==(const MObject& object) const { return *this == MObjectHandle(object); }
    bool operator!=(const MObject& object) const { return !(*this == object); }

private:
    bool sameObject(const MObjectHandle& other) const
    {
        return !object_.owner_before(other.object_) && !other.object_.owner_before(object_);
    }

    std::weak_ptr<host::ObjectImpl> object_;
    unsigned int hash_ = 0;
};
