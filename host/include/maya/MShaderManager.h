#pragma once
// Host stand-in: shader instances and the manager that hands them out. A stock shader
// instance belongs to the manager and is given back with releaseShader; its parameters are
// kept by name so that drawing (and tests) can read them.
#include <maya/MStatus.h>
#include <maya/MString.h>

#include <map>
#include <string>
#include <vector>

namespace MHWRender {

class MDrawContext;
class MRenderItemList;

class MShaderInstance {
public:
    typedef void (*DrawCallback)(MDrawContext& context, const MRenderItemList& renderItemList,
                                 MShaderInstance* shaderInstance);

    MStatus setParameter(const MString& parameterName, const float* value);
    MStatus setParameter(const MString& parameterName, float value);

    // Stand-in inspection: the stock shader it was made from, its draw callbacks and a
    // parameter's values (empty when never set).
    int stockShader() const { return stockShader_; }
    DrawCallback preDrawCallback() const { return preDraw_; }
    DrawCallback postDrawCallback() const { return postDraw_; }
    std::vector<float> parameter(const std::string& name) const;

private:
    friend class MShaderManager;
    MShaderInstance(int stockShader, DrawCallback preDraw, DrawCallback postDraw);
    ~MShaderInstance();

    int stockShader_;
    DrawCallback preDraw_;
    DrawCallback postDraw_;
    std::map<std::string, std::vector<float>> parameters_;
};

class MShaderManager {
public:
    // The stock shaders the stand-in knows: a solid colour from the "solidColor" parameter,
    // and a solid colour per vertex from the "colors" stream.
    enum MStockShader { k3dSolidShader = 0, k3dCPVSolidShader = 18 };

    MShaderInstance* getStockShader(MStockShader shaderId, MShaderInstance::DrawCallback preCb = nullptr,
                                    MShaderInstance::DrawCallback postCb = nullptr) const;
    void releaseShader(MShaderInstance* shader) const;

private:
    MShaderManager() = default;
    friend struct RendererAccess;
    friend struct Tracked;
    static void destroy(MShaderInstance* shader);
};

}  // namespace MHWRender
