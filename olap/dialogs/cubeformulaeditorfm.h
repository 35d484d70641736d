// The cube designer's formula editor for a user fact: a code editor for the
// formula next to the list of the template's facts and their functions,
// from which a double-click (or Enter) inserts a reference at the caret:
// "Fact" for a fact, "Fact"."Function" for a function. The editor does not
// check the formula. Tab indents in the editor; Ctrl+Tab moves to the list.
//
// Closing: "Сохранить" (Ctrl+S) answers OK, anything else (Esc, the frame's
// close box) Cancel.
#pragma once

#include <QDialog>
#include <QPoint>

class QAction;
class QGroupBox;
class QSplitter;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QsciScintilla;

namespace tamsel::olap {

class TXPCheckTreeView;

class TCubeFormulaEditorFm : public QDialog {
    Q_OBJECT
public:
    explicit TCubeFormulaEditorFm(QWidget* parent = nullptr);

    // The designer's facts tree the list is filled from (none at first).
    void SetSourceTree(QTreeWidget* tree) { source_ = tree; }
    QTreeWidget* SourceTree() const { return source_; }
    QString Text() const;
    void SetText(const QString& text);
    // Inserts the reference of a list node at the caret.
    void InsertReference(QTreeWidgetItem* node);
    int ClosingChoice() const { return closingChoice_; }

    QToolBar* ToolBar;
    QAction* SelectA;
    QAction* CloseA;
    QAction* LoadTreeA;
    QGroupBox* FormulaGb;
    QsciScintilla* Editor;
    QSplitter* Splitter;
    TXPCheckTreeView* FactTree;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadTree();

    QTreeWidget* source_ = nullptr;
    QPoint pressPos_{-1, -1};
    int closingChoice_ = 0;
};

}  // namespace tamsel::olap
