// The formula dialog of the pivot grid: the user writes a user fact's
// formula, picking fact operands from a tree of the view's facts and their
// functions, and sees the text coloured as it is typed (formulacolour.h).
//
// OK parses the text over the view; a malformed formula keeps the dialog
// open with the message shown and the cursor where the fault was found.
// The edit takes no line breaks: Enter is OK, pasted breaks become blanks.
// A click on a tree node (or Space on it) inserts its reference at the
// cursor: "Fact" for a fact, "Fact"."Function" for a function.
#pragma once

#include <QDialog>
#include <QTextEdit>
#include <memory>

class QGroupBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tamsel::olap {

class TFormulaParser;
class TGridInfo;
class TSummaryInfo;

// A one-line rich edit: no line breaks, Tab moves the focus.
class TFormulaEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit TFormulaEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
};

class TfmFormula : public QDialog {
    Q_OBJECT
public:
    explicit TfmFormula(QWidget* parent = nullptr);
    ~TfmFormula() override;

    // Shows the dialog for fact over the view's facts, starting from text;
    // the parser of the accepted formula, or null after Cancel.
    std::unique_ptr<TFormulaParser> EditFormula(TGridInfo* view, TSummaryInfo* fact, const QString& text);
    std::unique_ptr<TFormulaParser> EditFormula(TGridInfo* view, TSummaryInfo* fact);

    // EditFormula's steps without the modal loop (the tests drive these).
    void Setup(TGridInfo* view, TSummaryInfo* fact, const QString& text);
    // OK: parses; true (and the dialog accepted) when the formula is sound.
    bool TryAccept();
    std::unique_ptr<TFormulaParser> TakeParser();
    // Inserts the reference of a tree node at the cursor.
    void InsertReference(QTreeWidgetItem* node);
    // Colours the text again, keeping the cursor.
    void Recolour();
    // The fact captions the tree lists.
    QStringList ListedFacts() const;

    QGroupBox* gbFormula;
    TFormulaEdit* edFormula;
    QTreeWidget* tvSummaries;
    QPushButton* btnOk;
    QPushButton* btnCancel;

private:
    TGridInfo* view_ = nullptr;
    TSummaryInfo* fact_ = nullptr;
    std::unique_ptr<TFormulaParser> parser_;
    bool colouring_ = false;
};

}  // namespace tamsel::olap
