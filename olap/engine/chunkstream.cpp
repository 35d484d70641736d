/*
 * Writes and reads the little-endian tagged format of the cube stream. An item is a 32-bit tag, a
 * 32-bit payload size and the payload; an object is an opener tag, its items and a closer tag.
 * TChunkWriter appends to a byte array and patches item sizes afterwards. TChunkReader walks a
 * buffer by position and throws EStreamReadingError naming the offset of the bad field.
 */
#include "olap/engine/chunkstream.h"

#include "olap/engine/cubeerrors.h"

#include <QtEndian>
#include <cstring>

namespace tamsel::olap {

void TChunkWriter::writeInt32(qint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    bytes_.append(b, 4);
}

void TChunkWriter::writeByte(quint8 v) { bytes_.append(char(v)); }

void TChunkWriter::writeDouble(double v) {
    // The IEEE bit pattern is copied out with memcpy and written little-endian like the integers.
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    char b[8];
    qToLittleEndian(bits, b);
    bytes_.append(b, 8);
}

void TChunkWriter::writeRaw(const char* data, qint64 size) {
    if (size > 0)
        bytes_.append(data, size);
}

qint64 TChunkWriter::beginItem(qint32 tag) {
    writeInt32(tag);
    const qint64 at = pos();
    // This is a zero placeholder that endItem overwrites with the real size.
    writeInt32(0);
    return at;
}

void TChunkWriter::endItem(qint64 sizeAt) {
    // The size counts the bytes after the size field. With the tag at 0 and the size field at 4,
    // ten payload bytes end at 18, so 18 - 4 - 4 = 10.
    const qint64 size = pos() - sizeAt - 4;
    qToLittleEndian(qint32(size), bytes_.data() + sizeAt);
}

void TChunkWriter::int32Item(qint32 tag, qint32 v) {
    writeInt32(tag);
    writeInt32(4);
    writeInt32(v);
}

void TChunkWriter::byteItem(qint32 tag, quint8 v) {
    writeInt32(tag);
    writeInt32(1);
    writeByte(v);
}

void TChunkWriter::bytesItem(qint32 tag, const QByteArray& payload) {
    writeInt32(tag);
    writeInt32(qint32(payload.size()));
    writeRaw(payload);
}

void TChunkWriter::nestedItem(qint32 tag, bool present, const std::function<void(TChunkWriter&)>& writeObject) {
    const qint64 at = beginItem(tag);
    // The presence flag is part of the payload, so an absent object still has size 4.
    writeInt32(present ? 1 : 0);
    if (present)
        writeObject(*this);
    endItem(at);
}

void TChunkReader::fail(qint64 position) { throw EStreamReadingError(StreamErrorMessage(position)); }

const char* TChunkReader::take(qint64 n) {
    if (n < 0 || n > remaining())
        fail(pos_);
    // The returned pointer points into the reader's buffer; no copy is made.
    const char* p = data_ + pos_;
    pos_ += n;
    return p;
}

void TChunkReader::seek(qint64 position) {
    // The end of the buffer itself is a valid position.
    if (position < 0 || position > size_)
        fail(pos_);
    pos_ = position;
}

qint32 TChunkReader::readInt32() { return qFromLittleEndian<qint32>(take(4)); }

quint8 TChunkReader::readByte() { return static_cast<quint8>(*take(1)); }

double TChunkReader::readDouble() {
    const quint64 bits = qFromLittleEndian<quint64>(take(8));
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

void TChunkReader::expectOpener(qint32 opener) {
    const qint64 at = pos_;
    // A short or wrong opener fails at the opener's offset.
    if (remaining() < 4 || readInt32() != opener)
        fail(at);
}

qint32 TChunkReader::readSize() {
    const qint64 at = pos_;
    const qint32 size = readInt32();
    // A negative size, or one beyond the remaining bytes, fails at the size field's offset.
    if (size < 0 || size > remaining())
        fail(at);
    return size;
}

void TChunkReader::expectAt(qint64 end) const {
    if (pos_ != end)
        fail(pos_);
}

void TChunkReader::readObject(qint32 opener, qint32 closer, const std::function<bool(qint32)>& onItem) {
    expectOpener(opener);
    for (;;) {
        const qint32 tag = readInt32();
        if (tag == closer)
            return;
        // A handler that returns true must consume its item's size and payload exactly. Items it
        // declines are skipped by their size, so unknown tags pass.
        if (!onItem(tag))
            skip(readSize());
    }
}

qint32 TChunkReader::int32Payload() {
    const qint64 at = pos_;
    if (readSize() != 4)
        fail(at);
    return readInt32();
}

quint8 TChunkReader::bytePayload() {
    const qint64 at = pos_;
    if (readSize() != 1)
        fail(at);
    return readByte();
}

QByteArray TChunkReader::bytesPayload() { return readBytes(readSize()); }

bool TChunkReader::nestedPayload(const std::function<void()>& readBody) {
    const qint64 at = pos_;
    const qint32 size = readSize();
    // The payload must at least hold the 4-byte presence flag.
    if (size < 4)
        fail(at);
    const qint64 end = pos_ + size;
    const bool present = readInt32() != 0;
    if (present)
        readBody();
    // The body must end exactly at the declared end, so a short or a long read fails.
    expectAt(end);
    return present;
}

}  // namespace tamsel::olap
