#include "plugin/shell/ProcessFlags.h"

#include <atomic>
#include <mutex>

namespace {

// No ordering with other memory is relied upon: readers act on the value they see.
std::atomic<bool> rebindMode{false};

std::mutex paintingErrorMutex;
bool paintingErrorFlag = false;

}  // namespace

bool getRebindMode() { return rebindMode.load(std::memory_order_relaxed); }

void setRebindMode(bool on) { rebindMode.store(on, std::memory_order_relaxed); }

void setPaintingErrorOccurred()
{
    std::lock_guard<std::mutex> lock(paintingErrorMutex);
    paintingErrorFlag = true;
}

bool paintingErrorOccurred()
{
    std::lock_guard<std::mutex> lock(paintingErrorMutex);
    return paintingErrorFlag;
}

void resetPaintingError()
{
    std::lock_guard<std::mutex> lock(paintingErrorMutex);
    paintingErrorFlag = false;
}
