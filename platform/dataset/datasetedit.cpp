// Editing: the edit buffer, posting through the writer, and the change log
// of cached updates.
#include "platform/dataset/dataset.h"
#include "platform/dataset/datetimevalues.h"
#include "platform/dataset/filterexpr.h"

#include <algorithm>
#include <numeric>
#include <optional>

namespace tamsel::dataset {

namespace {

// A date-time given to a field reads the same as the field's value, to the
// millisecond: all that a script's date-time holds. The two instants of a
// reading the clock shows twice are two values. (A text given is stored as
// it is: it may hold finer digits of its own.)
bool sameReading(const QVariant& current, const QVariant& given) {
    if (IsNullValue(current) || IsNullValue(given) || given.typeId() == QMetaType::QString) return false;
    try {
        const QDateTime x = VariantToDateTime(current), y = VariantToDateTime(given);
        const QDateTime a = ClockReadingOf(x), b = ClockReadingOf(y);
        if (a.date() != b.date() || a.time() != b.time()) return false;
        return x.timeSpec() == Qt::UTC || y.timeSpec() == Qt::UTC || x.toMSecsSinceEpoch() == y.toMSecsSinceEpoch();
    } catch (const DatasetError&) {
        return false;
    }
}

// A time given to a field is the field's time of day to the millisecond,
// and the field holds a text with more (finer digits, a zone): the time
// that went through a script, which holds no more than that.
bool sameTimeOfDay(const QVariant& current, const QVariant& given) {
    if (IsNullValue(current) || current.typeId() != QMetaType::QString || given.typeId() != QMetaType::QTime) return false;
    try {
        return VariantToDateTime(current).time() == given.toTime();
    } catch (const DatasetError&) {
        return false;
    }
}

}  // namespace

void TDataSet::checkEditable() const {
    checkActive();
    checkNotCalculating();
    checkBiDirectional();
    if (readOnly_) throw DatasetError(QStringLiteral("Cannot modify a read-only dataset"));
}

void TDataSet::setFieldValue(int i, const QVariant& v) {
    const TField& f = *fields_.at(size_t(i));
    if (state_ == TDataSetState::dsCalcFields) {
        if (!f.isCalculated()) throw DatasetError(QStringLiteral("Field '%1' cannot be modified").arg(f.fieldName()));
        store_.setValue(curRow_, i, CoercedToFieldType(v, f.dataType()));
        return;
    }
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
        throw DatasetError(QStringLiteral("Dataset not in edit or insert mode"));
    if (f.isComputed()) throw DatasetError(QStringLiteral("Field '%1' cannot be modified").arg(f.fieldName()));
    QVariant value = CoercedToFieldType(v, f.dataType());
    editAssigned_[size_t(i)] = true;
    // The same reading leaves a date-time as it is: its digits finer than a
    // millisecond, and which of two instants of one reading it is (the hour
    // the clock is turned back), survive a value that went through a script;
    // so do a time's finer digits and zone.
    if ((f.dataType() == ftDateTime || f.dataType() == ftTimeStamp) && sameReading(editBuf_[size_t(i)], value)) return;
    if (f.dataType() == ftTime && sameTimeOfDay(editBuf_[size_t(i)], value)) return;
    editBuf_[size_t(i)] = std::move(value);
}

void TDataSet::edit() {
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) return;
    checkEditable();
    if (view_.empty()) {
        insert();
        return;
    }
    // Reading calculated fields first keeps their values in the buffer.
    if (hasCalcFields_) ensureCalc();
    editBuf_ = rowValues(curRow_);
    editAssigned_.assign(size_t(ncols_), false);
    state_ = TDataSetState::dsEdit;
}

void TDataSet::insert() {
    checkEditable();
    checkBrowseMode();
    editBuf_.assign(size_t(ncols_), QVariant());
    editAssigned_.assign(size_t(ncols_), false);
    insertAppend_ = false;
    savedPos_ = pos_;
    insertPos_ = pos_ < 0 ? 0 : pos_;
    state_ = TDataSetState::dsInsert;
    eof_ = bof_ = false;
}

void TDataSet::append() {
    checkEditable();
    checkBrowseMode();
    editBuf_.assign(size_t(ncols_), QVariant());
    editAssigned_.assign(size_t(ncols_), false);
    insertAppend_ = true;
    savedPos_ = pos_;
    insertPos_ = view_.size();
    state_ = TDataSetState::dsInsert;
    eof_ = bof_ = false;
}

TRowUpdate TDataSet::makeUpdate(TUpdateKind kind, const QVariant* oldRow, const QVariant* newRow,
                                const std::vector<bool>* assigned) const {
    TRowUpdate u;
    u.kind = kind;
    u.keyFields = keyFields_;
    for (int i : dataFields_) {
        u.fieldNames.append(fields_[size_t(i)]->fieldName());
        u.fieldTypes.push_back(fields_[size_t(i)]->dataType());
        if (oldRow) u.oldValues.push_back(oldRow[i]);
        if (newRow) u.newValues.push_back(newRow[i]);
        if (kind == TUpdateKind::ukInsert) u.changed.push_back(!assigned || (size_t(i) < assigned->size() && (*assigned)[size_t(i)]));
        else if (kind == TUpdateKind::ukModify) u.changed.push_back(CompareValues(oldRow[i], newRow[i]) != 0 || oldRow[i].isValid() != newRow[i].isValid());
        else u.changed.push_back(false);
    }
    return u;
}

// The writer's (possibly changed) new values, converted to the fields'
// types (a value that does not convert is taken as it is).
void TDataSet::takeNewValues(const TRowUpdate& u, std::vector<QVariant>& buffer) const {
    for (size_t k = 0; k < dataFields_.size() && k < u.newValues.size(); ++k) {
        const int i = dataFields_[k];
        QVariant v = u.newValues[k];
        try {
            CoerceToFieldType(v, fields_[size_t(i)]->dataType());
        } catch (const DatasetError&) {
        }
        buffer[size_t(i)] = std::move(v);
    }
}

void TDataSet::takeNewValues(const TRowUpdate& u, qint64 row) {
    std::vector<QVariant> cells = rowValues(row);
    takeNewValues(u, cells);
    for (int i : dataFields_) store_.setValue(row, i, cells[size_t(i)]);
}

void TDataSet::logChange(TUpdateKind kind, qint64 row, const std::vector<bool>& assigned) {
    auto it = changeOfRow_.find(row);
    if (it != changeOfRow_.end()) {
        ChangeEntry& e = changeLog_[size_t(*it)];
        if (e.kind == TUpdateKind::ukInsert && kind == TUpdateKind::ukModify) {
            // An edit of a row not yet written: what it changed is given too.
            for (size_t k = 0; k < assigned.size() && k < e.assigned.size(); ++k)
                if (assigned[k]) e.assigned[k] = true;
            return;
        }
        if (e.kind == TUpdateKind::ukInsert && kind == TUpdateKind::ukDelete) {
            // A record inserted and deleted before applying never reaches the writer.
            changeLog_.erase(changeLog_.begin() + *it);
            changeOfRow_.clear();
            for (size_t k = 0; k < changeLog_.size(); ++k) changeOfRow_.insert(changeLog_[k].row, int(k));
        } else if (kind == TUpdateKind::ukDelete) {
            e.kind = TUpdateKind::ukDelete;
        }
        return;
    }
    ChangeEntry e{kind, row, {}, {}};
    if (kind != TUpdateKind::ukInsert) e.original = rowValues(row);
    else e.assigned = assigned;
    changeLog_.push_back(std::move(e));
    changeOfRow_.insert(row, int(changeLog_.size() - 1));
}

void TDataSet::post() {
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) {
        checkActive();
        return;
    }
    for (int i : dataFields_) {
        const TField& f = *fields_[size_t(i)];
        if (f.required() && !editBuf_[size_t(i)].isValid())
            throw DatasetError(QStringLiteral("Field '%1' must have a value").arg(f.fieldName()));
    }
    const bool immediate = writer_ && !cachedUpdates_;
    const bool reorder = filtered_ || !indexName_.isEmpty() || !indexFieldNames_.isEmpty();
    if (state_ == TDataSetState::dsEdit) {
        const qint64 row = view_[pos_];
        const std::vector<QVariant> old = rowValues(row);
        TRowUpdate u = makeUpdate(TUpdateKind::ukModify, old.data(), editBuf_.data());
        const bool anyChange = std::find(u.changed.begin(), u.changed.end(), true) != u.changed.end();
        if (anyChange) {
            // Charged first, so that a refusal comes before the database is written.
            const qint64 grown = rowPayload(editBuf_.data()) - rowPayload(old.data());
            charge(grown);
            if (immediate) {
                try {
                    writer_->applyUpdate(*this, u);  // raises: the edit stays pending
                } catch (...) {
                    charge(-grown);
                    throw;
                }
                takeNewValues(u, editBuf_);
            } else if (cachedUpdates_) {
                std::vector<bool> changedCells(size_t(ncols_), false);
                for (size_t k = 0; k < dataFields_.size(); ++k) changedCells[size_t(dataFields_[k])] = u.changed[k];
                logChange(TUpdateKind::ukModify, row, changedCells);
            }
            for (int i : dataFields_) store_.setValue(row, i, editBuf_[size_t(i)]);
        }
        state_ = TDataSetState::dsBrowse;
        editBuf_.clear();
        invalidateCalc();
        if (anyChange && reorder) placeRow(row, pos_, pos_);
        else if (anyChange) notifyScroll();
        return;
    }
    // Insert or append: charged first, as an edit is.
    const qint64 added = rowBytes() + rowPayload(editBuf_.data());
    charge(added);
    if (immediate) {
        TRowUpdate u = makeUpdate(TUpdateKind::ukInsert, nullptr, editBuf_.data(), &editAssigned_);
        try {
            writer_->applyUpdate(*this, u);  // raises: the insert stays pending
        } catch (...) {
            charge(-added);
            throw;
        }
        takeNewValues(u, editBuf_);
    }
    const qint64 row = allocRow(true);
    for (int i = 0; i < ncols_; ++i) store_.setValue(row, i, editBuf_[size_t(i)]);
    // Natural order: before the record the insert was made on, or at the end.
    const bool atEnd = insertAppend_ || insertPos_ >= view_.size();
    if (!atEnd || !order_.empty()) {
        if (order_.empty()) {
            order_.resize(size_t(row));
            std::iota(order_.begin(), order_.end(), qint32(0));
        }
        if (atEnd) {
            order_.push_back(qint32(row));
        } else {
            const qint32 anchor = view_[insertPos_];
            order_.insert(std::find(order_.begin(), order_.end(), anchor), qint32(row));
        }
    }
    if (cachedUpdates_) logChange(TUpdateKind::ukInsert, row, editAssigned_);
    state_ = TDataSetState::dsBrowse;
    editBuf_.clear();
    invalidateCalc();
    placeRow(row, -1, insertPos_);
}

void TDataSet::cancel() {
    if (state_ == TDataSetState::dsEdit) {
        state_ = TDataSetState::dsBrowse;
    } else if (state_ == TDataSetState::dsInsert) {
        state_ = TDataSetState::dsBrowse;
        setCursor(savedPos_ >= 0 && savedPos_ < view_.size() ? savedPos_ : (view_.empty() ? -1 : 0));
        eof_ = view_.empty();
        bof_ = pos_ <= 0;
        editBuf_.clear();
        notifyScroll();
        return;
    }
    editBuf_.clear();
}

void TDataSet::deleteRecord() {
    checkEditable();
    if (state_ == TDataSetState::dsInsert) {
        cancel();
        return;
    }
    if (state_ == TDataSetState::dsEdit) cancel();
    if (pos_ < 0) throw DatasetError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    const qint64 row = view_[pos_];
    if (writer_ && !cachedUpdates_) {
        const std::vector<QVariant> old = rowValues(row);
        TRowUpdate u = makeUpdate(TUpdateKind::ukDelete, old.data(), nullptr);
        writer_->applyUpdate(*this, u);
    } else if (cachedUpdates_) {
        logChange(TUpdateKind::ukDelete, row);
    }
    rowFlags_[size_t(row)] |= kDeleted;
    view_.erase(pos_);
    setCursor(view_.empty() ? -1 : std::min(pos_, view_.size() - 1));
    eof_ = bof_ = view_.empty();
    invalidateCalc();
    notifyScroll();
}

void TDataSet::setCachedUpdates(bool on) {
    if (!on && cachedUpdates_ && !changeLog_.empty()) cancelUpdates();
    cachedUpdates_ = on;
}

int TDataSet::applyUpdates(int maxErrors) {
    checkBrowseMode();
    if (!writer_) {
        changeLog_.clear();
        changeOfRow_.clear();
        return 0;
    }
    if (changeLog_.empty()) return 0;
    int errors = 0;
    // What the writer made of each written change (generated keys and
    // defaults); rows take it over only once the batch is committed.
    std::vector<std::optional<TRowUpdate>> written(changeLog_.size());
    writer_->beginBatch();
    try {
        for (size_t k = 0; k < changeLog_.size(); ++k) {
            ChangeEntry& e = changeLog_[k];
            const std::vector<QVariant> cells = e.kind == TUpdateKind::ukDelete ? std::vector<QVariant>() : rowValues(e.row);
            TRowUpdate u = e.kind == TUpdateKind::ukInsert   ? makeUpdate(e.kind, nullptr, cells.data(), &e.assigned)
                           : e.kind == TUpdateKind::ukModify ? makeUpdate(e.kind, e.original.data(), cells.data())
                                                             : makeUpdate(e.kind, e.original.data(), nullptr);
            try {
                writer_->applyUpdate(*this, u);
            } catch (...) {
                ++errors;
                if (maxErrors >= 0 && errors > maxErrors) throw;
                continue;
            }
            written[k] = std::move(u);
        }
        writer_->commitBatch();
    } catch (...) {
        writer_->rollbackBatch();
        invalidateCalc();
        throw;
    }
    std::vector<ChangeEntry> rest;
    for (size_t k = 0; k < changeLog_.size(); ++k) {
        if (!written[k]) {
            rest.push_back(std::move(changeLog_[k]));
            continue;
        }
        if (changeLog_[k].kind != TUpdateKind::ukDelete) takeNewValues(*written[k], changeLog_[k].row);
    }
    changeLog_.swap(rest);
    changeOfRow_.clear();
    for (size_t k = 0; k < changeLog_.size(); ++k) changeOfRow_.insert(changeLog_[k].row, int(k));
    invalidateCalc();
    return errors;
}

void TDataSet::cancelUpdates() {
    checkActive();
    checkNotCalculating();
    cancel();
    if (changeLog_.empty()) return;
    const qint64 keep = pos_ >= 0 ? view_[pos_] : -1;
    for (auto it = changeLog_.rbegin(); it != changeLog_.rend(); ++it) {
        switch (it->kind) {
        case TUpdateKind::ukInsert:
            rowFlags_[size_t(it->row)] |= kDeleted;
            break;
        case TUpdateKind::ukModify:
        case TUpdateKind::ukDelete:
            for (int i : dataFields_) store_.setValue(it->row, i, it->original[size_t(i)]);
            rowFlags_[size_t(it->row)] &= ~kDeleted;
            break;
        }
    }
    changeLog_.clear();
    changeOfRow_.clear();
    rebuildView(keep, pos_);
}

}  // namespace tamsel::dataset
