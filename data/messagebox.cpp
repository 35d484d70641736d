/*
 * Builds each box as a MessageBoxRequest, taking the caption and button captions from the language
 * settings, and hands it to the current MessageBoxUi. Before the language is loaded the plain
 * error dialog is shown instead, whatever the style or buttons. The info and error forms first
 * call the progress hide hook when one is set; the questions go straight to MessageBox.
 */
#include "data/messagebox.h"

#include "base/exceptionwhat.h"
#include "data/languagesettings.h"
#include "data/messageboxui.h"

namespace tamsel::data {

namespace {

// A function-local static, empty until SetProgressHideHook sets it.
std::function<void()>& progressHideHook() {
    static std::function<void()> hook;
    return hook;
}

void hideProgress() {
    if (progressHideHook())
        progressHideHook()();
}

} // namespace

int ButtonModalResult(int button) {
    switch (button) {
    case btYes: return mrYes;
    case btOK: return mrOk;
    case btCancel: return mrCancel;
    case btAbort: return mrAbort;
    case btRetry: return mrRetry;
    case btIgnore: return mrIgnore;
    case btAll: return mrAll;
    case btNoToAll: return mrNoToAll;
    case btYesToAll: return mrYesToAll;
    default: return mrNo;
    }
}

QString ButtonCaption(int button) {
    // The range check keeps btNone (11) and negative values from indexing ButtonCaptions.
    if (button < btYes || button > btYesToAll)
        return QString();
    return LanguageSettings().ButtonCaptions[button];
}

QString StyleCaption(int style) {
    const TLanguageSettings& l = LanguageSettings();
    switch (style) {
    case msInformation: return l.TitleInformation;
    case msWarning: return l.TitleWarning;
    case msError: return l.TitleError;
    case msConfirm: return l.TitleConfirm;
    default: return QString();
    }
}

int MessageBox(const QString& Text, int Style, int Default, int Escape, int Button1, int Button2, int Button3) {
    MessageBoxUi& ui = CurrentMessageBoxUi();
    if (!LanguageLoaded())
        return ui.showPlainError(Text);
    MessageBoxRequest r;
    r.text = Text;
    r.style = Style;
    r.defaultButton = Default;
    r.escapeButton = Escape;
    r.buttons[0] = Button1;
    r.buttons[1] = Button2;
    r.buttons[2] = Button3;
    r.caption = StyleCaption(Style);
    // Only shown buttons get a caption: buttons Yes, None, No give two captions, Yes then No.
    for (int b : r.buttons)
        if (b != btNone)
            r.buttonCaptions << ButtonCaption(b);
    return ui.showBox(r);
}

void ShowInfo(const QString& text) {
    hideProgress();
    MessageBox(text, msInformation, btOK, btOK, btOK, btNone, btNone);
}

void ShowError(const QString& text) {
    hideProgress();
    MessageBox(text, msError, btOK, btOK, btOK, btNone, btNone);
}

void ShowErrorWithException(const QString& text, const std::exception& e) {
    ShowErrorWithException(text, base::ExceptionWhat(e));
}

void ShowErrorWithException(const QString& text, const QString& exceptionMessage) {
    ShowError(text + QLatin1Char(' ') + exceptionMessage);
}

// Default Yes and Escape No, so Esc answers mrNo.
int AskYesNo(const QString& text) { return MessageBox(text, msConfirm, btYes, btNo, btYes, btNo, btNone); }

int AskYesNoCancel(const QString& text) { return MessageBox(text, msConfirm, btYes, btNo, btYes, btNo, btCancel); }

void SetProgressHideHook(std::function<void()> hide) { progressHideHook() = std::move(hide); }

} // namespace tamsel::data
