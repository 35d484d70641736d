// A growing little-endian byte buffer for BIFF8 records.
//
// A record is id (2), length (2), body. Bodies longer than kMaxRecordBody
// continue in CONTINUE records (WriteRecord); records whose layout the
// caller controls (cells, shared strings) are appended field by field.
#pragma once

#include "reports/xls/biffids.h"

#include <QByteArray>
#include <QString>
#include <cstring>
#include <memory>

namespace tamsel::reports::xls {

constexpr size_t kMaxRecordBody = 8224;

class TBiffBuffer {
public:
    size_t Size() const { return size_; }
    const char* Data() const { return data_.get(); }
    void Clear() { size_ = 0; }

    void U8(quint8 v) { *grow(1) = char(v); }
    void U16(quint16 v) {
        char* p = grow(2);
        p[0] = char(v);
        p[1] = char(v >> 8);
    }
    void U32(quint32 v) {
        char* p = grow(4);
        p[0] = char(v);
        p[1] = char(v >> 8);
        p[2] = char(v >> 16);
        p[3] = char(v >> 24);
    }
    void F64(double v) {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        U32(quint32(bits));
        U32(quint32(bits >> 32));
    }
    void Bytes(const void* p, size_t n) {
        if (n)
            std::memcpy(grow(n), p, n);
    }
    void Append(const TBiffBuffer& other) { Bytes(other.Data(), other.Size()); }
    // The characters as UTF-16, two bytes each, no header.
    void Utf16(const QString& text) {
        Utf16(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
    }
    void Utf16(const char16_t* chars, size_t count);
    // A record header (id, length) for a body the caller appends itself.
    void Header(quint16 id, quint16 length) {
        U16(id);
        U16(length);
    }

    // A whole record; a body above kMaxRecordBody bytes is cut into chunks,
    // the first under id, the others under CONTINUE.
    void Record(quint16 id, const TBiffBuffer& body) { Record(id, body.Data(), body.Size()); }
    void Record(quint16 id, const void* body, size_t length);
    // A record whose body is one 16-bit value, or one double.
    void WordRecord(quint16 id, quint16 value) {
        Header(id, 2);
        U16(value);
    }
    void DoubleRecord(quint16 id, double value) {
        Header(id, 8);
        F64(value);
    }

    void Patch16(size_t at, quint16 v) {
        data_[at] = char(v);
        data_[at + 1] = char(v >> 8);
    }
    void Patch32(size_t at, quint32 v) {
        Patch16(at, quint16(v));
        Patch16(at + 2, quint16(v >> 16));
    }

    QByteArray ToByteArray() const { return QByteArray(data_.get(), qsizetype(size_)); }

private:
    // Room for n more bytes at the end; the size grows by n.
    char* grow(size_t n) {
        if (size_ + n > capacity_)
            reallocate(size_ + n);
        char* p = data_.get() + size_;
        size_ += n;
        return p;
    }
    void reallocate(size_t atLeast);

    std::unique_ptr<char[]> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

} // namespace tamsel::reports::xls
