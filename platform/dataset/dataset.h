// The in-memory dataset.
//
// Design
// ------
// A TDataSet holds every record of a result in memory. The database layers
// fill it when it opens (a TDataSetProvider runs the statement, declares the
// fields and appends the rows, then releases the statement) and write
// changes back through a TDataSetWriter; the dataset itself knows no SQL.
// A plain client dataset has neither and lives in memory only.
//
// Storage. Rows live in a TRowStore (rowstore.h): values by column type,
// appended in blocks, so loading never moves rows already stored and a row
// costs about what its values take. A row id is the row's storage index;
// it never changes while the dataset is open, which is what bookmarks
// hold. Deleting a row only marks it (the storage stays, so cancelled
// updates can bring it back). Null is the invalid QVariant (see
// fieldtypes.h).
//
// Order and view. The natural order is the load order with inserted rows
// placed where they were inserted (order_, empty while it is simply
// 0..n-1). The view (view_, viewrows.h) is the natural order without deleted rows,
// filtered by the active filter and stably sorted by the active index. The
// cursor is a position in the view. Fields read the edit buffer while the
// dataset is in edit or insert state, else the store's row curRow_ (the
// cursor's row, or the row whose calculated fields are being computed).
//
// Editing. edit/insert/append copy into an edit buffer; post validates
// required fields and then either calls the writer at once (a refused
// update raises and the dataset stays in its edit state) or, with cached
// updates on, records the change in a change log that applyUpdates hands
// to the writer later and cancelUpdates rolls back. Without a writer,
// changes stay in memory.
//
// Calculated fields are computed by the OnCalcFields handler, lazily: the
// first read of a calculated field on a record runs the handler with that
// record current and the state dsCalcFields; only calculated fields may be
// written then. A filter or index (on a dataset with calculated fields) and
// a locate on a calculated key run the handler for every record they look
// at, so they see current values. Lookup fields are computed the same way
// (datasetlink.cpp), before the handler runs.
//
// Persistent fields. A dataset may be given the list of fields it keeps
// before it opens (persistentFields()). Opening then reshapes what the
// provider loaded: each persistent data field takes the result column of
// its name (a column no field names is dropped; a field without a column
// fails the open), computed fields get cells of their own, and the fields
// are exactly the list, in its order.
//
// Key ranges. With an active index, a range limits the view to the records
// whose index key lies between a start and an end key (compared field by
// field, as the index sorts). A master-detail link by master fields is a
// range too: the detail shows the records whose key equals the master's
// values of those fields, recomputed whenever the master moves. A link by
// parameters instead fills the detail's unbound parameters from the
// master's fields of the same names when the detail opens, and opens the
// detail again whenever the master moves to a record with other values.
#pragma once

#include "platform/dataset/field.h"
#include "platform/dataset/fieldtypes.h"
#include "platform/dataset/param.h"
#include "platform/dataset/rowstore.h"
#include "platform/dataset/viewrows.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QHash>
#include <functional>
#include <memory>
#include <vector>

namespace tamsel::dataset {

class TDataSet;
class TFilterExpr;
struct TSortKey;

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };
enum class TUpdateKind { ukModify, ukInsert, ukDelete };

// One change handed to a writer. Only data fields take part (calculated
// fields do not): fieldNames, oldValues, newValues and changed are
// parallel, in the dataset's data-field order.
struct TRowUpdate {
    TUpdateKind kind = TUpdateKind::ukModify;
    QStringList fieldNames;
    std::vector<TFieldDataType> fieldTypes;
    std::vector<QVariant> oldValues;  // modify, delete: the row as it was read
    std::vector<QVariant> newValues;  // insert, modify: the row to write
    std::vector<bool> changed;        // modify: fields whose value changed; insert: fields given a
                                      // value (Null too), the others take the column's default
    QStringList keyFields;            // TDataSet::keyFields(); empty = writer's choice
};

// Fills a dataset on open and runs its statement on execute; supplied by
// the database layers. Errors are raised as exceptions (any std::exception).
class TDataSetProvider {
public:
    virtual ~TDataSetProvider();
    // Declares fields (fieldDefs) and loads rows: beginLoad, appendLoadRow...
    virtual void openDataSet(TDataSet& ds) = 0;
    // Runs the statement without a result; may write OUT parameter values.
    virtual void executeDataSet(TDataSet& ds);
    // Called when the dataset closes.
    virtual void closeDataSet(TDataSet& ds);
};

// Writes one change to the database; raises to refuse it. The writer may
// change newValues (a generated key, a default): the row takes them over.
// applyUpdates hands its changes over between beginBatch and commitBatch
// (or rollbackBatch, when it gives up), so a writer can make them one unit.
class TDataSetWriter {
public:
    virtual ~TDataSetWriter();
    virtual void applyUpdate(TDataSet& ds, TRowUpdate& update) = 0;
    virtual void beginBatch() {}
    virtual void commitBatch() {}
    virtual void rollbackBatch() noexcept {}
};

struct TLocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;
};

enum TIndexOption : unsigned { ixDescending = 1, ixCaseInsensitive = 2 };

struct TIndexDef {
    QString name;
    QString fields;         // "A;B"
    unsigned options = 0;   // TIndexOption bits
    QString descFields;     // fields sorted descending ("B")
    QString caseInsFields;  // fields compared without regard to case
};

// A record's identity; stays valid across filters, indexes and edits of
// other records until the record is deleted or the dataset closes.
struct TBookmark {
    qint64 row = -1;
    quint64 generation = 0;
    bool isNull() const { return row < 0; }
};

class TDataSet {
public:
    TDataSet();
    virtual ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    QString name;   // component name, for messages
    int tag = -1;   // owner's slot index

    // Free notification: the callbacks run (in subscription order) when the
    // dataset is destroyed, so that objects holding a pointer to it (a cube
    // bound to it) can drop the pointer instead of keeping a dangling one.
    // A subscriber is one entry, keyed by its address; subscribing again
    // replaces its callback.
    using FreeNotification = std::function<void(TDataSet*)>;
    void addFreeNotification(const void* subscriber, FreeNotification callback);
    void removeFreeNotification(const void* subscriber);
    // Scroll notification: the callbacks run after the current record may
    // have changed (navigation, opening, a new view, posting, deleting) and
    // after the dataset closed. Same keying as the free notification.
    void addScrollNotification(const void* subscriber, FreeNotification callback);
    void removeScrollNotification(const void* subscriber);

    // Collaborators (not owned; must outlive their use or be reset).
    void setProvider(TDataSetProvider* p) { provider_ = p; }
    TDataSetProvider* provider() const { return provider_; }
    void setWriter(TDataSetWriter* w) { writer_ = w; }
    TDataSetWriter* writer() const { return writer_; }

    // Command text and parameters. With parameter checking on (the
    // default), a new text rebuilds params() (values of surviving names are
    // kept when keepParamValues is on, the default).
    const QString& commandText() const { return commandText_; }
    void setCommandText(const QString& text);
    bool paramCheck() const { return paramCheck_; }
    void setParamCheck(bool on) { paramCheck_ = on; }
    bool keepParamValues() const { return keepParamValues_; }
    void setKeepParamValues(bool on) { keepParamValues_ = on; }
    // The lexical rules the text is read by (PostgreSQL's by default): the
    // database the dataset's provider reaches.
    void setSqlDialect(TSqlDialect d) { sqlDialect_ = d; }
    TSqlDialect sqlDialect() const { return sqlDialect_; }
    TParams& params() { return params_; }
    const TParams& params() const { return params_; }
    // The scan of the current text (positional text and binding map).
    const TSQLParamScan& paramScan() const { return paramScan_; }

    // Persistent fields (see the notes at the top); empty: every column.
    // Changes take effect at the next open.
    TFieldDefs& persistentFields() { return persistentFields_; }
    const TFieldDefs& persistentFields() const { return persistentFields_; }
    // Without persistent fields, every loaded column becomes a String field.
    bool stringFieldsOnly() const { return stringFieldsOnly_; }
    void setStringFieldsOnly(bool on) { stringFieldsOnly_ = on; }
    // Points a lookup field (persistent definition and, while open, the
    // live field) at its lookup dataset; nullptr detaches it. Raises for a
    // name that is no lookup field.
    void setLookupDataSet(const QString& fieldName, TDataSet* lookup);
    // The value of resultField in the first record of the view whose
    // keyFields equal keyValues (one value or a QVariantList per field),
    // without moving the cursor; Null when none matches or the dataset is
    // closed.
    QVariant lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultField) const;

    // Structure.
    TFieldDefs& fieldDefs() { return fieldDefs_; }
    const TFieldDefs& fieldDefs() const { return fieldDefs_; }
    int fieldCount() const { return int(fields_.size()); }
    TField& field(int i) const;                   // raises when out of range
    TField* findField(const QString& name) const; // case ignored; nullptr when missing
    TField& fieldByName(const QString& name) const;  // raises "Field 'X' not found"
    QStringList fieldNames() const;

    // Lifecycle.
    bool active() const { return state_ != TDataSetState::dsInactive; }
    TDataSetState state() const { return state_; }
    void open();     // provider fills; without one, raises unless created
    void close();    // drops rows and fields (the definitions stay)
    void execute();  // provider's statement without result
    // An empty in-memory dataset from fieldDefs() (client datasets).
    void createDataSet();

    // Memory account. The dataset's owner may give it a function that is
    // told the bytes its rows come to take (their cells, and the texts and
    // bytes in them) as rows are stored and changed, and given back (as
    // negative bytes) when they go. The function may refuse growth by
    // throwing: a row is refused before it is stored, so a load stops and
    // the open fails, a post fails and the record stays in its edit state.
    using MemoryAccount = void (*)(qint64 bytes);
    void setMemoryAccount(MemoryAccount account);
    qint64 chargedBytes() const { return charged_; }

    // Loading, for providers inside openDataSet (and for copies).
    // beginLoad makes the fields from fieldDefs() and empties the rows;
    // appendLoadRow returns fieldCount() cells of a new row to fill (cells
    // of calculated fields are left alone), valid until the next call; a
    // TRowLoader (rowloader.h) fills rows value by value instead. Values
    // are converted to the field types as they are stored (to the
    // persistent fields' types, when the dataset has them, once the load
    // is complete); a value that does not convert is kept as it is.
    void beginLoad();
    QVariant* appendLoadRow();
    // Finishes a load started outside open() (a copy): the dataset becomes
    // active at its first record, like createDataSet.
    void endLoad();

    // Navigation.
    bool uniDirectional() const { return uniDirectional_; }
    void setUniDirectional(bool on) { uniDirectional_ = on; }
    void first();
    void next();
    void prior();
    void last();
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool isEmpty() const { return view_.empty(); }
    int recordCount() const;  // records in the view
    int recNo() const;        // 1-based; 0 without current record
    void setRecNo(int n);     // out of range: no move

    // Filter. setFilter parses the text (DatasetError with the position for
    // bad text; the old filter stays) and re-applies it when filtering is on.
    const QString& filter() const { return filterText_; }
    void setFilter(const QString& text);
    bool filtered() const { return filtered_; }
    void setFiltered(bool on);

    // Locate: key fields "A;B", one value or a QVariantList per field.
    bool locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options);

    // Indexes. Setting an index name or index field names re-sorts the
    // view (stably: equal keys keep their natural order); an empty text
    // returns to the natural order. The two settings replace each other.
    void addIndex(const TIndexDef& def);  // raises for an empty or duplicate name
    // Drops a definition (case ignored; nothing for an unknown name); when it
    // is the selected index the view returns to the natural order.
    void deleteIndex(const QString& name);
    const std::vector<TIndexDef>& indexDefs() const { return indexDefs_; }
    const QString& indexName() const { return indexName_; }
    void setIndexName(const QString& name);        // raises for an unknown name
    const QString& indexFieldNames() const { return indexFieldNames_; }
    void setIndexFieldNames(const QString& fields);

    // Key ranges on the active index: start and end give the first fields
    // of the key (an empty list leaves that side open). Applying a range to
    // an open dataset without an active index raises, as does opening one.
    void setRange(const QVariantList& start, const QVariantList& end);
    void cancelRange();
    bool hasRange() const { return rangeSet_; }

    // Master-detail links (see the notes at the top). The master is not
    // owned; the link ends when it is destroyed. masterFields is "A;B".
    void setMasterRange(TDataSet* master, const QString& masterFields);
    // masterFields, when not empty, limits the filled parameters to those names.
    void setMasterParams(TDataSet* master, const QString& masterFields = {});
    void clearMaster();
    TDataSet* master() const { return master_; }
    const QString& masterFields() const { return masterFields_; }

    // Bookmarks.
    TBookmark bookmark() const;  // null without current record
    bool bookmarkValid(const TBookmark& b) const;  // live and visible in the view
    void gotoBookmark(const TBookmark& b);          // raises "Record not found"

    // Editing.
    void edit();
    void insert();
    void append();
    void post();
    void cancel();
    void deleteRecord();
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool on) { readOnly_ = on; }
    bool cachedUpdates() const { return cachedUpdates_; }
    void setCachedUpdates(bool on);  // turning it off cancels pending changes
    int changeCount() const { return int(changeLog_.size()); }
    // Hands every cached change to the writer in the order made, as one
    // batch. Once more than maxErrors (-1: any number) were refused, the
    // batch is rolled back, every change stays in the log and the refusal
    // is raised; otherwise the batch is committed and the written changes
    // leave the log (refused ones stay). Without a writer the log is
    // merged. Returns the number of refused changes.
    int applyUpdates(int maxErrors = 0);
    void cancelUpdates();
    // Key fields named in TRowUpdate for the writer ("ID" or "A;B").
    const QStringList& keyFields() const { return keyFields_; }
    void setKeyFields(const QStringList& names) { keyFields_ = names; }

    // Calculated fields.
    using CalcFieldsHandler = std::function<void(TDataSet&)>;
    void setOnCalcFields(CalcFieldsHandler h) { onCalcFields_ = std::move(h); }
    bool hasOnCalcFields() const { return bool(onCalcFields_); }

    // Cell access used by TField (i is a field index). The typed reads give
    // what VariantToText, VariantToInteger and VariantToFloat make of
    // fieldValue(i), read straight from the store where they can.
    QVariant fieldValue(int i) const;
    bool fieldIsNull(int i) const;
    QString fieldText(int i) const;
    qlonglong fieldInteger(int i) const;
    double fieldFloat(int i) const;
    void setFieldValue(int i, const QVariant& v);

    // A cell of the record at a view position, without moving the cursor
    // (calculated fields read what was last computed for the record); Null
    // for a position outside the view.
    QVariant viewValue(int pos, int field) const;
    // The row store, for tests and benchmarks that look at memory.
    const TRowStore& rowStore() const { return store_; }

private:
    struct ChangeEntry {
        TUpdateKind kind;
        qint64 row;
        std::vector<QVariant> original;  // modify/delete: the row before the first change
        std::vector<bool> assigned;      // insert: the cells given a value (by cell index)
    };
    bool readsEditBuffer() const { return state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert; }
    // The store row the fields read, its calculated fields brought up to
    // date; -1 when they read the edit buffer or no record.
    qint64 readRow(int i) const {
        if (readsEditBuffer() || curRow_ < 0) return -1;
        if (hasCalcFields_ && state_ != TDataSetState::dsCalcFields && fields_[size_t(i)]->isComputed()) ensureCalc();
        return curRow_;
    }

    void checkActive() const;
    void checkNotCalculating() const;
    void checkBiDirectional() const;
    void checkEditable() const;
    // A new row at the end of the storage; charged unless the caller has charged it.
    qint64 allocRow(bool charged = false);
    // Every cell of a stored row.
    std::vector<QVariant> rowValues(qint64 row) const;
    // Three-way comparison of a stored cell with a value, as CompareValues
    // does it; Null sorts first.
    int compareCell(qint64 row, int field, const QVariant& v, bool caseInsensitive) const;
    int compareCells(qint64 a, qint64 b, int field, bool caseInsensitive) const;
    // Stores a loaded value, converted to the field's type unless the
    // conversion waits for the persistent fields.
    void storeLoaded(qint64 row, int field, QVariant v);
    void flushLoadRow();
    // Writes the data fields of a change the writer may have altered (its
    // new values) into a row or into the edit buffer.
    void takeNewValues(const TRowUpdate& u, qint64 row);
    void takeNewValues(const TRowUpdate& u, std::vector<QVariant>& buffer) const;
    void finishLoad();
    void setCursor(int pos);
    // Recomputes the view; the cursor goes to keepRow when it is visible,
    // else to fallbackPos (clipped), else to the first record.
    void rebuildView(qint64 keepRow, int fallbackPos = 0);
    void placeRow(qint64 row, int oldPos, int hintPos);
    void sortKeys(std::vector<TSortKey>& keys) const;
    void checkBrowseMode();
    void resetStorage();
    void parseFilter();
    void setIndex(const QString& name, const QString& fields);
    void invalidateCalc() { calcRow_ = -2; }
    // Fields are computed on this dataset (calculated with a handler, or lookup).
    bool computes() const { return hasCalcFields_ && (onCalcFields_ || hasLookupFields_); }
    void makeFields(const TFieldDefs& defs);
    void shapeLoadedFields();
    void computeLookups(qint64 row) const;
    // The test of the key ranges for the active index's keys (by row id);
    // empty when no range applies.
    std::function<bool(qint64)> rangeTest(const std::vector<TSortKey>& keys) const;
    bool filterMatches(qint64 row) const;
    void notifyScroll();
    void masterMoved();
    void fillParamsFromMaster();
    void setMaster(TDataSet* master, const QString& masterFields, int kind);
    void refreshDependencies();
    void dependencyFreed(TDataSet* gone);
    using Subscribers = std::vector<std::pair<const void*, FreeNotification>>;
    static void subscribe(Subscribers& list, const void* subscriber, FreeNotification callback);
    static void unsubscribe(Subscribers& list, const void* subscriber);
    void ensureCalc() const;
    void calcFieldsOf(qint64 row) const;
    bool isDeleted(qint64 row) const { return rowFlags_[size_t(row)] & kDeleted; }
    int viewPosOf(qint64 row) const;
    // `assigned` (insert only, by cell index): the cells given a value.
    TRowUpdate makeUpdate(TUpdateKind kind, const QVariant* oldRow, const QVariant* newRow,
                          const std::vector<bool>* assigned = nullptr) const;
    // Records a change of a row for applyUpdates; `assigned` (by cell index)
    // are the cells an insert gave a value, or an edit of a row inserted
    // before changed.
    void logChange(TUpdateKind kind, qint64 row, const std::vector<bool>& assigned = {});
    void naturalOrder(std::vector<qint32>& out) const;

    static constexpr unsigned char kDeleted = 1;

    void charge(qint64 bytes);
    // What a row's cells hold outside themselves (texts and bytes).
    qint64 rowPayload(const QVariant* cells) const;
    // The same for a stored row.
    qint64 storedPayload(qint64 row) const;
    // The bytes a stored row itself takes: its cells (a native value takes at
    // most 8 bytes), flag and place in the view.
    qint64 rowBytes() const { return qint64(ncols_) * 8 + 1 + qint64(sizeof(qint64)); }
    MemoryAccount account_ = nullptr;
    qint64 charged_ = 0;
    qint64 unchargedLoadRow_ = -1;  // the loaded row whose texts are charged when the next one comes

    TDataSetProvider* provider_ = nullptr;
    TDataSetWriter* writer_ = nullptr;

    QString commandText_;
    bool paramCheck_ = true;
    bool keepParamValues_ = true;
    TSqlDialect sqlDialect_ = TSqlDialect::Postgres;
    TParams params_;
    TSQLParamScan paramScan_;

    TFieldDefs fieldDefs_;
    std::vector<std::unique_ptr<TField>> fields_;
    QHash<QString, int> fieldIndex_;  // upper-cased name -> index
    std::vector<int> dataFields_;     // indexes of the non-calculated fields
    bool hasCalcFields_ = false;

    TDataSetState state_ = TDataSetState::dsInactive;
    [[maybe_unused]] TDataSetState calcSavedState_ = TDataSetState::dsInactive;
    bool created_ = false;  // createDataSet made it
    bool loading_ = false;  // between beginLoad and finishLoad
    bool uniDirectional_ = false;
    bool readOnly_ = false;
    quint64 generation_ = 0;

    int ncols_ = 0;
    TRowStore store_;  // every row, deleted ones included
    std::vector<unsigned char> rowFlags_;
    std::vector<qint32> order_;  // natural order; empty = 0..rowCount-1
    TViewRows view_;
    // appendLoadRow's cells, stored at the next call or when loading ends.
    std::vector<QVariant> loadRow_;
    qint64 loadRowId_ = -1;
    bool shapePending_ = false;  // open() reshapes into persistent fields after loading
    bool coerceOnLoad_ = true;   // loaded values are converted as they are stored

    int pos_ = -1;
    bool eof_ = true;
    bool bof_ = true;
    qint64 curRow_ = -1;  // the storage row fields read outside edit and insert

    // Edit and insert.
    std::vector<QVariant> editBuf_;
    std::vector<bool> editAssigned_;  // cells written since insert/append/edit began
    int insertPos_ = -1;      // view position the new record is shown at
    bool insertAppend_ = false;
    int savedPos_ = -1;       // cursor before insert, for cancel

    QString filterText_;
    bool filtered_ = false;
    std::unique_ptr<TFilterExpr> filterExpr_;

    std::vector<TIndexDef> indexDefs_;
    QString indexName_;
    QString indexFieldNames_;

    bool cachedUpdates_ = false;
    std::vector<ChangeEntry> changeLog_;
    QHash<qint64, int> changeOfRow_;
    QStringList keyFields_;

    CalcFieldsHandler onCalcFields_;
    Subscribers freeNotifications_;
    Subscribers scrollNotifications_;

    TFieldDefs persistentFields_;
    bool stringFieldsOnly_ = false;
    bool hasLookupFields_ = false;

    bool rangeSet_ = false;
    QVariantList rangeStart_, rangeEnd_;

    enum { kNoMaster, kMasterRange, kMasterParams };
    int masterKind_ = kNoMaster;
    TDataSet* master_ = nullptr;
    QString masterFields_;
    std::vector<TDataSet*> dependencies_;  // subscribed to: master and lookup datasets
    mutable qint64 calcRow_ = -2;
    mutable bool inCalc_ = false;

    friend class TField;
    friend class TRowLoader;
};

inline QVariant TDataSet::fieldValue(int i) const {
    if (readsEditBuffer()) return editBuf_[size_t(i)];
    const qint64 row = readRow(i);
    return row < 0 ? QVariant() : store_.value(row, i);
}

inline bool TDataSet::fieldIsNull(int i) const {
    if (readsEditBuffer()) return !editBuf_[size_t(i)].isValid();
    const qint64 row = readRow(i);
    return row < 0 || store_.isNull(row, i);
}

inline QVariant TField::value() const { return dataSet_->fieldValue(index_); }
inline bool TField::isNull() const { return dataSet_->fieldIsNull(index_); }
inline QString TField::asString() const { return dataSet_->fieldText(index_); }
inline qlonglong TField::asInteger() const { return dataSet_->fieldInteger(index_); }
inline double TField::asFloat() const { return dataSet_->fieldFloat(index_); }

}  // namespace tamsel::dataset
