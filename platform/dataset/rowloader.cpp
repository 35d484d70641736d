// Typed loading (see rowloader.h).
#include "platform/dataset/rowloader.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/datetimevalues.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <climits>
#include <cstring>

namespace tamsel::dataset {

// Each column's kind, type and currency rounding are cached here. Its data and Null pointers stay
// unset until addRow places a row in a block.
TRowLoader::TRowLoader(TDataSet& ds) : ds_(ds), store_(ds.store_), coerce_(ds.coerceOnLoad_) {
    if (!ds.loading_) throw DatasetError(QStringLiteral("Rows can only be loaded while the dataset opens"));
    for (int i = 0; i < ds.fieldCount(); ++i) {
        const TFieldDataType t = ds.field(i).dataType();
        cols_.push_back(Column{CellKindOf(t), t, coerce_ && t == ftCurrency, nullptr, nullptr});
    }
}

void TRowLoader::addRow() {
    ds_.flushLoadRow();
    row_ = ds_.allocRow();
    slot_ = TRowStore::inBlock(row_);
    // The column pointers are refreshed only when the new row lies in another block. Rows of one
    // block share these arrays and differ only by `slot_`. `block_` starts at -1, so the first row
    // always sets them.
    if (TRowStore::blockOf(row_) != block_) {
        block_ = TRowStore::blockOf(row_);
        unsigned char* fixed = store_.fixedOf(row_);
        for (size_t i = 0; i < cols_.size(); ++i) {
            const TRowStore::Column& sc = store_.cols_[i];
            cols_[i].data = fixed + sc.dataOff;
            cols_[i].nulls = reinterpret_cast<quint64*>(fixed + sc.nullOff);
        }
    }
}

// A value its column does not store as it is, or a cell written before:
// converted to the field's type (when the load converts) and stored, odd
// when it does not convert.
void TRowLoader::other(int col, QVariant v) {
    // A conversion that fails is ignored, and the value is stored as it came.
    if (coerce_) {
        try {
            CoerceToFieldType(v, cols_[size_t(col)].type);
        } catch (const DatasetError&) {
        }
    }
    store_.setValue(row_, col, v);
}

void TRowLoader::setReal(int col, double v) {
    const Column& c = cols_[size_t(col)];
    // Rounding comes before the fresh check, so the native path and the general path both store
    // the rounded amount.
    if (c.roundCurrency) v = RoundCurrency(v);
    if (fresh(col, TCellKind::Real)) put<double>(col, v);
    else other(col, QVariant(v));
}

void TRowLoader::setDate(int col, qint64 julianDay) {
    // A day outside the int32 range cannot sit in the native 4-byte slot and goes to the general
    // path as a QDate.
    if (fresh(col, TCellKind::Date) && julianDay >= INT_MIN && julianDay <= INT_MAX) put<qint32>(col, qint32(julianDay));
    else other(col, QVariant(QDate::fromJulianDay(julianDay)));
}

void TRowLoader::setTime(int col, int msecsOfDay) {
    // Only 0 to 86399999 ms is a time of day the native slot holds. Any other value is handed on
    // as a QTime.
    if (fresh(col, TCellKind::Time) && msecsOfDay >= 0 && msecsOfDay < 86400000) put<qint32>(col, msecsOfDay);
    else other(col, QVariant(QTime::fromMSecsSinceStartOfDay(msecsOfDay)));
}

void TRowLoader::setDateTime(int col, qint64 julianDay, int msecsOfDay) {
    if (fresh(col, TCellKind::DateTime)) store_.setDateTime(row_, col, julianDay, msecsOfDay);
    else other(col, QVariant(LocalClock(QDate::fromJulianDay(julianDay), QTime::fromMSecsSinceStartOfDay(msecsOfDay))));
}

void TRowLoader::setUtf8(int col, const char* text, qsizetype size) {
    // Pure ASCII skips UTF-8 decoding and takes setAscii's byte-copy path.
    if (QtPrivate::isAscii(QLatin1String(text, size))) setAscii(col, text, size);
    else setText(col, QString::fromUtf8(text, size));
}

void TRowLoader::setAscii(int col, const char* text, qsizetype size) {
    const QLatin1String bytes(text, size);
    // A non-text column receives a QString, so the value is converted as a text cell would be.
    if (cols_[size_t(col)].kind != TCellKind::Text) {
        other(col, QVariant(QString(bytes)));
        return;
    }
    // ASCII is its own Latin-1: the bytes go to the arena as they are.
    if (fresh(col, TCellKind::Text)) {
        // The header is size << 2 with flag bits 0 (null string) and 1 (wide) clear. A fresh cell
        // has no old entry to retire, and reserveEntry does not touch the Null bit, so markWritten
        // must clear it. A nullptr means the arena would pass 32-bit offsets; the store's setText
        // then keeps the value as odd.
        if (unsigned char* p = store_.reserveEntry(row_, col, quint64(size) << 2, size_t(size), false)) {
            if (size) std::memcpy(p, text, size_t(size));
            markWritten(col);
            return;
        }
    }
    // A cell written before goes through the store, which first counts its old entry as dead.
    store_.setText(row_, col, bytes);
}

void TRowLoader::setText(int col, QStringView text) {
    if (cols_[size_t(col)].kind != TCellKind::Text) other(col, QVariant(text.toString()));
    else store_.setText(row_, col, text);
}

void TRowLoader::setBytes(int col, const char* data, qsizetype size) {
    // A null data pointer is stored with the null-bytes flag, so it reads back as a null
    // QByteArray.
    if (cols_[size_t(col)].kind == TCellKind::Bytes) store_.setBytes(row_, col, data, size, data == nullptr);
    else other(col, QVariant(QByteArray(data, size)));
}

// Any QVariant is handed to the dataset's storeLoaded for this row.
void TRowLoader::setValue(int col, const QVariant& v) { ds_.storeLoaded(row_, col, v); }

}  // namespace tamsel::dataset
