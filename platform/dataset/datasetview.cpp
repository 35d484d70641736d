// The view of a dataset: filter, index order, locate and bookmarks.
#include "platform/dataset/dataset.h"

#include "platform/dataset/datasetsort.h"
#include "platform/dataset/filterexpr.h"

#include <algorithm>
#include <numeric>

namespace tamsel::dataset {

namespace {

// Splits a ';'-separated field list, trims each name and drops blank ones, so " A ; ;B" gives
// ["A", "B"]; an empty result tells callers that no field was named.
QStringList splitFieldList(const QString& text) {
    QStringList out;
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = part.trimmed();
        if (!t.isEmpty()) out.append(t);
    }
    return out;
}


}  // namespace

// ---- the view ------------------------------------------------------------

void TDataSet::naturalOrder(std::vector<qint32>& out) const {
    // Builds the unfiltered, unsorted row sequence. An empty order_ means the store's own row
    // order; otherwise order_ lists row ids in their natural sequence. Deleted rows are skipped in
    // both cases.
    out.clear();
    const qint32 rows = qint32(store_.rowCount());
    out.reserve(size_t(rows));
    if (order_.empty()) {
        for (qint32 r = 0; r < rows; ++r)
            if (!isDeleted(r)) out.push_back(r);
    } else {
        for (qint32 r : order_)
            if (!isDeleted(r)) out.push_back(r);
    }
}

// The filter's verdict on a stored row.
bool TDataSet::filterMatches(qint64 row) const {
    // Adapts one stored row to the filter's row interface, so the filter reads only the cells it
    // asks for, by field index.
    struct Cells final : TFilterRow {
        const TRowStore& store;
        qint64 row;
        Cells(const TRowStore& s, qint64 r) : store(s), row(r) {}
        QVariant cell(int index) const override { return store.value(row, index); }
    };
    return filterExpr_->matches(Cells(store_, row));
}

int TDataSet::compareCell(qint64 row, int field, const QVariant& v, bool caseInsensitive) const {
    // A Null cell or an invalid value always goes through CompareValues, so Nulls order the same
    // way on every path.
    if (store_.isNull(row, field) || !v.isValid()) return CompareValues(store_.value(row, field), v, caseInsensitive);
    if (store_.isNative(row, field)) {
        // The common pairs without a value copied out; the same order as
        // CompareValues.
        const int id = v.metaType().id();
        // The fast paths read the cell in place and apply only when the cell kind and the value's
        // type match; every other pair falls through to the general comparison at the end.
        switch (store_.kind(field)) {
        case TCellKind::Text:
            // The result is clamped to -1..1 because a text comparison can return any negative or
            // positive number.
            if (id == QMetaType::QString)
                return std::clamp(store_.textAt(row, field).compare(*static_cast<const QString*>(v.constData()),
                                                                    caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive),
                                  -1, 1);
            break;
        case TCellKind::Int32: case TCellKind::Int64:
            // Int32 and Int64 cells are widened to 64 bits and compared with the value as a 64-bit
            // integer.
            if (id == QMetaType::Int || id == QMetaType::LongLong) {
                const qint64 a = store_.kind(field) == TCellKind::Int32 ? store_.int32At(row, field) : store_.int64At(row, field);
                const qint64 b = v.toLongLong();
                return a < b ? -1 : (b < a ? 1 : 0);
            }
            break;
        default: break;
        }
    }
    return CompareValues(store_.value(row, field), v, caseInsensitive);
}

int TDataSet::compareCells(qint64 a, qint64 b, int field, bool caseInsensitive) const {
    // Only two native text cells take the fast path. Its result is not clamped, so callers must
    // use only its sign.
    if (store_.kind(field) == TCellKind::Text && store_.isNative(a, field) && store_.isNative(b, field))
        return store_.textAt(a, field).compare(store_.textAt(b, field), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return CompareValues(store_.value(a, field), store_.value(b, field), caseInsensitive);
}

// The active index's keys; raises for a field the index names but the
// dataset lacks (so a failing switch changes nothing).
void TDataSet::sortKeys(std::vector<TSortKey>& keys) const {
    keys.clear();
    // With neither an index name nor field names, the keys stay empty and the view keeps its
    // natural order.
    if (indexName_.isEmpty() && indexFieldNames_.isEmpty()) return;
    QStringList fields, desc, ci;
    bool allDesc = false, allCi = false;
    if (!indexName_.isEmpty()) {
        auto it = std::find_if(indexDefs_.begin(), indexDefs_.end(), [this](const TIndexDef& d) {
            return d.name.compare(indexName_, Qt::CaseInsensitive) == 0;
        });
        if (it == indexDefs_.end()) throw DatasetError(QStringLiteral("Index '%1' not found").arg(indexName_));
        fields = splitFieldList(it->fields);
        desc = splitFieldList(it->descFields);
        ci = splitFieldList(it->caseInsFields);
        // The descending option applies to every field only when no descFields list is given. For
        // example, with ixDescending and descFields "B", only B sorts descending.
        // Case-insensitivity follows the same rule on the next line.
        allDesc = (it->options & ixDescending) && desc.isEmpty();
        allCi = (it->options & ixCaseInsensitive) && ci.isEmpty();
    } else {
        fields = splitFieldList(indexFieldNames_);
    }
    // Both index lists are matched case-insensitively. fieldByName raises here before any key is
    // returned.
    for (const QString& f : fields)
        keys.push_back(TSortKey{fieldByName(f).index(), allDesc || desc.contains(f, Qt::CaseInsensitive), allCi || ci.contains(f, Qt::CaseInsensitive)});
}

void TDataSet::rebuildView(qint64 keepRow, int fallbackPos) {
    std::vector<TSortKey> keys;
    sortKeys(keys);
    // The new view is built aside, so an error (a failing calculated-fields
    // handler) leaves the old one in place.
    std::vector<qint32> rows;
    naturalOrder(rows);
    const bool useFilter = filtered_ && filterExpr_;
    // rangeTest gives an empty function when no range applies, and useRanges records that.
    const std::function<bool(qint64)> inRange = rangeTest(keys);
    const bool useRanges = bool(inRange);
    // Calculated fields are filled for every row before the filter or the sort reads them, but
    // only when one of the two will run.
    if (computes() && (useFilter || !keys.empty()))
        for (qint32 r : rows) calcFieldsOf(r);
    if (useFilter || useRanges) {
        std::vector<qint32> kept;
        kept.reserve(rows.size());
        for (qint32 r : rows)
            if ((!useFilter || filterMatches(r)) && (!useRanges || inRange(r))) kept.push_back(r);
        rows.swap(kept);
    }
    // Rows are sorted only after filtering, so rejected rows are never compared.
    SortRowsByKeys(rows, keys, store_);
    view_.assign(std::move(rows));
    int pos = keepRow >= 0 ? viewPosOf(keepRow) : -1;
    // When the kept row is gone, fallbackPos is clamped into the view. For example, fallbackPos 10
    // with 4 rows gives position 3.
    if (pos < 0 && !view_.empty()) pos = std::clamp(fallbackPos, 0, view_.size() - 1);
    setCursor(pos);
    // bof_ is also true for an empty view, where pos is -1.
    bof_ = pos <= 0;
    eof_ = view_.empty();
    invalidateCalc();
    notifyScroll();
}

// Puts one posted row where a rebuild would put it, without rebuilding:
// out of the view when the filter rejects it, else at hintPos (no index)
// or at its sorted place, equal keys ordered by natural order.
void TDataSet::placeRow(qint64 row, int oldPos, int hintPos) {
    std::vector<TSortKey> keys;
    sortKeys(keys);
    const bool useFilter = filtered_ && filterExpr_;
    // The calculated fields of the posted row must be current before the filter, the range test
    // and the key comparisons read them.
    if (computes() && (useFilter || !keys.empty())) calcFieldsOf(row);
    const std::function<bool(qint64)> inRange = rangeTest(keys);
    const bool visible = (!useFilter || filterMatches(row)) && (!inRange || inRange(row));
    // The old entry is erased first, so the binary search below never meets the posted row itself.
    if (oldPos >= 0) view_.erase(oldPos);
    invalidateCalc();
    if (!visible) {
        // A rejected row leaves the cursor near where the row was, clamped into the smaller view,
        // or at -1 when the view is empty.
        const int pos = view_.empty() ? -1 : std::clamp(hintPos, 0, view_.size() - 1);
        setCursor(pos);
        eof_ = view_.empty();
        bof_ = pos <= 0;
        notifyScroll();
        return;
    }
    // The upper bound is view_.size(), not size - 1, because inserting at the end is allowed.
    int pos = std::clamp(hintPos, 0, view_.size());
    if (!keys.empty()) {
        // rank maps a row id to its natural index. Ties then break exactly as stable_sort over
        // naturalOrder would break them in rebuildView.
        std::vector<qint32> rank;  // natural position by row, when not the identity
        if (!order_.empty()) {
            rank.assign(size_t(store_.rowCount()), 0);
            for (size_t i = 0; i < order_.size(); ++i) rank[size_t(order_[i])] = qint32(i);
        }
        auto rankOf = [&rank](qint64 r) { return rank.empty() ? r : qint64(rank[size_t(r)]); };
        auto less = [&](qint64 a, qint64 b) {
            for (const TSortKey& k : keys) {
                const int c = compareCells(a, b, k.field, k.caseInsensitive);
                if (c != 0) return k.descending ? c > 0 : c < 0;
            }
            return rankOf(a) < rankOf(b);
        };
        // The first position whose row sorts after the posted one.
        int lo = 0, hi = view_.size();
        // This is a lower-bound search: lo ends at the first row that does not sort before the
        // posted row. For example, with view keys [1, 2, 2, 3] and a new key 2 whose rank lies
        // between the two 2s, lo ends between them.
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (less(view_[mid], row)) lo = mid + 1;
            else hi = mid;
        }
        pos = lo;
    }
    view_.insert(pos, qint32(row));
    setCursor(pos);
    eof_ = bof_ = false;
    notifyScroll();
}

int TDataSet::viewPosOf(qint64 row) const {
    return view_.positionOf(row);
}

// ---- filter ------------------------------------------------------------------

// Resolves filter field names against the open dataset's fields.
static TFilterExpr::FieldResolver resolverOf(const TDataSet& ds) {
    // Returns -1 for an unknown name; otherwise it returns the field's index and fills in its
    // type. It holds ds by reference.
    return [&ds](const QString& name, TFieldDataType* type) {
        TField* f = ds.findField(name);
        if (!f) return -1;
        *type = f->dataType();
        return f->index();
    };
}

void TDataSet::parseFilter() { filterExpr_ = TFilterExpr::parse(filterText_, resolverOf(*this)); }

void TDataSet::setFilter(const QString& text) {
    std::unique_ptr<TFilterExpr> expr;
    // Blank text leaves expr null, which turns filtering off even while filtered_ is set.
    if (!text.trimmed().isEmpty()) {
        if (active()) {
            expr = TFilterExpr::parse(text, resolverOf(*this));
        } else {
            // Closed: fields are not known yet, so only the syntax is checked now.
            TFilterExpr::parse(text, [](const QString&, TFieldDataType*) { return 0; });
        }
    }
    // Every step that can throw (parsing, checkBrowseMode) runs before any member changes, so a
    // failure keeps the old filter.
    if (active()) checkBrowseMode();
    filterText_ = text;
    filterExpr_ = std::move(expr);
    if (active() && filtered_) rebuildView(-1);
}

void TDataSet::setFiltered(bool on) {
    if (!active()) {
        filtered_ = on;
        return;
    }
    checkBrowseMode();
    // Parses text that was stored while the dataset was closed, the first time filtering is turned
    // on.
    if (on && !filterExpr_ && !filterText_.trimmed().isEmpty()) parseFilter();
    filtered_ = on;
    rebuildView(-1);
}

// ---- locate ----------------------------------------------------------------

bool TDataSet::locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options) {
    checkBiDirectional();
    checkBrowseMode();
    const QStringList names = splitFieldList(keyFields);
    if (names.isEmpty()) throw DatasetError(QStringLiteral("No key fields given"));
    std::vector<TField*> fields;
    for (const QString& n : names) fields.push_back(&fieldByName(n));
    QVariantList values;
    // A list supplies one value per key field; any other value is the single value for a single
    // field.
    if (keyValues.metaType().id() == QMetaType::QVariantList) values = keyValues.toList();
    else values.append(keyValues);
    if (values.size() != qsizetype(fields.size()))
        throw DatasetError(QStringLiteral("%1 key values given for %2 key fields").arg(values.size()).arg(fields.size()));

    struct Key {
        int field;
        QVariant value;  // Null matches Null only
        bool prefix;
        QString text;
    };
    std::vector<Key> keys;
    for (size_t i = 0; i < fields.size(); ++i) {
        // An invalid value marks a Null key, which matches Null cells only.
        Key k{fields[i]->index(), QVariant(), false, QString()};
        const QVariant& v = values[qsizetype(i)];
        if (!IsNullValue(v)) {
            const bool textual = IsStringType(fields[i]->dataType());
            // Partial matching applies only to string fields; other fields still require equality
            // under partialKey.
            if (options.partialKey && textual) {
                k.prefix = true;
                k.text = VariantToText(v);
            }
            k.value = v;
            try {
                // Coercing to the field's type lets compareCell take its typed fast paths. A value
                // that cannot be coerced is compared as given.
                CoerceToFieldType(k.value, fields[i]->dataType());
            } catch (const DatasetError&) {
                k.value = v;  // compared as it stands
            }
        }
        keys.push_back(std::move(k));
    }
    const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // Rows get their calculated fields filled during the scan only when a key field is computed.
    const bool calcKeys = computes() && std::any_of(fields.begin(), fields.end(), [](TField* f) {
        return f->isComputed();
    });
    // The scan is linear in view order, and the first matching row becomes current.
    for (int p = 0; p < view_.size(); ++p) {
        const qint64 row = view_[p];
        if (calcKeys) calcFieldsOf(row);
        bool match = true;
        for (const Key& k : keys) {
            const bool cellNull = store_.isNull(row, k.field);
            if (!k.value.isValid()) {
                match = cellNull;
            } else if (cellNull) {
                match = false;
            } else if (k.prefix) {
                match = VariantToText(store_.value(row, k.field)).startsWith(k.text, cs);
            } else {
                match = compareCell(row, k.field, k.value, options.caseInsensitive) == 0;
            }
            if (!match) break;
        }
        if (match) {
            setCursor(int(p));
            eof_ = bof_ = false;
            invalidateCalc();
            notifyScroll();
            return true;
        }
    }
    return false;
}

// ---- indexes -------------------------------------------------------------

void TDataSet::addIndex(const TIndexDef& def) {
    // Names are trimmed before they are checked and stored, and they are compared
    // case-insensitively, so " Ix" duplicates "ix".
    if (def.name.trimmed().isEmpty()) throw DatasetError(QStringLiteral("Index name missing"));
    for (const TIndexDef& d : indexDefs_)
        if (d.name.compare(def.name.trimmed(), Qt::CaseInsensitive) == 0)
            throw DatasetError(QStringLiteral("Duplicate index name '%1'").arg(def.name.trimmed()));
    // An index needs at least one nonblank field name.
    if (splitFieldList(def.fields).isEmpty())
        throw DatasetError(QStringLiteral("Index '%1' has no fields").arg(def.name.trimmed()));
    TIndexDef d = def;
    d.name = def.name.trimmed();
    indexDefs_.push_back(d);
}

void TDataSet::deleteIndex(const QString& name) {
    const QString n = name.trimmed();
    const auto it = std::find_if(indexDefs_.begin(), indexDefs_.end(), [&n](const TIndexDef& d) {
        return d.name.compare(n, Qt::CaseInsensitive) == 0;
    });
    // Deleting an unknown name does nothing.
    if (it == indexDefs_.end()) return;
    const bool selected = indexName_.compare(it->name, Qt::CaseInsensitive) == 0;
    indexDefs_.erase(it);
    // Removing the selected index drops back to natural order through setIndex, which re-sorts the
    // view.
    if (selected) setIndex(QString(), QString());
}

void TDataSet::setIndexName(const QString& name) {
    const QString n = name.trimmed();
    if (!n.isEmpty()) {
        const bool known = std::any_of(indexDefs_.begin(), indexDefs_.end(), [&n](const TIndexDef& d) {
            return d.name.compare(n, Qt::CaseInsensitive) == 0;
        });
        // An empty name is allowed and clears the index.
        if (!known) throw DatasetError(QStringLiteral("Index '%1' not found").arg(n));
    }
    setIndex(n, QString());
}

void TDataSet::setIndexFieldNames(const QString& fields) {
    // Setting field names clears the index name, so at most one of the two is ever in effect.
    setIndex(QString(), fields.trimmed());
}

// Switches the index and re-sorts, keeping the current record; a field the
// index names but the dataset lacks leaves the old index in place.
void TDataSet::setIndex(const QString& name, const QString& fields) {
    if (active()) checkBrowseMode();
    const QString oldName = indexName_, oldFields = indexFieldNames_;
    indexName_ = name;
    indexFieldNames_ = fields;
    if (!active()) return;
    try {
        // The current row id is passed so the cursor follows the same record into the new order.
        rebuildView(pos_ >= 0 ? view_[pos_] : -1);
    } catch (...) {
        indexName_ = oldName;
        indexFieldNames_ = oldFields;
        throw;
    }
}

// ---- bookmarks -----------------------------------------------------------

TBookmark TDataSet::bookmark() const {
    // There is no bookmark while inserting or when no record is current.
    if (!active() || state_ == TDataSetState::dsInsert || pos_ < 0) return TBookmark{};
    return TBookmark{view_[pos_], generation_};
}

bool TDataSet::bookmarkValid(const TBookmark& b) const {
    // A bookmark from an earlier generation, or one past the store's rows, is rejected before the
    // row is looked at.
    if (!active() || b.isNull() || b.generation != generation_ || b.row >= store_.rowCount()) return false;
    if (isDeleted(b.row)) return false;
    // The row must also be visible in the current view; a filtered-out row counts as invalid.
    return viewPosOf(b.row) >= 0;
}

void TDataSet::gotoBookmark(const TBookmark& b) {
    checkBrowseMode();
    if (!bookmarkValid(b)) throw DatasetError(QStringLiteral("Record not found"));
    const int pos = viewPosOf(b.row);
    // Only a backward move is checked on a unidirectional dataset, so checkBiDirectional raises
    // for it.
    if (uniDirectional_ && pos < pos_) checkBiDirectional();
    setCursor(pos);
    eof_ = bof_ = false;
    notifyScroll();
}

}  // namespace tamsel::dataset
