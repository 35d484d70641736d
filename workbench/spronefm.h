// TSprOneFm: the reference-book grid picker. The user picks one row of a
// reference book shown as a grid: an optional filter line on top (a named
// filter and a text), the rows below, sorted by a click on a column title
// (Ctrl+click adds a column), found by typing in a column.
//
// The rows come from the owner's SQL object: RefreshA puts the chosen
// filter's condition into its text (the macro #FILTER; see sqlfilter.h for
// how the typed text goes in), opens it, and copies every row into an
// in-memory client dataset (an SQL object of this window, freed at the next
// refresh and with the window), which the grid shows. The rows load when the
// user first moves into the grid, and again whenever the filter changed
// before (RefreshA's image 6 marks that a refresh is due, 3 that the rows
// are loaded). Opening the window again shows the rows of the last refresh.
//
// A failure while the rows are read is shown with its cause: as the wrong
// filter it is when a filter condition was applied, as itself otherwise;
// the grid then stays empty until a refresh succeeds.
//
// Closing and the first showing as for every picker (pickerfm.h): SelectA
// is Enter in the grid, a double click or Ctrl+Enter. ChosenId and
// ChosenName change only through SelectA.
#pragma once

#include "workbench/pickerfm.h"

#include <QStringList>
#include <QVariant>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QToolBar;

namespace tamsel::dataset {
class TDataSet;
}
namespace tamsel::widgets {
class TDataSetGrid;
}

namespace tamsel::workbench {

class TGridHelper;

class TSprOneFm : public TPickerFm {
    Q_OBJECT
public:
    explicit TSprOneFm(QWidget* parent = nullptr);
    ~TSprOneFm() override;

    QFrame* Panel1; // the filter line
    QComboBox* ComboBox1;
    QLineEdit* Edit1;
    widgets::TDataSetGrid* DBGrid1;
    QLabel* StatusPanel1; // the typed search text
    QToolBar* ToolBar1;
    QAction* SelectA;
    QAction* ExitA;
    QAction* LoadNewA;
    QAction* RefreshA;
    QAction* MakeResultA;
    QAction* FirstA;
    QAction* LastA;
    QAction* LocateA;
    QList<QAction*> ActionList1;
    // Title sort (sort list, Ctrl flag) and type-ahead (text, Timer1).
    TGridHelper* GridHelper;

    QVariant ChosenId;
    QVariant ChosenName;
    // The columns the chosen id and name are read from (no defaults).
    QString FieldName;
    QString FieldId;

    // The owner's SQL object (-1 none): its dataset is the source.
    int SourceSQL() const { return sourceHandle_; }
    dataset::TDataSet* SourceDataSet() const { return source_; }
    void SetSource(int handle);
    // The copy the grid shows (-1 and none before a refresh succeeded).
    int CopySQL() const { return copyHandle_; }
    dataset::TDataSet* CopyDataSet() const { return copy_; }

    // "Title=FIELD" pairs as a comma text; empty: every field of the copy.
    const QString& ColumnDefs() const { return columnDefs_; }
    void SetColumnDefs(const QString& text);
    // "Caption=condition" pairs as a comma text.
    const QString& FilterDefs() const { return filterDefs_; }
    void SetFilterDefs(const QString& text);
    const QStringList& FilterPairs() const { return filterPairs_; }
    void SelectFilter(int i);
    // The filter chosen at the next opening (-1 none).
    int FilterNumber() const { return filterNumber_; }
    void SetFilterNumber(int number) { filterNumber_ = number; }

    // 6 while a refresh is due, 3 once the rows are loaded.
    int RefreshImage() const { return refreshImage_; }
    // The status panel's "record / count".
    QString RecordText() const;

    // Frees the copy now (the grid shows nothing until the next refresh).
    void FreeCopy();
    void LoadNewAExecute();
    void RefreshAExecute();
    void MakeResultAExecute() override;
    void FirstAExecute();
    void LastAExecute();
    void UpdateActions();

protected:
    void showEvent(QShowEvent* event) override;
    // The saved column widths of the grid.
    void FirstShowSetUp() override;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void EnterGrid(Qt::FocusReason reason);
    void ComboBox1Change();
    void SetRefreshImage(int image);
    void ShowRecordStatus();

    int sourceHandle_ = -1;
    dataset::TDataSet* source_ = nullptr;
    int copyHandle_ = -1;
    dataset::TDataSet* copy_ = nullptr;
    QString columnDefs_;
    QString filterDefs_;
    QStringList filterPairs_;
    int filterNumber_ = -1;
    int refreshImage_ = 6;
    bool refreshing_ = false;
    bool columnsFitted_ = false;
    bool enteredSinceShow_ = false; // the grid had the focus since the window showed
};

} // namespace tamsel::workbench
