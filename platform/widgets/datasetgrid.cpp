/*
 * Shows a dataset in a read-only table view and keeps the view's current cell in step with the
 * dataset's current record. TDataSetModel maps view row r to record number r + 1. It builds its
 * columns from a fixed column list or from the dataset's fields, and reads cells from stored rows,
 * from the edit buffer or, for calculated and lookup fields, by visiting the record. TDataSetGrid
 * drives the model's reloads, mirrors record moves in both directions with syncing_ preventing
 * echo, and turns keys into signals. TDataSetSortTarget edits the dataset's indexes and reloads
 * the grid.
 */
#include "platform/widgets/datasetgrid.h"

#include "base/floattext.h"
#include "platform/dataset/dataset.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace tamsel::widgets {

using dataset::TDataSet;
using dataset::TDataSetState;

namespace {

// Longest text a cell shows: painting never measures a whole memo.
constexpr int kMaxCellText = 1000;

// Drops trailing separators only: "A;B;;" gives "A;B".
QString chopSeparators(QString list) {
    while (list.endsWith(QLatin1Char(';')))
        list.chop(1);
    return list;
}

} // namespace

// ---------------------------------------------------------------- the model

TDataSetModel::TDataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

void TDataSetModel::SetDataSet(TDataSet* dataSet) {
    // Because the columns and rows are cleared inside a reset, the titles and fonts of the old
    // columns are not kept; Reload then finds a changed structure and resets again whenever the
    // new column list is not empty.
    beginResetModel();
    dataSet_ = dataSet;
    columns_.clear();
    rows_ = 0;
    endResetModel();
    Reload();
}

void TDataSetModel::SetColumns(const QList<TGridColumn>& columns) {
    // As in SetDataSet, the fixed list replaces any earlier one and the view is rebuilt from
    // empty.
    beginResetModel();
    fixed_ = columns;
    columns_.clear();
    rows_ = 0;
    endResetModel();
    Reload();
}

QString TDataSetModel::ColumnFieldName(int column) const {
    return column >= 0 && column < int(columns_.size()) ? columns_[size_t(column)].fieldName : QString();
}

int TDataSetModel::ColumnOfField(const QString& fieldName) const {
    // Returns the first column whose field name matches, ignoring case, or -1 when none does.
    for (size_t c = 0; c < columns_.size(); ++c)
        if (columns_[c].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return int(c);
    return -1;
}

// The columns the dataset gives now; the titles and fonts of the old ones
// stay when the fields are the same (a new search over the same structure).
void TDataSetModel::rebuildColumns() {
    std::vector<TColumn> next;
    auto add = [&next](const QString& name, const QString& title) {
        TColumn c;
        c.fieldName = name;
        c.title = title.isEmpty() ? name : title;
        next.push_back(c);
    };
    // Columns come from the fixed list when one is set, else from the active dataset's fields,
    // else from the field definitions of an inactive dataset; with no dataset there are none.
    if (!fixed_.isEmpty()) {
        for (const TGridColumn& g : fixed_)
            add(g.FieldName, g.Title);
    } else if (dataSet_ && dataSet_->active()) {
        for (int i = 0; i < dataSet_->fieldCount(); ++i)
            add(dataSet_->field(i).fieldName(), QString());
    } else if (dataSet_) {
        for (int i = 0; i < dataSet_->fieldDefs().count(); ++i)
            add(dataSet_->fieldDefs().at(i).name, QString());
    }
    for (TColumn& c : next) {
        // Field index and type are looked up only on an active dataset; a column naming no field
        // stays unresolved.
        if (!dataSet_ || !dataSet_->active())
            continue;
        if (dataset::TField* f = dataSet_->findField(c.fieldName)) {
            c.field = f->index();
            c.type = f->dataType();
        }
    }
    // Columns count as the same when they have the same names in the same order, compared
    // case-sensitively.
    bool same = next.size() == columns_.size();
    for (size_t i = 0; same && i < next.size(); ++i)
        same = next[i].fieldName == columns_[i].fieldName;
    if (same) {
        for (size_t i = 0; i < next.size(); ++i) {
            next[i].title = columns_[i].title;
            next[i].font = columns_[i].font;
            next[i].hasFont = columns_[i].hasFont;
        }
    }
    columns_ = std::move(next);
}

void TDataSetModel::Reload() {
    // The old columns and row count are kept to compare with what rebuildColumns produces.
    std::vector<TColumn> before = columns_;
    const int oldRows = rows_;
    rebuildColumns();
    int rows = 0;
    if (dataSet_ && dataSet_->active())
        rows = dataSet_->recordCount();
    bool sameColumns = before.size() == columns_.size();
    for (size_t i = 0; sameColumns && i < before.size(); ++i)
        sameColumns = before[i].fieldName == columns_[i].fieldName;
    if (!sameColumns) {
        // A new structure: the view starts over (column sizes included).
        std::vector<TColumn> next = std::move(columns_);
        columns_ = std::move(before);
        beginResetModel();
        columns_ = std::move(next);
        rows_ = rows;
        endResetModel();
        return;
    }
    // The same columns: rows come and go, so the view keeps its column
    // widths and scroll position.
    if (rows < oldRows) {
        beginRemoveRows(QModelIndex(), rows, oldRows - 1);
        rows_ = rows;
        endRemoveRows();
    } else if (rows > oldRows) {
        beginInsertRows(QModelIndex(), oldRows, rows - 1);
        rows_ = rows;
        endInsertRows();
    }
    // Values may have changed while the count stayed the same, so every cell is announced as
    // changed.
    if (rows_ > 0 && !columns_.empty())
        emit dataChanged(index(0, 0), index(rows_ - 1, int(columns_.size()) - 1));
    // Titles and fonts may have changed as well.
    if (!columns_.empty())
        emit headerDataChanged(Qt::Horizontal, 0, int(columns_.size()) - 1);
}

int TDataSetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int TDataSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

// The value of a cell: the stored row, or the edit buffer for the record
// being edited. Calculated and lookup fields are computed by moving
// to the record and back, since the dataset computes them for its current
// record only.
QVariant TDataSetModel::cellValue(int row, const TColumn& column) const {
    if (!dataSet_ || !dataSet_->active() || column.field < 0 || column.field >= dataSet_->fieldCount())
        return {};
    if (row < 0 || row >= dataSet_->recordCount())
        return {};
    const dataset::TField& field = dataSet_->field(column.field);
    // recNo is one-based; view rows are zero-based.
    const int current = dataSet_->recNo() - 1;
    const TDataSetState state = dataSet_->state();
    // While the current record is being edited, its field value comes from the edit buffer rather
    // than the stored row.
    if (row == current && state == TDataSetState::dsEdit)
        return field.value();
    // Other records are visited for calculated and lookup values only in browse state; in any
    // other state those fields fall through to the stored view value.
    if ((field.isCalculated() || field.isLookup()) && state == TDataSetState::dsBrowse) {
        try {
            if (row == current)
                return field.value();
            const int saved = dataSet_->recNo();
            // Moving to the row and back makes the dataset compute the field for that record; any
            // exception leaves the cell empty.
            dataSet_->setRecNo(row + 1);
            const QVariant value = field.value();
            dataSet_->setRecNo(saved);
            return value;
        } catch (...) {
            return {};
        }
    }
    return dataSet_->viewValue(row, column.field);
}

QString TDataSetModel::DisplayText(const QVariant& value, int fieldType) {
    if (dataset::IsNullValue(value))
        return QString();
    if (dataset::IsStringType(fieldType)) {
        QString text = value.toString();
        // The text stops at kMaxCellText characters or at the first line break, whichever comes
        // first; setting end inside the loop also ends the loop, so "ab", a line break, "cd" shows
        // "ab".
        qsizetype end = std::min<qsizetype>(text.size(), kMaxCellText);
        for (qsizetype i = 0; i < end; ++i) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
                end = i;
        }
        text.truncate(end);
        return text;
    }
    if (dataset::IsBlobType(fieldType))
        return QStringLiteral("(BLOB)");
    // A real as the user sees numbers: general format, 15 significant
    // digits, the system's decimal separator.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return base::FormatFloat(value.toDouble(), base::ffGeneral, 15, 0);
    // A value that cannot be converted shows as blank instead of failing the paint.
    try {
        return dataset::VariantToText(value);
    } catch (...) {
        return QString();
    }
}

QVariant TDataSetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() >= int(columns_.size()))
        return {};
    const TColumn& column = columns_[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole: return DisplayText(cellValue(index.row(), column), column.type);
    case Qt::EditRole: return cellValue(index.row(), column);
    case Qt::TextAlignmentRole:
        // Numeric columns are right-aligned and all others left-aligned, both vertically centred.
        if (dataset::IsNumericType(column.type))
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::ForegroundRole:
    case Qt::BackgroundRole: {
        // Without a colour callback the view's default colours apply; the callback fills both
        // colours for the row and field name, and an invalid colour leaves the view's default.
        if (!cellColors_)
            return {};
        QColor foreground, background;
        cellColors_(index.row(), column.fieldName, foreground, background);
        const QColor& colour = role == Qt::ForegroundRole ? foreground : background;
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    default: return {};
    }
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        // Row headers number the records from 1.
        if (role == Qt::DisplayRole)
            return section + 1;
        return {};
    }
    if (section < 0 || section >= int(columns_.size()))
        return {};
    const TColumn& column = columns_[size_t(section)];
    switch (role) {
    case Qt::DisplayRole: return column.title;
    case FieldNameRole: return column.fieldName;
    case Qt::FontRole: return column.hasFont ? QVariant(column.font) : QVariant();
    default: return {};
    }
}

bool TDataSetModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) {
    if (orientation != Qt::Horizontal || section < 0 || section >= int(columns_.size()))
        return false;
    TColumn& column = columns_[size_t(section)];
    // Display and edit roles both set the title; an invalid font value clears the column's font,
    // so headerData reports none.
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        column.title = value.toString();
    } else if (role == Qt::FontRole) {
        column.hasFont = value.isValid();
        column.font = value.value<QFont>();
    } else {
        return false;
    }
    emit headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex& index) const {
    // Cells are selectable but never editable.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// ----------------------------------------------------------------- the grid

TDataSetGrid::TDataSetGrid(QWidget* parent) : QTableView(parent), model_(new TDataSetModel(this)) {
    setModel(model_);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectItems);
    setWordWrap(false);
    setTabKeyNavigation(false);
    // Rows of one fixed height: the view never measures rows.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height is the font height plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSortIndicatorShown(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TDataSetGrid::titleClicked);
    // After each model reset, the widths from the fixed column list are applied again; a width of
    // 0 or less leaves the view's own width.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        for (int c = 0; c < model_->Columns().size(); ++c)
            if (model_->Columns().at(c).Width > 0)
                setColumnWidth(c, model_->Columns().at(c).Width);
    });
}

void TDataSetGrid::SetDataSet(TDataSet* dataSet) {
    model_->SetDataSet(dataSet);
    SyncFromDataSet();
}

void TDataSetGrid::SetColumns(const QList<TGridColumn>& columns) {
    model_->SetColumns(columns);
    SyncFromDataSet();
}

void TDataSetGrid::Reload() {
    model_->Reload();
    SyncFromDataSet();
}

void TDataSetGrid::SyncFromDataSet() {
    TDataSet* ds = model_->DataSet();
    // syncing_ keeps currentChanged from moving the dataset back while the view follows the
    // record.
    syncing_ = true;
    if (ds && ds->active() && ds->recNo() > 0 && ds->recNo() <= model_->rowCount()) {
        // The current column is kept, clamped to the last column; with no columns the target index
        // is invalid and the current cell is left as it is.
        const int column = std::max(0, currentIndex().column());
        const QModelIndex target = model_->index(ds->recNo() - 1, std::min(column, model_->columnCount() - 1));
        if (target.isValid()) {
            setCurrentIndex(target);
            scrollTo(target);
        }
    } else {
        // With no record to show, the view has no current cell.
        setCurrentIndex(QModelIndex());
    }
    syncing_ = false;
    emit currentRecordChanged();
}

QString TDataSetGrid::SelectedFieldName() const { return model_->ColumnFieldName(currentIndex().column()); }

void TDataSetGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (syncing_)
        return;
    TDataSet* ds = model_->DataSet();
    // The record moves only in browse state and only when the row differs from it, so an edited or
    // inserted record is not moved away from here.
    if (ds && ds->active() && current.isValid() && ds->state() == TDataSetState::dsBrowse &&
        current.row() + 1 != ds->recNo()) {
        try {
            ds->setRecNo(current.row() + 1);
        } catch (...) {
            // A one-way dataset cannot go back: the grid row and the record part.
        }
    }
    emit currentRecordChanged();
}

void TDataSetGrid::keyPressEvent(QKeyEvent* event) {
    emit keyDown(event->key(), event->modifiers());
    const QString text = event->text();
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // Printable characters and backspace (code 8) typed without Ctrl, Alt or Meta go out as
    // keyTyped and stop there; Shift is allowed, and every other key also reaches the view's
    // navigation after keyDown.
    if (plain && text.size() == 1 && (text.at(0).isPrint() || text.at(0) == QChar(8))) {
        emit keyTyped(text.at(0));
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TDataSetGrid::keyReleaseEvent(QKeyEvent* event) {
    emit keyUp(event->key());
    QTableView::keyReleaseEvent(event);
}

// Left empty so the view's type-ahead search never moves the selection.
void TDataSetGrid::keyboardSearch(const QString&) {}

// ---------------------------------------------------------- the sort target

bool TDataSetSortTarget::IsActive() const {
    const TDataSet* ds = grid_->DataSet();
    return ds && ds->active();
}

bool TDataSetSortTarget::HasIndexSelected() const {
    const TDataSet* ds = grid_->DataSet();
    return ds && !ds->indexName().isEmpty();
}

// Deletes the index, then reloads so the rows follow the dataset again.
void TDataSetSortTarget::DeleteIndex(const QString& name) {
    if (TDataSet* ds = grid_->DataSet()) {
        ds->deleteIndex(name);
        grid_->Reload();
    }
}

void TDataSetSortTarget::AddIndex(const QString& name, const QString& fields, const QString& descFields,
                                  bool caseInsensitive) {
    if (TDataSet* ds = grid_->DataSet()) {
        // Any index with the same name is dropped first, so adding replaces it; unlike the other
        // calls, the grid is not reloaded here.
        ds->deleteIndex(name);
        dataset::TIndexDef def;
        def.name = name;
        def.fields = chopSeparators(fields);
        def.descFields = chopSeparators(descFields);
        // Case-insensitive ordering sets ixCaseInsensitive; otherwise there are no options.
        def.options = caseInsensitive ? unsigned(dataset::ixCaseInsensitive) : 0u;
        ds->addIndex(def);
    }
}

void TDataSetSortTarget::SelectIndex(const QString& name) {
    if (TDataSet* ds = grid_->DataSet()) {
        // Selecting an index and reloading shows the rows in that index's order.
        ds->setIndexName(name);
        grid_->Reload();
    }
}

} // namespace tamsel::widgets
