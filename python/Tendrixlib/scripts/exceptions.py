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
