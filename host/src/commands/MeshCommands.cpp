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
#include <maya/MSyntax.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>

#include <unistd.h>

using host::NodeImpl;

namespace host {

// Defaulted in this file, where MDGModifier is a complete type, as destroying the unique_ptr
// member requires.
MadeNodes::~MadeNodes() = default;

// Nodes are kept in the order made; remove() deletes every node held at its first call.
void MadeNodes::add(const MObject& node) { nodes_.push_back(node); }

MStatus MadeNodes::remove()
{
    // The modifier is built only on the first call. Each later call repeats the same deletions
    // through doIt, so an undo after a redo deletes the same nodes again.
    if (!deleter_) {
        deleter_ = std::make_unique<MDGModifier>();
        for (const MObject& node : nodes_) deleter_->deleteNode(node);
    }
    return deleter_->doIt();
}

// restore undoes the deletions of the last remove. Before any remove there is nothing to bring
// back, so it succeeds and does nothing.
MStatus MadeNodes::restore() { return deleter_ ? deleter_->undoIt() : MStatus(MS::kSuccess); }

// Walks the arguments once. Each word is either a flag, which takes the next `arguments` words as
// its values, or an object. For "-w 2 -sx 4" this gives given["width"] = {"2"} and
// given["subdivisionsX"] = {"4"}, and objects stays empty.
bool CommandFlags::parse(const MArgList& args, const std::vector<Flag>& flags, const char* command)
{
    for (unsigned int i = 0; i < args.length(); ++i) {
        const std::string text = args.asString(i).str();
        // A flag is an unquoted word of '-' followed by a letter. A negative number such as "-1.5"
        // and a quoted "-w" therefore count as values or objects, not flags.
        const bool flag = !args.isQuoted(i) && text.size() >= 2 && text[0] == '-' &&
                          std::isalpha(static_cast<unsigned char>(text[1]));
        if (!flag) {
            objects.push_back(text);
            continue;
        }
        const Flag* found = nullptr;
        // Both the short and the long name match. There is no break, so when two entries match,
        // the last one in the list wins.
        for (const Flag& f : flags) {
            if (text == std::string("-") + f.shortName || text == std::string("-") + f.longName) found = &f;
        }
        // Also rejects a flag with too few words after it. With 2 words and "-w" (1 value) at
        // index 1, 1 + 1 >= 2 fails. Values are taken as they come, so "-w -sx" gives width the
        // value "-sx".
        if (!found || i + static_cast<unsigned int>(found->arguments) >= args.length()) {
            MGlobal::displayError(MString((std::string(command) + ": Invalid flag '" + text + "'").c_str()));
            return false;
        }
        // Values are keyed by long name, and a repeated flag clears its earlier values, so the
        // last use of a flag wins.
        std::vector<std::string>& values = given[found->longName];
        values.clear();
        // The pre-increment uses up the value words, so the outer loop does not see them as flags
        // or objects.
        for (int a = 0; a < found->arguments; ++a) values.push_back(args.asString(++i).str());
    }
    return true;
}

bool CommandFlags::has(const char* longName) const { return given.count(longName) != 0; }

double CommandFlags::number(const char* longName, unsigned int index, double fallback) const
{
    auto it = given.find(longName);
    // A flag that was not given, or an index past its values, gives the fallback. atof returns 0
    // for text that is not a number without any error, so words are checked before they are relied
    // on.
    if (it == given.end() || index >= it->second.size()) return fallback;
    return std::atof(it->second[index].c_str());
}

std::string CommandFlags::text(const char* longName, const std::string& fallback) const
{
    auto it = given.find(longName);
    // Returns only the first value, so for a three-value flag such as axis it returns the X word.
    return it == given.end() || it->second.empty() ? fallback : it->second[0];
}

bool CommandFlags::boolean(const char* longName, bool fallback) const
{
    // The fallback goes through the same match as a given word. Any word outside the four true
    // words reads as false, including words no list accepts.
    const std::string t = text(longName, fallback ? "true" : "false");
    return t == "1" || t == "true" || t == "on" || t == "yes";
}

std::string shapeNameFor(const std::string& transformName)
{
    // Moves back over trailing digits so "Shape" goes before them: "pPlane1" gives "pPlaneShape1",
    // "box" gives "boxShape" and "12" gives "Shape12".
    size_t end = transformName.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(transformName[end - 1]))) --end;
    return transformName.substr(0, end) + "Shape" + transformName.substr(end);
}

}  // namespace host

namespace {

// What a mesh command's numeric flag takes.
enum class Number { Real, Count };

// Describes one command completely. CreateMeshCommand, the size check and the syntax are all
// driven by this table, so a new creation command needs only a new Shape.
struct Shape {
    // Used as the prefix of every error message.
    const char* command;
    const char* typeName;  // of the creation node
    const char* transformName;
    // Each entry holds a short name, a long name and the count of values that CommandFlags::parse
    // takes after it.
    std::vector<host::CommandFlags::Flag> flags;
    // Creation node attribute for each numeric flag, in the order of `numeric`.
    std::vector<std::pair<const char*, const char*>> numeric;  // flag long name, attribute
    // Each value of a listed flag is checked by checkValues. Count flags must be whole numbers,
    // and syntaxOf declares them as kLong. axis is listed here but is not in `numeric`, because
    // its three values are set on child plugs.
    std::vector<std::pair<const char*, Number>> kinds;         // numeric flag long name, kind
    // The points and face corners of the mesh the counts make (after the creation node's own
    // minimums), in doubles so that no product overflows.
    void (*size)(const host::CommandFlags& flags, double& points, double& corners);
    // The mesh the creation node makes from its attribute values (`value` by attribute name).
    std::shared_ptr<host::MeshDataImpl> (*build)(const std::function<double(const char*)>& value, const MVector& axis);
};

// The size of mesh no command makes: more points or face corners than an int index reaches,
// or more memory than half of this machine's.
bool meshFits(double points, double corners)
{
    // A point or corner index beyond this would not fit the int indices the mesh uses.
    const double indexLimit = static_cast<double>(std::numeric_limits<int>::max());
    if (points > indexLimit || corners > indexLimit) return false;
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    // When the page count or page size cannot be read, only the index limit applies.
    if (pages <= 0 || pageSize <= 0) return true;
    // A point is kept as four doubles, a corner as an int, each once for the creation node's
    // output and once for the shape.
    const double bytes = 2.0 * (points * 4.0 * sizeof(double) + corners * sizeof(int));
    return bytes <= 0.5 * static_cast<double>(pages) * static_cast<double>(pageSize);
}

double count(const host::CommandFlags& flags, const char* name, double fallback, double minimum)
{
    // Raises zero or negative counts to the minimum, so the estimate counts the mesh actually
    // made. For example, -sx 0 on a cylinder counts as 3.
    return std::max(minimum, flags.number(name, 0, fallback));
}

void planeSize(const host::CommandFlags& flags, double& points, double& corners)
{
    const double sx = count(flags, "subdivisionsX", 10, 1), sy = count(flags, "subdivisionsY", 10, 1);
    // With the default 10 x 10 grid this gives 121 points and 400 corners.
    points = (sx + 1.0) * (sy + 1.0);
    corners = 4.0 * sx * sy;
}

void cylinderSize(const host::CommandFlags& flags, double& points, double& corners)
{
    const double sa = count(flags, "subdivisionsX", 20, 3), sh = count(flags, "subdivisionsY", 1, 1);
    const double caps = count(flags, "subdivisionsZ", 0, 0);
    // Caps above 0 add two points and 6 * sa corners, and no caps add 2 * sa corners. The defaults
    // 20, 1 and 0 give 40 points and 120 corners.
    points = sa * (sh + 1.0) + (caps > 0.0 ? 2.0 : 0.0);
    corners = 4.0 * sa * sh + (caps > 0.0 ? 6.0 * sa : 2.0 * sa);
}

std::shared_ptr<host::MeshDataImpl> buildPlane(const std::function<double(const char*)>& value, const MVector& axis)
{
    // Attribute values arrive as doubles, and counts are truncated to int here. checkValues has
    // already limited given counts to whole numbers within int range.
    return host::planeMesh(value("width"), value("height"), static_cast<int>(value("subdivisionsWidth")),
                           static_cast<int>(value("subdivisionsHeight")), axis);
}

std::shared_ptr<host::MeshDataImpl> buildCylinder(const std::function<double(const char*)>& value,
                                                  const MVector& axis)
{
    return host::cylinderMesh(value("radius"), value("height"), static_cast<int>(value("subdivisionsAxis")),
                              static_cast<int>(value("subdivisionsHeight")), static_cast<int>(value("subdivisionsCaps")),
                              axis);
}

const Shape& planeShape()
{
    // A function-local static is built on the first call and lives to the end of the program. This
    // matters because every CreateMeshCommand keeps a reference to it. -sx and -sy map to the
    // node's subdivisionsWidth and subdivisionsHeight.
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
                              {"subdivisionsY", "subdivisionsHeight"}},
                             {{"width", Number::Real},
                              {"height", Number::Real},
                              {"subdivisionsX", Number::Count},
                              {"subdivisionsY", Number::Count},
                              {"axis", Number::Real}},
                             &planeSize,
                             &buildPlane};
    return shape;
}

const Shape& cylinderShape()
{
    // Like the plane's table, with -sz mapping to subdivisionsCaps. That is the count cylinderSize
    // tests to decide whether caps add points.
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
                              {"subdivisionsZ", "subdivisionsCaps"}},
                             {{"radius", Number::Real},
                              {"height", Number::Real},
                              {"subdivisionsX", Number::Count},
                              {"subdivisionsY", Number::Count},
                              {"subdivisionsZ", Number::Count},
                              {"axis", Number::Real}},
                             &cylinderSize,
                             &buildCylinder};
    return shape;
}

// One command class serves both polyPlane and polyCylinder. Its behaviour comes entirely from the
// Shape it was made with.
class CreateMeshCommand : public MPxCommand {
public:
    explicit CreateMeshCommand(const Shape& shape) : shape_(shape) {}

    // The order is fixed: parse, reject stray words, check every value, then make nodes. Nothing
    // is created until every check has passed.
    MStatus doIt(const MArgList& args) override
    {
        host::CommandFlags flags;
        if (!flags.parse(args, shape_.flags, shape_.command)) return MS::kInvalidParameter;
        // Any word that is not a flag or a flag's value is an error, for example a bare "5".
        if (!flags.objects.empty()) {
            MGlobal::displayError(MString((std::string(shape_.command) + ": Too many arguments").c_str()));
            return MS::kInvalidParameter;
        }
        // Every value is checked, and the size and points of the mesh, before anything is made.
        MStatus status = checkValues(args, flags);
        if (!status) {
            MGlobal::displayError(MString((std::string(shape_.command) + ": " + status.errorString().str()).c_str()));
            return status;
        }
        // creator is kept outside made_ because a creation node that feeds nothing is not meant to
        // stay in the scene.
        std::shared_ptr<NodeImpl> creator;
        status = makeNodes(flags, creator);
        if (!status) {
            // Nothing stays: what was made goes, and the creation node when it feeds nothing.
            made_.remove();
            if (creator && !creatorKept_) discard(*creator);
            MGlobal::displayError(MString((std::string(shape_.command) + ": " + status.errorString().str()).c_str()));
        }
        return status;
    }
    // Undo deletes the made nodes; redo undoes that deletion rather than building the mesh again.
    MStatus undoIt() override { return made_.remove(); }
    MStatus redoIt() override { return made_.restore(); }
    bool isUndoable() const override { return true; }

private:
    // Used for a creation node that ends in no graph: either with history off, or after a failure
    // before it was kept.
    static void discard(NodeImpl& node)
    {
        host::removeFromScene(node);
        node.destroy();
        host::forgetDestroyedNodes();
    }

    // Makes the nodes; after a failure the caller removes what `made_` holds, and the
    // creation node unless it is kept.
    MStatus makeNodes(const host::CommandFlags& flags, std::shared_ptr<NodeImpl>& creator)
    {
        MStatus status;
        // The creation node computes the mesh, also when no history is kept.
        creator = host::createNode(host::findClass(shape_.typeName), "", &status);
        if (!creator) return status;
        MObject node = creator->object();
        // Only the given flags are set on the node; the rest keep the node's own defaults.
        for (const auto& entry : shape_.numeric) {
            if (flags.has(entry.first)) {
                MPlug(node, attributeNamed(node, entry.second)).setValue(flags.number(entry.first));
            }
        }
        if (flags.has("axis")) {
            MPlug axis(node, attributeNamed(node, "axis"));
            // The three -axis values go to the X, Y and Z child plugs in order.
            for (unsigned int i = 0; i < 3; ++i) axis.child(i).setValue(flags.number("axis", i));
        }

        std::shared_ptr<NodeImpl> transform =
            host::createDagNode(host::findClass("transform"), flags.text("name", shape_.transformName), nullptr, &status);
        if (!transform) return status;
        // Added before the shape is made, so a failed shape creation still deletes the transform.
        made_.add(transform->object());
        std::shared_ptr<NodeImpl> shape = host::createDagNode(
            host::findClass("mesh"), host::shapeNameFor(transform->name), transform.get(), &status);
        if (!shape) return status;

        MPlug output(node, attributeNamed(node, "output"));
        MPlug inMesh(shape->object(), host::meshAttributes().inMesh);
        MStringArray result;
        result.append(MString(host::commandNodeName(*transform, false).c_str()));
        // With history, the output is connected to inMesh and the node joins made_, so undo
        // deletes it too. creatorKept_ stops doIt from discarding it after a later failure.
        if (flags.boolean("constructionHistory", true)) {
            status = host::connect(*creator, host::pathOf(output), *shape, host::pathOf(inMesh));
            if (!status) return status;
            made_.add(node);
            creatorKept_ = true;
            result.append(MString(creator->name.c_str()));
        } else {
            // The shape keeps the mesh; the creation node is no part of the scene.
            inMesh.setValue(output.asMObject());
            discard(*creator);
        }
        // The result is {transform} without history and {transform, creation node} with it.
        setResult(result);
        return MS::kSuccess;
    }

    MStatus checkValues(const MArgList& args, const host::CommandFlags& flags) const
    {
        // A value given as text ("eight") is no number, whatever it reads as.
        for (unsigned int i = 0; i + 1 < args.length(); ++i) {
            if (args.isQuoted(i + 1) && flagTakesNumber(args.asString(i).str())) {
                return MStatus(MS::kInvalidParameter, "Invalid value '" + args.asString(i + 1).str() + "' for the flag " +
                                                          args.asString(i).str() + ": a number is needed");
            }
        }
        for (const auto& kind : shape_.kinds) {
            auto given = flags.given.find(kind.first);
            if (given == flags.given.end()) continue;
            for (const std::string& word : given->second) {
                char* end = nullptr;
                // The word counts as a number only if strtod uses all of it and the result is
                // finite. "1e400" overflows to infinity and "nan" is not finite, so both fail, as
                // does "3x".
                const double value = std::strtod(word.c_str(), &end);
                const bool number = !word.empty() && end && *end == '\0' && std::isfinite(value);
                // Count values must be whole and within int range: "4.0" passes, while "4.5" and
                // "3e9" fail.
                const bool whole = number && value == std::floor(value) &&
                                   std::fabs(value) <= static_cast<double>(std::numeric_limits<int>::max());
                if (!number || (kind.second == Number::Count && !whole)) {
                    return MStatus(MS::kInvalidParameter, "Invalid value '" + word + "' for the flag -" + kind.first +
                                                              (kind.second == Number::Count ? ": a whole number is needed"
                                                                                            : ": a number is needed"));
                }
            }
        }
        const std::string name = flags.text("name", shape_.transformName);
        // The name is checked here so that an invalid name never leaves a half-made node.
        if (!host::isValidNodeName(name)) return MStatus(MS::kInvalidParameter, "Invalid name '" + name + "'");
        if (flags.has("constructionHistory")) {
            const std::string word = flags.text("constructionHistory");
            static const char* const kWords[] = {"1", "0", "true", "false", "on", "off", "yes", "no"};
            // Only these eight words are accepted. boolean() reads "1", "true", "on" and "yes" as
            // true and the rest as false.
            if (std::find(std::begin(kWords), std::end(kWords), word) == std::end(kWords)) {
                return MStatus(MS::kInvalidParameter, "Invalid value '" + word + "' for the flag -constructionHistory");
            }
        }
        double points = 0.0, corners = 0.0;
        // Sizes use counts after the minimums. A plane with -sx 100000 -sy 100000 has about 1e10
        // points, past the int limit, and is refused.
        shape_.size(flags, points, corners);
        if (!meshFits(points, corners)) {
            char text[160];
            // snprintf truncates at 160 bytes, and %.0f prints the double counts as whole numbers.
            std::snprintf(text, sizeof text, "The mesh is too large to be made: %.0f vertices and %.0f face vertices",
                          points, corners);
            return MStatus(MS::kInvalidParameter, text);
        }
        // Runs last because it builds the whole mesh, which is only affordable once meshFits has
        // bounded its size.
        return checkPoints(flags);
    }

    // The mesh the creation node would make, from the values given and its defaults, must
    // have finite points: sizes near the largest double overflow.
    MStatus checkPoints(const host::CommandFlags& flags) const
    {
        // Works from the node class's attribute descriptions, so checking creates no node.
        std::shared_ptr<host::NodeClass> cls = host::findClass(shape_.typeName);
        auto value = [&](const char* attribute) {
            std::shared_ptr<host::AttributeImpl> a = cls->findAttribute(attribute);
            for (const auto& entry : shape_.numeric) {
                if (std::string(entry.second) == attribute && flags.has(entry.first)) {
                    // A given value is clamped to the attribute's limits; an attribute that was
                    // not given uses its default.
                    return a->clamp(flags.number(entry.first));
                }
            }
            return a->defaultValue.number;
        };
        MVector axis;
        std::shared_ptr<host::AttributeImpl> axisAttribute = cls->findAttribute("axis");
        for (unsigned int i = 0; i < 3; ++i) {
            // Axis values are used as given, with no clamping.
            axis[i] = flags.has("axis") ? flags.number("axis", i) : axisAttribute->children[i]->defaultValue.number;
        }
        std::shared_ptr<host::MeshDataImpl> mesh = shape_.build(value, axis);
        const MPointArray& points = mesh->points;
        for (unsigned int i = 0; i < points.length(); ++i) {
            // A single coordinate that is infinite or NaN fails the whole command.
            if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y) || !std::isfinite(points[i].z)) {
                return MStatus(MS::kInvalidParameter, "The sizes given make points that are not finite numbers");
            }
        }
        return MS::kSuccess;
    }

    // True only for a word naming a flag listed in `kinds`, so quoted values of -name and
    // -constructionHistory are still accepted.
    bool flagTakesNumber(const std::string& word) const
    {
        for (const auto& flag : shape_.flags) {
            if (word != std::string("-") + flag.shortName && word != std::string("-") + flag.longName) continue;
            for (const auto& kind : shape_.kinds) {
                if (std::string(kind.first) == flag.longName) return true;
            }
        }
        return false;
    }

    static MObject attributeNamed(const MObject& node, const char* name)
    {
        std::shared_ptr<NodeImpl> impl = host::nodeOf(node);
        std::shared_ptr<host::AttributeImpl> a = impl ? impl->cls->findAttribute(name) : nullptr;
        // Gives a null MObject when the node or the attribute is not found.
        return a ? MObject(a) : MObject();
    }

    // Refers to a function-local static from planeShape or cylinderShape, which lives to the end
    // of the program.
    const Shape& shape_;
    host::MadeNodes made_;
    // Set only once the creation node is connected; doIt reads it after a failure.
    bool creatorKept_ = false;
};

// Each factory binds its command's table, so both commands share one class.
MPxCommand* createPlane() { return new CreateMeshCommand(planeShape()); }
MPxCommand* createCylinder() { return new CreateMeshCommand(cylinderShape()); }

// The flags as a syntax declares them (the commands read their own arguments; the syntax
// tells callers each flag's value types).
MSyntax syntaxOf(const Shape& shape)
{
    // Only describes the flags to callers. doIt reads the words through CommandFlags::parse, not
    // MArgDatabase.
    MSyntax syntax;
    for (const auto& flag : shape.flags) {
        const std::string shortName = std::string("-") + flag.shortName, longName = std::string("-") + flag.longName;
        // Flags default to double. -name is a string, -constructionHistory a boolean, and Count
        // flags a long.
        MSyntax::MArgType type = MSyntax::kDouble;
        if (longName == "-name") type = MSyntax::kString;
        if (longName == "-constructionHistory") type = MSyntax::kBoolean;
        for (const auto& kind : shape.kinds) {
            if (kind.first == std::string(flag.longName) && kind.second == Number::Count) type = MSyntax::kLong;
        }
        // A three-value flag (-axis) is declared with three arguments of the same type.
        if (flag.arguments == 3) {
            syntax.addFlag(shortName.c_str(), longName.c_str(), type, type, type);
        } else {
            syntax.addFlag(shortName.c_str(), longName.c_str(), type);
        }
    }
    return syntax;
}

MSyntax planeSyntax() { return syntaxOf(planeShape()); }
MSyntax cylinderSyntax() { return syntaxOf(cylinderShape()); }

}  // namespace

namespace host {

void registerMeshCommands()
{
    // Registers each name with its factory and syntax function.
    registerBuiltinCommand("polyPlane", {&createPlane, &planeSyntax});
    registerBuiltinCommand("polyCylinder", {&createCylinder, &cylinderSyntax});
}

}  // namespace host
