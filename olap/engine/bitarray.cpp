/*
 * Keeps the bits in bytes_, sized by byteSizeOf. size_ is the logical bit count, and defaultValue_
 * is the fill for bits that come into range. SetSize is the only path that grows or shrinks the
 * storage: SetBit reaches it through AutoGrow and Assign through Clear. The stream methods write
 * and read one tagged data item inside an opener and closer pair, using the chunk stream helpers.
 */
#include "olap/engine/bitarray.h"

#include "olap/engine/cubeerrors.h"

namespace tamsel::olap {

namespace {
constexpr qint32 kBitsOpener = 0x14000;
constexpr qint32 kBitsData = 0x14001;
constexpr qint32 kBitsCloser = 0x14FFF;

// Rounds up to whole 16-bit words: 16 bits take 2 bytes, 17 take 4, and 0 take none.
int byteSizeOf(int bits) { return 2 * (bits / 16) + (bits % 16 != 0 ? 2 : 0); }

}  // namespace

TBitArray::TBitArray(int size, quint8 defaultValue) : defaultValue_(defaultValue) { SetSize(size); }

void TBitArray::SetSize(int n) {
    if (n < 0)
        ArrayIndexError(n);
    if (n == size_)
        return;
    const int bytes = byteSizeOf(n);
    // Added bytes are filled whole with the default value; a shrink truncates.
    if (size_t(bytes) != bytes_.size())
        bytes_.resize(size_t(bytes), defaultValue_ == 1 ? 0xFF : 0x00);
    // Bits between the old size and the end of the old last word are new
    // too: they take the default value.
    for (int i = size_; i < n && i < int(bytes_.size()) * 8; ++i) {
        // Growing from 5 to 20 bits with default 1, bits 5 to 15 lie in the old word and are set
        // here, while bits 16 to 31 arrived in the new 0xFF bytes. A shrink leaves bits in a kept
        // word as they were, so this pass resets them when the array grows again.
        if (i >= byteSizeOf(size_) * 8)
            break;
        if (defaultValue_ == 1)
            bytes_[size_t(i / 8)] |= quint8(1u << (i % 8));
        else
            bytes_[size_t(i / 8)] &= quint8(~(1u << (i % 8)));
    }
    size_ = n;
}

bool TBitArray::GetBit(int i) const {
    if (i < 0 || i >= size_ || bytes_.empty())
        ArrayIndexError(i);
    return (bytes_[size_t(i / 8)] >> (i % 8)) & 1;
}

void TBitArray::SetBit(int i, bool value) {
    // Growth applies only to an array that already has storage, so a size-0 array rejects every
    // index. Setting bit 20 of a 16-bit array grows it to 21 bits.
    if (!bytes_.empty() && i >= size_ && AutoGrow)
        SetSize(i + 1);
    if (i < 0 || i >= size_ || bytes_.empty())
        ArrayIndexError(i);
    if (value)
        bytes_[size_t(i / 8)] |= quint8(1u << (i % 8));
    else
        bytes_[size_t(i / 8)] &= quint8(~(1u << (i % 8)));
}

void TBitArray::Assign(const TBitArray& source) {
    Clear();
    AutoGrow = source.AutoGrow;
    defaultValue_ = source.defaultValue_;
    SetSize(source.size_);
    // SetSize sets the size and the storage length; the byte copy then makes the contents equal.
    bytes_ = source.bytes_;
}

bool TBitArray::AllSet() const {
    // An array of size 0 counts as all set.
    for (int i = 0; i < size_; ++i)
        if (!((bytes_[size_t(i / 8)] >> (i % 8)) & 1))
            return false;
    return true;
}

void TBitArray::WriteToStream(TChunkWriter& w) const {
    w.writeInt32(kBitsOpener);
    const qint64 at = w.beginItem(kBitsData);
    w.writeInt32(size_);
    w.writeInt32(int(bytes_.size()));
    w.writeByte(AutoGrow ? 1 : 0);
    w.writeByte(defaultValue_);
    w.writeRaw(reinterpret_cast<const char*>(bytes_.data()), qint64(bytes_.size()));
    w.endItem(at);
    w.writeInt32(kBitsCloser);
}

void TBitArray::ReadFromStream(TChunkReader& r) {
    r.readObject(kBitsOpener, kBitsCloser, [&](qint32 tag) {
        if (tag != kBitsData)
            return false;
        const qint32 size = r.readSize();
        const qint64 end = r.pos() + size;
        const qint64 bitsAt = r.pos();
        const qint32 bits = r.readInt32();
        const qint32 byteSize = r.readInt32();
        // The payload is the bit count, the byte size, two flag bytes and the words. That is 4 + 4
        // + 1 + 1 = 10 bytes plus the byte size, so for 17 bits it must be 14.
        if (bits < 0 || byteSize != byteSizeOf(bits) || qint64(size) != 10 + qint64(byteSize))
            TChunkReader::fail(bitsAt);
        const bool autoGrow = r.readByte() != 0;
        const quint8 defaultValue = r.readByte();
        const char* data = r.take(byteSize);
        r.expectAt(end);
        // The fields change only after every read and check has passed, so a failing stream leaves
        // the array as it was.
        size_ = bits;
        AutoGrow = autoGrow;
        defaultValue_ = defaultValue;
        bytes_.assign(reinterpret_cast<const quint8*>(data), reinterpret_cast<const quint8*>(data) + byteSize);
        return true;
    });
}

}  // namespace tamsel::olap
