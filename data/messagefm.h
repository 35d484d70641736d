// TMessageFm: the program's own message box window, and the seam
// implementation that shows it.
//
// Layout (pixels, client coordinates): the icon at the top left (32 x 32);
// the text in a self-sizing label at left 40, top 0, or, when the text is
// wider than 400, in a border-less memo 400 wide and up to ten lines high;
// below them a panel with up to three buttons, 75 x 25 each (wider for long
// captions, at most 250), 16 apart, the panel centred.
#pragma once

#include "data/messageboxui.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace tamsel::data {

// The number of memo lines for a text of the given width in pixels:
// width / 400 rounded half to even, plus one, at most 10.
int MessageMemoLines(int textWidth);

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
