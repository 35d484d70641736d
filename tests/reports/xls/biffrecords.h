// Test helper: the records of a BIFF8 stream, for checking what the writer
// put where.
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <vector>

namespace tamsel::test {

struct BiffRecord {
    quint16 id = 0;
    qsizetype offset = 0; // of the record header in the stream
    QByteArray body;

    quint16 u16(qsizetype at) const;
    quint32 u32(qsizetype at) const;
    double f64(qsizetype at) const;
};

// Every record in stream order; a truncated record ends the list and sets
// *complete to false.
std::vector<BiffRecord> ReadBiffRecords(const QByteArray& stream, bool* complete = nullptr);

// The records of the substream that starts with the n-th BOF (0: globals).
std::vector<BiffRecord> Substream(const std::vector<BiffRecord>& records, int n);

// The records with this id, in order.
std::vector<BiffRecord> RecordsWithId(const std::vector<BiffRecord>& records, quint16 id);

} // namespace tamsel::test
