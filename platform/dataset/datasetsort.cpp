// Index sorting. Each key column is first extracted into a plain typed
// array (integers, reals, texts in place, or date-times as milliseconds of
// their local date and time), read straight from the row store. The kind
// comes from the column's first non-Null value; a column holding values of
// another type as well (SQLite lets any column hold anything) falls back to
// CompareValues for that column.
#include "platform/dataset/datasetsort.h"

#include "platform/dataset/filterexpr.h"
#include "platform/dataset/rowstore.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QtNumeric>
#include <algorithm>
#include <numeric>

namespace tamsel::dataset {

namespace {

enum class ColKind { Number, Real, Text, Other };

struct Column {
    ColKind kind = ColKind::Other;
    bool descending = false;
    bool caseInsensitive = false;
    std::vector<unsigned char> present;  // 0 = Null
    std::vector<qint64> ints;
    std::vector<double> reals;
    std::vector<TTextRef> texts;
    std::vector<QString> folded;         // case-insensitive texts
    std::vector<QVariant> cells;         // Other

    int compare(size_t a, size_t b) const {
        if (present[a] != present[b]) return present[a] < present[b] ? -1 : 1;
        if (!present[a]) return 0;
        switch (kind) {
        case ColKind::Number: return ints[a] < ints[b] ? -1 : (ints[b] < ints[a] ? 1 : 0);
        case ColKind::Real: return reals[a] < reals[b] ? -1 : (reals[b] < reals[a] ? 1 : 0);
        case ColKind::Text: return caseInsensitive ? folded[a].compare(folded[b]) : texts[a].compare(texts[b]);
        case ColKind::Other: return CompareValues(cells[a], cells[b], caseInsensitive);
        }
        return 0;
    }
};

// The integer a value of a date, time or integer type sorts by; false for a
// date-time that has none (invalid, or too far from today for milliseconds
// to fit in 64 bits), which then sorts by the general comparison.
bool numberOf(const QVariant& v, int type, qint64* out) {
    switch (type) {
    case QMetaType::Int: *out = v.toInt(); return true;
    case QMetaType::LongLong: *out = v.toLongLong(); return true;
    case QMetaType::Bool: *out = v.toBool() ? 1 : 0; return true;
    case QMetaType::QDate: *out = v.toDate().toJulianDay(); return true;
    case QMetaType::QTime: *out = v.toTime().msecsSinceStartOfDay(); return true;
    default: {
        const QDateTime dt = v.toDateTime();
        qint64 ms = 0;
        return dt.isValid() && !qMulOverflow(dt.date().toJulianDay(), qint64(86400000), &ms) &&
               !qAddOverflow(ms, qint64(dt.time().msecsSinceStartOfDay()), out);
    }
    }
}

bool isNumberType(int type) {
    switch (type) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::Bool: case QMetaType::QDate:
    case QMetaType::QTime: case QMetaType::QDateTime:
        return true;
    default:
        return false;
    }
}

Column extract(const std::vector<qint32>& rows, const TSortKey& key, const TRowStore& store) {
    Column col;
    col.descending = key.descending;
    col.caseInsensitive = key.caseInsensitive;
    const int f = key.field;
    const size_t n = rows.size();
    col.present.resize(n);
    int type = QMetaType::UnknownType;
    bool mixed = false;
    for (size_t i = 0; i < n; ++i) {
        const int t = store.metaTypeId(rows[i], f);
        if (t == QMetaType::UnknownType) continue;
        col.present[i] = 1;
        if (type == QMetaType::UnknownType) type = t;
        else if (t != type) mixed = true;
    }
    if (!mixed) {
        if (isNumberType(type)) col.kind = ColKind::Number;
        else if (type == QMetaType::Double) col.kind = ColKind::Real;
        else if (type == QMetaType::QString) col.kind = ColKind::Text;
    }
    const TCellKind cellKind = store.kind(f);
    // Cells kept as QVariants: odd ones, and every cell of a Variant column.
    auto asVariant = [&](qint64 r) { return cellKind == TCellKind::Variant || !store.isNative(r, f); };
    if (col.kind == ColKind::Number) {
        col.ints.resize(n);
        for (size_t i = 0; i < n && col.kind == ColKind::Number; ++i)
            if (col.present[i] && asVariant(rows[i]) && !numberOf(store.variantAt(rows[i], f), type, &col.ints[i]))
                col.kind = ColKind::Other;
        if (col.kind == ColKind::Other) col.ints.clear();
    }
    switch (col.kind) {
    case ColKind::Number:
        for (size_t i = 0; i < n; ++i) {
            const qint64 r = rows[i];
            if (!col.present[i] || asVariant(r)) continue;  // the latter done above
            if (cellKind == TCellKind::Int32) col.ints[i] = store.int32At(r, f);
            else if (cellKind == TCellKind::Int64) col.ints[i] = store.int64At(r, f);
            else if (cellKind == TCellKind::Bool) col.ints[i] = store.boolAt(r, f) ? 1 : 0;
            else col.ints[i] = store.temporalAt(r, f);
        }
        break;
    case ColKind::Real:
        col.reals.resize(n);
        for (size_t i = 0; i < n; ++i)
            if (col.present[i])
                col.reals[i] = asVariant(rows[i]) ? store.variantAt(rows[i], f).toDouble() : store.realAt(rows[i], f);
        break;
    case ColKind::Text:
        if (key.caseInsensitive) col.folded.resize(n);
        else col.texts.resize(n);
        for (size_t i = 0; i < n; ++i) {
            if (!col.present[i]) continue;
            TTextRef t;
            if (asVariant(rows[i])) {
                const QString& s = *static_cast<const QString*>(store.variantAt(rows[i], f).constData());
                t = TTextRef{s.utf16(), s.size(), true};
            } else {
                t = store.textAt(rows[i], f);
            }
            if (key.caseInsensitive) col.folded[i] = t.toString().toCaseFolded();
            else col.texts[i] = t;
        }
        break;
    case ColKind::Other:
        col.cells.resize(n);
        for (size_t i = 0; i < n; ++i)
            if (col.present[i]) col.cells[i] = store.value(rows[i], f);
        break;
    }
    return col;
}

}  // namespace

void SortRowsByKeys(std::vector<qint32>& rows, const std::vector<TSortKey>& keys, const TRowStore& store) {
    if (keys.empty() || rows.size() < 2) return;
    std::vector<Column> cols;
    cols.reserve(keys.size());
    for (const TSortKey& k : keys) cols.push_back(extract(rows, k, store));
    std::vector<qint32> order(rows.size());
    std::iota(order.begin(), order.end(), qint32(0));
    std::stable_sort(order.begin(), order.end(), [&cols](qint32 a, qint32 b) {
        for (const Column& c : cols) {
            const int r = c.compare(size_t(a), size_t(b));
            if (r != 0) return c.descending ? r > 0 : r < 0;
        }
        return false;
    });
    std::vector<qint32> sorted(rows.size());
    for (size_t i = 0; i < order.size(); ++i) sorted[i] = rows[size_t(order[i])];
    rows.swap(sorted);
}

}  // namespace tamsel::dataset
