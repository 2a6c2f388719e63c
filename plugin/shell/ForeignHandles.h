#pragma once
// Handles by which foreign callers (Python through ctypes) name library objects. Each kind of
// object draws its handles from a range of its own, tagged in the top 16 bits, so that a
// handle of one kind never names an object of another, and no handle is an address a process
// can hold (user-space addresses leave those bits clear).
#include <atomic>
#include <cstdint>

enum class ForeignHandleKind : uint64_t { WeightStore = 0x5753, SplineData = 0x5344 };

// A new handle of the kind: never 0, never given out twice in the process, ascending.
inline uint64_t drawForeignHandle(ForeignHandleKind kind)
{
    static std::atomic<uint64_t> last{0};
    return (static_cast<uint64_t>(kind) << 48) | ++last;
}

// Whether a handle was drawn for the kind (it may still name no live object).
inline bool isForeignHandleOf(uint64_t handle, ForeignHandleKind kind)
{
    return (handle >> 48) == static_cast<uint64_t>(kind);
}
