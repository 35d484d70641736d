/*
 * Appends UTF-16 text and whole records to the buffer, growing its storage as needed and cutting
 * long record bodies into chunks.
 */
#include "reports/xls/biffbuffer.h"

#include <algorithm>

namespace tamsel::reports::xls {

// The new capacity is the largest of the need, double the old capacity and 256: with capacity 256,
// size 255 and 2 more bytes, it becomes 512. Only the used bytes are copied.
void TBiffBuffer::reallocate(size_t atLeast) {
    const size_t capacity = std::max({atLeast, capacity_ * 2, size_t(256)});
    std::unique_ptr<char[]> data(new char[capacity]);
    if (size_)
        std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
}

void TBiffBuffer::Utf16(const char16_t* chars, size_t count) {
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    Bytes(chars, count * 2);
#else
    for (size_t i = 0; i < count; ++i)
        U16(quint16(chars[i]));
#endif
}

void TBiffBuffer::Record(quint16 id, const void* body, size_t length) {
    const char* p = static_cast<const char*>(body);
    size_t done = 0;
    // A 10000-byte body gives 8224 bytes under id and 1776 under CONTINUE; an empty body still
    // gives one empty record.
    do {
        const size_t chunk = std::min(length - done, kMaxRecordBody);
        Header(done == 0 ? id : quint16(idContinue), quint16(chunk));
        Bytes(p + done, chunk);
        done += chunk;
    } while (done < length);
}

} // namespace tamsel::reports::xls
