#pragma once
// Host stand-in: the drawing overrides that apply to a DAG path (its drawOverride settings,
// or those of the nearest ancestor that enables them, and the template flag).
class MDAGDrawOverrideInfo {
public:
    enum DisplayType { kDisplayTypeNormal = 0, kDisplayTypeReference = 1, kDisplayTypeTemplate = 2 };
    enum LODType { kLODFull = 0, kLODBoundingBox = 1 };

    bool fOverrideEnabled = false;
    DisplayType fDisplayType = kDisplayTypeNormal;
    LODType fLOD = kLODFull;
    bool fEnableShading = true;
    bool fEnableTexturing = true;
    bool fEnableVisible = true;
    bool fPlaybackVisible = true;
};
