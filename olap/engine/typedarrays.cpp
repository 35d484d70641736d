/*
 * Implements the byte storage behind the typed arrays: a TBaseArray keeps Count items of ItemSize
 * bytes in a vector sized to Capacity items. Every size change goes through resizeMemory, so the
 * vector and capacity_ stay in step. SetCapacity, SetCount, Grow and openGap check their bounds
 * against maxCount_ and the count before they touch memory, and raise EArrayError through
 * indexError when a check fails. WriteToStream and ReadFromStream carry an array as one chunk
 * object holding the item size, Duplicates, Sorted, the count and the raw item bytes.
 */
#include "olap/engine/typedarrays.h"

#include "olap/engine/cubeerrors.h"

#include <cstring>

namespace tamsel::olap {

namespace {
// Tags of the stream object: the opener and closer frame it, and the data tag marks the one item
// that holds the array's header and bytes.
constexpr qint32 kArrayOpener = 0x0000;
constexpr qint32 kArrayData = 0x0001;
constexpr qint32 kArrayCloser = 0x0FFF;
}  // namespace

void RaiseDuplicateError() { throw EArrayError(QStringLiteral("Повторяющиеся значения в массиве.")); }

// maxCount_ is the largest count whose byte size still fits a signed 32-bit int; for example
// 8-byte items give 2147483647 / 8 = 268435455. An item size of 0 leaves the array without memory
// until ReadFromStream supplies a size.
TBaseArray::TBaseArray(int itemSize)
    : itemSize_(itemSize), maxCount_(itemSize > 0 ? 2147483647 / itemSize : 0) {
    if (itemSize_ > 0)
        resizeMemory(kInitialCapacity);
}

TBaseArray::TBaseArray(int count, int itemSize) : TBaseArray(itemSize) {
    // SetCapacity runs while count_ is still 0, so its n < count_ check rejects only a negative
    // count. The items then in use are the zero bytes that the vector resize left behind.
    SetCapacity(count);
    count_ = count;
}

TBaseArray::~TBaseArray() = default;

void TBaseArray::indexError(qint64 i) {
    throw EArrayError(QStringLiteral("Индекс вышел из диапазона массива: %1").arg(i));
}

// The vector's resize zero-fills added bytes and keeps the leading ones, and shrink_to_fit asks it
// to drop the spare allocation. The product is taken in size_t so that items * itemSize cannot
// overflow an int.
void TBaseArray::resizeMemory(int items) {
    memory_.resize(size_t(items) * size_t(itemSize_));
    memory_.shrink_to_fit();
    capacity_ = items;
}

// Capacity may not drop below the count, so no item in use is cut off.
void TBaseArray::SetCapacity(int n) {
    if (n < count_ || n > maxCount_)
        indexError(n);
    if (n != capacity_)
        resizeMemory(n);
}

// A larger count reuses capacity the array already holds; only a count beyond that capacity
// resizes, and then to exactly n items.
void TBaseArray::SetCount(int n) {
    if (n < 0 || n > maxCount_)
        indexError(n);
    if (capacity_ < n)
        resizeMemory(n);
    count_ = n;
}

// For example, capacity 128 grows to 160 and capacity 160 grows to 200. At maxCount_ the next
// capacity cannot exceed the current one, so indexError reports the item that no longer fits.
void TBaseArray::Grow() {
    qint64 next = capacity_ <= 128 ? qint64(capacity_) + 32 : qint64(capacity_) + capacity_ / 4;
    if (next > maxCount_)
        next = maxCount_;
    if (next <= capacity_)
        indexError(next + 1);
    resizeMemory(int(next));
}

// Appends one item whose bytes are whatever the memory beyond the count holds, which is zero when
// that memory is newly allocated.
void TBaseArray::AddEmpty() {
    if (count_ == capacity_)
        Grow();
    ++count_;
}

// An empty array returns early and keeps its capacity. Otherwise all memory is released, and the
// next AddEmpty grows the array from capacity 0 to 32.
void TBaseArray::Clear() {
    if (count_ == 0)
        return;
    count_ = 0;
    resizeMemory(0);
}

char* TBaseArray::ItemAddress(int i) {
    checkIndex(i);
    return memory_.data() + size_t(i) * size_t(itemSize_);
}

const char* TBaseArray::ItemAddress(int i) const {
    checkIndex(i);
    return memory_.data() + size_t(i) * size_t(itemSize_);
}

// Shifts the items after i down by one slot; the freed last slot keeps its old bytes beyond the
// new count.
void TBaseArray::Delete(int i) {
    checkIndex(i);
    char* at = memory_.data() + size_t(i) * size_t(itemSize_);
    std::memmove(at, at + itemSize_, size_t(count_ - i - 1) * size_t(itemSize_));
    --count_;
}

// i may equal Count, which appends. The address is taken after Grow because Grow can reallocate
// the buffer, and an address taken before it would point into the old buffer.
char* TBaseArray::openGap(int i) {
    if (i < 0 || i > count_)
        indexError(i);
    if (count_ == capacity_)
        Grow();
    char* at = memory_.data() + size_t(i) * size_t(itemSize_);
    std::memmove(at + itemSize_, at, size_t(count_ - i) * size_t(itemSize_));
    ++count_;
    return at;
}

// Does nothing for items that are not 4 bytes wide.
void TBaseArray::Fill(qint32 v) {
    if (itemSize_ != 4)
        return;
    auto* p = reinterpret_cast<qint32*>(memory_.data());
    for (int i = 0; i < count_; ++i)
        p[i] = v;
}

// The byte count is computed with this array's own item size and the source's count.
void TBaseArray::AssignArray(const TBaseArray& source) {
    Clear();
    SetCount(source.count_);
    const size_t bytes = size_t(source.count_) * size_t(itemSize_);
    if (bytes)
        std::memcpy(memory_.data(), source.memory_.data(), bytes);
    Duplicates = source.Duplicates;
    Sorted = source.Sorted;
}

// The data item holds 10 header bytes (item size, two flag bytes, count) followed by the items;
// ReadFromStream requires exactly that size.
void TBaseArray::WriteToStream(TChunkWriter& w) const {
    w.writeInt32(kArrayOpener);
    const qint64 at = w.beginItem(kArrayData);
    w.writeInt32(itemSize_);
    w.writeByte(Duplicates);
    w.writeByte(Sorted ? 1 : 0);
    w.writeInt32(count_);
    w.writeRaw(memory_.data(), qint64(count_) * itemSize_);
    w.endItem(at);
    w.writeInt32(kArrayCloser);
}

// Every field is checked before any member of the array changes. A bad item size, a Duplicates
// byte above dupError, or a count that disagrees with the item size or the item's size goes to
// fail with that field's stream position.
void TBaseArray::ReadFromStream(TChunkReader& r) {
    r.readObject(kArrayOpener, kArrayCloser, [&](qint32 tag) {
        if (tag != kArrayData)
            return false;
        const qint32 size = r.readSize();
        const qint64 end = r.pos() + size;
        const qint64 itemSizeAt = r.pos();
        const qint32 itemSize = r.readInt32();
        if (itemSize <= 0 || (itemSize_ > 0 && itemSize != itemSize_))
            TChunkReader::fail(itemSizeAt);
        const qint64 dupAt = r.pos();
        const quint8 dup = r.readByte();
        if (dup > dupError)
            TChunkReader::fail(dupAt);
        const bool sorted = r.readByte() != 0;
        const qint64 countAt = r.pos();
        const qint32 count = r.readInt32();
        // For example, 5 items of 8 bytes need size 10 + 40 = 50. The bound on count keeps count *
        // itemSize inside a 32-bit int.
        if (count < 0 || count > 2147483647 / itemSize || qint64(size) != 10 + qint64(count) * itemSize)
            TChunkReader::fail(countAt);
        const char* bytes = r.take(qint64(count) * itemSize);
        r.expectAt(end);
        // An array constructed with item size 0 adopts the stream's item size and the matching
        // maxCount_.
        if (itemSize_ == 0) {
            itemSize_ = itemSize;
            maxCount_ = 2147483647 / itemSize;
        }
        count_ = 0;
        resizeMemory(count);
        if (count)
            std::memcpy(memory_.data(), bytes, size_t(count) * size_t(itemSize));
        count_ = count;
        Duplicates = TDuplicates(dup);
        Sorted = sorted;
        return true;
    });
}

}  // namespace tamsel::olap
