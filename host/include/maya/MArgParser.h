/*
 * Parses once, in the constructor, into plain members: one entry per flag occurrence in
 * command-line order, each with its own argument list, plus separate lists for command arguments
 * and objects and the query and edit marks. Every getter only reads these members, so a
 * default-constructed parser reports no flags, no arguments and neither mode. MArgDatabase adds
 * nothing but a constructor that forwards here.
 */
#pragma once
// Host stand-in: parses a command's argument list against its syntax: "-q"/"-e" when the
// syntax allows them, then flags (short or long name) with their arguments, then command
// arguments and objects. In query mode flags take no arguments.
#include <maya/MArgList.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>

#include <string>
#include <vector>

class MArgParser {
public:
    MArgParser() = default;
    MArgParser(const MSyntax& syntax, const MArgList& argList, MStatus* status = nullptr);
    virtual ~MArgParser() = default;

    bool isFlagSet(const char* flag, MStatus* status = nullptr) const;
    bool isQuery(MStatus* status = nullptr) const;
    bool isEdit(MStatus* status = nullptr) const;
    // Counts occurrences rather than distinct flags, since each use of a multi-use flag is its own
    // entry: a flag given twice adds two.
    unsigned int numberOfFlagsUsed() const { return static_cast<unsigned int>(uses_.size()); }
    unsigned int numberOfFlagUses(const char* flag) const;

    MStatus getFlagArgument(const char* flag, unsigned int index, bool& value) const;
    MStatus getFlagArgument(const char* flag, unsigned int index, int& value) const;
    MStatus getFlagArgument(const char* flag, unsigned int index, unsigned int& value) const;
    MStatus getFlagArgument(const char* flag, unsigned int index, double& value) const;
    MStatus getFlagArgument(const char* flag, unsigned int index, MString& value) const;
    bool flagArgumentBool(const char* flag, unsigned int index, MStatus* status = nullptr) const;
    int flagArgumentInt(const char* flag, unsigned int index, MStatus* status = nullptr) const;
    double flagArgumentDouble(const char* flag, unsigned int index, MStatus* status = nullptr) const;
    MString flagArgumentString(const char* flag, unsigned int index, MStatus* status = nullptr) const;
    // The arguments of one use of a multi-use flag.
    MStatus getFlagArgumentList(const char* flag, unsigned int use, MArgList& args) const;

    MStatus getCommandArgument(unsigned int index, bool& value) const;
    MStatus getCommandArgument(unsigned int index, int& value) const;
    MStatus getCommandArgument(unsigned int index, double& value) const;
    MStatus getCommandArgument(unsigned int index, MString& value) const;
    bool commandArgumentBool(unsigned int index, MStatus* status = nullptr) const;
    int commandArgumentInt(unsigned int index, MStatus* status = nullptr) const;
    double commandArgumentDouble(unsigned int index, MStatus* status = nullptr) const;
    MString commandArgumentString(unsigned int index, MStatus* status = nullptr) const;
    MStatus getObjects(MStringArray& objects) const;

private:
    // One occurrence of a flag, keeping its short and long names together with the arguments that
    // followed it.
    struct FlagUse {
        std::string shortName;
        std::string longName;
        MArgList args;
    };
    // Occurrence `use` of the flag, counting from 0, so the default reads the first occurrence.
    const FlagUse* findUse(const char* flag, unsigned int use = 0) const;

    std::vector<FlagUse> uses_;
    // Command arguments and objects are kept apart, so the indexes of getCommandArgument count
    // only command arguments and getObjects returns only objects.
    MArgList commandArgs_;
    MArgList objects_;
    bool query_ = false;
    bool edit_ = false;
};
