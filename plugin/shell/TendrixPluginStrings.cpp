/*
 * Builds the load-failure texts. The two Python import texts are translated through QObject::tr
 * and end with the support sentence after a blank line. The two library texts are fixed,
 * untranslated MStrings. Both build settings fall back to defaults when the build does not define
 * them.
 */
#include "plugin/shell/TendrixPluginStrings.h"

#include <QObject>

#ifndef TENDRIX_SUPPORT_EMAIL
#define TENDRIX_SUPPORT_EMAIL "support@ostreval.com"
#endif
#ifndef TENDRIX_PYMEL_INSTALL_DOCUMENT
#define TENDRIX_PYMEL_INSTALL_DOCUMENT "the Maya 2022 documentation on installing PyMEL"
#endif

namespace {

QString supportSentence()
{
    // Only the sentence is passed to tr; the address and the final period are appended afterwards,
    // so a translation never alters them.
    return QObject::tr("If you need assistance, please contact Ostreval support at ") + TENDRIX_SUPPORT_EMAIL + ".";
}

}  // namespace

QString tendrixPackageImportFailureText()
{
    // Concatenation happens after translation, so the blank-line layout is the same in every
    // language.
    return QObject::tr("Failed to load the Tendrixlib python package. Make sure it is installed in a directory "
                       "included in your PYTHONPATH environment variable, or try reinstalling Tendrix.") +
           "\n\n" + supportSentence();
}

QString pymelImportFailureText()
{
    // The install-document setting sits on its own between two blank lines, after the translated
    // sentence and before the support sentence.
    return QObject::tr("Failed to load PyMEL. Make sure PyMEL is properly installed and can be loaded. PyMEL must be "
                       "installed separately from Maya, either using the Maya installer or using one of the methods "
                       "described in the following Autodesk support document:") +
           "\n\n" + TENDRIX_PYMEL_INSTALL_DOCUMENT + "\n\n" + supportSentence();
}

// The library's file name on this platform stands where the texts name the Windows one.
MString lapackMissingFunctionsText()
{
    // Returned as MString for the host's own display and never translated.
    return "The Tendrix plugin failed to load because the necessary functions could not be found in liblapacke.so";
}

MString lapackLoadFailureText()
{
    return "The Tendrix plugin failed because liblapacke.so could not be loaded. See the Output Window for more "
           "information.";
}
