/*
 * Builds the joint tool's cursor bitmaps at load time and implements a context that forwards each
 * host event to its entry in the Python callback table, skipping null entries. Each context keeps
 * its address in a set of live contexts for its lifetime, so fromAddress uses an address from
 * Python only while that context exists.
 */
#include "plugin/tools/TendrixJointToolContext.h"

#include "plugin/tools/JointToolPython.h"

#include <maya/MFrameContext.h>
#include <maya/MUIDrawManager.h>

#include <unordered_set>

const char* const TendrixJointToolContext::kClassName = "TendrixJointTool";
const char* const TendrixJointToolContext::kImageName = "tendrixJointDraw.png";
const char* const TendrixJointToolContext::kTitle = "Tendrix Joint Tool";
// The two missing blanks are part of the text the tool has always shown.
const char* const TendrixJointToolContext::kHelp =
    "Click and select a joint to edit its position and orientation. Control clickwith nothing selected to start a "
    "new joint chain. Control click with a jointselected to insert a new joint directly after the selected joint.";

namespace {

// 32 by 32 pixels at one bit each, so each row takes 4 bytes and each bitmap 128.
const short kCursorSize = 32;
const short kCursorHotSpot = 13;
const int kCursorRowBytes = kCursorSize / 8;
const int kCursorBytes = kCursorRowBytes * kCursorSize;

// The crosshair: four 3-pixel bars (columns or rows 11 to 13) over 0..8 and 16..24 around a
// ring in rows and columns 10 to 14.
const int kBarLow = 11;
const int kBarHigh = 13;
const int kArmRanges[2][2] = {{0, 8}, {16, 24}};
const int kRingLow = 10;
const int kRingHigh = 14;

// True inside either arm span: 5 and 20 are, but 12 is not, which leaves the ring's middle free of
// bars.
bool inArm(int v)
{
    for (const auto& range : kArmRanges) {
        if (v >= range[0] && v <= range[1]) return true;
    }
    return false;
}

bool armEnd(int v)
{
    for (const auto& range : kArmRanges) {
        if (v == range[0] || v == range[1]) return true;
    }
    return false;
}

bool inBar(int v) { return v >= kBarLow && v <= kBarHigh; }

// A pixel of the cursor: `filled` gives the mask (whole shapes), otherwise the image
// (outlines of the bars, the hollow ring).
bool cursorPixel(int x, int y, bool filled)
{
    const bool vertical = inBar(x) && inArm(y);
    const bool horizontal = inBar(y) && inArm(x);
    if (filled) {
        if (vertical || horizontal) return true;
        const bool ringRows = y == kRingLow || y == kRingHigh;
        if (ringRows) return inBar(x);
        // Rows 11 to 13 of the ring are filled across columns 10 to 14, but its top and bottom
        // rows only across 11 to 13, which cuts the corners.
        return y > kRingLow && y < kRingHigh && x >= kRingLow && x <= kRingHigh;
    }
    // A bar's image shows only its two long edges and the end row or column of each arm, so (12,
    // 0) is drawn while (12, 3) is only in the mask.
    if (vertical && (x == kBarLow || x == kBarHigh || armEnd(y))) return true;
    if (horizontal && (y == kBarLow || y == kBarHigh || armEnd(x))) return true;
    if ((y == kRingLow || y == kRingHigh) && inBar(x)) return true;
    return (x == kRingLow || x == kRingHigh) && inBar(y);
}

struct CursorImage {
    unsigned char bits[kCursorBytes] = {};
    unsigned char mask[kCursorBytes] = {};
    CursorImage()
    {
        for (int y = 0; y < kCursorSize; ++y) {
            for (int x = 0; x < kCursorSize; ++x) {
                // Bits run from the lowest bit up within a byte, so pixel (12, 3) is byte 3 * 4 +
                // 1 = 13, bit 1 << 4.
                const int at = y * kCursorRowBytes + x / 8;
                const unsigned char bit = static_cast<unsigned char>(1u << (x % 8));
                if (cursorPixel(x, y, false)) bits[at] |= bit;
                if (cursorPixel(x, y, true)) mask[at] |= bit;
            }
        }
    }
};

// Must stay above jointToolCursor, because both are initialized in the order they are defined in
// this file and the cursor reads these bitmaps.
const CursorImage cursorImage;

std::unordered_set<const void*>& liveContexts()
{
    static std::unordered_set<const void*> live;
    return live;
}

}  // namespace

const MCursor TendrixJointToolContext::jointToolCursor(kCursorSize, kCursorSize, kCursorHotSpot, kCursorHotSpot,
                                                       cursorImage.bits, cursorImage.mask);

TendrixJointToolContext::TendrixJointToolContext()
{
    // Registered before onCreate, so that callback can already call addManipulator with this
    // address.
    liveContexts().insert(this);
    if (jointToolCallbacks().onCreate) jointToolCallbacks().onCreate(this);
    setCursor(jointToolCursor);
    setImage(kImageName, MPxContext::kImage1);
    setTitleString(kTitle);
    setHelpString(kHelp);
}

TendrixJointToolContext::~TendrixJointToolContext()
{
    // Removed first, so Python calls made with this address from onDestroy on are ignored.
    liveContexts().erase(this);
    // Nothing may leave a destructor.
    try {
        if (jointToolCallbacks().onDestroy) jointToolCallbacks().onDestroy(this);
    } catch (...) {
    }
}

void TendrixJointToolContext::toolOnSetup(MEvent&)
{
    if (jointToolCallbacks().toolOnSetup) jointToolCallbacks().toolOnSetup(this);
}

void TendrixJointToolContext::toolOffCleanup()
{
    if (jointToolCallbacks().toolOffCleanup) jointToolCallbacks().toolOffCleanup(this);
}

MStatus TendrixJointToolContext::doPress(MEvent& event)
{
    if (jointToolCallbacks().doPress) {
        short x = 0;
        short y = 0;
        event.getPosition(x, y);
        jointToolCallbacks().doPress(this, x, y, event.isModifierControl());
    }
    return MS::kSuccess;
}

MStatus TendrixJointToolContext::doPress(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&)
{
    // The draw-manager overload only reuses the plain press and does not use the draw arguments.
    doPress(event);
    return MS::kSuccess;
}

void TendrixJointToolContext::deleteAction()
{
    if (jointToolCallbacks().deleteAction) jointToolCallbacks().deleteAction(this);
}

MString TendrixJointToolContext::stringClassName() const { return kClassName; }

void TendrixJointToolContext::getClassName(MString& name) const { name = stringClassName(); }

TendrixJointToolContext* TendrixJointToolContext::fromAddress(const void* address)
{
    // The set stores const addresses, and the const is dropped only after the address is found
    // there.
    if (!address || !liveContexts().count(address)) return nullptr;
    return static_cast<TendrixJointToolContext*>(const_cast<void*>(address));
}
