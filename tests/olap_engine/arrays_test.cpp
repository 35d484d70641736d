// Typed value arrays: growth, index checks, sorted insertion with each
// duplicates rule, bit arrays and the value-kind wrapper.
#include "olap/engine/bitarray.h"
#include "olap/engine/cubeerrors.h"
#include "olap/engine/customarray.h"
#include "olap/engine/typedarrays.h"

#include <gtest/gtest.h>

using namespace tamsel::olap;

// Records each distinct capacity while 250 items are added. Growth goes 32, 64, 96, 128, 160 in
// steps of 32, then by a quarter of the current capacity: 160 + 40 = 200 and 200 + 50 = 250, which
// is exactly the final count, so no further step appears.
TEST(TypedArrays, GrowByThirtyTwoThenByAQuarter) {
    TIntegerArray a;
    EXPECT_EQ(a.Capacity(), 32);
    EXPECT_EQ(a.Count(), 0);
    a.Clear();
    EXPECT_EQ(a.Capacity(), 32);  // an empty array keeps its capacity
    // Braces build a one-element list holding the starting capacity, 32, not a vector of 32 zeros.
    std::vector<int> seen{a.Capacity()};
    for (int i = 0; i < 250; ++i) {
        a.Add(i);
        // A capacity is pushed only when it differs from the last one seen, so each growth step
        // shows up once.
        if (a.Capacity() != seen.back())
            seen.push_back(a.Capacity());
    }
    EXPECT_EQ(seen, (std::vector<int>{32, 64, 96, 128, 160, 200, 250}));
    // Unlike the Clear on the empty array above, clearing a filled array drops its storage to
    // capacity 0.
    a.Clear();
    EXPECT_EQ(a.Capacity(), 0);
}

TEST(TypedArrays, IndexesAreChecked) {
    TIntegerArray a;
    a.Add(5);
    a.Add(6);
    // Valid read indexes are 0..Count-1, so with two items both 2 and -1 are rejected.
    EXPECT_THROW(a.GetItem(2), EArrayError);
    EXPECT_THROW(a.GetItem(-1), EArrayError);
    EXPECT_THROW(a.Delete(2), EArrayError);
    // Capacity may not be set below the current count of 2.
    EXPECT_THROW(a.SetCapacity(1), EArrayError);  // below the count
    // Insert accepts indexes up to and including Count; 3 lies past Count 2.
    EXPECT_THROW(a.Insert(3, 1), EArrayError);
    a.Insert(2, 7);  // Count appends
    EXPECT_EQ(a.GetItem(2), 7);
    // The error message carries the offending index as a number.
    try {
        a.GetItem(9);
    } catch (const EArrayError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Индекс вышел из диапазона массива: 9"));
    }
    // None of the rejected calls changed the array; only the Insert at Count added an item.
    EXPECT_EQ(a.Count(), 3);
}

TEST(TypedArrays, SortedAddFollowsTheDuplicatesRule) {
    TIntegerArray ignore;
    ignore.Sorted = true;
    ignore.Duplicates = dupIgnore;
    for (int v : {5, 1, 3})
        ignore.Add(v);
    // Under dupIgnore, Add returns the index of the equal item already present: sorted {1, 3, 5}
    // holds 3 at index 1, and nothing is added.
    EXPECT_EQ(ignore.Add(3), 1);
    EXPECT_EQ(ignore.Count(), 3);

    TIntegerArray error;
    error.Sorted = true;
    error.Duplicates = dupError;
    error.Add(4);
    // Under dupError the duplicate raises and the array keeps its single item.
    EXPECT_THROW(error.Add(4), EArrayError);
    EXPECT_EQ(error.Count(), 1);

    // Duplicates is left unset here, and all three 7s are kept.
    TIntegerArray accept;
    accept.Sorted = true;
    for (int v : {7, 2, 7, 9, 7, -3})
        accept.Add(v);
    // IndexOf on the sorted items {-3, 2, 7, 7, 7, 9} gives the start of the run of equal items.
    EXPECT_EQ(accept.IndexOf(7), 2);  // the first of the three
    int index = -1;
    // On a miss, Find returns false and sets index to the insertion point: 8 belongs before 9, at
    // index 5.
    EXPECT_FALSE(accept.Find(8, index));
    EXPECT_EQ(index, 5);
    std::vector<int> items(accept.items(), accept.items() + accept.Count());
    EXPECT_EQ(items, (std::vector<int>{-3, 2, 7, 7, 7, 9}));
}

TEST(TypedArrays, ComparisonsOfEachKind) {
    TDoubleArray d;
    d.Insert(0, 1.0);
    // Doubles compare with a tolerance: a difference of 1e-120 counts as equal, while 1e-9 does
    // not.
    EXPECT_EQ(d.IndexOf(1.0 + 1e-120), 0);
    EXPECT_EQ(d.IndexOf(1.0 + 1e-9), -1);
    TLongwordArray u;
    u.Sorted = true;
    // Read as a signed 32-bit number, 0x80000000 would be negative; longwords compare unsigned, so
    // it sorts after 1.
    u.Add(0x80000000u);
    u.Add(1);
    EXPECT_EQ(u.GetItem(1), 0x80000000u);  // unsigned: above 1
    TInt64Array k;
    k.Sorted = true;
    // 64-bit items compare on all 64 bits, so -(2^40) sorts before 2^40.
    k.Add(qint64(1) << 40);
    k.Add(-(qint64(1) << 40));
    EXPECT_EQ(k.GetItem(0), -(qint64(1) << 40));
}

TEST(BitArrays, SizeGrowthAndDefaults) {
    // Seventeen bits with the default 1; they would fit in 3 bytes, yet ByteSize reports 4.
    TBitArray bits(17, 1);
    EXPECT_EQ(bits.ByteSize(), 4);
    EXPECT_TRUE(bits.GetBit(16));
    bits.SetBit(3, false);
    // Growing to 40 bits fills the new bits (20, 39) with the default 1 and keeps bit 3, which was
    // cleared before.
    bits.SetSize(40);
    EXPECT_TRUE(bits.GetBit(39));
    EXPECT_TRUE(bits.GetBit(20));
    EXPECT_FALSE(bits.GetBit(3));
    // Without AutoGrow, index 40 on a 40-bit array raises.
    EXPECT_THROW(bits.SetBit(40, true), EArrayError);
    bits.AutoGrow = true;
    // With AutoGrow, setting bit 40 extends the size to 41.
    bits.SetBit(40, false);
    EXPECT_EQ(bits.Size(), 41);
    EXPECT_FALSE(bits.GetBit(40));

    TBitArray zeros(5, 0);
    EXPECT_FALSE(zeros.GetBit(4));
    TBitArray empty(0, 0);
    // A zero-sized array has no valid index, so even bit 0 raises.
    EXPECT_THROW(empty.GetBit(0), EArrayError);
}

TEST(CustomArrays, KindsChooseTheirArray) {
    // Kind 2 gets 4-byte items, kinds 5 and 6 get 8-byte items.
    EXPECT_EQ(TCustomArray(2).Values().ItemSize(), 4);
    EXPECT_EQ(TCustomArray(5).Values().ItemSize(), 8);
    EXPECT_EQ(TCustomArray(6).Values().ItemSize(), 8);
    // Each refused kind is paired with the type name its error message must end with.
    const std::pair<qint32, const char*> refused[] = {{20, "Unknown"}, {7, "Date"}, {256, "String"}, {0, "Empty"}};
    for (const auto& [kind, name] : refused) {
        try {
            TCustomArray a(kind);
            // Reached only when construction did not throw.
            ADD_FAILURE() << kind;
        } catch (const EUnsupportedTypeError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Неподдерживаемый тип данных: ") + QLatin1String(name));
        }
    }
    TCustomArray ints(3);
    ints.SetSorted(1);
    ints.AddInteger(10);
    ints.AddInteger(-4);
    // IndexOfValue converts its QVariant argument to the integer kind. 10 sorts after -4, so it is
    // at index 1. The text "-4" converts and is found at 0, and a null variant gives -1.
    EXPECT_EQ(ints.IndexOfValue(QVariant(10)), 1);
    EXPECT_EQ(ints.IndexOfValue(QVariant(QStringLiteral("-4"))), 0);
    EXPECT_EQ(ints.IndexOfValue(QVariant()), -1);
}

TEST(TypedArrays, StreamFormRoundTripsAndRefusesBadItemSizes) {
    TIntegerArray a;
    a.Sorted = true;
    a.Duplicates = dupIgnore;
    for (int v : {3, 1, 2})
        a.Add(v);
    TChunkWriter w;
    a.WriteToStream(w);
    // The stream form is a 26-byte header plus 4 bytes per item: 26 + 3 * 4 = 38.
    EXPECT_EQ(w.bytes().size(), 26 + 3 * 4);
    TIntegerArray b;
    TChunkReader r(w.bytes());
    b.ReadFromStream(r);
    EXPECT_EQ(b.Count(), 3);
    // The Sorted flag and the duplicates rule travel with the items.
    EXPECT_TRUE(b.Sorted);
    EXPECT_EQ(b.Duplicates, dupIgnore);
    // The items were stored sorted as {1, 2, 3}, so index 2 holds 3.
    EXPECT_EQ(b.GetItem(2), 3);

    // The same bytes read as doubles: the item size does not fit.
    TDoubleArray d;
    TChunkReader r2(w.bytes());
    EXPECT_THROW(d.ReadFromStream(r2), EStreamReadingError);
    // An item size of 0 is refused.
    QByteArray zero = w.bytes();
    // Bytes 12 to 15 of the header are zeroed; the read below must then refuse the stream.
    zero[12] = zero[13] = zero[14] = zero[15] = 0;
    TRecordArray rec(0);
    TChunkReader r3(zero);
    EXPECT_THROW(rec.ReadFromStream(r3), EStreamReadingError);
}
