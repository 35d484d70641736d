// The fact table: one record per accepted data-set row, in data-set order.
//
// A record is DimCount signed 32-bit member indices (one per dimension, in
// the order of the cache's dimension list) followed by SummaryCount 64-bit
// doubles (one per fact, in the order of the fact list). Records are packed,
// so the doubles may be unaligned; every access copies bytes.
#pragma once

#include "olap/engine/typedarrays.h"

#include <cstring>
#include <memory>

namespace tamsel::olap {

class TFactTable : public TRecordArray {
public:
    TFactTable(int dimCount, int summaryCount);

    int DimCount() const { return dimCount_; }
    int SummaryCount() const { return summaryCount_; }
    int RecordSize() const { return ItemSize(); }

    // Cursor.
    void First();
    void Next();
    bool Eof() const { return eof_; }
    int Cursor() const { return cursor_; }
    // Adds a record with every field 0 and puts the cursor on it.
    void Append();

    qint32 GetDim(int i) const { return DimAt(cursor_, i); }
    void SetDim(int i, qint32 member) { SetDimAt(cursor_, i, member); }
    double GetValue(int j) const { return ValueAt(cursor_, j); }
    void SetValue(int j, double x);

    // Unchecked record access for the totals loops (row and field indices
    // must be valid).
    qint32 DimAt(int row, int i) const {
        qint32 v;
        std::memcpy(&v, data() + size_t(row) * size_t(ItemSize()) + size_t(i) * 4, 4);
        return v;
    }
    double ValueAt(int row, int j) const {
        double v;
        std::memcpy(&v, data() + size_t(row) * size_t(ItemSize()) + size_t(dimCount_) * 4 + size_t(j) * 8, 8);
        return v;
    }
    void SetDimAt(int row, int i, qint32 member) {
        std::memcpy(data() + size_t(row) * size_t(ItemSize()) + size_t(i) * 4, &member, 4);
    }

    // The fact table object of the cube stream (opener 0x15000).
    void WriteToStream(TChunkWriter& w) const;
    // Reads a fact table object; the record size must agree with the
    // dimension and fact counts. Null when the object holds no table item.
    static std::unique_ptr<TFactTable> ReadFromStream(TChunkReader& r);

private:
    int dimCount_;
    int summaryCount_;
    int cursor_ = 0;
    bool eof_ = true;
};

}  // namespace tamsel::olap
