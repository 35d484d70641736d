// The tagged chunk scheme of cube streams.
//
// An object is its opener tag, then items (tag, size of the payload that
// follows, payload), then its closer tag; all integers are 32-bit
// little-endian. A nested object item carries a 4-byte presence flag and,
// when the flag is nonzero, the object. Readers accept items in any order
// and skip unknown ones by their size.
//
// TChunkWriter writes into memory and patches each size once its payload is
// written, so every size is exact by construction. TChunkReader reads from
// memory with every read bounds-checked: running past the end, a size that
// overruns the data, a wrong opener or an item that does not use exactly its
// size raises EStreamReadingError "Некорректные данные потока. Позиция N"
// with the position of the offending value.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace tamsel::olap {

class TChunkWriter {
public:
    QByteArray& bytes() { return bytes_; }
    qint64 pos() const { return bytes_.size(); }

    void writeInt32(qint32 v);
    void writeByte(quint8 v);
    void writeDouble(double v);
    void writeRaw(const char* data, qint64 size);
    void writeRaw(const QByteArray& data) { writeRaw(data.constData(), data.size()); }

    // Writes the tag and a size placeholder; returns the placeholder's
    // offset for endItem, which sets it to the bytes written since.
    qint64 beginItem(qint32 tag);
    void endItem(qint64 sizeAt);

    void int32Item(qint32 tag, qint32 v);
    void byteItem(qint32 tag, quint8 v);
    void bytesItem(qint32 tag, const QByteArray& payload);
    // A nested object item: flag 1 and the object when present, else flag 0.
    void nestedItem(qint32 tag, bool present, const std::function<void(TChunkWriter&)>& writeObject);

private:
    QByteArray bytes_;
};

class TChunkReader {
public:
    TChunkReader(const char* data, qint64 size) : data_(data), size_(size) {}
    explicit TChunkReader(const QByteArray& bytes) : TChunkReader(bytes.constData(), bytes.size()) {}

    qint64 pos() const { return pos_; }
    qint64 size() const { return size_; }
    qint64 remaining() const { return size_ - pos_; }

    qint32 readInt32();
    quint8 readByte();
    double readDouble();
    // n bytes at the current position; raises when fewer remain.
    const char* take(qint64 n);
    QByteArray readBytes(qint64 n) { return QByteArray(take(n), n); }
    void skip(qint64 n) { take(n); }
    // Moves to a position inside the data (one this reader has passed).
    void seek(qint64 position);

    // The stream error at a position.
    [[noreturn]] static void fail(qint64 position);

    // Reads an int32 that must equal the opener.
    void expectOpener(qint32 opener);
    // Reads an item size: 0 .. remaining bytes.
    qint32 readSize();
    // The item that ended at `end` must have been read exactly.
    void expectAt(qint64 end) const;

    // Reads one object: its opener, then items until the closer. For every
    // item other than the closer, onItem(tag) is called with the position
    // right behind the tag; it returns false for a tag it does not know,
    // which is then skipped by its size. A known item reads its own size and
    // payload (and checks its end with expectAt).
    void readObject(qint32 opener, qint32 closer, const std::function<bool(qint32 tag)>& onItem);

    // Helpers for known items: an int32 item, a byte item and a payload of
    // exactly its size.
    qint32 int32Payload();
    quint8 bytePayload();
    QByteArray bytesPayload();
    // A nested object item: reads size and flag; calls readBody when the
    // flag is nonzero and checks that the item ends at its size. Returns the
    // flag's truth.
    bool nestedPayload(const std::function<void()>& readBody);

private:
    const char* data_;
    qint64 size_;
    qint64 pos_ = 0;
};

// A nested object item of an optional object: written with flag 0 when the
// object is null; read into a new object, or null for flag 0.
template <class T>
void WriteObjectItem(TChunkWriter& w, qint32 tag, const T* object) {
    w.nestedItem(tag, object != nullptr, [object](TChunkWriter& o) { object->WriteToStream(o); });
}

template <class T>
void ReadObjectItem(TChunkReader& r, std::unique_ptr<T>& target) {
    auto object = std::make_unique<T>();
    if (r.nestedPayload([&] { object->ReadFromStream(r); }))
        target = std::move(object);
    else
        target.reset();
}

}  // namespace tamsel::olap
