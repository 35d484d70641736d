// A growing little-endian byte buffer for BIFF8 records.
//
// A record is id (2), length (2), body. Bodies longer than kMaxRecordBody
// continue in CONTINUE records (WriteRecord); records whose layout the
// caller controls (cells, shared strings) are appended field by field.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstring>
#include <vector>

namespace tamsel::reports::xls {

constexpr quint16 kContinueId = 0x003C;
constexpr size_t kMaxRecordBody = 8224;

class TBiffBuffer {
public:
    size_t Size() const { return data_.size(); }
    const char* Data() const { return data_.data(); }
    void Reserve(size_t n) { data_.reserve(n); }
    void Clear() { data_.clear(); }

    void U8(quint8 v) { data_.push_back(char(v)); }
    void U16(quint16 v) {
        char b[2] = {char(v), char(v >> 8)};
        Bytes(b, 2);
    }
    void U32(quint32 v) {
        char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        Bytes(b, 4);
    }
    void F64(double v) {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        U32(quint32(bits));
        U32(quint32(bits >> 32));
    }
    void Bytes(const void* p, size_t n) {
        const char* c = static_cast<const char*>(p);
        data_.insert(data_.end(), c, c + n);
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

    void Patch16(size_t at, quint16 v) {
        data_[at] = char(v);
        data_[at + 1] = char(v >> 8);
    }
    void Patch32(size_t at, quint32 v) {
        Patch16(at, quint16(v));
        Patch16(at + 2, quint16(v >> 16));
    }

    QByteArray ToByteArray() const { return QByteArray(data_.data(), qsizetype(data_.size())); }

private:
    std::vector<char> data_;
};

} // namespace tamsel::reports::xls
