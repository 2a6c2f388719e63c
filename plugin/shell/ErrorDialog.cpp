/*
 * Shows a load error as one line on the host's error display. Only when the host runs
 * interactively or in base UI mode does it also hand the prepared content to the installed box
 * runner. The runner starts as runMessageBox and can be replaced with setErrorDialogRunner;
 * passing null restores the default, so g_runner is never null when showErrorDialog calls it. A
 * non-empty title becomes both the window title and the box's main text, with the message moved to
 * the informative text.
 */
#include "plugin/shell/ErrorDialog.h"

#include <maya/MGlobal.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

bool runMessageBox(const ErrorDialogContent& content)
{
    // A modal box needs the host's widget application; without one there is no interface
    // to show it in, and only the error line is shown.
    if (QApplication::instance() == nullptr) return false;
    QMessageBox box(QMessageBox::Critical, content.windowTitle, content.text);
    if (!content.informativeText.isEmpty()) box.setInformativeText(content.informativeText);
    if (!content.acceptButtonText.isEmpty())
        box.setDefaultButton(box.addButton(content.acceptButtonText, QMessageBox::AcceptRole));
    QPushButton* action = nullptr;
    if (!content.actionButtonText.isEmpty()) action = box.addButton(content.actionButtonText, QMessageBox::ActionRole);
    box.exec();
    // True only when an action button was added and it is the button that closed the box; any
    // other way of closing gives false.
    return action != nullptr && box.clickedButton() == action;
}

ErrorDialogRunner g_runner = runMessageBox;

}  // namespace

ErrorDialogRunner setErrorDialogRunner(ErrorDialogRunner runner)
{
    ErrorDialogRunner previous = g_runner;
    // A null runner falls back to runMessageBox rather than being stored, and the replaced runner
    // is returned so a caller can put it back.
    g_runner = runner ? runner : runMessageBox;
    return previous;
}

bool showErrorDialog(const QString& title, const QString& text, const QString& acceptButtonText,
                     const QString& actionButtonText)
{
    // With title "Load" and text "x failed" the line reads "Load: x failed"; an empty title leaves
    // the text unchanged.
    const QString line = title.isEmpty() ? text : QString("%1: %2").arg(title, text);
    MGlobal::displayError(MString(line.toUtf8().constData()));

    MStatus status;
    const MGlobal::MMayaState state = MGlobal::mayaState(&status);
    // A failed state query counts as having no interface, so batch and library runs get only the
    // error line.
    if (!status || (state != MGlobal::kInteractive && state != MGlobal::kBaseUIMode)) return false;

    ErrorDialogContent content;
    content.windowTitle = title;
    if (title.isEmpty()) {
        content.text = text;
    } else {
        content.text = title;
        content.informativeText = text;
    }
    content.acceptButtonText = acceptButtonText;
    content.actionButtonText = actionButtonText;
    return g_runner(content);
}
