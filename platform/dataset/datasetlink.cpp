// What ties a dataset to others and to a fixed shape: persistent fields,
// lookup fields, key ranges on the active index, master-detail links and
// the scroll notification they run on.
//
// Lifetime. A dataset subscribes to the free and scroll notifications of
// every dataset it depends on (its master, its lookup datasets) and keeps
// the list (dependencies_) in step with its definitions, so a dependency
// that goes away leaves no dangling pointer behind: the link or the lookup
// simply ends.
#include "platform/dataset/dataset.h"

#include "platform/dataset/datasetsort.h"
#include "platform/dataset/filterexpr.h"

#include <algorithm>

namespace tamsel::dataset {

namespace {

// Splits a semicolon list of names, trims each and drops blank parts: "A; ;B;" gives A and B.
QStringList splitNames(const QString& text) {
    QStringList out;
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty()) out.append(part.trimmed());
    return out;
}


// The value converted to a field's type, or as it stands when it does not convert.
QVariant asFieldValue(const QVariant& v, TFieldDataType type) {
    try {
        return CoercedToFieldType(v, type);
    } catch (const DatasetError&) {
        // An unconvertible value is kept, so comparisons still run on it as given.
        return v;
    }
}

}  // namespace

// ---- notifications -----------------------------------------------------

void TDataSet::addScrollNotification(const void* subscriber, FreeNotification callback) {
    subscribe(scrollNotifications_, subscriber, std::move(callback));
}

void TDataSet::removeScrollNotification(const void* subscriber) { unsubscribe(scrollNotifications_, subscriber); }

void TDataSet::notifyScroll() {
    if (scrollNotifications_.empty()) return;
    // A callback may subscribe or unsubscribe; work on a copy.
    const auto subscribers = scrollNotifications_;
    for (const auto& entry : subscribers) entry.second(this);
}

// Collects the distinct datasets this one depends on (its master and the lookup datasets of
// persistent and live fields, never itself), drops both subscriptions from any no longer wanted,
// then subscribes to the free notification of each wanted one.
void TDataSet::refreshDependencies() {
    std::vector<TDataSet*> wanted;
    auto want = [&wanted, this](TDataSet* d) {
        if (d && d != this && std::find(wanted.begin(), wanted.end(), d) == wanted.end()) wanted.push_back(d);
    };
    want(master_);
    for (const TFieldDef& def : persistentFields_.list()) want(def.lookupDataSet);
    for (const auto& f : fields_) want(f->def_.lookupDataSet);
    for (TDataSet* d : dependencies_)
        if (std::find(wanted.begin(), wanted.end(), d) == wanted.end()) {
            d->removeFreeNotification(this);
            d->removeScrollNotification(this);
        }
    for (TDataSet* d : wanted) {
        d->addFreeNotification(this, [this](TDataSet* gone) { dependencyFreed(gone); });
        if (d == master_)
            d->addScrollNotification(this, [this](TDataSet*) { masterMoved(); });
        else
            d->removeScrollNotification(this);
    }
    // The list is replaced only after subscribing, so the next call compares against what is
    // actually subscribed.
    dependencies_ = std::move(wanted);
}

// Called through the free notification: the dataset is forgotten everywhere it is referenced, in
// the master link with its kind and fields and in every lookup definition, persistent or live, and
// cached calculated values are dropped.
void TDataSet::dependencyFreed(TDataSet* gone) {
    dependencies_.erase(std::remove(dependencies_.begin(), dependencies_.end(), gone), dependencies_.end());
    if (master_ == gone) {
        master_ = nullptr;
        masterKind_ = kNoMaster;
        masterFields_.clear();
    }
    for (int i = 0; i < persistentFields_.count(); ++i)
        if (persistentFields_.at(i).lookupDataSet == gone) persistentFields_.at(i).lookupDataSet = nullptr;
    for (auto& f : fields_)
        if (f->def_.lookupDataSet == gone) f->def_.lookupDataSet = nullptr;
    invalidateCalc();
}

// ---- persistent and lookup fields --------------------------------------

// Reshapes a fresh load (rows stored with the provider's columns) into the
// persistent fields, or into String fields for stringFieldsOnly.
void TDataSet::shapeLoadedFields() {
    // With no persistent fields and strings not forced, the load keeps the provider's columns as
    // they are.
    if (persistentFields_.count() == 0 && !stringFieldsOnly_) return;
    TFieldDefs shaped;
    std::vector<int> source;  // loaded column of each shaped field; -1 for computed ones
    if (persistentFields_.count() > 0) {
        for (const TFieldDef& def : persistentFields_.list()) {
            int column = -1;
            // Only data fields must exist among the loaded columns by name; calculated and lookup
            // fields have no column and get -1.
            if (def.kind == TFieldKind::fkData) {
                column = fieldDefs_.indexOf(def.name);
                if (column < 0) throw DatasetError(QStringLiteral("Field '%1' not found").arg(def.name));
            }
            // add creates the entry, then the whole definition is assigned over it, carrying its
            // lookup settings with it.
            shaped.add(def.name, def.dataType, def.size, def.required, def.kind) = def;
            source.push_back(column);
        }
    } else {
        for (int i = 0; i < fieldDefs_.count(); ++i) {
            const TFieldDef& def = fieldDefs_.at(i);
            TFieldDef& s = shaped.add(def.name, def.kind == TFieldKind::fkData ? ftString : def.dataType, def.size,
                                      def.required, def.kind);
            s = def;
            // The assignment above brings back the loaded type, so a data field's type is set to
            // String again afterwards.
            if (def.kind == TFieldKind::fkData) s.dataType = ftString;
            source.push_back(def.kind == TFieldKind::fkData ? i : -1);
        }
    }
    // The loaded rows move into a store of the shaped fields, each value
    // converted to its field's type as the load would have converted it
    // (a column of the same kind is taken whole, and only its odd cells
    // are converted).
    std::vector<TFieldDataType> loadedTypes;
    for (const auto& f : fields_) loadedTypes.push_back(f->dataType());
    // The loaded rows are swapped out before makeFields rebuilds the fields, so they stay readable
    // by their loaded column index.
    TRowStore loaded;
    loaded.swap(store_);
    fieldDefs_ = shaped;
    makeFields(fieldDefs_);
    std::vector<TCellKind> kinds;
    for (const auto& f : fields_) kinds.push_back(CellKindOf(f->dataType()));
    store_.reset(kinds);
    const qint64 rows = loaded.rowCount();
    // One empty row is appended per loaded row, so every record keeps its row number in the new
    // store.
    for (qint64 r = 0; r < rows; ++r) store_.appendRow();
    for (int k = 0; k < ncols_; ++k) {
        const int from = source[size_t(k)];
        // Computed fields have no source column and stay empty here.
        if (from < 0) continue;
        const TFieldDataType type = fields_[size_t(k)]->dataType();
        auto convert = [&](qint64 r) {
            QVariant v = loaded.value(r, from);
            try {
                CoerceToFieldType(v, type);
            } catch (const DatasetError&) {
            }
            store_.setValue(r, k, v);
        };
        // A column whose cell kind matches is copied whole, and only the rows the store reports as
        // odd are converted one by one; a Currency column is converted cell by cell.
        if (loaded.kind(from) == store_.kind(k) && type != ftCurrency) {
            store_.copyColumn(loaded, from, k);
            for (qint64 r : store_.oddRows(k)) convert(r);
        } else {
            for (qint64 r = 0; r < rows; ++r) convert(r);
        }
    }
    // Persistent definitions may name lookup datasets, so subscriptions are renewed to match.
    refreshDependencies();
}

void TDataSet::setLookupDataSet(const QString& fieldName, TDataSet* lookup) {
    const int i = persistentFields_.indexOf(fieldName);
    TField* live = findField(fieldName);
    // A name may be a lookup in the persistent definitions, among the live fields, or both; each
    // one found is updated, and a name that is a lookup in neither throws.
    const bool isLookupDef = i >= 0 && persistentFields_.at(i).kind == TFieldKind::fkLookup;
    if (!isLookupDef && !(live && live->isLookup()))
        throw DatasetError(QStringLiteral("Field '%1' is not a lookup field").arg(fieldName));
    if (isLookupDef) persistentFields_.at(i).lookupDataSet = lookup;
    if (live && live->isLookup()) live->def_.lookupDataSet = lookup;
    invalidateCalc();
    refreshDependencies();
}

// Scans the view in order and returns the result field of the first record whose keys all match; a
// miss or a closed dataset gives an invalid QVariant.
QVariant TDataSet::lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultField) const {
    if (!active()) return QVariant();
    const QStringList names = splitNames(keyFields);
    std::vector<const TField*> keys;
    for (const QString& n : names) keys.push_back(&fieldByName(n));
    const TField& result = fieldByName(resultField);
    QVariantList values;
    // Several keys come as a QVariantList; a single key may be given bare.
    if (keyValues.metaType().id() == QMetaType::QVariantList) values = keyValues.toList();
    else values.append(keyValues);
    // Two key fields with one bare value, for example, throw here.
    if (values.size() != qsizetype(keys.size()))
        throw DatasetError(QStringLiteral("%1 key values given for %2 key fields").arg(values.size()).arg(keys.size()));
    for (size_t k = 0; k < keys.size(); ++k)
        values[qsizetype(k)] = asFieldValue(values[qsizetype(k)], keys[k]->dataType());
    // When a key or the result is computed, each scanned row's calculated cells are filled first,
    // and the cache is invalidated before returning, on a hit as on a miss.
    const bool computed = computes() && (result.isComputed() || std::any_of(keys.begin(), keys.end(), [](const TField* f) {
                                             return f->isComputed();
                                         }));
    for (int pos = 0; pos < view_.size(); ++pos) {
        const qint64 row = view_[pos];
        if (computed) calcFieldsOf(row);
        bool match = true;
        for (size_t k = 0; k < keys.size() && match; ++k) {
            const int field = keys[k]->index();
            const QVariant& v = values[qsizetype(k)];
            // A null value matches only a null cell, and a non-null value never matches a null
            // cell; the comparison is case-sensitive.
            match = IsNullValue(v) ? store_.isNull(row, field)
                                   : !store_.isNull(row, field) && compareCell(row, field, v, false) == 0;
        }
        if (match) {
            const QVariant out = store_.value(row, result.index());
            if (computed) const_cast<TDataSet*>(this)->invalidateCalc();
            return out;
        }
    }
    if (computed) const_cast<TDataSet*>(this)->invalidateCalc();
    return QVariant();
}

// Fills the lookup cells of a row being computed (calcFieldsOf).
void TDataSet::computeLookups(qint64 row) const {
    for (const auto& f : fields_) {
        // A lookup field without a dataset is skipped and its cell is left as it is.
        if (!f->isLookup() || !f->lookupDataSet()) continue;
        QVariantList values;
        // One key value is passed bare and several as a list, the two forms lookup accepts.
        for (const QString& name : splitNames(f->keyFields())) values.append(store_.value(row, fieldByName(name).index()));
        const_cast<TRowStore&>(store_).setValue(row, f->index(), asFieldValue(
            f->lookupDataSet()->lookup(f->lookupKeyFields(), values.size() == 1 ? values.first() : QVariant(values),
                                       f->lookupResultField()),
            f->dataType()));
    }
}

// ---- key ranges --------------------------------------------------------

void TDataSet::setRange(const QVariantList& start, const QVariantList& end) {
    if (active()) checkBrowseMode();
    const bool wasSet = rangeSet_;
    const QVariantList oldStart = rangeStart_, oldEnd = rangeEnd_;
    rangeSet_ = true;
    rangeStart_ = start;
    rangeEnd_ = end;
    // On a closed dataset the range is only stored.
    if (!active()) return;
    // The new bounds take effect by rebuilding the view; if that throws, the previous range is put
    // back before rethrowing.
    try {
        rebuildView(-1);
    } catch (...) {
        rangeSet_ = wasSet;
        rangeStart_ = oldStart;
        rangeEnd_ = oldEnd;
        throw;
    }
}

void TDataSet::cancelRange() {
    if (!rangeSet_) return;
    rangeSet_ = false;
    rangeStart_.clear();
    rangeEnd_.clear();
    if (active()) {
        checkBrowseMode();
        rebuildView(-1);
    }
}

// Builds a row test from the key range and, for a range link, from the master's current record;
// when neither applies it returns an empty std::function.
std::function<bool(qint64)> TDataSet::rangeTest(const std::vector<TSortKey>& keys) const {
    struct Bound {
        int field;
        bool caseInsensitive;
        QVariant value;
    };
    // Compares the row's first fields with a key, field by field.
    auto compare = [this](qint64 row, const std::vector<Bound>& key) {
        for (const Bound& b : key) {
            const int c = compareCell(row, b.field, b.value, b.caseInsensitive);
            if (c != 0) return c;
        }
        return 0;
    };
    std::vector<Bound> start, end, equal;
    bool none = false;
    if (rangeSet_) {
        // A range needs an active index: bounds are compared on its sort fields in order.
        if (keys.empty()) throw DatasetError(QStringLiteral("No index currently active"));
        auto bounds = [&](const QVariantList& values, std::vector<Bound>& out) {
            // Values pair with index fields from the first: with index (Country, City) and start
            // {"DE"}, only Country is compared, so every row with Country DE or later passes;
            // values beyond the index's fields are ignored.
            for (qsizetype i = 0; i < values.size() && size_t(i) < keys.size(); ++i) {
                const TSortKey& k = keys[size_t(i)];
                out.push_back(Bound{k.field, k.caseInsensitive, asFieldValue(values[i], fields_[size_t(k.field)]->dataType())});
            }
        };
        bounds(rangeStart_, start);
        bounds(rangeEnd_, end);
    }
    if (masterKind_ == kMasterRange) {
        const QStringList names = splitNames(masterFields_);
        // With no master record to follow (master missing, closed, empty or on no record) the test
        // rejects every row.
        if (!master_ || !master_->active() || master_->isEmpty() || master_->recNo() == 0) {
            none = true;
        } else {
            for (qsizetype i = 0; i < names.size(); ++i) {
                // The detail's key: the active index's fields, else its fields
                // named like the master's.
                const TField& own = size_t(i) < keys.size() ? *fields_[size_t(keys[size_t(i)].field)] : fieldByName(names[i]);
                const bool ci = size_t(i) < keys.size() && keys[size_t(i)].caseInsensitive;
                // The master field of the given name supplies the value, converted to the detail
                // field's type.
                equal.push_back(Bound{own.index(), ci, asFieldValue(master_->fieldByName(names[i]).value(), own.dataType())});
            }
        }
    }
    if (!rangeSet_ && masterKind_ != kMasterRange) return {};
    // Bounds are captured by value, so the test keeps them as they were at this call; start and
    // end are inclusive, and the master key must match exactly.
    return [=](qint64 row) {
        if (none) return false;
        if (!start.empty() && compare(row, start) < 0) return false;
        if (!end.empty() && compare(row, end) > 0) return false;
        return equal.empty() || compare(row, equal) == 0;
    };
}

// ---- master-detail links -----------------------------------------------

void TDataSet::setMaster(TDataSet* master, const QString& masterFields, int kind) {
    if (master == this) throw DatasetError(QStringLiteral("A dataset cannot be its own master"));
    // Walking the proposed master's own chain rejects a cycle of any length: if B's master is A
    // and C's master is B, A.setMaster(C) meets A and throws.
    for (TDataSet* m = master; m; m = m->master_)
        if (m == this) throw DatasetError(QStringLiteral("Circular master-detail link"));
    master_ = master;
    masterFields_ = masterFields.trimmed();
    // A null master clears the link whatever kind was asked for.
    masterKind_ = master ? kind : kNoMaster;
    refreshDependencies();
    // A parameter link does not rebuild the view here; a range link or a cleared link rebuilds, so
    // the filter is applied or lifted.
    if (active() && masterKind_ != kMasterParams) {
        checkBrowseMode();
        rebuildView(-1);
    }
}

void TDataSet::setMasterRange(TDataSet* master, const QString& masterFields) { setMaster(master, masterFields, kMasterRange); }

void TDataSet::setMasterParams(TDataSet* master, const QString& masterFields) {
    setMaster(master, masterFields, kMasterParams);
}

void TDataSet::clearMaster() { setMaster(nullptr, QString(), kNoMaster); }

// Gives unbound parameters the current values of same-named master fields, limited to masterFields
// when it names any; with the master on no record they are cleared.
void TDataSet::fillParamsFromMaster() {
    if (!master_) return;
    const QStringList only = splitNames(masterFields_);
    const bool atRecord = master_->active() && !master_->isEmpty() && master_->recNo() > 0;
    for (int i = 0; i < params_.count(); ++i) {
        TParam& p = params_.at(i);
        if (p.bound() || (!only.isEmpty() && !only.contains(p.name(), Qt::CaseInsensitive))) continue;
        const TField* f = master_->active() ? master_->findField(p.name()) : nullptr;
        // On a closed master f stays null, and since atRecord is then false, the parameter is
        // cleared and not read.
        if (master_->active() && !f) continue;  // not a master field: left alone
        if (atRecord) p.setValue(f->value());
        else p.clear();
    }
}

// Runs when the master has moved (or opened, closed, changed its view).
void TDataSet::masterMoved() {
    // A move notified while this dataset is calculating is ignored.
    if (!active() || !master_ || inCalc_) return;
    if (masterKind_ == kMasterRange) {
        checkBrowseMode();
        rebuildView(-1);
        return;
    }
    // A parameter link does nothing while its master is closed.
    if (masterKind_ != kMasterParams || !master_->active()) return;
    // Opened again only when a parameter would take another value.
    const QStringList only = splitNames(masterFields_);
    const bool atRecord = !master_->isEmpty() && master_->recNo() > 0;
    bool changed = false;
    // Stops at the first parameter whose value would change; null against a value counts, such as
    // a parameter of 5 with the master now on no record.
    for (int i = 0; i < params_.count() && !changed; ++i) {
        const TParam& p = params_.at(i);
        if (p.bound() || (!only.isEmpty() && !only.contains(p.name(), Qt::CaseInsensitive))) continue;
        const TField* f = master_->findField(p.name());
        if (!f) continue;
        const QVariant v = atRecord ? f->value() : QVariant();
        changed = p.value().isValid() != v.isValid() || (v.isValid() && CompareValues(p.value(), v) != 0);
    }
    if (!changed) return;
    // The dataset closes and opens again only when some parameter would differ.
    close();
    open();
}

}  // namespace tamsel::dataset
