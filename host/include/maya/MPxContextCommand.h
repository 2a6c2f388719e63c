#pragma once
// Host stand-in: base class of the commands that create a plug-in tool context.
//
// The host makes one command object per context: running the command without -edit or
// -query calls appendSyntax once, then makeObj, names the context (the object argument, or
// the command name and a number) and answers that name; flags given at creation go to
// doEditFlags. "-edit <context>" and "-query <context>" run doEditFlags or doQueryFlags of
// the command that made the context, with parser() holding the flags of that call.
#include <maya/MArgParser.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

class MPxContext;

class MPxContextCommand {
public:
    MPxContextCommand();
    virtual ~MPxContextCommand();

    MPxContextCommand(const MPxContextCommand&) = delete;
    MPxContextCommand& operator=(const MPxContextCommand&) = delete;

    virtual MStatus doEditFlags();
    virtual MStatus doQueryFlags();
    virtual MPxContext* makeObj();
    virtual MStatus appendSyntax();

    // The command's syntax, which appendSyntax adds its flags to.
    MSyntax& syntax(MStatus* ReturnStatus = nullptr);
    // The flags of the running edit or query.
    MArgParser parser(MStatus* ReturnStatus = nullptr);

    static void setResult(bool value);
    static void setResult(int value);
    static void setResult(double value);
    static void setResult(const MString& value);
    static void setResult(const char* value) { setResult(MString(value)); }

private:
    friend struct MPxContextCommandAccess;
    MSyntax syntax_;
    MArgParser parser_;
    bool syntaxFails_ = false;  // host side: syntax() reports a failure
};
