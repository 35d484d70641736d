/*
 * Implements the fact table's cursor, zeroed appends, fact writes and its stream object. The
 * record size handed to TRecordArray is 4 bytes per dimension plus 8 per fact, and every field
 * offset follows from that layout. First, Next and Append move the one cursor that the header's
 * Get and Set accessors read.
 */
#include "olap/engine/facttable.h"

#include "olap/engine/cubeerrors.h"


namespace tamsel::olap {

namespace {
constexpr qint32 kFactsOpener = 0x15000;
constexpr qint32 kFactsData = 0x15001;
constexpr qint32 kFactsCloser = 0x15FFF;
}  // namespace

// Example: 3 dimensions and 2 facts give 3 * 4 + 2 * 8 = 28-byte records, the first double at
// offset 12.
TFactTable::TFactTable(int dimCount, int summaryCount)
    : TRecordArray(dimCount * 4 + summaryCount * 8), dimCount_(dimCount), summaryCount_(summaryCount) {}

void TFactTable::First() {
    cursor_ = 0;
    // An empty table is at its end at once, so a First, Eof, Next loop runs zero times.
    eof_ = Count() == 0;
}

void TFactTable::Next() {
    ++cursor_;
    if (cursor_ >= Count())
        eof_ = true;
}

void TFactTable::Append() {
    AddEmpty();
    // The cursor moves onto the new last record before it is zeroed, so no field keeps what
    // AddEmpty left there.
    cursor_ = Count() - 1;
    std::memset(ItemAddress(cursor_), 0, size_t(ItemSize()));
    eof_ = false;
}

void TFactTable::SetValue(int j, double x) {
    char* rec = ItemAddress(cursor_);
    // Fact j lies after all dimension indices: with 3 dimensions, fact 1 starts at 12 + 1 * 8 =
    // 20.
    std::memcpy(rec + size_t(dimCount_) * 4 + size_t(j) * 8, &x, 8);
}

void TFactTable::WriteToStream(TChunkWriter& w) const {
    w.writeInt32(kFactsOpener);
    // The item encloses both counts and the records, so its size lets a reader check where the
    // item ends.
    const qint64 at = w.beginItem(kFactsData);
    w.writeInt32(dimCount_);
    w.writeInt32(summaryCount_);
    TRecordArray::WriteToStream(w);
    w.endItem(at);
    w.writeInt32(kFactsCloser);
}

std::unique_ptr<TFactTable> TFactTable::ReadFromStream(TChunkReader& r) {
    std::unique_ptr<TFactTable> table;
    r.readObject(kFactsOpener, kFactsCloser, [&](qint32 tag) {
        if (tag != kFactsData)
            return false;
        // The size covers counts and records; expectAt(end) then checks that the records used
        // exactly that many bytes.
        const qint32 size = r.readSize();
        const qint64 end = r.pos() + size;
        const qint64 countsAt = r.pos();
        const qint32 dims = r.readInt32();
        const qint32 facts = r.readInt32();
        // Counts that cannot make a record size, or make one of 0 bytes.
        if (dims < 0 || facts < 0 || dims > 65536 || facts > 65536 || dims + facts == 0)
            TChunkReader::fail(countsAt);
        auto t = std::make_unique<TFactTable>(dims, facts);
        t->TRecordArray::ReadFromStream(r);
        r.expectAt(end);
        table = std::move(t);
        return true;
    });
    // Null when no kFactsData item appeared; if several appear, the last one read is kept.
    return table;
}

}  // namespace tamsel::olap
