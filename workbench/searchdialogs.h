// The small dialogs of the text windows (the script editor, the tracer):
// find, replace, the confirmation of one replacement, and go to position.
//
// Every modal run goes through RunTextToolDialog, which tests replace to
// answer without a user; the dialogs' own rules (histories moved on OK, the
// position read on OK) live in their done() so they hold either way.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QRect;

namespace tamsel::widgets {
class TPBNumEdit;
}

namespace tamsel::workbench {

// Runs a dialog modally and returns its result (the default: exec()).
int RunTextToolDialog(QDialog& dialog);
using TDialogRunner = std::function<int(QDialog& dialog)>;
// Replaces the way the dialogs are run (tests); an empty runner restores exec().
void SetTextToolDialogRunner(TDialogRunner runner);

// The find dialog "Найти".
class TTextSearchDialog : public QDialog {
    Q_OBJECT
public:
    explicit TTextSearchDialog(QWidget* parent = nullptr);

    bool GetBackward() const;
    void SetBackward(bool on);
    bool GetCaseSensitive() const;
    void SetCaseSensitive(bool on);
    bool GetFromCursor() const;
    void SetFromCursor(bool on);
    bool GetSelectedOnly() const;
    void SetSelectedOnly(bool on);
    bool GetWholeWords() const;
    void SetWholeWords(bool on);
    QString GetSearchText() const;
    void SetSearchText(const QString& text);
    // The first (at most) 10 items of the list, joined with CR LF.
    QString GetSearchHistory() const;
    // The list from a CR LF separated text; the typed text stays.
    void SetSearchHistory(const QString& history);

    QComboBox* cbSearchText;
    QCheckBox* cbSearchCaseSensitive;
    QCheckBox* cbSearchWholeWords;
    QCheckBox* cbSearchFromCursor;
    QCheckBox* cbSearchSelectedOnly;
    QGroupBox* rgSearchDirection;
    QRadioButton* rbForward;  // "Вниз", item 0
    QRadioButton* rbBackward; // "Вверх", item 1
    QPushButton* btnOK;
    QPushButton* btnCancel;

    // On OK the typed texts move to the top of their histories.
    void done(int result) override;

protected:
    // The replace dialog's row sits between the search text and the options.
    QWidget* replaceRow_;

    static QString HistoryOf(const QComboBox* combo);
    static void SetHistoryOf(QComboBox* combo, const QString& history);
    static void MoveTextToTop(QComboBox* combo);
};

// The replace dialog "Заменить": the find dialog with a replacement text.
class TTextReplaceDialog : public TTextSearchDialog {
    Q_OBJECT
public:
    explicit TTextReplaceDialog(QWidget* parent = nullptr);

    QString GetReplaceText() const;
    void SetReplaceText(const QString& text);
    QString GetReplaceHistory() const;
    void SetReplaceHistory(const QString& history);

    QComboBox* cbReplaceText;

    void done(int result) override;
};

// Answers of the confirmation (the message-box results).
enum TConfirmAnswer : int { caCancel = 2, caYes = 6, caNo = 7, caYesToAll = 10 };

// The confirmation of one replacement, "Подтверждение". At most one exists:
// ConfirmReplaceDialog() points at it, and its destructor clears that.
class TConfirmReplaceDialog : public QDialog {
    Q_OBJECT
public:
    explicit TConfirmReplaceDialog(QWidget* parent = nullptr);
    ~TConfirmReplaceDialog() override;

    // Words the question for searchText and places the dialog beside the hit
    // at (x, y1..y2) inside editorRect (screen coordinates): above the hit
    // when it lies in the lower third of the editor, below it otherwise;
    // centred on a narrow editor, kept inside a wide one.
    void PlaceNear(const QRect& editorRect, int x, int y1, int y2, const QString& searchText);

    QLabel* Image1;
    QLabel* lblConfirmation;
    QPushButton* btnReplace;
    QPushButton* btnSkip;
    QPushButton* btnCancel;
    QPushButton* btnReplaceAll;
};
TConfirmReplaceDialog* ConfirmReplaceDialog();
// The dialog, created (owned by nobody) when there is none.
TConfirmReplaceDialog* EnsureConfirmReplaceDialog();

// "Перейти на позицию...": one instance shared by the editors and the
// tracer; it keeps the last typed text.
class TGoToPositionFm : public QDialog {
    Q_OBJECT
public:
    explicit TGoToPositionFm(QWidget* parent = nullptr);
    ~TGoToPositionFm() override;

    int Position = 0;
    widgets::TPBNumEdit* MaskEdit1;
    QPushButton* Button1;
    QPushButton* Button2;

    // OK takes the trimmed text as an integer: a text that is none shows the
    // conversion error and keeps the dialog open. Any other result is Rejected.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
};
// The shared instance, created when there is none.
TGoToPositionFm* GoToPositionFm();
// The shared instance if it exists.
TGoToPositionFm* ExistingGoToPositionFm();

// MulDiv of the platform: a * b / c rounded to the nearest integer.
int MulDiv(int a, int b, int c);

} // namespace tamsel::workbench
