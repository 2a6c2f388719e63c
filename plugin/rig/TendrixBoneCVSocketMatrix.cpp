/*
 * Builds the socket's local matrix, a translation only, and derives every matrix accessor from
 * that one transformation matrix.
 */
#include "plugin/rig/TendrixBoneCVSocketMatrix.h"

#include "plugin/shell/HostConversions.h"
#include "plugin/rig/TendrixBoneCVSocket.h"

#include <maya/MSpace.h>

MPxTransformationMatrix* TendrixBoneCVSocketMatrix::creator() { return new TendrixBoneCVSocketMatrix(); }

MMatrix TendrixBoneCVSocketMatrix::asMatrix(double percent) const { return asTransformationMatrix().asMatrix(percent); }

MMatrix TendrixBoneCVSocketMatrix::asMatrix() const { return asTransformationMatrix().asMatrix(); }

MMatrix TendrixBoneCVSocketMatrix::asRotateMatrix() const { return asTransformationMatrix().asRotateMatrix(); }

MTransformationMatrix TendrixBoneCVSocketMatrix::asTransformationMatrix() const
{
    MVector boneAxis = axis;
    MVector rest = restPosition;
    double stretch = boneStretch;
    // Fallback yields identity, Copied uses the fields the node filled, and Live reads the owner's
    // plugs at the moment of the call.
    switch (valueSource()) {
    case RigValueSource::Fallback: return MTransformationMatrix();
    case RigValueSource::Copied: break;
    case RigValueSource::Live: {
        const MObject node = owner->thisMObject();
        boneAxis = axisToMVector(liveShort(node, TendrixBoneCVSocket::boneAxis));
        rest = liveVector(node, TendrixBoneCVSocket::restPosition);
        stretch = liveDouble(node, TendrixBoneCVSocket::boneStretch);
        break;
    }
    }
    // Only the component along the axis stretches; the axis's sign does not matter.
    const MVector along = projectVector(rest, boneAxis);
    MTransformationMatrix t;
    // Example: rest (2, 1, 0), axis (1, 0, 0) and stretch 1.5 give along = (2, 0, 0), so the
    // translation is (2, 1, 0) + (3, 0, 0) - (2, 0, 0) = (3, 1, 0).
    t.setTranslation(rest + (along * stretch - along), MSpace::kTransform);
    return t;
}
