// TMessageFm: the program's own message box window, and the seam
// implementation that shows it.
//
// Layout (pixels, client coordinates): a margin of 12 around the icon
// (32 x 32, top left) and the text; the text in a self-sizing label right of
// the icon, or, when the text is wider than 400, in a border-less memo 400
// wide and as high as its wrapped lines, up to ten (it scrolls only beyond
// that); below them a panel with up to three buttons, 75 x 25 each (wider for
// long captions, at most 250), 16 apart, the panel centred.
//
// Keys: the default button has the focus when the box opens; Tab moves it
// from button to button, and Enter or Space press the focused button. Esc
// presses the escape button.
//
// A box raised while the start-up splash is up is made the splash's
// transient window, stays on top and takes the keyboard when it shows, so
// the window manager keeps it above the splash and it can be answered at
// once.
#pragma once

#include "data/messageboxui.h"

#include <QDialog>

class QFont;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace tamsel::data {

// The lines a text takes when wrapped at width pixels in font (each line
// break of the text starts a line), at most 10: the memo's height in lines.
int MessageMemoLines(const QString& text, const QFont& font, int width);
// The height of one line as the memo lays it out: the font's ascent and
// descent, which with some fonts is more than its rounded line spacing.
qreal MessageMemoLineHeight(const QFont& font);

// Box texts break lines with CR, CR LF or LF; the box shows each as a line
// break.
QString MessageDisplayText(const QString& text);

// Prepares a box window before it shows: above the start-up splash while
// that is up, on top, and active with the keyboard once shown.
void PrepareBoxWindow(QDialog* box);

class TMessageFm : public QDialog {
    Q_OBJECT
public:
    explicit TMessageFm(QWidget* parent = nullptr);

    void SetKind(int style);
    void SetText(const QString& text);
    void SetButtons(int Button1, int Button2, int Button3, int Default, int Escape);
    void ArrangeControls();

    int style() const { return style_; }
    int escapeResult() const { return escapeResult_; }
    // 0 when the box was closed without a button, else 1 to 3.
    int clickedButton() const { return clicked_; }

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QWidget* Panel1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    int style_ = -1;
    int escapeResult_ = 0;
    int clicked_ = 0;
    QPushButton* escapeButton_ = nullptr;
};

class QtMessageBoxUi : public MessageBoxUi {
public:
    int showBox(const MessageBoxRequest& request) override;
    int showPlainError(const QString& text) override;
    void requestTermination() override;
};

} // namespace tamsel::data
