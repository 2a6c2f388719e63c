#pragma once
// Host stand-in, internal: what the DAG and geometry commands share.
#include <maya/MDGModifier.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class MArgList;

namespace host {

// Nodes a command made directly. Undo deletes them through a modifier, which keeps them
// (and their connections) for a redo.
class MadeNodes {
public:
    ~MadeNodes();
    void add(const MObject& node);
    MStatus remove();
    MStatus restore();

private:
    std::vector<MObject> nodes_;
    std::unique_ptr<MDGModifier> deleter_;
};

// Flags of a command line ("-w 2", "-ax 0 1 0") and its other words (object names).
struct CommandFlags {
    struct Flag {
        const char* shortName;
        const char* longName;
        int arguments;
    };
    // False (after an error message naming the command) for an unknown flag or a flag
    // without its arguments.
    bool parse(const MArgList& args, const std::vector<Flag>& flags, const char* command);
    bool has(const char* longName) const;
    double number(const char* longName, unsigned int index = 0, double fallback = 0.0) const;
    std::string text(const char* longName, const std::string& fallback = std::string()) const;
    bool boolean(const char* longName, bool fallback) const;

    std::map<std::string, std::vector<std::string>> given;  // by long name
    std::vector<std::string> objects;
};

// "pPlane2" -> "pPlaneShape2".
std::string shapeNameFor(const std::string& transformName);

void registerMeshCommands();
void registerDeformerCommand();
void registerConstraintCommands();

}  // namespace host
