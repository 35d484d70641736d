// Message boxes: information, error and question boxes of the whole program.
//
// Every box goes through MessageBox. Before the language file has been read
// (LanguageLoaded off) a box is the plain error dialog with one OK button and
// answers 1 whatever it asked. Afterwards it is the program's own dialog,
// with a caption and an icon for the style and up to three buttons whose
// captions come from the language file.
//
// Showing is delegated to a MessageBoxUi (messageboxui.h): the Qt dialog for
// people, a recording one for tests, an unattended one that writes the box to
// standard error and answers with the default button.
#pragma once

#include <QString>
#include <exception>
#include <functional>

namespace tamsel::data {

enum TMessageStyle : int { msInformation = 0, msWarning = 1, msError = 2, msConfirm = 3 };

enum TMessageButton : int {
    btYes = 0,
    btNo = 1,
    btOK = 2,
    btCancel = 3,
    btHelp = 4,
    btAbort = 5,
    btRetry = 6,
    btIgnore = 7,
    btAll = 8,
    btNoToAll = 9,
    btYesToAll = 10,
    btNone = 11
};

enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10
};

// btNo, btHelp, btNone and unknown values answer mrNo.
int ButtonModalResult(int button);
// The language file's caption of a button; empty for btNone and unknown values.
QString ButtonCaption(int button);
// The language file's caption of a style; empty for unknown styles.
QString StyleCaption(int style);

// The general box; returns the modal result of the button that closed it.
int MessageBox(const QString& Text, int Style, int Default, int Escape, int Button1, int Button2,
               int Button3);

// The short forms. ShowInfo, ShowError and ShowErrorWithException hide the
// progress window first (when one is shown); the questions do not.
void ShowInfo(const QString& text);
void ShowError(const QString& text);
// The text, a blank and the exception's message ("out of memory" for a
// failed allocation).
void ShowErrorWithException(const QString& text, const std::exception& e);
void ShowErrorWithException(const QString& text, const QString& exceptionMessage);
int AskYesNo(const QString& text);       // mrYes or mrNo (Esc and the close box: No)
int AskYesNoCancel(const QString& text); // mrYes, mrNo or mrCancel (Esc: No)

// The progress window installs the routine that hides it, and removes it
// (an empty function) when it goes away.
void SetProgressHideHook(std::function<void()> hide);

} // namespace tamsel::data
