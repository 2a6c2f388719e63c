#pragma once
// Attribute characteristics: small stateless objects that each set one fixed combination of
// attribute flags, in a fixed order. Node initialize functions build them on the stack and
// hand them to the attribute-creation helpers (or apply them directly).
#include <maya/MFnAttribute.h>

class AttrCharacteristics {
public:
    virtual void apply(MFnAttribute& attribute) const = 0;

protected:
    // Never deleted through the base: the objects live on the stack of an initialize.
    ~AttrCharacteristics() = default;
};

// Storable, keyable, writable, readable, connectable.
class AttrInput : public AttrCharacteristics {
public:
    void apply(MFnAttribute& attribute) const override;
};

// An array of inputs.
class AttrArrayInput : public AttrInput {
public:
    void apply(MFnAttribute& attribute) const override;
};

// An array of inputs built with the array data builder.
class AttrADBArrayInput : public AttrArrayInput {
public:
    void apply(MFnAttribute& attribute) const override;
};

// As AttrADBArrayInput; elements are deleted when their connection breaks.
class AttrADBArrayDeleteOnDisconnectInput : public AttrADBArrayInput {
public:
    void apply(MFnAttribute& attribute) const override;
};

// An input whose value the node keeps itself.
class AttrInternalInput : public AttrInput {
public:
    void apply(MFnAttribute& attribute) const override;
};

// An internal input that changes how the node draws.
class AttrAppearanceInternalInput : public AttrInternalInput {
public:
    void apply(MFnAttribute& attribute) const override;
};

// An internal array input; the base of AttrADBArrayInternalInput.
class AttrArrayInternalInput : public AttrInput {
public:
    void apply(MFnAttribute& attribute) const override;
};

class AttrADBArrayInternalInput : public AttrArrayInternalInput {
public:
    void apply(MFnAttribute& attribute) const override;
};

// Storable, not keyable, writable, readable, connectable.
class AttrNonKeyableInput : public AttrCharacteristics {
public:
    void apply(MFnAttribute& attribute) const override;
};

// A non-keyable input shown in the channel box.
class AttrChannelBoxInput : public AttrNonKeyableInput {
public:
    void apply(MFnAttribute& attribute) const override;
};

// Writable but neither stored with the scene nor keyable.
class AttrNonPersistentInput : public AttrCharacteristics {
public:
    void apply(MFnAttribute& attribute) const override;
};

// Readable and connectable only.
class AttrOutput : public AttrCharacteristics {
public:
    void apply(MFnAttribute& attribute) const override;
};

class AttrArrayOutput : public AttrOutput {
public:
    void apply(MFnAttribute& attribute) const override;
};

class AttrADBArrayOutput : public AttrOutput {
public:
    void apply(MFnAttribute& attribute) const override;
};
