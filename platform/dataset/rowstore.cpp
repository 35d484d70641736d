// The compact row store (see rowstore.h for the layout).
#include "platform/dataset/rowstore.h"

#include "platform/dataset/datetimevalues.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tamsel::dataset {

namespace {

// Each column keeps two bitmaps per block, one for Null and one for odd cells, at one bit per row.
constexpr size_t kBitmapBytes = TRowStore::kBlockRows / 8;
// This is the starting capacity of the first block's arenas and the first size hint for later
// blocks.
constexpr quint32 kFirstArena = 4096;

// At 8 bytes, this matches the width widthOf gives DateTime columns.
struct DateTimeCell {
    qint32 day;
    qint32 msecs;
};

// Text and Bytes cells hold a 4-byte offset into their block's arena. Variant cells hold a whole
// QVariant in place.
int widthOf(TCellKind kind) {
    switch (kind) {
    case TCellKind::Int32: case TCellKind::Date: case TCellKind::Time: case TCellKind::Text: case TCellKind::Bytes:
        return 4;
    case TCellKind::Int64: case TCellKind::Real: case TCellKind::DateTime: return 8;
    case TCellKind::Bool: return 1;
    case TCellKind::Variant: return int(sizeof(QVariant));
    }
    return 8;
}

// Example: 13 rounds to 16, which keeps each column's arrays on an 8-byte boundary within the
// block.
size_t roundUp8(size_t n) { return (n + 7) & ~size_t(7); }

// Each byte carries 7 bits, so 127 takes one byte and 300 takes two.
int varintSize(quint64 v) {
    int n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

// Low 7-bit groups come first, with the high bit set on every byte but the last. Example: 300 is
// written as 0xAC, 0x02.
unsigned char* putVarint(unsigned char* p, quint64 v) {
    while (v >= 0x80) {
        *p++ = static_cast<unsigned char>(v | 0x80);
        v >>= 7;
    }
    *p++ = static_cast<unsigned char>(v);
    return p;
}

// This reverses putVarint. Example: 0xAC, 0x02 gives 0x2C | (2 << 7) = 300. The pointer returned
// is just past the header.
const unsigned char* getVarint(const unsigned char* p, quint64* v) {
    quint64 out = 0;
    int shift = 0;
    while (*p & 0x80) {
        out |= quint64(*p++ & 0x7f) << shift;
        shift += 7;
    }
    *v = out | (quint64(*p++) << shift);
    return p;
}

// Bytes an entry takes at `offset`: header, the pad before a UTF-16
// payload, payload.
size_t entrySize(TCellKind kind, quint64 header, size_t offset) {
    // For Bytes the header is size << 1 | null flag. For Text it is length << 2 | wide (2) | null
    // flag (1).
    const size_t h = size_t(varintSize(header));
    if (kind == TCellKind::Bytes) return h + size_t(header >> 1);
    const bool wide = header & 2;
    const size_t len = size_t(header >> 2);
    if (!wide) return h + len;
    // A wide payload starts on an even offset. Example: offset 5 and 3 wide chars give header 14,
    // one header byte, pad (5+1)&1 = 0, so 1 + 0 + 6 = 7 bytes.
    return h + ((offset + h) & 1) + len * 2;
}

bool fitsInt32(qint64 v) { return v >= INT_MIN && v <= INT_MAX; }

}  // namespace

TCellKind CellKindOf(int fieldType) {
    // String types are checked first. The remaining types map by field type, and finally by
    // storage type.
    if (IsStringType(fieldType)) return TCellKind::Text;
    switch (fieldType) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: return TCellKind::Int32;
    case ftLargeint: return TCellKind::Int64;
    case ftBoolean: return TCellKind::Bool;
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd: return TCellKind::Real;
    case ftDate: return TCellKind::Date;
    case ftTime: return TCellKind::Time;
    case ftDateTime: case ftTimeStamp: return TCellKind::DateTime;
    default: break;
    }
    // A field stored as QByteArray uses the arena. Anything else unlisted keeps a whole QVariant
    // per cell.
    return FieldStorageType(fieldType) == QMetaType::fromType<QByteArray>() ? TCellKind::Bytes : TCellKind::Variant;
}

// This is the type value() returns for a native cell of each kind. Variant cells have no single
// type, so they get an invalid QMetaType.
QMetaType CellKindMetaType(TCellKind kind) {
    switch (kind) {
    case TCellKind::Int32: return QMetaType::fromType<int>();
    case TCellKind::Int64: return QMetaType::fromType<qlonglong>();
    case TCellKind::Bool: return QMetaType::fromType<bool>();
    case TCellKind::Real: return QMetaType::fromType<double>();
    case TCellKind::Date: return QMetaType::fromType<QDate>();
    case TCellKind::Time: return QMetaType::fromType<QTime>();
    case TCellKind::DateTime: return QMetaType::fromType<QDateTime>();
    case TCellKind::Text: return QMetaType::fromType<QString>();
    case TCellKind::Bytes: return QMetaType::fromType<QByteArray>();
    case TCellKind::Variant: break;
    }
    return QMetaType();
}

// ---- texts in place ----------------------------------------------------

QString TTextRef::toString() const {
    return wide ? QString(reinterpret_cast<const QChar*>(data), size) : QString(latin1());
}

int TTextRef::compare(const TTextRef& other, Qt::CaseSensitivity cs) const {
    // QStringView can compare against Latin-1 but not the other way, so a narrow-against-wide
    // comparison negates the reverse comparison. Only the sign is meaningful.
    if (wide) return other.wide ? utf16().compare(other.utf16(), cs) : utf16().compare(other.latin1(), cs);
    if (other.wide) return -other.utf16().compare(latin1(), cs);
    return latin1().compare(other.latin1(), cs);
}

int TTextRef::compare(QStringView other, Qt::CaseSensitivity cs) const {
    return wide ? utf16().compare(other, cs) : -other.compare(latin1(), cs);
}

// ---- blocks --------------------------------------------------------------

TRowStore::Arena::~Arena() {
    // Arena space taken from block memory is not owned and is released with that memory, not here.
    if (owned) std::free(data);
}

TRowStore::~TRowStore() { freeBlocks(); }

// Variant slots were built with placement new in addBlock, so they must be destroyed before the
// block memory is released. Other kinds hold plain bytes.
void TRowStore::freeBlocks() {
    for (Block& b : blocks_)
        for (const Column& c : cols_)
            if (c.kind == TCellKind::Variant) {
                auto* v = reinterpret_cast<QVariant*>(b.fixed + c.dataOff);
                for (int i = 0; i < kBlockRows; ++i) v[i].~QVariant();
            }
    blocks_.clear();
    memory_.release();
}

void TRowStore::swap(TRowStore& other) noexcept {
    cols_.swap(other.cols_);
    memory_.swap(other.memory_);
    blocks_.swap(other.blocks_);
    std::swap(fixedBytes_, other.fixedBytes_);
    std::swap(arenaCount_, other.arenaCount_);
    arenaHint_.swap(other.arenaHint_);
    std::swap(rows_, other.rows_);
    std::swap(oddCount_, other.oddCount_);
}

// Each block's fixed region is laid out per column as: a data array of width × kBlockRows rounded
// up to 8 bytes, then the Null bitmap, then the odd bitmap. Only Text and Bytes columns get an
// arena index, numbered in column order.
void TRowStore::reset(const std::vector<TCellKind>& kinds) {
    freeBlocks();
    rows_ = 0;
    oddCount_ = 0;
    cols_.clear();
    arenaCount_ = 0;
    size_t off = 0;
    for (TCellKind k : kinds) {
        Column c;
        c.kind = k;
        c.width = widthOf(k);
        c.dataOff = off;
        off = roundUp8(off + size_t(c.width) * kBlockRows);
        c.nullOff = off;
        off += kBitmapBytes;
        c.oddOff = off;
        off += kBitmapBytes;
        if (k == TCellKind::Text || k == TCellKind::Bytes) c.arena = arenaCount_++;
        cols_.push_back(c);
    }
    fixedBytes_ = off;
    // Every arena slot starts with the same size hint.
    arenaHint_.assign(size_t(arenaCount_), kFirstArena);
}

void TRowStore::addBlock() {
    // The arenas of the block just filled tell the next block how much room
    // to start with, and give up what they own and do not use.
    if (!blocks_.empty()) {
        Block& last = blocks_.back();
        for (int a = 0; a < arenaCount_; ++a) {
            Arena& ar = last.arenas[size_t(a)];
            // The hint is the used size plus a sixteenth, with a floor of 64. Example: 3200 bytes
            // used gives a hint of 3400.
            arenaHint_[size_t(a)] = std::max<quint32>(64, ar.size + ar.size / 16);
            // Only an owned arena with more than an eighth unused is trimmed. Example: cap 8192
            // and size 4000 exceed 4500, so it is cut to 4000 bytes.
            if (ar.owned && ar.cap > ar.size + ar.size / 8) {
                if (ar.size == 0) {
                    std::free(ar.data);
                    ar.data = nullptr;
                } else if (void* p = std::realloc(ar.data, ar.size)) {
                    ar.data = static_cast<char*>(p);
                }
                ar.cap = ar.size;
            }
        }
    }
    // Only the bitmaps need a value: a cell's native slot is read only
    // once written.
    Block b;
    b.fixed = static_cast<unsigned char*>(memory_.allocate(fixedBytes_));
    for (const Column& c : cols_) {
        // All Null bits start set, so every cell of a new block reads as Null.
        std::memset(b.fixed + c.nullOff, 0xff, kBitmapBytes);
        std::memset(b.fixed + c.oddOff, 0, kBitmapBytes);
        if (c.kind == TCellKind::Variant) {
            auto* v = reinterpret_cast<QVariant*>(b.fixed + c.dataOff);
            // QVariant slots are constructed here so that they can be assigned and later destroyed
            // in freeBlocks.
            for (int i = 0; i < kBlockRows; ++i) new (v + i) QVariant();
        }
    }
    if (arenaCount_ > 0) b.arenas = std::make_unique<Arena[]>(size_t(arenaCount_));
    blocks_.push_back(std::move(b));
}

qint64 TRowStore::appendRow() {
    if (rows_ >= kMaxRows) throw DatasetError(QStringLiteral("Too many records"));
    // A block is added whenever the next row is the first of a block, including row 0.
    if (inBlock(rows_) == 0) addBlock();
    return rows_++;
}

// ---- writing -------------------------------------------------------------

void TRowStore::forgetOld(qint64 row, int col) {
    // The previous value is retired. An odd value leaves the hash and the odd count. A Null cell
    // has nothing to retire. An arena entry is only counted as dead until compaction. A Variant is
    // reset to release its data. The Null bit is left for the caller to set.
    const Column& c = cols_[size_t(col)];
    if (testBit(row, c.oddOff)) {
        blocks_[size_t(blockOf(row))].odd->remove(oddKey(row, col));
        putBit(row, c.oddOff, false);
        --oddCount_;
        return;
    }
    if (testBit(row, c.nullOff)) return;
    if (c.arena >= 0) {
        Arena& ar = blocks_[size_t(blockOf(row))].arenas[size_t(c.arena)];
        const quint32 off = *cell<quint32>(row, col);
        quint64 header = 0;
        getVarint(reinterpret_cast<const unsigned char*>(ar.data) + off, &header);
        // The dead byte count drives the compaction test in reserveEntry.
        ar.dead += quint32(entrySize(c.kind, header, off));
    } else if (c.kind == TCellKind::Variant) {
        *cell<QVariant>(row, col) = QVariant();
    }
}

void TRowStore::beginNative(qint64 row, int col) {
    forgetOld(row, col);
    // The Null bit is cleared before the caller writes the native slot, which is read only while
    // the bit is clear.
    putBit(row, cols_[size_t(col)].nullOff, false);
}

void TRowStore::setNull(qint64 row, int col) {
    forgetOld(row, col);
    putBit(row, cols_[size_t(col)].nullOff, true);
}

// The key from oddKey decodes as key % column count for the column and key / column count for the
// row within the block (see oddRows). The hash is created on the first odd cell of a block.
void TRowStore::setOdd(qint64 row, int col, const QVariant& v) {
    forgetOld(row, col);
    Block& b = blocks_[size_t(blockOf(row))];
    if (!b.odd) b.odd = std::make_unique<QHash<quint32, QVariant>>();
    b.odd->insert(oddKey(row, col), v);
    putBit(row, cols_[size_t(col)].nullOff, false);
    putBit(row, cols_[size_t(col)].oddOff, true);
    ++oddCount_;
}

// A value too large for its block's arena: the cell, which has no entry,
// keeps it odd.
void TRowStore::oddInstead(qint64 row, int col, const QVariant& v) {
    // beginNative has already cleared the Null bit, yet the cell has no arena entry. Setting the
    // bit first makes setOdd's forgetOld skip reading a stale offset.
    putBit(row, cols_[size_t(col)].nullOff, true);
    setOdd(row, col, v);
}

void TRowStore::setInt32(qint64 row, int col, qint32 v) {
    if (kind(col) == TCellKind::Int32) {
        beginNative(row, col);
        *cell<qint32>(row, col) = v;
        return;
    }
    // A value of another kind is handed to setValue, which keeps it odd. Example: setInt32 on an
    // Int64 column stores the int as an odd QVariant, unconverted.
    setValue(row, col, QVariant(int(v)));
}

void TRowStore::setInt64(qint64 row, int col, qint64 v) {
    if (kind(col) == TCellKind::Int64) {
        beginNative(row, col);
        *cell<qint64>(row, col) = v;
        return;
    }
    setValue(row, col, QVariant(qlonglong(v)));
}

void TRowStore::setBool(qint64 row, int col, bool v) {
    if (kind(col) == TCellKind::Bool) {
        beginNative(row, col);
        *cell<quint8>(row, col) = v ? 1 : 0;
        return;
    }
    setValue(row, col, QVariant(v));
}

void TRowStore::setReal(qint64 row, int col, double v) {
    if (kind(col) == TCellKind::Real) {
        beginNative(row, col);
        *cell<double>(row, col) = v;
        return;
    }
    setValue(row, col, QVariant(v));
}

void TRowStore::setDate(qint64 row, int col, qint64 julianDay) {
    // A day outside int32 cannot be held natively and is kept as an odd QDate.
    if (kind(col) == TCellKind::Date && fitsInt32(julianDay)) {
        beginNative(row, col);
        *cell<qint32>(row, col) = qint32(julianDay);
        return;
    }
    setValue(row, col, QVariant(QDate::fromJulianDay(julianDay)));
}

void TRowStore::setTime(qint64 row, int col, int msecsOfDay) {
    if (kind(col) == TCellKind::Time && msecsOfDay >= 0 && msecsOfDay < 86400000) {
        beginNative(row, col);
        *cell<qint32>(row, col) = msecsOfDay;
        return;
    }
    setValue(row, col, QVariant(QTime::fromMSecsSinceStartOfDay(msecsOfDay)));
}

void TRowStore::setDateTime(qint64 row, int col, qint64 julianDay, int msecsOfDay) {
    if (kind(col) == TCellKind::DateTime && fitsInt32(julianDay) && msecsOfDay >= 0 && msecsOfDay < 86400000) {
        beginNative(row, col);
        *cell<DateTimeCell>(row, col) = DateTimeCell{qint32(julianDay), msecsOfDay};
        return;
    }
    setValue(row, col, QVariant(LocalClock(QDate::fromJulianDay(julianDay), QTime::fromMSecsSinceStartOfDay(msecsOfDay))));
}

// An entry's header and pad are appended to the block's arena, and the cell's slot gets its
// offset. The returned pointer is where the caller copies the payload. The Null bit is left alone.
// nullptr means the arena would outgrow 32-bit offsets.
unsigned char* TRowStore::reserveEntry(qint64 row, int col, quint64 header, size_t bytes, bool align2) {
    const Column& c = cols_[size_t(col)];
    const qint64 bi = blockOf(row);
    Arena* ar = &blocks_[size_t(bi)].arenas[size_t(c.arena)];
    // Compaction runs only when more than 4096 bytes, and more than half the used size, are dead.
    // Example: size 10000 with 6000 dead qualifies.
    if (ar->dead > 4096 && ar->dead > ar->size / 2) {
        // The cell has no entry yet: compaction must pass it over.
        const bool wasNull = testBit(row, c.nullOff);
        // beginNative cleared this cell's Null bit while its slot still holds no valid offset.
        // Marking it Null for the duration keeps compact from copying garbage.
        putBit(row, c.nullOff, true);
        compact(bi, col);
        putBit(row, c.nullOff, wasNull);
        ar = &blocks_[size_t(bi)].arenas[size_t(c.arena)];
    }
    const size_t h = size_t(varintSize(header));
    // The pad puts a UTF-16 payload on an even arena offset, matching entrySize and compact.
    const size_t pad = align2 ? ((size_t(ar->size) + h) & 1) : 0;
    const size_t need = size_t(ar->size) + h + pad + bytes;
    if (need > 0xffffffffu) return nullptr;
    if (need > ar->cap) growArena(*ar, need, c.arena, bi == 0);
    const quint32 off = ar->size;
    unsigned char* p = putVarint(reinterpret_cast<unsigned char*>(ar->data) + off, header) + pad;
    ar->size = quint32(need);
    *cell<quint32>(row, col) = off;
    return p;
}

// A non-first block's first entry that fits the hint takes the hint's size from block memory, not
// owned. Other growth reallocates an owned buffer, or copies a borrowed one into fresh malloc
// memory and leaves the old bytes where they were.
void TRowStore::growArena(Arena& ar, size_t need, int slot, bool firstBlock) {
    if (!ar.data && !firstBlock && need <= arenaHint_[size_t(slot)]) {
        // A block's first entry: room as the last block used, from the
        // block memory.
        ar.data = static_cast<char*>(memory_.allocate(arenaHint_[size_t(slot)]));
        ar.cap = arenaHint_[size_t(slot)];
        ar.owned = false;
        return;
    }
    // Growth is at least 1.5 times. Example: cap 4096 and need 4200 give max(4200, 6144) = 6144.
    size_t cap = std::max<size_t>({need, size_t(ar.cap) + ar.cap / 2, firstBlock ? size_t(kFirstArena) : 0});
    cap = std::min<size_t>(cap, 0xffffffffu);
    char* p;
    if (ar.owned) {
        p = static_cast<char*>(std::realloc(ar.data, cap));
        if (!p) throw std::bad_alloc();
    } else {
        p = static_cast<char*>(std::malloc(cap));
        if (!p) throw std::bad_alloc();
        if (ar.size) std::memcpy(p, ar.data, ar.size);
    }
    ar.data = p;
    ar.cap = quint32(cap);
    ar.owned = true;
}

// Rewrites a block's arena of one column with only the live entries.
void TRowStore::compact(qint64 blockIndex, int col) {
    const Column& c = cols_[size_t(col)];
    Arena& old = blocks_[size_t(blockIndex)].arenas[size_t(c.arena)];
    Arena fresh;
    // Live bytes plus 16 are allocated. Pads are recomputed at the new offsets and may each add a
    // byte, which the realloc below covers.
    fresh.cap = old.size - old.dead + 16;
    fresh.data = static_cast<char*>(std::malloc(fresh.cap));
    if (!fresh.data) throw std::bad_alloc();
    const qint64 first = blockIndex << kBlockShift;
    const qint64 end = std::min(rows_, first + kBlockRows);
    for (qint64 r = first; r < end; ++r) {
        // Only cells whose native slot holds an arena offset are copied.
        if (!isNative(r, col)) continue;
        quint32* slot = cell<quint32>(r, col);
        const unsigned char* from = reinterpret_cast<const unsigned char*>(old.data) + *slot;
        quint64 header = 0;
        const unsigned char* payload = getVarint(from, &header);
        const bool wide = c.kind == TCellKind::Text && (header & 2);
        // The pad is found by offset parity in the old arena, the same way reserveEntry wrote it.
        if (wide && (payload - reinterpret_cast<const unsigned char*>(old.data)) & 1) ++payload;
        const size_t bytes = c.kind == TCellKind::Bytes ? size_t(header >> 1) : size_t(header >> 2) * (wide ? 2 : 1);
        const size_t h = size_t(varintSize(header));
        const size_t pad = wide ? ((size_t(fresh.size) + h) & 1) : 0;
        const size_t need = fresh.size + h + pad + bytes;
        if (need > fresh.cap) {  // pads may need a little more room
            void* p = std::realloc(fresh.data, need + 64);
            if (!p) throw std::bad_alloc();
            fresh.data = static_cast<char*>(p);
            fresh.cap = quint32(need + 64);
        }
        unsigned char* to = putVarint(reinterpret_cast<unsigned char*>(fresh.data) + fresh.size, header) + pad;
        if (bytes) std::memcpy(to, payload, bytes);
        *slot = fresh.size;
        fresh.size = quint32(need);
    }
    fresh.owned = true;
    // After the swap `fresh` holds the old buffer and ownership flag, so its destructor frees the
    // old data only if the arena owned it.
    std::swap(old.data, fresh.data);
    std::swap(old.size, fresh.size);
    std::swap(old.cap, fresh.cap);
    std::swap(old.owned, fresh.owned);
    old.dead = 0;
}

void TRowStore::setText(qint64 row, int col, QLatin1String text) {
    if (kind(col) != TCellKind::Text) {
        setValue(row, col, QVariant(QString(text)));
        return;
    }
    beginNative(row, col);
    // A Latin-1 entry is one byte per character with flags 0: header length << 2.
    unsigned char* p = reserveEntry(row, col, quint64(text.size()) << 2, size_t(text.size()), false);
    if (!p) return oddInstead(row, col, QVariant(QString(text)));
    if (text.size()) std::memcpy(p, text.data(), size_t(text.size()));
}

void TRowStore::setText(qint64 row, int col, QStringView text, bool isNullString) {
    if (kind(col) != TCellKind::Text) {
        setValue(row, col, QVariant(isNullString ? QString() : text.toString()));
        return;
    }
    beginNative(row, col);
    const size_t n = size_t(text.size());
    const char16_t* in = text.utf16();
    // A text within Latin-1 is stored one byte per character. Example: "héllo" takes 5 bytes under
    // header 20. Other texts go UTF-16 under the wide flag: "日本" gets header (2 << 2) | 2 = 10 and
    // 4 bytes.
    if (QtPrivate::isLatin1(text)) {
        auto* out = reserveEntry(row, col, (quint64(n) << 2) | (isNullString ? 1 : 0), n, false);
        if (!out) return oddInstead(row, col, QVariant(isNullString ? QString() : text.toString()));
        for (size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(in[i]);
        return;
    }
    auto* out = reserveEntry(row, col, (quint64(n) << 2) | 2, n * 2, true);
    if (!out) return oddInstead(row, col, QVariant(text.toString()));
    std::memcpy(out, in, n * 2);
}

void TRowStore::setBytes(qint64 row, int col, const char* data, qsizetype size, bool isNullBytes) {
    if (kind(col) != TCellKind::Bytes) {
        setValue(row, col, QVariant(isNullBytes ? QByteArray() : QByteArray(data, size)));
        return;
    }
    beginNative(row, col);
    // The header is size << 1, with bit 0 marking a null QByteArray.
    auto* out = reserveEntry(row, col, (quint64(size) << 1) | (isNullBytes ? 1 : 0), size_t(size), false);
    if (!out) return oddInstead(row, col, QVariant(QByteArray(data, size)));
    if (size) std::memcpy(out, data, size_t(size));
}

// Null is taken first. A value is stored natively only when its metatype matches the column's kind
// exactly and it fits the native slot. Anything else is kept odd unconverted. Example: a QString
// on an Int32 column becomes odd.
void TRowStore::setValue(qint64 row, int col, const QVariant& v) {
    if (IsNullValue(v)) {
        setNull(row, col);
        return;
    }
    const TCellKind k = kind(col);
    const int id = v.metaType().id();
    switch (k) {
    case TCellKind::Int32:
        if (id == QMetaType::Int) return setInt32(row, col, *static_cast<const int*>(v.constData()));
        break;
    case TCellKind::Int64:
        if (id == QMetaType::LongLong) return setInt64(row, col, *static_cast<const qlonglong*>(v.constData()));
        break;
    case TCellKind::Bool:
        if (id == QMetaType::Bool) return setBool(row, col, *static_cast<const bool*>(v.constData()));
        break;
    case TCellKind::Real:
        if (id == QMetaType::Double) return setReal(row, col, *static_cast<const double*>(v.constData()));
        break;
    case TCellKind::Date:
        if (id == QMetaType::QDate) {
            const QDate& d = *static_cast<const QDate*>(v.constData());
            // An invalid date, or one whose Julian day exceeds int32, stays odd.
            if (d.isValid() && fitsInt32(d.toJulianDay())) return setDate(row, col, d.toJulianDay());
        }
        break;
    case TCellKind::Time:
        if (id == QMetaType::QTime) {
            const QTime& t = *static_cast<const QTime*>(v.constData());
            if (t.isValid()) return setTime(row, col, t.msecsSinceStartOfDay());
        }
        break;
    case TCellKind::DateTime:
        if (id == QMetaType::QDateTime) {
            // Kept as the local clock's reading when that gives the value
            // back (datetimevalues.h): a local time that is no earlier
            // instant of a reading shown twice, or a reading carried in UTC.
            const QDateTime& dt = *static_cast<const QDateTime*>(v.constData());
            // Only local and UTC times are tried. A reading whose LocalClock value differs in spec
            // or instant stays odd, so value() returns exactly what was stored.
            if (dt.isValid() && (dt.timeSpec() == Qt::LocalTime || dt.timeSpec() == Qt::UTC)) {
                const QDate d = dt.date();
                const QTime t = dt.time();
                const QDateTime reading = LocalClock(d, t);
                if (fitsInt32(d.toJulianDay()) && reading.timeSpec() == dt.timeSpec() && reading == dt)
                    return setDateTime(row, col, d.toJulianDay(), t.msecsSinceStartOfDay());
            }
        }
        break;
    case TCellKind::Text:
        if (id == QMetaType::QString) {
            const QString& s = *static_cast<const QString*>(v.constData());
            return setText(row, col, QStringView(s), s.isNull());
        }
        break;
    case TCellKind::Bytes:
        if (id == QMetaType::QByteArray) {
            const QByteArray& b = *static_cast<const QByteArray*>(v.constData());
            return setBytes(row, col, b.constData(), b.size(), b.isNull());
        }
        break;
    case TCellKind::Variant:
        // A Variant column holds any non-Null value in place, so it never falls through to the odd
        // path.
        forgetOld(row, col);
        putBit(row, cols_[size_t(col)].nullOff, false);
        *cell<QVariant>(row, col) = v;
        return;
    }
    setOdd(row, col, v);
}

// ---- reading -------------------------------------------------------------

const unsigned char* TRowStore::entryOf(qint64 row, int col, quint64* header) const {
    // The pointer returned is just past the header, before any pad.
    const Arena& ar = blocks_[size_t(blockOf(row))].arenas[size_t(cols_[size_t(col)].arena)];
    return getVarint(reinterpret_cast<const unsigned char*>(ar.data) + *cell<quint32>(row, col), header);
}

TTextRef TRowStore::textAt(qint64 row, int col) const {
    quint64 header = 0;
    const unsigned char* p = entryOf(row, col, &header);
    TTextRef t;
    t.size = qsizetype(header >> 2);
    t.wide = header & 2;
    // The pad is skipped by checking the address's parity.
    if (t.wide && (reinterpret_cast<quintptr>(p) & 1)) ++p;
    t.data = p;
    return t;
}

QString TRowStore::textValue(qint64 row, int col) const {
    quint64 header = 0;
    const unsigned char* p = entryOf(row, col, &header);
    // The null flag distinguishes a null QString from an empty one.
    if (header & 1) return QString();
    const qsizetype n = qsizetype(header >> 2);
    if (!(header & 2)) return QString::fromLatin1(reinterpret_cast<const char*>(p), n);
    if (reinterpret_cast<quintptr>(p) & 1) ++p;
    return QString(reinterpret_cast<const QChar*>(p), n);
}

QByteArray TRowStore::bytesAt(qint64 row, int col) const {
    quint64 header = 0;
    const unsigned char* p = entryOf(row, col, &header);
    if (header & 1) return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(p), qsizetype(header >> 1));
}

// Only the native slot is read, so this is meaningful just for non-Null, non-odd cells. A DateTime
// becomes milliseconds from Julian day 0. Example: day 2460000 at 1000 ms gives 212544000001000.
// Date and Time return their raw day or millisecond value.
qint64 TRowStore::temporalAt(qint64 row, int col) const {
    if (kind(col) == TCellKind::DateTime) {
        const DateTimeCell& c = *cell<DateTimeCell>(row, col);
        return qint64(c.day) * 86400000 + c.msecs;
    }
    return *cell<qint32>(row, col);
}

const QVariant& TRowStore::variantAt(qint64 row, int col) const {
    if (kind(col) == TCellKind::Variant && !isOdd(row, col)) return *cell<QVariant>(row, col);
    // A missing odd entry yields one shared empty QVariant, so a reference can still be returned.
    static const QVariant none;
    const Block& b = blocks_[size_t(blockOf(row))];
    if (!b.odd) return none;
    auto it = b.odd->constFind(oddKey(row, col));
    return it == b.odd->constEnd() ? none : *it;
}

QVariant TRowStore::value(qint64 row, int col) const {
    const Column& c = cols_[size_t(col)];
    // The Null bit is checked first, then the odd bit, before the native slot is read.
    if (testBit(row, c.nullOff)) return QVariant();
    if (testBit(row, c.oddOff)) return variantAt(row, col);
    switch (c.kind) {
    case TCellKind::Int32: return QVariant(int(*cell<qint32>(row, col)));
    case TCellKind::Int64: return QVariant(qlonglong(*cell<qint64>(row, col)));
    case TCellKind::Bool: return QVariant(*cell<quint8>(row, col) != 0);
    case TCellKind::Real: return QVariant(*cell<double>(row, col));
    case TCellKind::Date: return QVariant(QDate::fromJulianDay(*cell<qint32>(row, col)));
    case TCellKind::Time: return QVariant(QTime::fromMSecsSinceStartOfDay(*cell<qint32>(row, col)));
    case TCellKind::DateTime: {
        const DateTimeCell& d = *cell<DateTimeCell>(row, col);
        return QVariant(LocalClock(QDate::fromJulianDay(d.day), QTime::fromMSecsSinceStartOfDay(d.msecs)));
    }
    case TCellKind::Text: return QVariant(textValue(row, col));
    case TCellKind::Bytes: return QVariant(bytesAt(row, col));
    case TCellKind::Variant: return *cell<QVariant>(row, col);
    }
    return QVariant();
}

int TRowStore::metaTypeId(qint64 row, int col) const {
    if (isNull(row, col)) return QMetaType::UnknownType;
    // A native cell's type comes from its kind, with no QVariant built.
    if (isOdd(row, col) || kind(col) == TCellKind::Variant) return variantAt(row, col).metaType().id();
    return CellKindMetaType(kind(col)).id();
}

// ---- whole columns -------------------------------------------------------

std::vector<qint64> TRowStore::oddRows(int col) const {
    std::vector<qint64> out;
    if (oddCount_ == 0) return out;
    const quint32 n = quint32(cols_.size());
    for (size_t bi = 0; bi < blocks_.size(); ++bi) {
        const Block& b = blocks_[bi];
        if (!b.odd) continue;
        for (auto it = b.odd->constBegin(); it != b.odd->constEnd(); ++it)
            if (int(it.key() % n) == col) out.push_back(qint64(bi << kBlockShift) + qint64(it.key() / n));
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool TRowStore::hasOddCells() const { return oddCount_ > 0; }

void TRowStore::copyColumn(const TRowStore& other, int from, int to) {
    const Column& src = other.cols_[size_t(from)];
    const Column& dst = cols_[size_t(to)];
    // Equal row counts imply the same number of blocks, so blocks can be paired by index.
    if (src.kind != dst.kind || other.rows_ != rows_)
        throw DatasetError(QStringLiteral("Columns of different kinds cannot be copied"));
    for (size_t bi = 0; bi < blocks_.size(); ++bi) {
        const Block& sb = other.blocks_[bi];
        Block& db = blocks_[bi];
        if (dst.kind == TCellKind::Variant) {
            const auto* s = reinterpret_cast<const QVariant*>(sb.fixed + src.dataOff);
            auto* d = reinterpret_cast<QVariant*>(db.fixed + dst.dataOff);
            for (int i = 0; i < kBlockRows; ++i) d[i] = s[i];
        } else {
            // Text and Bytes slots are arena-relative offsets, so a raw copy stays valid once the
            // arena is copied below.
            std::memcpy(db.fixed + dst.dataOff, sb.fixed + src.dataOff, size_t(dst.width) * kBlockRows);
        }
        std::memcpy(db.fixed + dst.nullOff, sb.fixed + src.nullOff, kBitmapBytes);
        std::memcpy(db.fixed + dst.oddOff, sb.fixed + src.oddOff, kBitmapBytes);
        if (dst.arena >= 0) {
            const Arena& sa = sb.arenas[size_t(src.arena)];
            Arena& da = db.arenas[size_t(dst.arena)];
            if (da.owned) std::free(da.data);
            da.data = nullptr;
            da.size = da.cap = da.dead = 0;
            da.owned = false;
            if (sa.size > 0) {
                // The source arena's bytes go into exactly sized block memory, not owned. Offsets
                // are kept, so the dead count is carried over.
                da.data = static_cast<char*>(memory_.allocate(sa.size));
                std::memcpy(da.data, sa.data, sa.size);
                da.size = da.cap = sa.size;
                da.dead = sa.dead;
            }
        }
        if (sb.odd) {
            const quint32 n = quint32(other.cols_.size());
            for (auto it = sb.odd->constBegin(); it != sb.odd->constEnd(); ++it) {
                if (int(it.key() % n) != from) continue;
                if (!db.odd) db.odd = std::make_unique<QHash<quint32, QVariant>>();
                // Keys are re-made for this store's column count. Example: with 4 source columns,
                // key 9 is row 2, column 1; into a 3-column store's column 0 it becomes 2 * 3 + 0
                // = 6.
                db.odd->insert((it.key() / n) * quint32(cols_.size()) + quint32(to), *it);
                ++oddCount_;
            }
        }
    }
}

qint64 ValuePayloadBytes(const QVariant& v) {
    // A QString counts 2 bytes per character, as in its own storage.
    if (v.typeId() == QMetaType::QString) return 2 * qint64(static_cast<const QString*>(v.constData())->size());
    if (v.typeId() == QMetaType::QByteArray) return qint64(static_cast<const QByteArray*>(v.constData())->size());
    return 0;
}

qint64 TRowStore::payloadBytes(qint64 row, int col) const {
    if (isNull(row, col)) return 0;
    const Column& c = cols_[size_t(col)];
    if (isOdd(row, col) || c.kind == TCellKind::Variant) return ValuePayloadBytes(variantAt(row, col));
    if (c.kind != TCellKind::Text && c.kind != TCellKind::Bytes) return 0;
    quint64 header = 0;
    entryOf(row, col, &header);
    if (c.kind == TCellKind::Bytes) return qint64(header >> 1);
    return 2 * qint64(header >> 2);  // as a text's characters count in a QString
}

// This is an estimate: block memory, per-block bookkeeping and owned arena capacity, plus a
// QVariant and 32 bytes assumed for each odd cell.
size_t TRowStore::memoryUsed() const {
    size_t total = memory_.used() + blocks_.size() * (sizeof(Block) + size_t(arenaCount_) * sizeof(Arena));
    for (const Block& b : blocks_)
        for (int a = 0; a < arenaCount_; ++a)
            if (b.arenas[size_t(a)].owned) total += b.arenas[size_t(a)].cap;
    return total + oddCount_ * (sizeof(QVariant) + 32);
}

}  // namespace tamsel::dataset
