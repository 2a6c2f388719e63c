// The legacy viewport as locator draw functions see it.
#include <maya/M3dView.h>

namespace {

constexpr unsigned int kPaletteSize = 32;

// Index i has red (i % 4) / 3, green (i / 4 % 4) / 3 and blue (i / 16) of the full intensity,
// which is 1 for the active table and 0.5 for the dormant one.
MColor paletteColor(unsigned int index, float intensity)
{
    const float r = static_cast<float>(index % 4) / 3.0f;
    const float g = static_cast<float>(index / 4 % 4) / 3.0f;
    const float b = static_cast<float>(index / 16);
    return MColor(r * intensity, g * intensity, b * intensity, 1.0f);
}

}  // namespace

M3dView::M3dView() : displayMask_(kDisplayEverything), glDepth_(0) {}

unsigned int M3dView::objectDisplay() const { return displayMask_; }

MStatus M3dView::setObjectDisplay(unsigned int displayMask)
{
    displayMask_ = displayMask;
    return MS::kSuccess;
}

MStatus M3dView::beginGL()
{
    ++glDepth_;
    return MS::kSuccess;
}

MStatus M3dView::endGL()
{
    if (glDepth_ == 0) return MS::kFailure;
    --glDepth_;
    return MS::kSuccess;
}

int M3dView::glDepth() const { return glDepth_; }

MColor M3dView::colorAtIndex(unsigned int index, ColorTable table) const
{
    switch (table) {
    case kActiveColors:
        if (index < kPaletteSize) return paletteColor(index, 1.0f);
        break;
    case kDormantColors:
        if (index < kPaletteSize) return paletteColor(index, 0.5f);
        break;
    case kTemplateColor: return MColor(0.5f, 0.5f, 0.5f, 1.0f);
    case kBackgroundColor: return MColor(0.63f, 0.63f, 0.63f, 1.0f);
    }
    return MColor();
}

unsigned int M3dView::numActiveColors() { return kPaletteSize; }
unsigned int M3dView::numDormantColors() { return kPaletteSize; }
