#pragma once
// The viewport's hooks for the rest of the host.
#include <string>

namespace host {
namespace viewport {

// Destroys the overrides made through the classification (it is being deregistered).
void destroyOverrides(const std::string& classification);

}  // namespace viewport
}  // namespace host
