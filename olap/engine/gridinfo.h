// The pivot view model: lays a built cube out on rows, columns and filters
// and answers everything a pivot grid, a chart or the cube window asks about
// the layout — which dimensions are on which axis, the trees of row and
// column labels and their flattened lists, the caption cells of the
// dimensions, the header tree of the data columns, and the value of every
// data cell. It draws nothing.
//
// Design notes
// ------------
// Ownership. The model owns its axes, dimension states, label trees,
// caption lists, header tree, computed cells, value sort, colour hint, fact
// settings, saved views and the view totals (TCubeView). The flattened
// label lists and DataColumns only point into the trees. The cube is not
// owned: SetCube registers the model as a client of the cube, and the cube
// tells it of every change (TCubeClient::CubeNotify, synchronously).
//
// Updates. Every change runs inside BeginUpdate / EndUpdate(kind); nested
// brackets do their work once, at the outermost end, which then notifies
// the model's clients (the grid first, then the charts) with the kind
// (kUpdate* below). A notification is delivered after the work is done and
// the bracket is closed, so a client may read the model and call its
// commands from it. The work per kind:
//   0, 1, 6, 8, 9  active set and totals (recomputed only when the active
//                  set changed or was dropped), then new label trees with
//                  the previously expanded labels reopened, sort and layout;
//   2              layout only;
//   3, 4, 5        sort and layout.
// Layout flattens the trees, derives the labelled dimensions and their
// captions, computes every cell of every shown fact, function and
// sub-function, and builds the header tree of the data columns. Drawing
// then reads stored values only. When the work fails (a capacity error,
// which also closes the cube; a malformed formula) the bracket is closed
// and the clients are notified all the same, since the trees may have been
// rebuilt, before the error reaches the caller.
//
// Filters. Each dimension state's visibility bits are lent to the view
// totals: hiding members of a filter dimension recomputes the totals from
// the fact table, hiding members of a row or column dimension recomputes
// only what depends on it (ApplyDimensionFilter).
//
// States. Unbound or inactive (no active cube with dimensions and facts):
// no layout structures; queries answer empty values (one data row, one
// data column, no nodes, no cell values); the fact settings survive,
// unlinked. Active: the axes, dimension states, trees and cells exist.
//
// Member vectors. A member vector has one slot per active dimension, in
// the order of ActiveDimensions (largest member count first): a member
// index or -1 for the total over that dimension. ActivePositions maps a
// cube dimension to its slot (-1 when not active).
#pragma once

#include "olap/engine/cubeprogress.h"
#include "olap/engine/cubeview.h"
#include "olap/engine/dimensionstate.h"
#include "olap/engine/gridcells.h"
#include "olap/engine/labelnodes.h"
#include "olap/engine/opennodes.h"
#include "olap/engine/pivotstate.h"
#include "olap/engine/summarysettings.h"
#include "olap/engine/valuesort.h"

#include <QByteArray>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tamsel::olap {

class TGridInfo;

// Update kinds of the model's notification.
constexpr int kUpdateReset = 0;           // reset from the cube; fact states rebuilt
constexpr int kUpdateLayout = 1;          // dimension swapped or moved, row/column filter, facts changed
constexpr int kUpdateTotalsShown = 2;     // totals shown or hidden, word wrap switched
constexpr int kUpdateNodeToggled = 3;     // a label expanded or collapsed
constexpr int kUpdateRowOrder = 4;        // value sort applied, member order of a row dimension
constexpr int kUpdateColumnOrder = 5;     // member order of a column dimension
constexpr int kUpdatePivotState = 6;      // a saved view applied
constexpr int kUpdateLevels = 8;          // shown level count of a dimension changed
constexpr int kUpdatePageFilter = 9;      // filter changed on a filter dimension
constexpr int kUpdateCubeChanged = 10;    // another cube bound (or the cube freed)

// Axis numbers (the values of TDimGroup).
constexpr int kAxisRows = 0;
constexpr int kAxisColumns = 1;
constexpr int kAxisFilters = 2;

// A client of a view model (the pivot grid, a chart). A client leaves every
// model it is registered with when it is destroyed, and a destroyed model
// leaves its clients, so neither calls the other through a dangling pointer.
class TGridInfoClient {
public:
    virtual ~TGridInfoClient();
    // The model changed; kind is one of kUpdate*. sender is null for the
    // first call a chart gets when it registers.
    virtual void GridInfoUpdated(TGridInfo* sender, int kind) = 0;

private:
    friend class TGridInfo;
    std::vector<TGridInfo*> models_;
};

class TGridInfo : public TCubeClient {
    friend class TGridInfoClient;

public:
    // grid: the client notified first (the pivot grid owning the model);
    // may be null.
    explicit TGridInfo(TGridInfoClient* grid = nullptr);
    ~TGridInfo() override;
    TGridInfo(const TGridInfo&) = delete;
    TGridInfo& operator=(const TGridInfo&) = delete;

    // ---- binding ----
    // Binds another cube (null unbinds): leaves the old cube, registers with
    // the new one (whose registration message resets the model from it) and
    // notifies kUpdateCubeChanged.
    void SetCube(THierCube* cube);
    TCubeCache* Cache() const { return Cube() ? &Cube()->Cache : nullptr; }
    // A cube is bound and active.
    bool IsActive() const;
    // Registers a chart and notifies it at once (sender null, kind 0).
    void AddChart(TGridInfoClient* chart);
    void RemoveChart(TGridInfoClient* chart);

    // ---- update bracket ----
    void BeginUpdate();
    // Outermost: does the work of the kind, closes the bracket (also when
    // the work fails) and notifies the clients; nested: only counts down.
    void EndUpdate(int kind);
    int UpdateCount() const { return updateCount_; }

    // ---- layout state (read by the grid, the chart, the cube window) ----
    const TIntegerArray* RowDimensions() const { return rows_.get(); }
    const TIntegerArray* ColumnDimensions() const { return columns_.get(); }
    const TIntegerArray* FilterDimensions() const { return filters_.get(); }
    const std::vector<int>& ActiveDimensions() const { return totals_.ActiveDimensions(); }
    const std::vector<int>& ActivePositions() const { return activePositions_; }
    qint64 ActiveCapacity() const { return totals_.ActiveCapacity(); }
    TDimensionStates* DimensionStates() const { return states_.get(); }
    TDimensionState* DimensionState(int dimension) const;
    const TLabelNodes* RowLabels() const { return rowLabels_.get(); }
    const TLabelNodes* ColumnLabels() const { return columnLabels_.get(); }
    int RowLabelCount() const { return rowLabelCount_; }
    int ColumnLabelCount() const { return columnLabelCount_; }
    const std::vector<TLabelNode*>& RowNodes() const { return rowNodes_; }
    const std::vector<TLabelNode*>& ColumnNodes() const { return columnNodes_; }
    const std::vector<int>& RowLabelDimensions() const { return rowLabelDims_; }
    const std::vector<int>& ColumnLabelDimensions() const { return columnLabelDims_; }
    const TCaptionNodes& RowCaptions() const { return rowCaptions_; }
    const TCaptionNodes& ColumnCaptions() const { return columnCaptions_; }
    const TSubLevelNodes& ColumnHeaders() const { return columnHeaders_; }
    const std::vector<TSubLevelNode*>& DataColumns() const { return dataColumns_; }
    const TGridSummaryArray& Cells() const { return cells_; }
    int ColumnsPerLabel() const { return columnsPerLabel_; }
    bool ShowTotals() const { return showTotals_; }
    bool WordWrap() const { return wordWrap_; }
    TValueSortData& ValueSort() { return valueSort_; }
    const TColoredCells* ColoredCells() const { return coloredCells_.get(); }
    const TOpenDimNodes& SavedOpenRows() const { return savedOpenRows_; }
    const TOpenDimNodes& SavedOpenColumns() const { return savedOpenColumns_; }
    TSummarySettings& SummarySettings() { return settings_; }
    const TSummarySettings& SummarySettings() const { return settings_; }
    TPivotStates& PivotStates() { return pivotStates_; }
    // The view totals of the computed facts (aggregates of member vectors).
    TCubeView& Totals() { return totals_; }
    // The fact setting linked with computed fact i; null when none.
    TSummaryInfo* SettingOfState(int fact) const;

    // ---- queries for the grid ----
    int GetDataRowCount() const;      // at least 1
    int GetDataColCount() const;      // at least 1
    int GetRowLabelDepth() const;     // grid columns the row labels take
    int GetColumnLabelDepth() const;  // grid rows the column labels take
    TLabelNode* GetRowNode(int index) const;
    // The column label of data column index; null when there is none.
    TLabelNode* GetColumnNode(int index) const;
    // Fact, function and sub-function of a data column; false for a column
    // that does not exist.
    bool GetDataColumnInfo(int col, int& fact, int& function, int& subFunction) const;
    // The stored value of a data cell; false when inactive, out of range or
    // the cell has no value.
    bool GetCellValue(int row, int col, double& value) const;
    // The member vector of a data cell or of a row and column label (either
    // may be null); returned in a vector owned by the model, valid until
    // the next call of either.
    const std::vector<int>& GetCellMembers(int row, int col);
    const std::vector<int>& GetNodeMembers(const TLabelNode* rowNode, const TLabelNode* columnLabel);
    // The dimension at a position of an axis (0 rows, 1 columns, 2 filters);
    // kNone for another axis or a position out of range.
    int GetDimensionAt(int group, int pos) const;
    // True when no fact has a row for the member vector.
    bool IsEmptyCombination(const std::vector<int>& members);

    // ---- commands ----
    void SwapDimensionsAt(int groupA, int groupB, int posA, int posB);
    // EArrayError for a dimension that does not exist; ECubeError when a
    // filter dimension joining the active set exceeds the key capacity or
    // the 32 active dimensions (nothing changes then).
    void SwapDimensions(int dimA, int dimB);
    void MoveDimensionAt(int fromGroup, int toGroup, int fromPos, int toPos);
    void MoveDimension(int dim, int toGroup, int toPos);
    // Expands a collapsed label or collapses an expanded one (null: nothing).
    void ToggleLabelNode(TLabelNode* node, bool isColumn);
    void ShowNextLevel(const TCaptionNode* caption);
    void HideLevel(const TCaptionNode* caption);
    // Negative counts are ignored, counts above the level count cut to it.
    void SetShownLevels(TDimensionState& state, int count);
    void SetShowTotals(bool value);
    void SetWordWrap(bool value);

    // Member order, filters, value sort and colour hint.
    // After bits of a state's Visible changed: recomputes what depends on
    // them and rebuilds the layout.
    void ApplyDimensionFilter(TDimensionState& state);
    // Hides the members listed after the node (a total: after its parent)
    // in its list, with their descendants, and applies the filter.
    void HideMembersBelow(const TLabelNode* node, bool isColumn);
    void ApplyValueSort();
    // Builds the colour hint of a data cell (drops it when there is none).
    void BuildColorHint(int row, int col);

    // Saved views: makes a saved layout current; null (or an inactive view)
    // does nothing. ECubeError (nothing changes) when the state does not
    // fit the cube.
    void ApplyPivotState(const TPivotState* state);

    // Facts: after facts or their switches changed; with reload the fact
    // states are rebuilt (the totals are recomputed), else only the layout.
    void SummariesChanged(bool reload);
    void SyncFactsWithDimensionMap();
    void LoadFactsFromCube();
    void RebuildSummaryStates();

    // ---- cube files ----
    // The view state: the cube, the fact settings, the saved views and the
    // current layout. Writing needs an active view ("Невозможно сохранить
    // не активный Куб в поток" otherwise). Reading parses and checks
    // everything before anything changes: a damaged stream raises
    // EStreamReadingError and leaves cube and view as they were. Items read
    // and not changed since are written back byte for byte as they were.
    void WriteToStream(TChunkWriter& w);
    void ReadFromStream(TChunkReader& r);
    // The view state compressed; the view must be bound to a cube.
    void SaveToFile(const QString& fileName);
    void LoadFromFile(const QString& fileName);

    // ---- events (the grid's published events; the grid knows itself) ----
    std::function<void(int dimA, int dimB, bool& allowSwap)> BeforeSwapDims;
    std::function<void(int dimA, int dimB)> AfterSwapDims;
    std::function<void(int dim, int group, int index, bool& allowMove)> BeforeMoveDim;
    std::function<void(int dim, int group, int index)> AfterMoveDim;
    std::function<void(int dim, int member, bool expanded)> OnExpandDimValue;

    // ---- cube client ----
    void CubeNotify(int code, THierCube* cube) override;
    void CubeFreed() override;

private:
    // The label tree and flattened list of an axis.
    TLabelNodes* labels(bool isColumn) const { return isColumn ? columnLabels_.get() : rowLabels_.get(); }
    const TIntegerArray* axis(int group) const;
    TIntegerArray* axis(int group);

    // Runs body inside an update bracket that ends with EndUpdate(kind)
    // whatever happens.
    template <class Body>
    void inUpdate(int kind, Body body);
    // The bracket of a swap or move: body ends it with EndUpdate when it
    // changed something; on every way out the bracket is closed.
    template <class Body>
    void rearrange(Body body);
    void notifyClients(int kind, TGridInfo* sender);
    void resetFromCube();
    void clearAll();
    void unlinkSettings();
    void attachVisibility();
    void doUpdateWork(int kind);
    void updateActiveSetAndTotals();
    void rebuildLabelTrees();
    // Frees the label trees and builds their top levels again (collapsed).
    void newLabelTrees();
    void sortAndLayout();
    void layout();
    void prepareTotalLines();
    void checkCapacity(int joining, int leaving) const;
    bool fitsCube(const TPivotState& state) const;
    void applyPivotStateParts(const TPivotState& state);

    // Label trees (gridinfolabels.cpp).
    std::unique_ptr<TLabelNodes> buildTopLabels(int group, int& count);
    void pathVector(const TLabelNode* node, std::vector<int>& v) const;
    int shownLevels(int dimension) const;
    int depthBefore(const TIntegerArray& axis, int dimension) const;
    int axisIndexOf(const TIntegerArray& axis, int dimension) const;
    template <class Visit>
    bool walkLevels(const TLabelNode& node, const TIntegerArray& axis, Visit visit);
    void updateExpandable(TLabelNode& node, int group);
    void expandLabelNode(TLabelNode& node, int group);
    void collapseLabelNode(TLabelNode& node);
    void flattenLabels();
    void deriveLabelDimensions();
    void buildCaptions();
    void buildHeaders();

    // Cells and sub-functions (gridinfocells.cpp).
    void calculateCells();
    void computeSubFunction(int sub, const TFuncData& f, TFuncData& g) const;

    // Member order, filters, sorts, reopening (gridinfofilters.cpp).
    void sortLabelsByMemberOrder(TLabelNodes& tree);
    void sortRowsByValue();
    void reopenNodes(bool isColumn, const TOpenDimNodes& saved);
    void reopenIn(TLabelNodes* list, int group, const TOpenDimNodes& saved);

    // Streams (gridinfofile.cpp).
    void readViewState(TChunkReader& r, bool wholeStream);
    QByteArray settingsBytes() const;
    QByteArray savedViewsBytes() const;
    QByteArray layoutBytes() const;

    TGridInfoClient* grid_;
    std::vector<TGridInfoClient*> charts_;
    TCubeView totals_;
    bool activeStale_ = true;  // the active set was dropped: recompute the totals

    std::unique_ptr<TIntegerArray> rows_, columns_, filters_;
    std::vector<int> activePositions_;
    std::unique_ptr<TDimensionStates> states_;
    std::vector<TSummaryInfo*> stateSettings_;  // per computed fact

    std::unique_ptr<TLabelNodes> rowLabels_, columnLabels_;
    int rowLabelCount_ = 1, columnLabelCount_ = 1;
    std::vector<TLabelNode*> rowNodes_, columnNodes_;
    std::vector<int> rowLabelDims_, columnLabelDims_;
    TCaptionNodes rowCaptions_, columnCaptions_;
    TSubLevelNodes columnHeaders_;
    std::vector<TSubLevelNode*> dataColumns_;
    TGridSummaryArray cells_;
    int columnsPerLabel_ = 0;

    bool showTotals_ = true;
    bool wordWrap_ = false;
    TValueSortData valueSort_;
    std::unique_ptr<TColoredCells> coloredCells_;
    TOpenDimNodes savedOpenRows_, savedOpenColumns_;
    TSummarySettings settings_{this};
    TPivotStates pivotStates_{this};

    int updateCount_ = 0;
    std::unique_ptr<TCubeWaitCursor> waitCursor_;
    std::vector<int> cellMembers_;

    // Items of the view state as last read, with the form they had right
    // after the read: written back unchanged while the view still has it.
    struct TKeptItem {
        QByteArray raw;        // payload as read (flag and object)
        QByteArray asApplied;  // the object as this view writes it after the read
    };
    std::optional<TKeptItem> keptSettings_, keptSavedViews_, keptLayout_;
};

template <class Body>
void TGridInfo::inUpdate(int kind, Body body) {
    BeginUpdate();
    try {
        body();
    } catch (...) {
        try {
            EndUpdate(kind);
        } catch (...) {
        }
        throw;
    }
    EndUpdate(kind);
}

}  // namespace tamsel::olap
