#pragma once
// Texts the plug-in shows when it fails to load. The support address and the address of the
// document on installing PyMEL are settings of the build (TENDRIX_SUPPORT_EMAIL,
// TENDRIX_PYMEL_INSTALL_DOCUMENT).
#include <maya/MString.h>

#include <QString>

QString tendrixPackageImportFailureText();
QString pymelImportFailureText();
MString lapackMissingFunctionsText();
MString lapackLoadFailureText();
