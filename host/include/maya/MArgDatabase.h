#pragma once
// Host stand-in: the parsed arguments of a command (see MArgParser).
#include <maya/MArgParser.h>

class MArgDatabase : public MArgParser {
public:
    MArgDatabase() = default;
    MArgDatabase(const MSyntax& syntax, const MArgList& argList, MStatus* status = nullptr)
        : MArgParser(syntax, argList, status)
    {
    }
};
