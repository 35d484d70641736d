// The data grid: a TDataSet (platform/dataset) shown in a QTableView.
//
// TDataSetModel is a read-only table model over a dataset it does not own.
// Rows are the dataset's view (filter and index applied); cells are read
// from the dataset when the view asks for them, so a model over 100,000
// rows costs nothing per row and a scroll only touches the rows shown.
// Columns are either given (field name, title, width) or one per field:
// the dataset's fields while it is open, its field definitions while it is
// closed.
//
// The dataset has no change notifications: whoever opens, closes, filters,
// sorts or edits it calls TDataSetModel::Reload() afterwards (the sort
// target below does so itself). A reload keeps the column titles and fonts
// set through setHeaderData (the sort markers of title-click sorting) while
// the columns stay the same fields.
//
// TDataSetGrid keeps the grid's current row and the dataset's current
// record in step: moving in the grid moves the dataset (setRecNo); after
// code moved the dataset (a locate, a sort) SyncFromDataSet() moves the
// grid. Printable keys typed into the grid are handed to the window
// (keyTyped) instead of the view's own type-ahead, so windows run their
// own incremental search.
//
// TDataSetSortTarget lets the title-click sorting of data/toolbarutils.h
// sort the dataset of a model through a temporary index.
#pragma once

#include "platform/widgets/gridsort.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QList>
#include <QTableView>
#include <functional>
#include <vector>

namespace tamsel::dataset {
class TDataSet;
}

namespace tamsel::widgets {

struct TGridColumn {
    QString FieldName;
    QString Title;  // empty: the field name
    int Width = -1; // pixels; -1 leaves the view's default
};

class TDataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDataSetModel(QObject* parent = nullptr);

    // The dataset shown (not owned; null shows nothing). Re-reads everything.
    void SetDataSet(dataset::TDataSet* dataSet);
    dataset::TDataSet* DataSet() const { return dataSet_; }

    // Fixed columns in this order; an empty list returns to one column per
    // field. A column whose field the dataset lacks shows empty cells.
    void SetColumns(const QList<TGridColumn>& columns);
    const QList<TGridColumn>& Columns() const { return fixed_; }
    // The field shown in a column ("" outside the columns).
    QString ColumnFieldName(int column) const;
    int ColumnOfField(const QString& fieldName) const; // -1 when not shown

    // Re-reads rows and columns after the dataset changed.
    void Reload();

    // Colours of single cells: the hook may set either colour; an invalid
    // colour leaves the view's own.
    using TCellColors = std::function<void(int row, const QString& fieldName, QColor& foreground,
                                           QColor& background)>;
    void SetCellColors(TCellColors hook) { cellColors_ = std::move(hook); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The text a cell shows for a value of a field type (Null: empty); a
    // real in the system's number settings (general format, 15 digits).
    static QString DisplayText(const QVariant& value, int fieldType);

private:
    struct TColumn {
        QString fieldName;
        QString title;
        QFont font;
        bool hasFont = false;
        int field = -1; // index in the dataset's fields; -1 when missing or closed
        int type = 0;
    };
    void rebuildColumns();
    QVariant cellValue(int row, const TColumn& column) const;

    dataset::TDataSet* dataSet_ = nullptr;
    QList<TGridColumn> fixed_;
    std::vector<TColumn> columns_;
    int rows_ = 0;
    TCellColors cellColors_;
};

class TDataSetGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDataSetGrid(QWidget* parent = nullptr);

    TDataSetModel* Model() const { return model_; }
    // Shows a dataset (null: nothing) and re-reads; the current row follows
    // the dataset's current record.
    void SetDataSet(dataset::TDataSet* dataSet);
    dataset::TDataSet* DataSet() const { return model_->DataSet(); }
    void SetColumns(const QList<TGridColumn>& columns);
    // Reload() of the model, then SyncFromDataSet().
    void Reload();
    // Moves the grid's current row to the dataset's current record.
    void SyncFromDataSet();
    // The field of the current column ("" when none).
    QString SelectedFieldName() const;

signals:
    // The dataset's current record may have changed (a move in the grid, a
    // reload, a sync): windows refresh "record / count" displays.
    void currentRecordChanged();
    // Keys for the windows' type-ahead: every key press first (before the
    // view acts on it), then printable characters and Backspace, which the
    // view does not see, then every key release.
    void keyDown(int key, Qt::KeyboardModifiers modifiers);
    void keyTyped(QChar character);
    void keyUp(int key);
    // A click on a column title.
    void titleClicked(int column);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void keyboardSearch(const QString& search) override;

private:
    TDataSetModel* model_;
    bool syncing_ = false;
};

// Sorts the dataset of a model through named indexes and reloads the model
// after every change of order.
class TDataSetSortTarget : public TGridSortTarget {
public:
    explicit TDataSetSortTarget(TDataSetGrid* grid) : grid_(grid) {}

    bool IsActive() const override;
    bool HasIndexSelected() const override;
    void DeleteIndex(const QString& name) override;
    void AddIndex(const QString& name, const QString& fields, const QString& descFields,
                  bool caseInsensitive) override;
    void SelectIndex(const QString& name) override;

private:
    TDataSetGrid* grid_;
};

} // namespace tamsel::widgets
