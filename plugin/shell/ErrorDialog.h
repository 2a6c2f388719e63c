#pragma once
// The error display used when the plug-in fails to load: one line on the host's error
// display and, when the host runs with its interface, a modal message box.
#include <QString>

// Shows the error and returns true only when the user closed the box with the action button.
bool showErrorDialog(const QString& title, const QString& text, const QString& acceptButtonText,
                     const QString& actionButtonText);

// What a shown box held, for the box runner below.
struct ErrorDialogContent {
    QString windowTitle;
    QString text;
    QString informativeText;
    QString acceptButtonText;  // empty: no accept button of our own (the toolkit adds OK)
    QString actionButtonText;  // empty: no action button
};

// Runs the box modally and returns true when the action button closed it. Replaceable so
// that tests (and hosts without a widget application) never block on a modal box.
typedef bool (*ErrorDialogRunner)(const ErrorDialogContent& content);
ErrorDialogRunner setErrorDialogRunner(ErrorDialogRunner runner);
