// Dataset lifecycle, loading, fields, navigation and calculated fields.
#include "platform/dataset/dataset.h"

#include "platform/dataset/filterexpr.h"

#include <numeric>
#include <utility>

namespace tamsel::dataset {

TDataSetProvider::~TDataSetProvider() = default;

void TDataSetProvider::executeDataSet(TDataSet&) {
    throw DatasetError(QStringLiteral("This dataset cannot execute a statement"));
}

void TDataSetProvider::closeDataSet(TDataSet&) {}

TDataSetWriter::~TDataSetWriter() = default;

TDataSet::TDataSet() = default;
TDataSet::~TDataSet() {
    if (account_ && charged_) account_(-charged_);
    for (TDataSet* d : dependencies_) {
        d->removeFreeNotification(this);
        d->removeScrollNotification(this);
    }
    // A callback may unsubscribe others; work on a copy.
    auto subscribers = std::move(freeNotifications_);
    freeNotifications_.clear();
    for (auto& entry : subscribers)
        entry.second(this);
}

void TDataSet::subscribe(Subscribers& list, const void* subscriber, FreeNotification callback) {
    for (auto& entry : list)
        if (entry.first == subscriber) {
            entry.second = std::move(callback);
            return;
        }
    list.emplace_back(subscriber, std::move(callback));
}

void TDataSet::unsubscribe(Subscribers& list, const void* subscriber) {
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
    if (paramCheck_) {
        paramScan_ = params_.parse(text, keepParamValues_);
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
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) post();
}

void TDataSet::setMemoryAccount(MemoryAccount account) {
    if (account == account_) return;
    if (account_ && charged_) account_(-charged_);
    account_ = account;
    if (account_ && charged_) account_(charged_);
}

void TDataSet::charge(qint64 bytes) {
    if (account_) account_(bytes);
    charged_ += bytes;
}

qint64 TDataSet::rowPayload(const QVariant* cells) const {
    qint64 bytes = 0;
    for (int i = 0; i < ncols_; ++i) {
        const QVariant& v = cells[i];
        if (v.typeId() == QMetaType::QString)
            bytes += 2 * qint64(static_cast<const QString*>(v.constData())->size());
        else if (v.typeId() == QMetaType::QByteArray)
            bytes += qint64(static_cast<const QByteArray*>(v.constData())->size());
    }
    return bytes;
}

void TDataSet::resetStorage() {
    charge(-charged_);
    unchargedLoadRow_ = -1;
    blocks_.clear();
    rowFlags_.clear();
    order_.clear();
    view_.clear();
    rowCount_ = 0;
    pos_ = -1;
    curRow_ = nullptr;
    curValues_ = nullptr;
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
        fieldIndex_.insert(def.name.toUpper(), i);
        if (def.kind != TFieldKind::fkData) hasCalcFields_ = true;
        else dataFields_.push_back(i);
        if (def.kind == TFieldKind::fkLookup) hasLookupFields_ = true;
    }
    ncols_ = int(fields_.size());
}

qint64 TDataSet::allocRow(bool charged) {
    if (!charged) charge(rowBytes());
    if (rowCount_ % kBlockRows == 0) blocks_.push_back(std::make_unique<QVariant[]>(size_t(kBlockRows) * size_t(ncols_)));
    rowFlags_.push_back(0);
    return rowCount_++;
}

QVariant* TDataSet::appendLoadRow() {
    if (!loading_) throw DatasetError(QStringLiteral("Rows can only be loaded while the dataset opens"));
    // The loader has filled the row before this one by now.
    if (unchargedLoadRow_ >= 0) {
        charge(rowPayload(rowCells(unchargedLoadRow_)));
        unchargedLoadRow_ = -1;
    }
    const qint64 row = allocRow();
    unchargedLoadRow_ = row;
    return rowCells(row);
}

// Brings every loaded cell to its field's storage type. A value the type
// cannot hold (SQLite lets any column hold any value) stays as it is, so
// opening never fails on one odd value; reading it converts or raises.
void TDataSet::finishLoad() {
    loading_ = false;
    if (unchargedLoadRow_ >= 0) {
        const qint64 row = std::exchange(unchargedLoadRow_, -1);
        try {
            charge(rowPayload(rowCells(row)));
        } catch (...) {
            resetStorage(); // refused: the dataset stays closed, its rows gone
            throw;
        }
    }
    struct Col { int index; QMetaType type; bool currency; };
    std::vector<Col> cols;
    for (int i : dataFields_) {
        const TFieldDataType t = fields_[size_t(i)]->dataType();
        cols.push_back(Col{i, FieldStorageType(t), t == ftCurrency});
    }
    for (qint64 r = 0; r < rowCount_; ++r) {
        QVariant* row = rowCells(r);
        for (const Col& c : cols) {
            QVariant& v = row[c.index];
            if (!v.isValid()) continue;
            if (v.metaType() == c.type && !c.currency) {
                if (v.isNull()) v = QVariant();
                continue;
            }
            if (!c.type.isValid()) {
                if (v.isNull()) v = QVariant();
                continue;
            }
            try {
                CoerceToFieldType(v, fields_[size_t(c.index)]->dataType());
            } catch (const DatasetError&) {
            }
        }
    }
    view_.resize(size_t(rowCount_));
    std::iota(view_.begin(), view_.end(), qint64(0));
    state_ = TDataSetState::dsBrowse;
    ++generation_;
    try {
        if (filtered_ && !filterText_.trimmed().isEmpty()) parseFilter();
        if (filtered_ || !indexName_.isEmpty() || !indexFieldNames_.isEmpty() || rangeSet_ ||
            masterKind_ == kMasterRange)
            rebuildView(-1);
    } catch (...) {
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
    try {
        if (masterKind_ == kMasterParams) fillParamsFromMaster();
        provider_->openDataSet(*this);
        if (!loading_) beginLoad();
        shapeLoadedFields();
    } catch (...) {
        loading_ = false;
        resetStorage();
        fields_.clear();
        fieldIndex_.clear();
        throw;
    }
    created_ = false;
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
    state_ = TDataSetState::dsInactive;  // a pending edit is dropped
    resetStorage();
    fields_.clear();
    fieldIndex_.clear();
    dataFields_.clear();
    hasCalcFields_ = false;
    ncols_ = 0;
    created_ = false;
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
    curRow_ = pos >= 0 ? rowCells(view_[size_t(pos)]) : nullptr;
    curValues_ = curRow_;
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
    if (pos_ + 1 < int(view_.size())) {
        setCursor(pos_ + 1);
        notifyScroll();
    } else {
        eof_ = true;
    }
}

void TDataSet::prior() {
    checkBiDirectional();
    checkBrowseMode();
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
    setCursor(int(view_.size()) - 1);
    eof_ = true;
    bof_ = view_.empty();
    notifyScroll();
}

int TDataSet::recordCount() const {
    checkActive();
    return int(view_.size());
}

int TDataSet::recNo() const {
    if (!active()) return 0;
    if (state_ == TDataSetState::dsInsert) return insertPos_ + 1;
    return pos_ + 1;
}

void TDataSet::setRecNo(int n) {
    checkBrowseMode();
    if (n < 1 || n > int(view_.size())) return;
    if (uniDirectional_ && n - 1 < pos_) checkBiDirectional();
    setCursor(n - 1);
    eof_ = bof_ = false;
    notifyScroll();
}

const QVariant* TDataSet::viewRow(int pos) const {
    if (pos < 0 || pos >= int(view_.size())) return nullptr;
    return rowCells(view_[size_t(pos)]);
}

// ---- calculated fields -----------------------------------------------------

void TDataSet::ensureCalc() const {
    if (!computes() || inCalc_ || !curRow_ || pos_ < 0) return;
    const qint64 row = view_[size_t(pos_)];
    if (calcRow_ == row) return;
    calcFieldsOf(row);
    calcRow_ = row;
}

// Runs the handler with `row` as the record the fields read; only the
// calculated fields may be written meanwhile. The cursor itself stays.
void TDataSet::calcFieldsOf(qint64 row) const {
    auto* self = const_cast<TDataSet*>(this);
    QVariant* cells = rowCells(row);
    for (const auto& f : fields_)
        if (f->isComputed()) cells[f->index()] = QVariant();
    const TDataSetState savedState = state_;
    QVariant* savedRow = curRow_;
    const QVariant* savedValues = curValues_;
    self->inCalc_ = true;
    self->state_ = TDataSetState::dsCalcFields;
    self->curRow_ = cells;
    self->curValues_ = cells;
    auto restore = [&] {
        self->state_ = savedState;
        self->curRow_ = savedRow;
        self->curValues_ = savedValues;
        self->inCalc_ = false;
    };
    try {
        if (hasLookupFields_) computeLookups(cells);
        if (onCalcFields_) self->onCalcFields_(*self);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

}  // namespace tamsel::dataset
