"""The errors of the node layer."""


class MayaNodeError(ValueError):
    """A name or object that matches no node, or a node that has been deleted."""


class MayaAttributeError(AttributeError):
    """An attribute that the node does not have."""
