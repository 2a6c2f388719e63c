// The joint command: makes a joint below the selected joint (or under the world), placed at
// an absolute world position, and selects it, so that calls in a row make a chain. A joint
// made below a joint takes its parent's scale into its inverseScale.
#include "commands/Command.h"
#include "commands/Selection.h"
#include "dag/Joint.h"

#include <host/Registry.h>
#include <maya/MArgDatabase.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>

#include <cmath>

namespace {

using host::NodeImpl;

void fail(const std::string& message) { MGlobal::displayError(MString("joint: " + message)); }

class JointCommand : public host::ModifierCommand {
public:
    static MPxCommand* creator() { return new JointCommand; }
    static MSyntax newSyntax()
    {
        MSyntax syntax;
        syntax.addFlag("-n", "-name", MSyntax::kString);
        syntax.addFlag("-p", "-position", MSyntax::kDistance, MSyntax::kDistance, MSyntax::kDistance);
        syntax.addFlag("-o", "-orientation", MSyntax::kAngle, MSyntax::kAngle, MSyntax::kAngle);
        syntax.addFlag("-rad", "-radius", MSyntax::kDouble);
        return syntax;
    }

    MStatus doIt(const MArgList& args) override
    {
        MStatus status;
        MArgDatabase db(syntax(), args, &status);
        if (!status) return status;
        MStringArray objects;
        db.getObjects(objects);
        if (objects.length() != 0) {
            fail("Too many arguments");
            return MS::kInvalidParameter;
        }
        // A joint named by default takes a name no node of the scene has ("joint2" below "joint1").
        const std::string name =
            db.isFlagSet("-name") ? db.flagArgumentString("-name", 0).str() : host::uniqueName("joint#");
        if (!host::isValidNodeName(name)) {
            fail("Invalid name '" + name + "'");
            return MS::kInvalidParameter;
        }
        const double radius = db.isFlagSet("-radius") ? db.flagArgumentDouble("-radius", 0) : 1.0;
        if (!(radius >= 0.0)) {
            fail("The radius cannot be negative");
            return MS::kInvalidParameter;
        }
        // The current joint is the first selected node when it is a joint.
        std::shared_ptr<NodeImpl> parent;
        const std::vector<std::shared_ptr<NodeImpl>> selected = host::activeSelection();
        if (!selected.empty() && selected.front()->apiType() == MFn::kJoint) parent = selected.front();
        // The position is taken into the parent's space before anything is made.
        MPoint local;
        if (db.isFlagSet("-position")) {
            MPoint world(host::distanceFromUI(db.flagArgumentDouble("-position", 0)),
                         host::distanceFromUI(db.flagArgumentDouble("-position", 1)),
                         host::distanceFromUI(db.flagArgumentDouble("-position", 2)));
            local = parent ? world * host::worldMatrixOf(*parent, MDGContext::fsNormal).inverse() : world;
            if (!std::isfinite(local.x) || !std::isfinite(local.y) || !std::isfinite(local.z)) {
                fail("The position is too far out to be placed");
                return MS::kInvalidParameter;
            }
        }

        MObject joint = modifier_.createNode(MString(host::Joint::typeName),
                                             parent ? parent->object() : MObject::kNullObj, &status);
        if (!status) {
            fail(status.errorString().str());
            return status;
        }
        modifier_.renameNode(joint, MString(name));
        const host::TransformAttributes& t = host::transformAttributes();
        const host::JointAttributes& j = host::Joint::attributes();
        if (db.isFlagSet("-position")) setTriple(joint, t.translate, MVector(local.x, local.y, local.z));
        if (db.isFlagSet("-orientation")) {
            setTriple(joint, j.jointOrient,
                      MVector(host::angleFromUI(db.flagArgumentDouble("-orientation", 0)),
                              host::angleFromUI(db.flagArgumentDouble("-orientation", 1)),
                              host::angleFromUI(db.flagArgumentDouble("-orientation", 2))));
        }
        modifier_.newPlugValueDouble(MPlug(joint, j.radius), radius);
        if (parent) modifier_.connect(MPlug(parent->object(), t.scale), MPlug(joint, j.inverseScale));
        host::queueSelection(modifier_, {host::nodeOf(joint)});
        status = commit();
        if (!status) {
            fail(status.errorString().str());
            return status;
        }
        setResult(MString(host::commandNodeName(*host::nodeOf(joint), false)));
        return MS::kSuccess;
    }

private:
    void setTriple(const MObject& node, const MObject& compound, const MVector& value)
    {
        MPlug plug(node, compound);
        for (unsigned int i = 0; i < 3; ++i) modifier_.newPlugValueDouble(plug.child(i), value[i]);
    }
};

}  // namespace

namespace host {

void registerJointCommand() { registerBuiltinCommand("joint", {&JointCommand::creator, &JointCommand::newSyntax}); }

}  // namespace host
