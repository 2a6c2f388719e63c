#pragma once
// Host stand-in: render states. Each acquire makes a state that lives until it is released;
// a draw context's state manager holds the current one (the default state at first).
#include <maya/MStatus.h>

namespace MHWRender {

class MDepthStencilStateDesc {
public:
    enum CompareFunction {
        kNeverFn,
        kLessFn,
        kEqualFn,
        kLessEqualFn,
        kGreaterFn,
        kNotEqualFn,
        kGreaterEqualFn,
        kAlwaysFn
    };

    MDepthStencilStateDesc() { setDefaults(); }
    void setDefaults()
    {
        depthEnable = true;
        depthWriteEnable = true;
        depthFunc = kLessEqualFn;
        stencilEnable = false;
        stencilReadMask = 0xff;
        stencilWriteMask = 0xff;
        stencilReferenceVal = 0;
    }

    bool depthEnable;
    bool depthWriteEnable;
    CompareFunction depthFunc;
    bool stencilEnable;
    unsigned char stencilReadMask;
    unsigned char stencilWriteMask;
    int stencilReferenceVal;
};

class MDepthStencilState {
public:
    const MDepthStencilStateDesc& desc() const { return desc_; }

private:
    friend class MStateManager;
    explicit MDepthStencilState(const MDepthStencilStateDesc& desc) : desc_(desc) {}
    MDepthStencilStateDesc desc_;
};

class MStateManager {
public:
    static const MDepthStencilState* acquireDepthStencilState(const MDepthStencilStateDesc& desc);
    static MStatus releaseDepthStencilState(const MDepthStencilState* state);

    MStatus setDepthStencilState(const MDepthStencilState* state);
    const MDepthStencilState* getDepthStencilState() const;

    // Stand-in: a manager whose current state is the default one.
    MStateManager();

private:
    friend struct Tracked;
    static void destroy(const MDepthStencilState* state);
    static const MDepthStencilState* defaultState();
    const MDepthStencilState* current_;
};

}  // namespace MHWRender
