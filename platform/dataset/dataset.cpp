// Dataset lifecycle, loading, fields, navigation and calculated fields.
#include "platform/dataset/dataset.h"

#include "base/memoryreserve.h"
#include "platform/dataset/filterexpr.h"

#include <utility>

namespace tamsel::dataset {

TDataSetProvider::~TDataSetProvider() = default;

// A provider that cannot execute statements raises; one that can overrides this.
void TDataSetProvider::executeDataSet(TDataSet&) {
    throw DatasetError(QStringLiteral("This dataset cannot execute a statement"));
}

// By default closing needs no provider work.
void TDataSetProvider::closeDataSet(TDataSet&) {}

TDataSetWriter::~TDataSetWriter() = default;

TDataSet::TDataSet() = default;
TDataSet::~TDataSet() {
    // Returns whatever this dataset still has charged to its memory account.
    if (account_ && charged_) account_(-charged_);
    // Stops datasets this one depends on from calling back into it after it is gone.
    for (TDataSet* d : dependencies_) {
        d->removeFreeNotification(this);
        d->removeScrollNotification(this);
    }
    // A callback may unsubscribe others; work on a copy.
    auto subscribers = std::move(freeNotifications_);
    // A moved-from vector has an unspecified state; clear makes it empty before callbacks run.
    freeNotifications_.clear();
    for (auto& entry : subscribers)
        entry.second(this);
}

void TDataSet::subscribe(Subscribers& list, const void* subscriber, FreeNotification callback) {
    // One entry per subscriber: subscribing again replaces its callback rather than adding a
    // second one.
    for (auto& entry : list)
        if (entry.first == subscriber) {
            entry.second = std::move(callback);
            return;
        }
    list.emplace_back(subscriber, std::move(callback));
}

void TDataSet::unsubscribe(Subscribers& list, const void* subscriber) {
    // Removes the first matching entry; an unknown subscriber is ignored.
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->first == subscriber) {
            list.erase(it);
            return;
        }
}

void TDataSet::addFreeNotification(const void* subscriber, FreeNotification callback) {
    subscribe(freeNotifications_, subscriber, std::move(callback));
}

void TDataSet::removeFreeNotification(const void* subscriber) { unsubscribe(freeNotifications_, subscriber); }

void TDataSet::setCommandText(const QString& text) {
    commandText_ = text;
    // With parameter checking the text is parsed for parameters; without it the text is used as it
    // stands.
    if (paramCheck_) {
        paramScan_ = params_.parse(text, keepParamValues_, sqlDialect_);
    } else {
        paramScan_ = TSQLParamScan{};
        paramScan_.positionalText = text;
    }
}

// ---- fields ----------------------------------------------------------------

TField& TDataSet::field(int i) const {
    if (i < 0 || i >= fieldCount())
        throw DatasetError(QStringLiteral("Field index %1 out of bounds").arg(i));
    return *fields_[size_t(i)];
}

TField* TDataSet::findField(const QString& name) const {
    auto it = fieldIndex_.constFind(name);
    // Falls back to the trimmed, upper-cased name, which makeFields also registers: a field
    // "Amount" is found as "Amount" directly or as " amount " via "AMOUNT".
    if (it == fieldIndex_.constEnd()) it = fieldIndex_.constFind(name.trimmed().toUpper());
    return it == fieldIndex_.constEnd() ? nullptr : fields_[size_t(*it)].get();
}

TField& TDataSet::fieldByName(const QString& name) const {
    if (TField* f = findField(name)) return *f;
    throw DatasetError(QStringLiteral("Field '%1' not found").arg(name));
}

QStringList TDataSet::fieldNames() const {
    QStringList names;
    for (const auto& f : fields_) names.append(f->fieldName());
    return names;
}

// Typed reads: the common cases straight from the store (a native text, a
// number, Null), anything else through the value's conversion.
QString TDataSet::fieldText(int i) const {
    // A negative row means there is no stored row to read; the value then comes from fieldValue.
    const qint64 row = readRow(i);
    if (row >= 0 && store_.kind(i) == TCellKind::Text) {
        if (store_.isNull(row, i)) return QString();
        // An odd value (one its field's type cannot hold) takes the conversion path below.
        if (!store_.isOdd(row, i)) return store_.textValue(row, i);
    }
    return VariantToText(fieldValue(i));
}

qlonglong TDataSet::fieldInteger(int i) const {
    const qint64 row = readRow(i);
    if (row >= 0) {
        // Null reads as 0 here and as 0.0 in fieldFloat.
        if (store_.isNull(row, i)) return 0;
        if (!store_.isOdd(row, i)) {
            if (store_.kind(i) == TCellKind::Int32) return store_.int32At(row, i);
            if (store_.kind(i) == TCellKind::Int64) return store_.int64At(row, i);
        }
    }
    return VariantToInteger(fieldValue(i));
}

double TDataSet::fieldFloat(int i) const {
    const qint64 row = readRow(i);
    if (row >= 0) {
        if (store_.isNull(row, i)) return 0.0;
        if (!store_.isOdd(row, i)) {
            if (store_.kind(i) == TCellKind::Real) return store_.realAt(row, i);
            if (store_.kind(i) == TCellKind::Int32) return store_.int32At(row, i);
            if (store_.kind(i) == TCellKind::Int64) return double(store_.int64At(row, i));
        }
    }
    return VariantToFloat(fieldValue(i));
}

// ---- lifecycle and loading -------------------------------------------------

void TDataSet::checkActive() const {
    if (!active()) throw DatasetError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TDataSet::checkBiDirectional() const {
    if (uniDirectional_) throw DatasetError(QStringLiteral("Operation not allowed on a unidirectional dataset"));
}

void TDataSet::checkNotCalculating() const {
    if (inCalc_) throw DatasetError(QStringLiteral("Operation not allowed while calculated fields are computed"));
}

void TDataSet::checkBrowseMode() {
    checkActive();
    checkNotCalculating();
    // Posts a pending edit or insert before the cursor may move.
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) post();
}

void TDataSet::setMemoryAccount(MemoryAccount account) {
    if (account == account_) return;
    // Moves the bytes charged so far from the old account to the new one.
    if (account_ && charged_) account_(-charged_);
    account_ = account;
    if (account_ && charged_) account_(charged_);
}

void TDataSet::charge(qint64 bytes) {
    if (account_) account_(bytes);
    // charged_ is kept even without an account, so an account set later is charged the full
    // amount.
    charged_ += bytes;
}

qint64 TDataSet::rowPayload(const QVariant* cells) const {
    qint64 bytes = 0;
    for (int i = 0; i < ncols_; ++i) bytes += ValuePayloadBytes(cells[i]);
    return bytes;
}

qint64 TDataSet::storedPayload(qint64 row) const {
    qint64 bytes = 0;
    for (int i = 0; i < ncols_; ++i) bytes += store_.payloadBytes(row, i);
    return bytes;
}

void TDataSet::resetStorage() {
    // Undoes all charged bytes, bringing charged_ to zero.
    charge(-charged_);
    unchargedLoadRow_ = -1;
    store_.clear();
    rowFlags_.clear();
    order_.clear();
    view_.clear();
    loadRow_.clear();
    loadRowId_ = -1;
    pos_ = -1;
    curRow_ = -1;
    eof_ = bof_ = true;
    editBuf_.clear();
    changeLog_.clear();
    changeOfRow_.clear();
    filterExpr_.reset();
    invalidateCalc();
}

void TDataSet::beginLoad() {
    resetStorage();
    makeFields(fieldDefs_);
    std::vector<TCellKind> kinds;
    for (const auto& f : fields_) kinds.push_back(CellKindOf(f->dataType()));
    store_.reset(kinds);
    // Values are coerced on load only when no field shaping follows the load.
    coerceOnLoad_ = !shapePending_;
    loading_ = true;
}

void TDataSet::makeFields(const TFieldDefs& defs) {
    fields_.clear();
    fieldIndex_.clear();
    dataFields_.clear();
    hasCalcFields_ = false;
    hasLookupFields_ = false;
    for (int i = 0; i < defs.count(); ++i) {
        const TFieldDef& def = defs.at(i);
        fields_.push_back(std::make_unique<TField>(this, i, def));
        fieldIndex_.insert(def.name, i);
        // insert replaces, so of two fields with the same name the later one is found.
        fieldIndex_.insert(def.name.toUpper(), i);
        // Calculated and lookup fields are not filled by loading; only dataFields_ are.
        if (def.kind != TFieldKind::fkData) hasCalcFields_ = true;
        else dataFields_.push_back(i);
        if (def.kind == TFieldKind::fkLookup) hasLookupFields_ = true;
    }
    ncols_ = int(fields_.size());
}

// While a load runs, the row before the new one is complete: its texts are
// charged now, so that a load past the budget stops at the row that passes it.
// Each row is a safe point of the memory reserve (base/memoryreserve.h): a
// load that ran the memory out stops here, and the failed open frees its rows.
qint64 TDataSet::allocRow(bool charged) {
    base::CheckMemoryReserve();
    // The previous load row is now complete, so its stored payload can be measured and charged.
    if (loading_ && unchargedLoadRow_ >= 0) {
        charge(storedPayload(unchargedLoadRow_));
        unchargedLoadRow_ = -1;
    }
    // The fixed row size is charged unless the caller has already done so.
    if (!charged) charge(rowBytes());
    const qint64 row = store_.appendRow();
    if (loading_) unchargedLoadRow_ = row;
    rowFlags_.push_back(0);
    return row;
}

std::vector<QVariant> TDataSet::rowValues(qint64 row) const {
    std::vector<QVariant> out(static_cast<size_t>(ncols_));
    for (int i = 0; i < ncols_; ++i) out[size_t(i)] = store_.value(row, i);
    return out;
}

QVariant* TDataSet::appendLoadRow() {
    if (!loading_) throw DatasetError(QStringLiteral("Rows can only be loaded while the dataset opens"));
    // The buffer handed out last is written to the store only now, or by finishLoad; the returned
    // pointer stays valid until the next call or the end of the load.
    flushLoadRow();
    loadRowId_ = allocRow();
    loadRow_.assign(size_t(ncols_), QVariant());
    return loadRow_.data();
}

void TDataSet::flushLoadRow() {
    if (loadRowId_ < 0) return;
    // Only data fields are moved in; computed fields keep what the store holds.
    for (int i : dataFields_) storeLoaded(loadRowId_, i, std::move(loadRow_[size_t(i)]));
    loadRowId_ = -1;
}

// A value that the field's type cannot hold (SQLite lets any column hold
// any value) is stored as it is, so loading never fails on one odd value;
// reading it converts or raises.
void TDataSet::storeLoaded(qint64 row, int field, QVariant v) {
    if (coerceOnLoad_) {
        try {
            // A failed coercion is swallowed and the value stored unconverted.
            CoerceToFieldType(v, fields_[size_t(field)]->dataType());
        } catch (const DatasetError&) {
        }
    }
    store_.setValue(row, field, v);
}

void TDataSet::finishLoad() {
    flushLoadRow();
    // Assigning a fresh vector releases the buffer's capacity, which clear would keep.
    loadRow_ = std::vector<QVariant>();
    loading_ = false;
    if (unchargedLoadRow_ >= 0) {
        const qint64 row = std::exchange(unchargedLoadRow_, -1);
        try {
            // The last load row is charged here; if that is refused, the rows are dropped and the
            // error rethrown.
            charge(storedPayload(row));
        } catch (...) {
            resetStorage();  // refused: the dataset stays closed, its rows gone
            throw;
        }
    }
    // The view starts as every stored row in load order; filter, index, range or master range then
    // rebuild it.
    view_.setIdentity(int(store_.rowCount()));
    state_ = TDataSetState::dsBrowse;
    ++generation_;
    try {
        if (filtered_ && !filterText_.trimmed().isEmpty()) parseFilter();
        if (filtered_ || !indexName_.isEmpty() || !indexFieldNames_.isEmpty() || rangeSet_ ||
            masterKind_ == kMasterRange)
            rebuildView(-1);
    } catch (...) {
        // A failing filter or view leaves the dataset inactive with its rows freed.
        state_ = TDataSetState::dsInactive;
        resetStorage();
        throw;
    }
    setCursor(view_.empty() ? -1 : 0);
    bof_ = true;
    eof_ = view_.empty();
    notifyScroll();
}

void TDataSet::open() {
    if (active()) return;
    if (!provider_) throw DatasetError(QStringLiteral("Missing data provider or data packet"));
    loading_ = false;
    // Persistent fields or string-only fields mean the loaded fields are reshaped after loading.
    shapePending_ = persistentFields_.count() > 0 || stringFieldsOnly_;
    try {
        if (masterKind_ == kMasterParams) fillParamsFromMaster();
        provider_->openDataSet(*this);
        // The provider may start the load itself; otherwise an empty load begins here so the
        // dataset still gets its fields.
        if (!loading_) beginLoad();
        flushLoadRow();
        shapeLoadedFields();
        shapePending_ = false;
    } catch (...) {
        shapePending_ = false;
        loading_ = false;
        resetStorage();
        fields_.clear();
        fieldIndex_.clear();
        throw;
    }
    created_ = false;
    // finishLoad runs here unless the provider already ended the load through endLoad.
    if (!active()) finishLoad();
}

void TDataSet::endLoad() {
    if (!loading_) throw DatasetError(QStringLiteral("No load in progress"));
    created_ = true;
    finishLoad();
}

void TDataSet::createDataSet() {
    if (active()) close();
    if (fieldDefs_.count() == 0) throw DatasetError(QStringLiteral("Cannot create a dataset without fields"));
    beginLoad();
    created_ = true;
    finishLoad();
}

void TDataSet::close() {
    if (!active()) return;
    checkNotCalculating();
    TDataSetProvider* p = provider_;
    // The state becomes inactive before storage is freed, so a pending edit is never posted.
    state_ = TDataSetState::dsInactive;  // a pending edit is dropped
    resetStorage();
    fields_.clear();
    fieldIndex_.clear();
    dataFields_.clear();
    hasCalcFields_ = false;
    ncols_ = 0;
    created_ = false;
    // The provider is told after the rows and fields are gone.
    if (p) p->closeDataSet(*this);
    notifyScroll();
}

void TDataSet::execute() {
    if (!provider_) throw DatasetError(QStringLiteral("This dataset cannot execute a statement"));
    provider_->executeDataSet(*this);
}

// ---- navigation --------------------------------------------------------

void TDataSet::setCursor(int pos) {
    pos_ = pos;
    // pos_ is a position in the view; curRow_ is the store row it shows, -1 when none.
    curRow_ = pos >= 0 ? view_[pos] : -1;
}

void TDataSet::first() {
    checkBrowseMode();
    // A unidirectional dataset can only stay on its first record.
    if (uniDirectional_ && (pos_ > 0 || (eof_ && !view_.empty()))) checkBiDirectional();
    setCursor(view_.empty() ? -1 : 0);
    bof_ = true;
    eof_ = view_.empty();
    notifyScroll();
}

void TDataSet::next() {
    checkBrowseMode();
    if (eof_) {
        if (uniDirectional_) checkBiDirectional();
        return;
    }
    bof_ = false;
    if (pos_ + 1 < view_.size()) {
        setCursor(pos_ + 1);
        notifyScroll();
    } else {
        // Calling next on the last record sets eof_ without moving or notifying scroll listeners.
        eof_ = true;
    }
}

void TDataSet::prior() {
    checkBiDirectional();
    checkBrowseMode();
    // Moving back leaves end-of-data unless there are no records.
    eof_ = view_.empty();
    if (pos_ > 0) {
        setCursor(pos_ - 1);
        bof_ = false;
        notifyScroll();
    } else {
        bof_ = true;
    }
}

void TDataSet::last() {
    checkBiDirectional();
    checkBrowseMode();
    // On an empty view this sets the cursor to -1.
    setCursor(view_.size() - 1);
    eof_ = true;
    bof_ = view_.empty();
    notifyScroll();
}

int TDataSet::recordCount() const {
    checkActive();
    return view_.size();
}

int TDataSet::recNo() const {
    if (!active()) return 0;
    // While inserting, the number is that of the insert position, not of the cursor.
    if (state_ == TDataSetState::dsInsert) return insertPos_ + 1;
    return pos_ + 1;
}

void TDataSet::setRecNo(int n) {
    checkBrowseMode();
    // Numbers outside 1 to recordCount() are ignored without error.
    if (n < 1 || n > view_.size()) return;
    if (uniDirectional_ && n - 1 < pos_) checkBiDirectional();
    setCursor(n - 1);
    eof_ = bof_ = false;
    notifyScroll();
}

QVariant TDataSet::viewValue(int pos, int field) const {
    // Out-of-range positions or fields read as an empty QVariant.
    if (pos < 0 || pos >= view_.size() || field < 0 || field >= ncols_) return QVariant();
    return store_.value(view_[pos], field);
}

// ---- calculated fields -----------------------------------------------------

void TDataSet::ensureCalc() const {
    // calcRow_ caches the last computed row, so the handler runs once per row however often fields
    // are read.
    if (!computes() || inCalc_ || curRow_ < 0 || pos_ < 0) return;
    const qint64 row = view_[pos_];
    if (calcRow_ == row) return;
    calcFieldsOf(row);
    calcRow_ = row;
}

// Runs the handler with `row` as the record the fields read; only the
// calculated fields may be written meanwhile. The cursor itself stays.
void TDataSet::calcFieldsOf(qint64 row) const {
    auto* self = const_cast<TDataSet*>(this);
    // Computed fields start as Null, so the handler sees no value left from an earlier run.
    for (const auto& f : fields_)
        if (f->isComputed()) self->store_.setNull(row, f->index());
    const TDataSetState savedState = state_;
    const qint64 savedRow = curRow_;
    self->inCalc_ = true;
    self->state_ = TDataSetState::dsCalcFields;
    self->curRow_ = row;
    // Restores state and cursor whether the handler returns or throws.
    auto restore = [&] {
        self->state_ = savedState;
        self->curRow_ = savedRow;
        self->inCalc_ = false;
    };
    try {
        if (hasLookupFields_) computeLookups(row);
        if (onCalcFields_) self->onCalcFields_(*self);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

}  // namespace tamsel::dataset
