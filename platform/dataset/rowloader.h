// Typed loading of a dataset's rows.
//
// A provider that reads its result value by value (the SQLite and
// PostgreSQL readers) hands each value to a TRowLoader instead of building
// a QVariant per cell: a value of the type its column stores goes straight
// into the row store. Each setter takes what the provider would otherwise
// have put in an appendLoadRow cell (setInt32 for an int, setUtf8 for a
// text, ...), and a value of another type is converted exactly as that cell
// would have been.
//
// The loader writes the new row's cells in place: it keeps, for the block
// the row lies in, where each column's values and Null bits are. A cell
// written twice, or a value its column does not store natively, goes
// through the store's general setters.
#pragma once

#include "platform/dataset/rowstore.h"

#include <QVariant>
#include <vector>

namespace tamsel::dataset {

class TDataSet;

class TRowLoader {
public:
    // The dataset must be loading (between beginLoad and the end of the
    // load); columns are its field indexes.
    explicit TRowLoader(TDataSet& ds);

    void addRow();  // a new row, every cell Null
    void setNull(int col) { store_.setNull(row_, col); }
    void setBool(int col, bool v) {
        if (fresh(col, TCellKind::Bool)) put<quint8>(col, v ? 1 : 0);
        else other(col, QVariant(v));
    }
    void setInt32(int col, qint32 v) {
        if (fresh(col, TCellKind::Int32)) put<qint32>(col, v);
        else other(col, QVariant(int(v)));
    }
    void setInt64(int col, qint64 v) {
        if (fresh(col, TCellKind::Int64)) put<qint64>(col, v);
        else other(col, QVariant(qlonglong(v)));
    }
    void setReal(int col, double v);
    void setDate(int col, qint64 julianDay);
    void setTime(int col, int msecsOfDay);
    void setDateTime(int col, qint64 julianDay, int msecsOfDay);
    // A text given as UTF-8 (read as QString::fromUtf8 reads it).
    void setUtf8(int col, const char* text, qsizetype size);
    // A text whose bytes are all ASCII, and a text already read.
    void setAscii(int col, const char* text, qsizetype size);
    void setText(int col, QStringView text);
    void setBytes(int col, const char* data, qsizetype size);
    void setValue(int col, const QVariant& v);

private:
    struct Column {
        TCellKind kind;
        int type;
        bool roundCurrency;      // a currency field whose values are converted as they come
        unsigned char* data;     // the current block's values of the column
        quint64* nulls;          // and its Null bits
    };
    // The cell is of the kind given and still Null (not yet written).
    bool fresh(int col, TCellKind kind) const {
        const Column& c = cols_[size_t(col)];
        return c.kind == kind && ((c.nulls[slot_ >> 6] >> (slot_ & 63)) & 1);
    }
    template <typename T> void put(int col, T v) {
        reinterpret_cast<T*>(cols_[size_t(col)].data)[slot_] = v;
        markWritten(col);
    }
    void markWritten(int col) { cols_[size_t(col)].nulls[slot_ >> 6] &= ~(quint64(1) << (slot_ & 63)); }
    void other(int col, QVariant v);

    TDataSet& ds_;
    TRowStore& store_;
    qint64 row_ = -1;
    qint64 block_ = -1;  // the block the columns' pointers are for
    int slot_ = 0;       // the row's place in its block
    bool coerce_;
    std::vector<Column> cols_;
};

}  // namespace tamsel::dataset
