#pragma once
// Host stand-in: the storage shared by the host's array classes (MDoubleArray, MPointArray,
// ...). Elements are contiguous; growing an array fills the new elements with the element
// type's default value (0, the origin, the zero vector). Indexing outside the array is a
// programming error: it is reported and the process stops rather than touching memory that
// is not the array's.
#include <maya/MStatus.h>

#include <ostream>
#include <vector>

namespace host_detail {

[[noreturn]] void arrayIndexOutOfRange(const char* arrayName, unsigned int index, unsigned int length);

template <class T, class Derived>
class HostArray {
public:
    HostArray() = default;
    HostArray(unsigned int initialSize, const T& initialValue = T()) : items_(initialSize, initialValue) {}
    HostArray(const T source[], unsigned int count) : items_(source, source + count) {}

    unsigned int length() const { return static_cast<unsigned int>(items_.size()); }
    MStatus setLength(unsigned int length)
    {
        items_.resize(length);
        return MStatus::kSuccess;
    }
    MStatus append(const T& value)
    {
        items_.push_back(value);
        return MStatus::kSuccess;
    }
    // Inserts before `index`; index == length() appends.
    MStatus insert(const T& value, unsigned int index)
    {
        if (index > items_.size()) return MStatus::kFailure;
        items_.insert(items_.begin() + index, value);
        return MStatus::kSuccess;
    }
    MStatus remove(unsigned int index)
    {
        if (index >= items_.size()) return MStatus::kFailure;
        items_.erase(items_.begin() + index);
        return MStatus::kSuccess;
    }
    MStatus set(const T& value, unsigned int index)
    {
        if (index >= items_.size()) return MStatus::kFailure;
        items_[index] = value;
        return MStatus::kSuccess;
    }
    MStatus copy(const Derived& source)
    {
        items_ = source.items_;
        return MStatus::kSuccess;
    }
    MStatus clear()
    {
        items_.clear();
        return MStatus::kSuccess;
    }
    MStatus get(T destination[]) const
    {
        for (size_t i = 0; i < items_.size(); ++i) destination[i] = items_[i];
        return MStatus::kSuccess;
    }
    // The host's arrays grow in steps; here the size increment only round-trips.
    MStatus setSizeIncrement(unsigned int increment)
    {
        sizeIncrement_ = increment;
        return MStatus::kSuccess;
    }
    unsigned int sizeIncrement() const { return sizeIncrement_; }

    T& operator[](unsigned int index)
    {
        if (index >= items_.size()) arrayIndexOutOfRange(Derived::className(), index, length());
        return items_[index];
    }
    const T& operator[](unsigned int index) const
    {
        if (index >= items_.size()) arrayIndexOutOfRange(Derived::className(), index, length());
        return items_[index];
    }

    friend std::ostream& operator<<(std::ostream& os, const Derived& array)
    {
        os << '[';
        for (unsigned int i = 0; i < array.length(); ++i) os << (i ? ", " : "") << array[i];
        return os << ']';
    }

protected:
    std::vector<T> items_;
    unsigned int sizeIncrement_ = 1;
};

}  // namespace host_detail
