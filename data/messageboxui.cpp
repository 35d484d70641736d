#include "data/messageboxui.h"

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

// Box texts break lines with CR (as the dialog shows them); a terminal needs LF.
void PrintUnattendedLine(const QString& text) {
    QString line = text;
    line.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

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

int UnattendedMessageBoxUi::showBox(const MessageBoxRequest& r) {
    int answer = UnattendedAnswer(r);
    QString answered;
    for (int b : r.buttons)
        if (b != btNone && ButtonModalResult(b) == answer) {
            answered = ButtonCaption(b);
            break;
        }
    QString head = r.caption.isEmpty() ? QString() : r.caption + QStringLiteral(": ");
    PrintUnattendedLine(head + r.text + QStringLiteral(" [") + r.buttonCaptions.join(QStringLiteral(", ")) +
              QStringLiteral("] -> ") + answered);
    return answer;
}

int UnattendedMessageBoxUi::showPlainError(const QString& text) {
    PrintUnattendedLine(QStringLiteral("Error: ") + text);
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
