// The rows of a dataset, held by column type.
//
// Layout. Rows are appended in blocks of kBlockRows rows; a row id is the
// row's index and never changes. A block holds, for every column, one
// fixed-width array of native values, a bit per row marking Null and a bit
// per row marking an "odd" cell. Native values by column kind:
//
//   Int32, Int64, Bool        the number (a Bool as one byte)
//   Real                      the double, bit for bit
//   Date                      the Julian day (int32)
//   Time                      milliseconds since midnight (int32)
//   DateTime                  Julian day * 86,400,000 + milliseconds (a
//                             reading of the local clock, as LocalClock
//                             gives it: datetimevalues.h)
//   Text, Bytes               the offset of the value's entry in the
//                             block's arena of that column (uint32)
//   Variant                   a QVariant (types kept as given)
//
// An arena entry is a varint header followed by the payload: a text keeps
// its characters as Latin-1 when every one fits in a byte and as UTF-16
// otherwise (the payload then starts at an even offset), so the QString
// read back is the one written and texts compare in place. The header is
// length << 2 | wide << 1 | isNullString for texts, length << 1 |
// isNullBytes for bytes. Overwriting a text appends a new entry; an arena
// whose dead entries outweigh the live ones is compacted.
//
// An odd cell holds a value that is not of its column's kind (SQLite lets
// any column hold anything, and a value that does not convert stays as it
// was); it is kept as a QVariant in the block's side table. Null is one
// thing only: reading a Null cell gives the invalid QVariant.
//
// The store knows nothing of field types beyond the kinds; converting a
// value to its field's type is the dataset's business (it writes values
// already converted, or marks them odd by writing them as they are).
#pragma once

#include "platform/dataset/blockmemory.h"
#include "platform/dataset/fieldtypes.h"

#include <QHash>
#include <QLatin1String>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <vector>

namespace tamsel::dataset {

enum class TCellKind : quint8 { Int32, Int64, Bool, Real, Date, Time, DateTime, Text, Bytes, Variant };

// The kind a field of this type is stored as.
TCellKind CellKindOf(int fieldType);
// The Qt type a native cell of this kind reads as (invalid for Variant).
QMetaType CellKindMetaType(TCellKind kind);

// A text in place: Latin-1 bytes or UTF-16 units, valid until the store
// changes.
struct TTextRef {
    const void* data = nullptr;
    qsizetype size = 0;
    bool wide = false;
    QLatin1String latin1() const { return QLatin1String(static_cast<const char*>(data), size); }
    QStringView utf16() const { return QStringView(static_cast<const char16_t*>(data), size); }
    QString toString() const;
    // Three-way comparison by UTF-16 code units (what QString::compare does).
    int compare(const TTextRef& other, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    int compare(QStringView other, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
};

// Bytes a value holds outside itself: a text's characters or an array's bytes.
qint64 ValuePayloadBytes(const QVariant& v);

class TRowStore {
public:
    static constexpr int kBlockShift = 11;
    static constexpr int kBlockRows = 1 << kBlockShift;
    static constexpr qint64 kMaxRows = 0x7fffffff;

    TRowStore() = default;
    ~TRowStore();
    TRowStore(const TRowStore&) = delete;
    TRowStore& operator=(const TRowStore&) = delete;

    void swap(TRowStore& other) noexcept;

    // Drops every row and takes the columns' kinds.
    void reset(const std::vector<TCellKind>& kinds);
    void clear() { reset({}); }
    int columnCount() const { return int(cols_.size()); }
    TCellKind kind(int col) const { return cols_[size_t(col)].kind; }
    qint64 rowCount() const { return rows_; }

    // A new row at the end, every cell Null; raises past kMaxRows rows.
    qint64 appendRow();

    bool isNull(qint64 row, int col) const { return testBit(row, cols_[size_t(col)].nullOff); }
    // Not Null and not of the column's kind (see the notes at the top).
    bool isOdd(qint64 row, int col) const { return testBit(row, cols_[size_t(col)].oddOff); }
    bool isNative(qint64 row, int col) const { return !isNull(row, col) && !isOdd(row, col); }

    // The cell as a value (the invalid QVariant for Null).
    QVariant value(qint64 row, int col) const;
    // The Qt type of a non-Null cell.
    int metaTypeId(qint64 row, int col) const;

    // Stores a value: Null (typed or not) as Null, a value of the column's
    // kind natively, anything else as an odd cell.
    void setValue(qint64 row, int col, const QVariant& v);
    void setNull(qint64 row, int col);
    // Typed writes, each as setValue of a QVariant of that type would store it.
    void setInt32(qint64 row, int col, qint32 v);
    void setInt64(qint64 row, int col, qint64 v);
    void setBool(qint64 row, int col, bool v);
    void setReal(qint64 row, int col, double v);
    void setDate(qint64 row, int col, qint64 julianDay);
    void setTime(qint64 row, int col, int msecsOfDay);
    void setDateTime(qint64 row, int col, qint64 julianDay, int msecsOfDay);
    // A Text column's value from Latin-1 or UTF-16 characters.
    void setText(qint64 row, int col, QLatin1String text);
    void setText(qint64 row, int col, QStringView text, bool isNullString = false);
    // A Bytes column's value.
    void setBytes(qint64 row, int col, const char* data, qsizetype size, bool isNullBytes = false);

    // Native reads; the cell must be native and of the kind named.
    qint32 int32At(qint64 row, int col) const { return *cell<qint32>(row, col); }
    qint64 int64At(qint64 row, int col) const { return *cell<qint64>(row, col); }
    bool boolAt(qint64 row, int col) const { return *cell<quint8>(row, col) != 0; }
    double realAt(qint64 row, int col) const { return *cell<double>(row, col); }
    // Date: Julian day; Time: milliseconds; DateTime: day * 86400000 + ms.
    qint64 temporalAt(qint64 row, int col) const;
    TTextRef textAt(qint64 row, int col) const;  // Text
    QString textValue(qint64 row, int col) const;  // Text, a null string as one
    QByteArray bytesAt(qint64 row, int col) const;  // Bytes
    // The value of an odd cell, or of a Variant column's cell.
    const QVariant& variantAt(qint64 row, int col) const;

    // Odd cells of a column, in row order.
    std::vector<qint64> oddRows(int col) const;
    bool hasOddCells() const;

    // Copies column `from` of `other` (same row count, same kind) into
    // column `to` of this store, cell for cell.
    void copyColumn(const TRowStore& other, int from, int to);

    // Bytes the rows take (blocks, arenas and odd cells), for tests and
    // benchmarks.
    size_t memoryUsed() const;

    // Bytes a cell holds beyond its fixed slot, measured as its value would
    // hold them (ValuePayloadBytes: two bytes a character of a text however
    // the arena keeps it), so that a memory account charging rows by it
    // and edits by their values stays balanced.
    qint64 payloadBytes(qint64 row, int col) const;

private:
    friend class TRowLoader;
    struct Column {
        TCellKind kind = TCellKind::Variant;
        int width = 0;
        size_t dataOff = 0;  // offsets into a block's fixed area
        size_t nullOff = 0;
        size_t oddOff = 0;
        int arena = -1;      // arena slot (Text, Bytes)
    };
    // A block's entries of one column. Its first room comes from the block
    // memory, sized after the last block's arena; room it grows into later
    // is its own (owned) allocation.
    struct Arena {
        char* data = nullptr;
        quint32 size = 0;
        quint32 cap = 0;
        quint32 dead = 0;  // bytes of entries no cell points at
        bool owned = false;
        Arena() = default;
        Arena(const Arena&) = delete;
        Arena& operator=(const Arena&) = delete;
        ~Arena();
    };
    struct Block {
        unsigned char* fixed = nullptr;
        std::unique_ptr<Arena[]> arenas;
        std::unique_ptr<QHash<quint32, QVariant>> odd;  // key: rowInBlock * columns + column
    };

    static qint64 blockOf(qint64 row) { return row >> kBlockShift; }
    static int inBlock(qint64 row) { return int(row & (kBlockRows - 1)); }
    unsigned char* fixedOf(qint64 row) const { return blocks_[size_t(blockOf(row))].fixed; }
    template <typename T> T* cell(qint64 row, int col) const {
        return reinterpret_cast<T*>(fixedOf(row) + cols_[size_t(col)].dataOff) + inBlock(row);
    }
    bool testBit(qint64 row, size_t off) const {
        const quint64* bits = reinterpret_cast<const quint64*>(fixedOf(row) + off);
        const int i = inBlock(row);
        return (bits[i >> 6] >> (i & 63)) & 1;
    }
    void putBit(qint64 row, size_t off, bool on) {
        quint64* bits = reinterpret_cast<quint64*>(fixedOf(row) + off);
        const int i = inBlock(row);
        if (on) bits[i >> 6] |= quint64(1) << (i & 63);
        else bits[i >> 6] &= ~(quint64(1) << (i & 63));
    }
    quint32 oddKey(qint64 row, int col) const { return quint32(inBlock(row)) * quint32(cols_.size()) + quint32(col); }

    void freeBlocks();
    void addBlock();
    // Marks a cell as holding a native value (not Null, not odd), dropping
    // its old entry or odd value.
    void beginNative(qint64 row, int col);
    void forgetOld(qint64 row, int col);
    void setOdd(qint64 row, int col, const QVariant& v);
    void oddInstead(qint64 row, int col, const QVariant& v);
    // Appends an entry with room for `bytes` of payload to the cell's arena,
    // points the cell at it and returns where the payload goes; nullptr when
    // the arena cannot grow (the caller stores the value odd).
    unsigned char* reserveEntry(qint64 row, int col, quint64 header, size_t bytes, bool align2);
    void compact(qint64 blockIndex, int col);
    // Room for `need` bytes in a block's arena of a column.
    void growArena(Arena& ar, size_t need, int slot, bool firstBlock);
    const unsigned char* entryOf(qint64 row, int col, quint64* header) const;

    std::vector<Column> cols_;
    TBlockMemory memory_;  // the blocks' fixed areas and their arenas' first room
    std::vector<Block> blocks_;
    size_t fixedBytes_ = 0;  // size of one block's fixed area
    int arenaCount_ = 0;
    std::vector<quint32> arenaHint_;  // per arena slot: last full block's size
    qint64 rows_ = 0;
    size_t oddCount_ = 0;
};

}  // namespace tamsel::dataset
