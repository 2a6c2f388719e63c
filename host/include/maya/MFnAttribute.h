/*
 * A function set over one attribute object that reads and writes the flags shared by every
 * attribute kind. Getters take an optional status pointer and return the flag, while setters
 * return a status. The same pattern covers the attribute's names, parent, disconnect behavior and
 * which data kinds or type ids it accepts. Derived function sets such as MFnCompoundAttribute
 * build on it and report their own kind through type().
 */
#pragma once
// Host stand-in: function set of attributes: the flags every attribute kind shares.
#include <maya/MFnBase.h>
#include <maya/MFnData.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

class MFnAttribute : public MFnBase {
public:
    // The value returned by disconnectBehavior and stored by setDisconnectBehavior.
    enum DisconnectBehavior { kDelete, kReset, kNothing };

    MFnAttribute() = default;
    MFnAttribute(const MObject& attribute, MStatus* status = nullptr);
    // Derived attribute function sets override this with their own kind, for example
    // kCompoundAttribute.
    MFn::Type type() const override { return MFn::kAttribute; }

    MString name(MStatus* status = nullptr) const;
    MString shortName(MStatus* status = nullptr) const;
    MObject parent(MStatus* status = nullptr) const;

    bool isReadable(MStatus* status = nullptr) const;
    bool isWritable(MStatus* status = nullptr) const;
    bool isConnectable(MStatus* status = nullptr) const;
    bool isStorable(MStatus* status = nullptr) const;
    bool isCached(MStatus* status = nullptr) const;
    bool isArray(MStatus* status = nullptr) const;
    bool indexMatters(MStatus* status = nullptr) const;
    bool isKeyable(MStatus* status = nullptr) const;
    bool isChannelBoxFlagSet(MStatus* status = nullptr) const;
    bool isHidden(MStatus* status = nullptr) const;
    bool isInternal(MStatus* status = nullptr) const;
    bool isAffectsAppearance(MStatus* status = nullptr) const;
    bool usesArrayDataBuilder(MStatus* status = nullptr) const;
    DisconnectBehavior disconnectBehavior(MStatus* status = nullptr) const;
    // One overload checks a kind from MFnData::Type, the other checks a type id.
    bool accepts(MFnData::Type type, MStatus* status = nullptr) const;
    bool accepts(const MTypeId& id, MStatus* status = nullptr) const;

    // Each setter matches a getter above; note that setChannelBox pairs with isChannelBoxFlagSet,
    // not with a same-named getter.
    MStatus setReadable(bool state);
    MStatus setWritable(bool state);
    MStatus setConnectable(bool state);
    MStatus setStorable(bool state);
    MStatus setCached(bool state);
    MStatus setArray(bool state);
    MStatus setIndexMatters(bool state);
    MStatus setKeyable(bool state);
    MStatus setChannelBox(bool state);
    MStatus setHidden(bool state);
    MStatus setInternal(bool state);
    MStatus setAffectsAppearance(bool state);
    MStatus setUsesArrayDataBuilder(bool state);
    MStatus setDisconnectBehavior(DisconnectBehavior behavior);
};
