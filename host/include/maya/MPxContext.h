#pragma once
// Host stand-in: base class of plug-in tool contexts. A context command makes them; the
// host owns them, calls toolOnSetup when the tool becomes the current one, the event
// handlers while it is, and toolOffCleanup when another tool is chosen. In Viewport 2.0
// the host delivers presses through the overload with the draw manager.
#include <maya/MCursor.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

#include <vector>

class MEvent;
namespace MHWRender {
class MUIDrawManager;
class MFrameContext;
}  // namespace MHWRender

class MPxContext {
public:
    enum ImageIndex { kImage1, kImage2, kImage3 };

    MPxContext();
    virtual ~MPxContext();

    MPxContext(const MPxContext&) = delete;
    MPxContext& operator=(const MPxContext&) = delete;

    virtual void toolOnSetup(MEvent& event);
    virtual void toolOffCleanup();
    virtual MStatus doPress(MEvent& event);
    virtual MStatus doPress(MEvent& event, MHWRender::MUIDrawManager& drawManager,
                            const MHWRender::MFrameContext& frameContext);
    virtual void deleteAction();
    virtual MString stringClassName() const;
    virtual void getClassName(MString& name) const;

    MStatus setCursor(const MCursor& cursor);
    MStatus setImage(const MString& image, ImageIndex index);
    MStatus setTitleString(const MString& title);
    MStatus setHelpString(const MString& help);

    // Shows a manipulator (a manipulator container node) while this context is active;
    // deleteManipulators deletes every manipulator the context shows.
    MStatus addManipulator(const MObject& manipulator);
    MStatus deleteManipulators();

    // Host side: what the context shows.
    const MCursor& cursor() const { return cursor_; }
    MString image(ImageIndex index) const;
    MString titleString() const { return title_; }
    MString helpString() const { return help_; }
    const std::vector<MObject>& manipulators() const { return manipulators_; }

private:
    MCursor cursor_;
    MString images_[3];
    MString title_;
    MString help_;
    std::vector<MObject> manipulators_;
};
