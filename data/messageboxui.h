// Where message boxes are shown: the seam between the box routines and the
// screen.
//
// A MessageBoxRequest is everything a box shows: the caption and icon come
// from the style, the button captions from the language file. Three
// implementations exist:
//   - QtMessageBoxUi (messagefm.h): the TMessageFm dialog, for people;
//   - RecordingMessageBoxUi: keeps every request and answers from a queue
//     of prepared answers, else like the unattended one (tests);
//   - UnattendedMessageBoxUi: writes the box to standard error and answers
//     with the box's default button, never waiting for anyone.
// The process-wide instance is the Qt dialog when a widget application runs,
// the unattended one otherwise; SetMessageBoxUi replaces it.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

namespace tamsel::data {

struct MessageBoxRequest {
    QString text;
    int style = 0;
    int defaultButton = 11;   // TMessageButton
    int escapeButton = 11;    // TMessageButton
    int buttons[3] = {11, 11, 11};
    // Filled by the box routine from the language file.
    QString caption;
    QStringList buttonCaptions; // of the shown buttons, in order
};

class MessageBoxUi {
public:
    virtual ~MessageBoxUi() = default;
    // Shows the program's own box; returns the modal result.
    virtual int showBox(const MessageBoxRequest& request) = 0;
    // Shows the plain error dialog with one OK button; returns mrOk.
    virtual int showPlainError(const QString& text) = 0;
    // Asks the application to end once its message loop runs again.
    virtual void requestTermination() = 0;
};

// The answer a box gives without anyone clicking: the default button when it
// is shown, else the escape button when shown, else the first shown button,
// else mrNone.
int UnattendedAnswer(const MessageBoxRequest& request);

// Writes a line to standard error, as unattended runs show what a window
// would have shown (line breaks of box texts become the terminal's). It
// takes no storage (base/utf8out.h).
void PrintUnattendedLine(const QString& line) noexcept;

// What an unattended run prints after the caption of a window it does not
// show (the workbench's and the script runner's alike).
inline const QString kNotShownUnattended = QStringLiteral(": окно не показано (работа без пользователя)");

class UnattendedMessageBoxUi : public MessageBoxUi {
public:
    int showBox(const MessageBoxRequest& request) override;
    int showPlainError(const QString& text) override;
    void requestTermination() override;
};

class RecordingMessageBoxUi : public MessageBoxUi {
public:
    struct Shown {
        bool plain = false; // the plain error dialog
        MessageBoxRequest request;
        int answer = 0;
    };
    int showBox(const MessageBoxRequest& request) override;
    int showPlainError(const QString& text) override;
    void requestTermination() override { ++terminationRequests; }

    // Answers for the next boxes, in order; when none is left a box answers
    // like the unattended one.
    std::deque<int> answers;
    std::vector<Shown> shown;
    int terminationRequests = 0;
};

MessageBoxUi& CurrentMessageBoxUi();
// Installs ui (not owned) and returns the previous one; nullptr restores the
// built-in choice.
MessageBoxUi* SetMessageBoxUi(MessageBoxUi* ui);

// Installs a recording seam for the lifetime of a scope (tests).
class ScopedMessageBoxUi {
public:
    explicit ScopedMessageBoxUi(MessageBoxUi& ui) : previous_(SetMessageBoxUi(&ui)) {}
    ~ScopedMessageBoxUi() { SetMessageBoxUi(previous_); }
    ScopedMessageBoxUi(const ScopedMessageBoxUi&) = delete;
    ScopedMessageBoxUi& operator=(const ScopedMessageBoxUi&) = delete;

private:
    MessageBoxUi* previous_;
};

} // namespace tamsel::data
