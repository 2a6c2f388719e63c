"""Host commands reachable from Python."""

# The running host: Maya 2022, whose API version is the one the plug-in declares.
API_VERSION = 20220000
VERSION = "2022"


def about(apiVersion=False, version=False):
    """Answers one question about the running host: its API version (an integer) or its
    version text."""
    if bool(apiVersion) == bool(version):
        raise TypeError("about: give exactly one of apiVersion and version")
    return API_VERSION if apiVersion else VERSION
