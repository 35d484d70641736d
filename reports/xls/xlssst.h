// The shared-string table: every text cell's string, in cell order, in one
// SST record with its CONTINUE records, followed by the EXTSST index.
//
// Strings are written uncompressed (UTF-16). A string never starts in the
// last bytes of a record: when fewer than the header and its first
// character fit, a CONTINUE record begins, and the string's header is its
// first bytes. Characters that do not fit go on in a CONTINUE record whose
// body starts with the string's option byte again, as readers expect; a
// surrogate pair is never split between two records. Equal texts are
// not merged: each text cell owns one entry.
#pragma once

#include "reports/xls/biffbuffer.h"

#include <QString>
#include <vector>

namespace tamsel::reports::xls {

class TXLSSharedStrings {
public:
    TXLSSharedStrings();
    // Appends a string; returns its number (0, 1, 2, ...).
    quint32 Add(const QString& text);
    quint32 Count() const { return count_; }
    // Appends SST (with CONTINUE records) and EXTSST to stream; the table's
    // stream positions are taken from where the SST starts in stream.
    void WriteTo(TBiffBuffer& stream);

private:
    void startContinue();

    TBiffBuffer sst_;
    std::vector<quint32> bucketAt_;     // offset of every eighth string in sst_
    std::vector<quint16> bucketInRecord_; // the same from the start of its record
    size_t recordStart_ = 0;              // offset of the current record's header
    quint32 count_ = 0;
};

} // namespace tamsel::reports::xls
