#pragma once
// Host stand-in: base class of the matrix classes of plug-in transforms. A transform
// registered with baseTransformationMatrixId uses the host's plain transformation matrix.
#include <maya/MTypeId.h>

class MPxTransformationMatrix {
public:
    MPxTransformationMatrix();
    virtual ~MPxTransformationMatrix();

    static MPxTransformationMatrix* creator();
    static const MTypeId baseTransformationMatrixId;
};
