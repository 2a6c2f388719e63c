/*
 * Collects a command's declared flags, command arguments, object format and count limits, and
 * query/edit support, which the host later reads back through the accessors. A fresh syntax takes
 * no objects (kNone), allows 0 to UINT_MAX of them and supports neither query nor edit until
 * enabled.
 */
#pragma once
// Host stand-in: the syntax of a command (flags with their argument types, command
// arguments, objects, query and edit modes), returned by the syntax function a command
// registers with.
#include <maya/MStatus.h>
#include <maya/MString.h>

#include <climits>
#include <string>
#include <vector>

class MSyntax {
public:
    enum MArgType {
        kInvalidArgType,
        kNoArg,
        kBoolean,
        kLong,
        kDouble,
        kString,
        kUnsigned,
        kDistance,
        kAngle,
        kTime,
        kSelectionItem,
        kLastArgType
    };
    enum MObjectFormat { kInvalidObjectFormat, kNone, kStringObjects, kSelectionList, kLastObjectFormat };

    MSyntax() = default;

    // Each of the six argument slots defaults to kNoArg, so a flag declared with just its names
    // takes no argument.
    MStatus addFlag(const char* shortName, const char* longName, MArgType a1 = kNoArg, MArgType a2 = kNoArg,
                    MArgType a3 = kNoArg, MArgType a4 = kNoArg, MArgType a5 = kNoArg, MArgType a6 = kNoArg);
    MStatus makeFlagMultiUse(const char* flag);
    MStatus addArg(MArgType type);
    // With the default limits, the object count has no upper bound below UINT_MAX.
    MStatus setObjectType(MObjectFormat format, unsigned int minimumObjects = 0,
                          unsigned int maximumObjects = UINT_MAX);
    MStatus setMinObjects(unsigned int count);
    MStatus setMaxObjects(unsigned int count);
    MStatus useSelectionAsDefault(bool useSelection);
    // Called without an argument this turns query support on; pass false to turn it off again.
    void enableQuery(bool supportsQuery = true) { query_ = supportsQuery; }
    void enableEdit(bool supportsEdit = true) { edit_ = supportsEdit; }
    bool canQuery() const { return query_; }
    bool canEdit() const { return edit_; }

    struct Flag {
        std::string shortName;  // with its "-"
        std::string longName;
        std::vector<MArgType> args;
        // Stays false until makeFlagMultiUse is called for this flag.
        bool multiUse = false;
    };
    // Host side: the declared flags and arguments.
    const std::vector<Flag>& flags() const { return flags_; }
    const std::vector<MArgType>& commandArgs() const { return args_; }
    MObjectFormat objectFormat() const { return objectFormat_; }
    unsigned int minObjects() const { return minObjects_; }
    unsigned int maxObjects() const { return maxObjects_; }
    const Flag* findFlag(const std::string& name) const;

private:
    std::vector<Flag> flags_;
    std::vector<MArgType> args_;
    MObjectFormat objectFormat_ = kNone;
    unsigned int minObjects_ = 0;
    unsigned int maxObjects_ = UINT_MAX;
    bool query_ = false;
    bool edit_ = false;
};
