#pragma once
// TendrixJointToolContext: the host-side shell of the joint tool. What a click does lives in
// the package's Python module; the context shows the tool's cursor, icon, title and help
// and forwards each host event to the callback that module registered.
#include <maya/MCursor.h>
#include <maya/MEvent.h>
#include <maya/MPxContext.h>
#include <maya/MString.h>

class TendrixJointToolContext : public MPxContext {
public:
    static const char* const kClassName;
    static const char* const kImageName;
    static const char* const kTitle;
    static const char* const kHelp;
    static const MCursor jointToolCursor;

    TendrixJointToolContext();
    ~TendrixJointToolContext() override;

    void toolOnSetup(MEvent& event) override;
    void toolOffCleanup() override;
    MStatus doPress(MEvent& event) override;
    MStatus doPress(MEvent& event, MHWRender::MUIDrawManager& drawManager,
                    const MHWRender::MFrameContext& frameContext) override;
    void deleteAction() override;
    MString stringClassName() const override;
    void getClassName(MString& name) const override;

    // The context at that address while it lives; null for any other address (addresses
    // come back from Python).
    static TendrixJointToolContext* fromAddress(const void* address);
};
