#include "data/messageboxui.h"

#include "base/utf8out.h"
#include "data/messagebox.h"
#include "data/messagefm.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>

namespace tamsel::data {

namespace {

bool shown(const MessageBoxRequest& r, int button) {
    if (button == btNone)
        return false;
    for (int b : r.buttons)
        if (b == button)
            return true;
    return false;
}

MessageBoxUi*& installed() {
    static MessageBoxUi* ui = nullptr;
    return ui;
}

// The built-in choice: the dialog when people can see it, else standard error.
MessageBoxUi& builtIn() {
    static UnattendedMessageBoxUi unattended;
    static QtMessageBoxUi dialog;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        const QString platform = QGuiApplication::platformName();
        if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
            return dialog;
    }
    return unattended;
}

} // namespace

// Box texts break lines with CR (as the dialog shows them); a terminal needs
// LF. Written through a buffer on the stack: the box that says a run ran out
// of memory must not need any.
void PrintUnattendedLine(const QString& text) noexcept { base::TUtf8Out(stderr).Put(text).Put("\n"); }

int UnattendedAnswer(const MessageBoxRequest& r) {
    if (shown(r, r.defaultButton))
        return ButtonModalResult(r.defaultButton);
    if (shown(r, r.escapeButton))
        return ButtonModalResult(r.escapeButton);
    for (int b : r.buttons)
        if (b != btNone)
            return ButtonModalResult(b);
    return mrNone;
}

// The line is written piece by piece, making no text of its own (see
// PrintUnattendedLine).
int UnattendedMessageBoxUi::showBox(const MessageBoxRequest& r) {
    const int answer = UnattendedAnswer(r);
    base::TUtf8Out line(stderr);
    if (!r.caption.isEmpty())
        line.Put(r.caption).Put(": ");
    line.Put(r.text).Put(" [");
    for (qsizetype i = 0; i < r.buttonCaptions.size(); ++i)
        (i ? line.Put(", ") : line).Put(r.buttonCaptions[i]);
    line.Put("] -> ");
    for (int b : r.buttons)
        if (b != btNone && ButtonModalResult(b) == answer) {
            line.Put(ButtonCaption(b));
            break;
        }
    line.Put("\n");
    return answer;
}

// The plain box as the dialog shows it (QtMessageBoxUi::showPlainError): the
// program's name as its caption, one button OK.
int UnattendedMessageBoxUi::showPlainError(const QString& text) {
    const QString caption = QCoreApplication::applicationName();
    base::TUtf8Out line(stderr);
    if (!caption.isEmpty())
        line.Put(caption).Put(": ");
    line.Put(text).Put(" [OK] -> OK\n");
    return mrOk;
}

void UnattendedMessageBoxUi::requestTermination() {
    // Ends the message loop once it runs; a program that has not started its
    // loop yet looks at FatalErrorRaised() before starting it.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
}

int RecordingMessageBoxUi::showBox(const MessageBoxRequest& request) {
    Shown s;
    s.request = request;
    if (!answers.empty()) {
        s.answer = answers.front();
        answers.pop_front();
    } else {
        s.answer = UnattendedAnswer(request);
    }
    shown.push_back(s);
    return s.answer;
}

int RecordingMessageBoxUi::showPlainError(const QString& text) {
    Shown s;
    s.plain = true;
    s.request.text = text;
    s.answer = mrOk;
    shown.push_back(s);
    return mrOk;
}

MessageBoxUi& CurrentMessageBoxUi() { return installed() ? *installed() : builtIn(); }

MessageBoxUi* SetMessageBoxUi(MessageBoxUi* ui) {
    MessageBoxUi* previous = installed();
    installed() = ui;
    return previous;
}

} // namespace tamsel::data
