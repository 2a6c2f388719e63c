#include "plugin/rig/TendrixSplineData.h"

#include "core/spline.h"
#include "plugin/shell/DataTypeIds.h"
#include "plugin/shell/ForeignBuffers.h"
#include "plugin/shell/ForeignHandles.h"

#include <maya/MDataHandle.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace {

// Every spline data object alive, by handle and by address. Python hands either back as a
// plain integer; one is read only when it is found here. The mutex also guards the objects'
// records, so a share of a record is taken before its object can let it go.
std::mutex liveMutex;
struct LiveSplineData {
    std::unordered_map<uint64_t, const TendrixSplineData*> byHandle;
    std::unordered_map<uintptr_t, const TendrixSplineData*> byAddress;
};
// Never destroyed, so that data released during process exit still finds it.
LiveSplineData& liveSplineData()
{
    static LiveSplineData* live = new LiveSplineData();
    return *live;
}

}  // namespace

const MTypeId TendrixSplineData::id = kTendrixSplineDataId;
const MString TendrixSplineData::typeName("TendrixSplineData");

void* TendrixSplineData::creator() { return new TendrixSplineData(); }

TendrixSplineData::TendrixSplineData()
{
    std::lock_guard<std::mutex> lock(liveMutex);
    LiveSplineData& live = liveSplineData();
    handle_ = drawForeignHandle(ForeignHandleKind::SplineData);
    live.byHandle.emplace(handle_, this);
    live.byAddress.emplace(reinterpret_cast<uintptr_t>(this), this);
}

TendrixSplineData::~TendrixSplineData()
{
    SplinePtr released;
    std::lock_guard<std::mutex> lock(liveMutex);
    liveSplineData().byHandle.erase(handle_);
    liveSplineData().byAddress.erase(reinterpret_cast<uintptr_t>(this));
    released.swap(spline_);
}

MString TendrixSplineData::handleText() const
{
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIX64, handle_);
    return MString(text);
}

MStatus TendrixSplineData::readASCII(const MArgList&, unsigned int&) { return MS::kSuccess; }
MStatus TendrixSplineData::readBinary(std::istream&, unsigned int) { return MS::kSuccess; }
MStatus TendrixSplineData::writeASCII(std::ostream&) { return MS::kSuccess; }
MStatus TendrixSplineData::writeBinary(std::ostream&) { return MS::kSuccess; }

void TendrixSplineData::copy(const MPxData& other)
{
    const TendrixSplineData* source = dynamic_cast<const TendrixSplineData*>(&other);
    replaceSpline(source != nullptr ? source->sharedSpline() : SplinePtr());
}

MTypeId TendrixSplineData::typeId() const { return id; }
MString TendrixSplineData::name() const { return typeName; }

C_PIECEWISE_SPLINE* TendrixSplineData::spline() const
{
    std::lock_guard<std::mutex> lock(liveMutex);
    return spline_.get();
}

SplinePtr TendrixSplineData::sharedSpline() const
{
    std::lock_guard<std::mutex> lock(liveMutex);
    return spline_;
}

void TendrixSplineData::setSpline(C_PIECEWISE_SPLINE* record) { replaceSpline(adoptSpline(record)); }

void TendrixSplineData::replaceSpline(SplinePtr spline)
{
    // The previous record is let go after the lock, once the new one is in place.
    std::lock_guard<std::mutex> lock(liveMutex);
    spline_.swap(spline);
}

bool TendrixSplineData::liveSpline(const void* name, SplinePtr* out)
{
    std::lock_guard<std::mutex> lock(liveMutex);
    const LiveSplineData& live = liveSplineData();
    const uintptr_t key = reinterpret_cast<uintptr_t>(name);
    const TendrixSplineData* data = nullptr;
    auto byHandle = live.byHandle.find(static_cast<uint64_t>(key));
    if (byHandle != live.byHandle.end()) {
        data = byHandle->second;
    } else {
        auto byAddress = live.byAddress.find(key);
        if (byAddress == live.byAddress.end()) return false;
        data = byAddress->second;
    }
    *out = data->spline_;
    return true;
}

namespace {

void releaseSplineCopy(void* record)
{
    free_spline(static_cast<C_PIECEWISE_SPLINE*>(record));
    free(record);
}

// A malloc'ed deep copy of source in *out. 0, or 1 or the copy's code (*out NULL).
int copySpline(C_PIECEWISE_SPLINE** out, const C_PIECEWISE_SPLINE* source)
{
    *out = nullptr;
    C_PIECEWISE_SPLINE* copy = static_cast<C_PIECEWISE_SPLINE*>(malloc(sizeof(C_PIECEWISE_SPLINE)));
    if (copy == nullptr) return MEMORY_ALLOCATION_ERROR;
    const int copied = copy_spline(copy, source);
    if (copied != TENDRIX_NO_ERROR) {
        free(copy);
        return copied;
    }
    *out = copy;
    return TENDRIX_NO_ERROR;
}

}  // namespace

int get_piecewise_spline_from_spline_data(C_PIECEWISE_SPLINE** out, const void* data)
{
    if (out == nullptr) return MISSING_DATA_ERROR;
    // The share keeps the record alive while it is copied, whatever the spline node does.
    SplinePtr source;
    if (!TendrixSplineData::liveSpline(data, &source)) return MISSING_DATA_ERROR;
    if (!source) {
        *out = nullptr;
        return TENDRIX_NO_ERROR;
    }
    C_PIECEWISE_SPLINE* copy = nullptr;
    int code = copySpline(&copy, source.get());
    if (code == TENDRIX_NO_ERROR && !handOutRecord(copy, releaseSplineCopy)) {
        releaseSplineCopy(copy);
        copy = nullptr;
        code = MEMORY_ALLOCATION_ERROR;
    }
    *out = copy;
    return code;
}

int shareSplineFromData(SplinePtr& out, MDataBlock& block, const MObject& attribute)
{
    MStatus status;
    MDataHandle handle = block.inputValue(attribute, &status);
    if (!status) return MISSING_DATA_ERROR;
    const TendrixSplineData* data = dynamic_cast<const TendrixSplineData*>(handle.asPluginData());
    if (data == nullptr) return MISSING_DATA_ERROR;
    SplinePtr shared = data->sharedSpline();
    if (!shared) return MISSING_DATA_ERROR;
    out = shared;
    return TENDRIX_NO_ERROR;
}

int copySplineFromData(SplinePtr& out, MDataBlock& block, const MObject& attribute)
{
    // The share keeps the record alive while it is copied, whatever the spline node does.
    SplinePtr source;
    const int code = shareSplineFromData(source, block, attribute);
    if (code != TENDRIX_NO_ERROR) return code;
    C_PIECEWISE_SPLINE* copy = nullptr;
    const int copied = copySpline(&copy, source.get());
    if (copied != TENDRIX_NO_ERROR) return copied;
    out = adoptSpline(copy);
    return TENDRIX_NO_ERROR;
}
