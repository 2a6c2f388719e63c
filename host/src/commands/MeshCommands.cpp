// The mesh creation commands: polyPlane and polyCylinder. Each makes a transform and a mesh
// shape below it and, with construction history (the default), a creation node whose
// output feeds the shape's inMesh; without history the shape holds the mesh itself. The
// result is the transform's name and the creation node's.
#include "commands/Command.h"
#include "dag/DagCommand.h"
#include "dag/Mesh.h"

#include <maya/MArgList.h>
#include <maya/MDGModifier.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MPxCommand.h>
#include <maya/MStringArray.h>

#include <cctype>
#include <cstdlib>
#include <memory>

using host::NodeImpl;

namespace host {

MadeNodes::~MadeNodes() = default;

void MadeNodes::add(const MObject& node) { nodes_.push_back(node); }

MStatus MadeNodes::remove()
{
    if (!deleter_) {
        deleter_ = std::make_unique<MDGModifier>();
        for (const MObject& node : nodes_) deleter_->deleteNode(node);
    }
    return deleter_->doIt();
}

MStatus MadeNodes::restore() { return deleter_ ? deleter_->undoIt() : MStatus(MS::kSuccess); }

bool CommandFlags::parse(const MArgList& args, const std::vector<Flag>& flags, const char* command)
{
    for (unsigned int i = 0; i < args.length(); ++i) {
        const std::string text = args.asString(i).str();
        const bool flag = !args.isQuoted(i) && text.size() >= 2 && text[0] == '-' &&
                          std::isalpha(static_cast<unsigned char>(text[1]));
        if (!flag) {
            objects.push_back(text);
            continue;
        }
        const Flag* found = nullptr;
        for (const Flag& f : flags) {
            if (text == std::string("-") + f.shortName || text == std::string("-") + f.longName) found = &f;
        }
        if (!found || i + static_cast<unsigned int>(found->arguments) >= args.length()) {
            MGlobal::displayError(MString((std::string(command) + ": Invalid flag '" + text + "'").c_str()));
            return false;
        }
        std::vector<std::string>& values = given[found->longName];
        values.clear();
        for (int a = 0; a < found->arguments; ++a) values.push_back(args.asString(++i).str());
    }
    return true;
}

bool CommandFlags::has(const char* longName) const { return given.count(longName) != 0; }

double CommandFlags::number(const char* longName, unsigned int index, double fallback) const
{
    auto it = given.find(longName);
    if (it == given.end() || index >= it->second.size()) return fallback;
    return std::atof(it->second[index].c_str());
}

std::string CommandFlags::text(const char* longName, const std::string& fallback) const
{
    auto it = given.find(longName);
    return it == given.end() || it->second.empty() ? fallback : it->second[0];
}

bool CommandFlags::boolean(const char* longName, bool fallback) const
{
    const std::string t = text(longName, fallback ? "true" : "false");
    return t == "1" || t == "true" || t == "on" || t == "yes";
}

std::string shapeNameFor(const std::string& transformName)
{
    size_t end = transformName.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(transformName[end - 1]))) --end;
    return transformName.substr(0, end) + "Shape" + transformName.substr(end);
}

}  // namespace host

namespace {

struct Shape {
    const char* command;
    const char* typeName;  // of the creation node
    const char* transformName;
    std::vector<host::CommandFlags::Flag> flags;
    // Creation node attribute for each numeric flag, in the order of `numeric`.
    std::vector<std::pair<const char*, const char*>> numeric;  // flag long name, attribute
};

const Shape& planeShape()
{
    static const Shape shape{"polyPlane",
                             "polyPlane",
                             "pPlane1",
                             {{"w", "width", 1},
                              {"h", "height", 1},
                              {"sx", "subdivisionsX", 1},
                              {"sy", "subdivisionsY", 1},
                              {"ax", "axis", 3},
                              {"n", "name", 1},
                              {"ch", "constructionHistory", 1}},
                             {{"width", "width"},
                              {"height", "height"},
                              {"subdivisionsX", "subdivisionsWidth"},
                              {"subdivisionsY", "subdivisionsHeight"}}};
    return shape;
}

const Shape& cylinderShape()
{
    static const Shape shape{"polyCylinder",
                             "polyCylinder",
                             "pCylinder1",
                             {{"r", "radius", 1},
                              {"h", "height", 1},
                              {"sx", "subdivisionsX", 1},
                              {"sy", "subdivisionsY", 1},
                              {"sz", "subdivisionsZ", 1},
                              {"ax", "axis", 3},
                              {"n", "name", 1},
                              {"ch", "constructionHistory", 1}},
                             {{"radius", "radius"},
                              {"height", "height"},
                              {"subdivisionsX", "subdivisionsAxis"},
                              {"subdivisionsY", "subdivisionsHeight"},
                              {"subdivisionsZ", "subdivisionsCaps"}}};
    return shape;
}

class CreateMeshCommand : public MPxCommand {
public:
    explicit CreateMeshCommand(const Shape& shape) : shape_(shape) {}

    MStatus doIt(const MArgList& args) override
    {
        host::CommandFlags flags;
        if (!flags.parse(args, shape_.flags, shape_.command)) return MS::kInvalidParameter;
        if (!flags.objects.empty()) {
            MGlobal::displayError(MString((std::string(shape_.command) + ": Too many arguments").c_str()));
            return MS::kInvalidParameter;
        }
        // The creation node computes the mesh, also when no history is kept.
        MStatus status;
        std::shared_ptr<NodeImpl> creator = host::createNode(host::findClass(shape_.typeName), "", &status);
        if (!creator) return status;
        MObject node = creator->object();
        for (const auto& entry : shape_.numeric) {
            if (flags.has(entry.first)) {
                MPlug(node, attributeNamed(node, entry.second)).setValue(flags.number(entry.first));
            }
        }
        if (flags.has("axis")) {
            MPlug axis(node, attributeNamed(node, "axis"));
            for (unsigned int i = 0; i < 3; ++i) axis.child(i).setValue(flags.number("axis", i));
        }

        std::shared_ptr<NodeImpl> transform =
            host::createDagNode(host::findClass("transform"), flags.text("name", shape_.transformName), nullptr, &status);
        if (!transform) return status;
        std::shared_ptr<NodeImpl> shape = host::createDagNode(
            host::findClass("mesh"), host::shapeNameFor(transform->name), transform.get(), &status);
        if (!shape) return status;
        made_.add(transform->object());

        MPlug output(node, attributeNamed(node, "output"));
        MPlug inMesh(shape->object(), host::meshAttributes().inMesh);
        MStringArray result;
        result.append(MString(transform->name.c_str()));
        if (flags.boolean("constructionHistory", true)) {
            made_.add(node);
            status = host::connect(*creator, host::pathOf(output), *shape, host::pathOf(inMesh));
            if (!status) return status;
            result.append(MString(creator->name.c_str()));
        } else {
            inMesh.setValue(output.asMObject());
            host::removeFromScene(*creator);
            creator->destroy();
            host::forgetDestroyedNodes();
        }
        setResult(result);
        return MS::kSuccess;
    }
    MStatus undoIt() override { return made_.remove(); }
    MStatus redoIt() override { return made_.restore(); }
    bool isUndoable() const override { return true; }

private:
    static MObject attributeNamed(const MObject& node, const char* name)
    {
        std::shared_ptr<NodeImpl> impl = host::nodeOf(node);
        std::shared_ptr<host::AttributeImpl> a = impl ? impl->cls->findAttribute(name) : nullptr;
        return a ? MObject(a) : MObject();
    }

    const Shape& shape_;
    host::MadeNodes made_;
};

MPxCommand* createPlane() { return new CreateMeshCommand(planeShape()); }
MPxCommand* createCylinder() { return new CreateMeshCommand(cylinderShape()); }

}  // namespace

namespace host {

void registerMeshCommands()
{
    registerBuiltinCommand("polyPlane", {&createPlane, nullptr});
    registerBuiltinCommand("polyCylinder", {&createCylinder, nullptr});
}

}  // namespace host
