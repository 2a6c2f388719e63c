#pragma once
// Host stand-in: the arguments of one command invocation, as the command line gave them
// (words, numbers, booleans, quoted strings and flags), read back by type.
#include <maya/MDoubleArray.h>
#include <maya/MIntArray.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>

#include <string>
#include <vector>

class MArgList {
public:
    static const unsigned int kInvalidArgIndex = 0xffffffffu;

    MArgList() = default;

    unsigned int length(MStatus* status = nullptr) const;
    bool asBool(unsigned int index, MStatus* status = nullptr) const;
    int asInt(unsigned int index, MStatus* status = nullptr) const;
    double asDouble(unsigned int index, MStatus* status = nullptr) const;
    MString asString(unsigned int index, MStatus* status = nullptr) const;
    // The index of the flag (by short or long name, with its "-"), or kInvalidArgIndex.
    unsigned int flagIndex(const char* shortFlag, const char* longFlag = nullptr, MStatus* status = nullptr) const;

    MStatus addArg(bool value);
    MStatus addArg(int value);
    MStatus addArg(double value);
    MStatus addArg(const MString& value);

    // Whether argument `index` was a quoted string on the command line.
    bool isQuoted(unsigned int index) const;
    // Host side: appends one argument as the command line gave it.
    void appendToken(const std::string& text, bool quoted);

private:
    struct Arg {
        std::string text;
        bool quoted = false;
    };
    std::vector<Arg> args_;
};
