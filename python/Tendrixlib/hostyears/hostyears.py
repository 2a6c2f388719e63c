from __future__ import division
from __future__ import absolute_import

import maya.cmds as cmds

v2017_APINumber = 201700


def isMaya2017OrLater():
    return cmds.about(apiVersion=True) >= v2017_APINumber


def libraryFilenameVersionString():
    """Returns the host version string (e.g. 2014, 2015, 2016.5) that the C-ABI library's
    file name carries ("tendrix" + this + the platform's extension); the plug-in's and the
    extension modules' file names carry no year."""
    # Preview builds carry a provisional API version; their libraries are the 2017 ones.
    if "preview" in cmds.about(version=True).lower():
        return "2017"
    year = int(str(cmds.about(apiVersion=True))[:4])
    minorVersion = int(str(cmds.about(apiVersion=True))[4:])
    if year < 2017 and minorVersion >= 50:
        return str(year) + ".5"
    return str(year)
