#include "reports/xls/xlssst.h"

#include <algorithm>

namespace tamsel::reports::xls {

namespace {

constexpr size_t kMaxRecord = kMaxRecordBody + 4; // header included
constexpr quint16 kStringsPerBucket = 8;

} // namespace

TXLSSharedStrings::TXLSSharedStrings() {
    sst_.Header(idSST, 8);
    sst_.U32(0); // total count, patched in WriteTo
    sst_.U32(0); // unique count
}

void TXLSSharedStrings::startContinue() {
    // The finished record's length is fixed now.
    sst_.Patch16(recordStart_ + 2, quint16(sst_.Size() - recordStart_ - 4));
    recordStart_ = sst_.Size();
    sst_.Header(idContinue, 0);
}

quint32 TXLSSharedStrings::Add(const QString& text) {
    const char16_t* chars = reinterpret_cast<const char16_t*>(text.utf16());
    size_t left = size_t(text.size());
    // A header and the first character must fit, else the string opens a
    // record.
    const size_t first = left > 1 && QChar::isHighSurrogate(chars[0]) && QChar::isLowSurrogate(chars[1]) ? 2 : 1;
    if (kMaxRecord - (sst_.Size() - recordStart_) < 3 + 2 * first)
        startContinue();
    if (count_ % kStringsPerBucket == 0) {
        bucketAt_.push_back(quint32(sst_.Size()));
        bucketInRecord_.push_back(quint16(sst_.Size() - recordStart_));
    }
    sst_.U16(quint16(text.size()));
    sst_.U8(0x01);

    while (true) {
        const size_t room = (kMaxRecord - (sst_.Size() - recordStart_)) / 2;
        size_t piece = std::min(left, room);
        // A record ends between whole characters: readers decode each
        // record's piece on its own, and half a surrogate pair is none.
        if (piece < left && piece > 0 && QChar::isHighSurrogate(chars[piece - 1]) &&
            QChar::isLowSurrogate(chars[piece]))
            --piece;
        sst_.Utf16(chars, piece);
        chars += piece;
        left -= piece;
        if (left == 0)
            break;
        startContinue();
        sst_.U8(0x01); // the rest of the string is uncompressed too
    }
    return count_++;
}

void TXLSSharedStrings::WriteTo(TBiffBuffer& stream) {
    sst_.Patch16(recordStart_ + 2, quint16(sst_.Size() - recordStart_ - 4));
    sst_.Patch32(4, count_);
    sst_.Patch32(8, count_);
    const size_t start = stream.Size();
    stream.Append(sst_);

    TBiffBuffer ext;
    ext.U16(kStringsPerBucket);
    for (size_t i = 0; i < bucketAt_.size(); ++i) {
        ext.U32(quint32(start + bucketAt_[i]));
        ext.U16(bucketInRecord_[i]);
        ext.U16(0);
    }
    stream.Record(idExtSST, ext);
}

} // namespace tamsel::reports::xls
