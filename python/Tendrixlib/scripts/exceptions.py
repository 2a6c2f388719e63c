"""The errors that Tendrix's Python modules raise, each carrying one message text."""


class TendrixError(Exception):
    pass


class TendrixBadArgumentsError(TendrixError):
    pass


class TendrixPluginNotLoadedError(TendrixError):
    pass


class TendrixUnsupportedPlatformError(TendrixError):
    pass


class TendrixUnsupportedMayaVersionError(TendrixError):
    pass


class TendrixHeldInfluencesPreventNormalizationError(TendrixError):
    pass


class TendrixNoUnheldInfluencesWithNonzeroWeightError(TendrixError):
    pass


class TendrixDegenerateSceneGraphError(TendrixError):
    """A chain or system whose nodes are not connected the way Tendrix connects them."""


class TendrixDegenerateSplineError(TendrixError):
    """A spline node that outputs no valid spline."""


class TendrixNoSplineError(TendrixError):
    """A chain too short to have a spline."""


class TendrixUnbindableInfluenceError(TendrixError):
    """A node that cannot become an influence of a deformer or a constraint."""


class TendrixRepeatedInfluenceError(TendrixError):
    """An influence given more than once."""


class TendrixMeshAlreadyBoundError(TendrixError):
    """A mesh that already has a TendrixDeformer."""


class TendrixNoCorrespondingInfluenceError(TendrixError):
    """Weights that cannot be transferred because an influence has no partner."""


class TendrixAmbiguousNameAssociationError(TendrixError):
    """An influence whose name pairs it with more than one other influence."""


class TendrixMayaPluginNotFoundError(TendrixError):
    """A host plug-in that the rig needs and that cannot be loaded."""


class TendrixIKNodeNotConnectableError(TendrixError):
    """An attribute an IK system would drive that cannot be connected."""


class TendrixIKUnstretchableTransformError(TendrixError):
    """A stretching IK system that would hold translated transforms other than bones."""


class TendrixIKHierarchyError(TendrixError):
    """IK transforms that are not nested first, second, third."""


class TendrixIKCollinearityError(TendrixError):
    """IK transforms on one line, which give the solver no plane."""


class TendrixLockedPlugError(TendrixError):
    """A locked plug that a call would set or connect."""


class TendrixAmbiguousNameError(TendrixBadArgumentsError):
    """A name that several nodes share, given where one node is meant."""
