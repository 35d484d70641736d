// The storage of value records: records come back to the slab they were
// taken from on any thread, empty slabs go back to the system past the few
// a thread keeps, and records that outlive their thread are still given
// back safely.
#include "script/engine/value_slabs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

using namespace tamsel::engine;

namespace {

// Takes n records, each filled with a pattern of its own, and checks that
// no two overlap.
std::vector<void*> takeFilled(std::size_t n) {
    std::vector<void*> records;
    records.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        void* p = slabs::Take();
        std::memset(p, int(i & 0x7F), 64);
        records.push_back(p);
    }
    return records;
}

void expectIntact(const std::vector<void*>& records) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto* b = static_cast<const unsigned char*>(records[i]);
        // The first 8 bytes hold the free list's link once given back; the rest are the owner's.
        for (int k = 8; k < 64; ++k)
            ASSERT_EQ(b[k], (unsigned char)(i & 0x7F)) << "record " << i << " byte " << k;
    }
}

TEST(ValueSlabs, RecordsAreDistinctAlignedAndReusedAfterGivingBack) {
    const std::size_t before = slabs::HeldSlabs();
    std::vector<void*> records = takeFilled(5000);
    std::set<void*> distinct(records.begin(), records.end());
    EXPECT_EQ(distinct.size(), records.size());
    for (void* p : records) EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 64, 0u);
    expectIntact(records);
    EXPECT_GT(slabs::HeldSlabs(), before);
    // Give back every other record, take as many again: they take the freed
    // places, but for what the slab in use had never handed out.
    std::set<void*> freed;
    for (std::size_t i = 0; i < records.size(); i += 2) {
        freed.insert(records[i]);
        slabs::Give(records[i]);
    }
    const std::size_t held = slabs::HeldSlabs();
    std::size_t reused = 0;
    for (std::size_t i = 0; i < records.size(); i += 2) {
        records[i] = slabs::Take();
        reused += freed.count(records[i]);
    }
    EXPECT_GE(reused + 1024, freed.size());
    EXPECT_EQ(slabs::HeldSlabs(), held);
    for (void* p : records) slabs::Give(p);
}

TEST(ValueSlabs, EmptySlabsPastTheKeptOnesGoBackToTheSystem) {
    const std::size_t before = slabs::HeldSlabs();
    // About 75 MB of records: more than twice the slabs a thread keeps (32 MB).
    std::vector<void*> records = takeFilled(1200000);
    const std::size_t peak = slabs::HeldSlabs();
    EXPECT_GT(peak, before + 1100);
    for (void* p : records) slabs::Give(p);
    const std::size_t after = slabs::HeldSlabs();
    EXPECT_LE(after, 600u);
    // Taking as many again works from what is kept and what is new alike.
    records = takeFilled(1200000);
    expectIntact(records);
    for (void* p : records) slabs::Give(p);
    EXPECT_EQ(slabs::HeldSlabs(), after);
}

TEST(ValueSlabs, RecordsGivenBackOnAnotherThreadReturnToTheirSlabs) {
    std::vector<void*> records = takeFilled(20000);
    const std::size_t held = slabs::HeldSlabs();
    std::thread other([&] {
        for (void* p : records) slabs::Give(p);
        EXPECT_EQ(slabs::HeldSlabs(), 0u); // that thread took none
    });
    other.join();
    // This thread takes them back when it looks for room: no new slab for as many again.
    std::set<void*> before(records.begin(), records.end());
    std::vector<void*> again = takeFilled(20000);
    std::size_t reused = 0;
    for (void* p : again) reused += before.count(p);
    EXPECT_GT(reused, 18500u); // all but what the current slab still had unused
    EXPECT_LE(slabs::HeldSlabs(), held + 1);
    expectIntact(again);
    for (void* p : again) slabs::Give(p);
}

TEST(ValueSlabs, RecordsThatOutliveTheirThreadAreGivenBackSafely) {
    std::vector<void*> records;
    std::thread maker([&] {
        records = takeFilled(50000);
        // Half given back by the maker, the rest outlive it.
        for (std::size_t i = 0; i < records.size() / 2; ++i) slabs::Give(records[i]);
    });
    maker.join();
    std::vector<void*> rest(records.begin() + std::ptrdiff_t(records.size() / 2), records.end());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const auto* b = static_cast<const unsigned char*>(rest[i]);
        ASSERT_EQ(b[63], (unsigned char)((i + records.size() / 2) & 0x7F));
    }
    // Given back from two threads at once; the last one of a slab releases it.
    std::thread a([&] { for (std::size_t i = 0; i < rest.size(); i += 2) slabs::Give(rest[i]); });
    std::thread b([&] { for (std::size_t i = 1; i < rest.size(); i += 2) slabs::Give(rest[i]); });
    a.join();
    b.join();
}

} // namespace
