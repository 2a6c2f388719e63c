#pragma once
// TendrixUndoableAddMultiInstance "node.attr[5]": creates one element of a multi attribute
// as an undoable step. The element is made by querying its type (which makes the host
// create a missing element); undo removes it again, but only when this command created it.
#include <maya/MArgList.h>
#include <maya/MPxCommand.h>
#include <maya/MString.h>

class TendrixUndoableAddMultiInstance : public MPxCommand {
public:
    static const char* const kCommandName;

    static void* creator();

    MStatus doIt(const MArgList& args) override;
    MStatus redoIt() override;
    MStatus undoIt() override;
    bool isUndoable() const override;
    bool hasSyntax() const override;

private:
    MString plug;
    // Whether the element was already there before the command ran; undo then leaves it,
    // with its value and connections, alone.
    bool elementExisted = false;
};

// `text` as one string literal of the command language: quoted, with backslashes, quotes
// and line breaks escaped, so that it can never end the literal or start another command.
MString quotedCommandString(const MString& text);
