"""The errors of the node layer, as PyMEL arranges them: node and attribute errors are both
object errors, which are type errors; an attribute error is also an AttributeError."""


class MayaObjectError(TypeError):
    """A name or object that names nothing usable."""


class MayaNodeError(MayaObjectError):
    """A name or object that matches no node, or a node that has been deleted."""


class MayaAttributeError(MayaObjectError, AttributeError):
    """An attribute that the node does not have."""
