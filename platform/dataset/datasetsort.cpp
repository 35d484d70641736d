// Index sorting. Comparing QVariants costs a type dispatch per comparison,
// so each key column is first extracted into a plain typed array (integers,
// reals, texts, or date-times as milliseconds); a column holding a value of
// an unexpected type (SQLite lets any column hold anything) falls back to
// CompareValues for that column.
#include "platform/dataset/datasetsort.h"

#include "platform/dataset/filterexpr.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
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
    std::vector<const QString*> texts;
    std::vector<QString> folded;         // case-insensitive texts
    std::vector<const QVariant*> cells;  // Other

    int compare(size_t a, size_t b) const {
        if (present[a] != present[b]) return present[a] < present[b] ? -1 : 1;
        if (!present[a]) return 0;
        switch (kind) {
        case ColKind::Number: return ints[a] < ints[b] ? -1 : (ints[b] < ints[a] ? 1 : 0);
        case ColKind::Real: return reals[a] < reals[b] ? -1 : (reals[b] < reals[a] ? 1 : 0);
        case ColKind::Text:
            return caseInsensitive ? folded[a].compare(folded[b]) : texts[a]->compare(*texts[b]);
        case ColKind::Other: return CompareValues(*cells[a], *cells[b], caseInsensitive);
        }
        return 0;
    }
};

// The integer a cell of a date, time or integer column sorts by.
bool numberOf(const QVariant& v, int type, qint64* out) {
    if (v.metaType().id() != type) return false;
    switch (type) {
    case QMetaType::Int: *out = v.toInt(); return true;
    case QMetaType::LongLong: *out = v.toLongLong(); return true;
    case QMetaType::Bool: *out = v.toBool() ? 1 : 0; return true;
    case QMetaType::QDate: *out = v.toDate().toJulianDay(); return true;
    case QMetaType::QTime: *out = v.toTime().msecsSinceStartOfDay(); return true;
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        *out = dt.date().toJulianDay() * 86400000LL + dt.time().msecsSinceStartOfDay();
        return true;
    }
    default: return false;
    }
}

Column extract(const std::vector<qint64>& rows, const TSortKey& key,
               const std::function<const QVariant*(qint64)>& cellsOf) {
    Column col;
    col.descending = key.descending;
    col.caseInsensitive = key.caseInsensitive;
    const size_t n = rows.size();
    col.present.resize(n);
    int type = QMetaType::UnknownType;
    for (size_t i = 0; i < n && type == QMetaType::UnknownType; ++i) {
        const QVariant& v = cellsOf(rows[i])[key.field];
        if (v.isValid()) type = v.metaType().id();
    }
    switch (type) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::Bool: case QMetaType::QDate:
    case QMetaType::QTime: case QMetaType::QDateTime:
        col.kind = ColKind::Number;
        col.ints.resize(n);
        break;
    case QMetaType::Double: col.kind = ColKind::Real; col.reals.resize(n); break;
    case QMetaType::QString:
        col.kind = ColKind::Text;
        if (key.caseInsensitive) col.folded.resize(n);
        else col.texts.resize(n);
        break;
    default: col.kind = ColKind::Other; break;
    }
    for (size_t i = 0; i < n && col.kind != ColKind::Other; ++i) {
        const QVariant& v = cellsOf(rows[i])[key.field];
        if (!v.isValid()) continue;
        col.present[i] = 1;
        bool ok = v.metaType().id() == type;
        if (ok) {
            switch (col.kind) {
            case ColKind::Number: ok = numberOf(v, type, &col.ints[i]); break;
            case ColKind::Real: col.reals[i] = v.toDouble(); break;
            case ColKind::Text:
                if (key.caseInsensitive) col.folded[i] = static_cast<const QString*>(v.constData())->toCaseFolded();
                else col.texts[i] = static_cast<const QString*>(v.constData());
                break;
            case ColKind::Other: break;
            }
        }
        if (!ok) col.kind = ColKind::Other;
    }
    if (col.kind == ColKind::Other) {
        col.cells.resize(n);
        for (size_t i = 0; i < n; ++i) {
            col.cells[i] = &cellsOf(rows[i])[key.field];
            col.present[i] = col.cells[i]->isValid() ? 1 : 0;
        }
    }
    return col;
}

}  // namespace

void SortRowsByKeys(std::vector<qint64>& rows, const std::vector<TSortKey>& keys,
                    const std::function<const QVariant*(qint64)>& cellsOf) {
    if (keys.empty() || rows.size() < 2) return;
    std::vector<Column> cols;
    cols.reserve(keys.size());
    for (const TSortKey& k : keys) cols.push_back(extract(rows, k, cellsOf));
    std::vector<size_t> order(rows.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&cols](size_t a, size_t b) {
        for (const Column& c : cols) {
            const int r = c.compare(a, b);
            if (r != 0) return c.descending ? r > 0 : r < 0;
        }
        return false;
    });
    std::vector<qint64> sorted(rows.size());
    for (size_t i = 0; i < order.size(); ++i) sorted[i] = rows[order[i]];
    rows.swap(sorted);
}

}  // namespace tamsel::dataset
