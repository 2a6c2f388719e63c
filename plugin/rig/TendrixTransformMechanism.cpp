/*
 * Helpers shared by the rig's matrix-driven transforms. The live readers build plugs with no
 * context, so they read the normal-context values that RigValueSource::Live stands for. A write in
 * validateAndSetValue goes through three of them in order: routedOutputHandle finds the output
 * handle, tripleComponent says which part of a three-component input the plug is, and
 * storeTripleWrite sets that part into the handle and into the matching fields of the matrix
 * object.
 */
#include "plugin/rig/TendrixTransformMechanism.h"

#include <maya/MDataBlock.h>
#include <maya/MPxTransform.h>

MPxTransformationMatrix* createBaseTransformationMatrix() { return new MPxTransformationMatrix(); }

bool isMatrixOutputPlug(const MPlug& plug)
{
    // A plug is compared with each attribute object by attribute, so an element plug of the
    // worldMatrix or worldInverseMatrix array also counts as a matrix output.
    return plug == MPxTransform::matrix || plug == MPxTransform::worldMatrix || plug == MPxTransform::inverseMatrix ||
           plug == MPxTransform::worldInverseMatrix;
}

double liveDouble(const MObject& node, const MObject& attribute) { return MPlug(node, attribute).asDouble(); }

short liveShort(const MObject& node, const MObject& attribute) { return MPlug(node, attribute).asShort(); }

MVector liveVector(const MObject& node, const MObject& compound)
{
    const MPlug plug(node, compound);
    MDataHandle handle = plug.asMDataHandle();
    const MVector value = handle.asVector();
    // The handle from asMDataHandle has to be given back with destructHandle. The vector is copied
    // out first, so the value returned never depends on the released handle.
    plug.destructHandle(handle);
    return value;
}

MVector liveChildren(const MObject& node, const MObject& x, const MObject& y, const MObject& z)
{
    return MVector(liveDouble(node, x), liveDouble(node, y), liveDouble(node, z));
}

MStatus routedOutputHandle(MPxNode& node, const MPlug& plug, MDataHandle& output)
{
    if (plug.isNull()) return MS::kFailure;
    // validateAndSetValue is handed no data block, so the node's normal-context block is fetched
    // here.
    MDataBlock block = node.forceCache();
    MStatus status;
    output = block.outputValue(plug, &status);
    return status;
}

int tripleComponent(const MPlug& plug, const MObject& compound, const MObject& x, const MObject& y,
                    const MObject& z)
{
    // The compound is tested before its children. For a plug on the Y child this returns 1, and
    // storeTripleWrite then writes only fields[1].
    if (plug == compound) return kWholeTriple;
    if (plug == x) return 0;
    if (plug == y) return 1;
    if (plug == z) return 2;
    return kNotATriple;
}

void storeTripleWrite(int component, const MDataHandle& handle, MDataHandle& output, double* const fields[3])
{
    if (component == kWholeTriple) {
        const MVector value = handle.asVector();
        output.set3Double(value.x, value.y, value.z);
        for (unsigned int i = 0; i < 3; ++i) *fields[i] = value[i];
        return;
    }
    // Only 0..2 reach this branch, and a child carries a single double. Callers must not pass
    // kNotATriple.
    const double value = handle.asDouble();
    output.set(value);
    *fields[component] = value;
}
