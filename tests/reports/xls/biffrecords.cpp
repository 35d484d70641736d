/*
 * Splits a BIFF8 stream into records (a header of little-endian 16-bit id and body length, then
 * the body) and filters them; ReadBiffRecords feeds Substream and RecordsWithId, and BiffRecord's
 * readers decode little-endian numbers from a body.
 */
#include "biffrecords.h"

#include <cstring>

namespace tamsel::test {

// Little-endian: body bytes 0x34, 0x12 at at give 0x1234.
quint16 BiffRecord::u16(qsizetype at) const {
    return quint16(quint8(body[at]) | quint8(body[at + 1]) << 8);
}

quint32 BiffRecord::u32(qsizetype at) const { return u16(at) | quint32(u16(at + 2)) << 16; }

double BiffRecord::f64(qsizetype at) const {
    quint64 bits = u32(at) | quint64(u32(at + 4)) << 32;
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

std::vector<BiffRecord> ReadBiffRecords(const QByteArray& stream, bool* complete) {
    std::vector<BiffRecord> out;
    qsizetype at = 0;
    while (at + 4 <= stream.size()) {
        BiffRecord r;
        r.offset = at;
        r.id = quint16(quint8(stream[at]) | quint8(stream[at + 1]) << 8);
        const qsizetype length = quint8(stream[at + 2]) | quint8(stream[at + 3]) << 8;
        // A length past the end drops the record: a header at 0 claiming 10 bytes in a 12-byte
        // stream (4 + 10 > 12) ends reading, and complete becomes false.
        if (at + 4 + length > stream.size())
            break;
        r.body = stream.mid(at + 4, length);
        out.push_back(r);
        at += 4 + length;
    }
    if (complete)
        *complete = at == stream.size();
    return out;
}

std::vector<BiffRecord> Substream(const std::vector<BiffRecord>& records, int n) {
    std::vector<BiffRecord> out;
    // Starts at -1 so the first BOF (0x0809) makes it 0; records before the n-th BOF are skipped.
    int bof = -1;
    for (const BiffRecord& r : records) {
        if (r.id == 0x0809)
            ++bof;
        if (bof == n)
            out.push_back(r);
        // The EOF (0x000A) of substream n is kept, then reading stops.
        if (bof == n && r.id == 0x000A)
            break;
    }
    return out;
}

std::vector<BiffRecord> RecordsWithId(const std::vector<BiffRecord>& records, quint16 id) {
    std::vector<BiffRecord> out;
    for (const BiffRecord& r : records)
        if (r.id == id)
            out.push_back(r);
    return out;
}

} // namespace tamsel::test
