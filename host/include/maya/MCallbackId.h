#pragma once
// Host stand-in: the id of a registered callback (0 is never a valid id).
#include <cstdint>

typedef std::uintptr_t MCallbackId;
