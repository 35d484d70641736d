/*
 * Checks how TDataSet loads rows from a provider and moves among them: lookup of typed fields,
 * first/next/prior/last/setRecNo with their bof and eof flags, empty and closed datasets, the
 * unidirectional mode, datasets built from field definitions alone, and a provider that fails
 * partway through loading. The fixture fills a MemProvider with FillPeople and attaches it to ds.
 * open() reads the provider's rows at that moment, so a test may change provider.rows before
 * opening. The assertions expect five records of four fields, with a null PRICE on record 3.
 */
#include "platform/dataset/dataset.h"
#include "memprovider.h"

#include <gtest/gtest.h>

using namespace tamsel::dataset;
using namespace tamsel::dataset::test;

namespace {

class DatasetNavigation : public ::testing::Test {
protected:
    // The provider is filled before it is attached; nothing is read from it until a test calls
    // open().
    void SetUp() override {
        FillPeople(provider);
        ds.setProvider(&provider);
    }
    MemProvider provider;
    TDataSet ds;
};

}  // namespace

TEST_F(DatasetNavigation, OpenLoadsRowsWithTypedFields) {
    // Before open(), recordCount() throws, while fieldValue(0) returns a null or invalid value
    // instead of throwing.
    EXPECT_THROW(ds.recordCount(), DatasetError);
    EXPECT_TRUE(ds.fieldValue(0).isNull() || !ds.fieldValue(0).isValid());
    ds.open();
    ASSERT_TRUE(ds.active());
    EXPECT_EQ(ds.fieldCount(), 4);
    EXPECT_EQ(ds.recordCount(), 5);
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_TRUE(ds.bof());
    EXPECT_FALSE(ds.eof());
    EXPECT_EQ(ds.fieldByName("name").asString(), "anna");
    // Lookup trims the name and ignores case, and fieldName() gives the stored spelling, here
    // upper case.
    EXPECT_EQ(ds.fieldByName(" Name ").fieldName(), "NAME");
    // findField signals an unknown name with nullptr, while fieldByName throws with the field's
    // name in the message.
    EXPECT_EQ(ds.findField("missing"), nullptr);
    try {
        ds.fieldByName("missing");
        FAIL();
    } catch (const DatasetError& e) {
        EXPECT_EQ(e.message(), "Field 'missing' not found");
    }
    EXPECT_EQ(ds.fieldByName("ID").value().metaType(), QMetaType::fromType<int>());
    EXPECT_EQ(ds.fieldByName("PRICE").dataType(), ftCurrency);
    // Record 3 holds no PRICE, so its field reads as null and asFloat() turns that null into 0.0.
    ds.setRecNo(3);
    EXPECT_TRUE(ds.fieldByName("PRICE").isNull());
    EXPECT_EQ(ds.fieldByName("PRICE").asFloat(), 0.0);
}

TEST_F(DatasetNavigation, MovesWithEofAndBof) {
    ds.open();
    std::vector<int> seen;
    // eof() turns true only after next() is called on the last record, so the loop collects 1 to 5
    // and leaves the cursor on record 5.
    for (ds.first(); !ds.eof(); ds.next()) seen.push_back(ds.recNo());
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(ds.recNo(), 5);  // stays on the last record
    ds.next();
    EXPECT_TRUE(ds.eof());
    // prior() clears eof and steps back from record 5 to 4.
    ds.prior();
    EXPECT_EQ(ds.recNo(), 4);
    EXPECT_FALSE(ds.eof());
    // last() lands on record 5 and already reports eof, unlike reaching it with next().
    ds.last();
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(ds.fieldByName("ID").asInteger(), 5);
    ds.first();
    // prior() on the first record only sets bof, and recNo stays 1.
    ds.prior();
    EXPECT_TRUE(ds.bof());
    EXPECT_EQ(ds.recNo(), 1);
    ds.setRecNo(4);
    EXPECT_EQ(ds.fieldByName("ID").asInteger(), 4);
    ds.setRecNo(99);  // out of range: no move
    EXPECT_EQ(ds.recNo(), 4);
}

// An empty dataset is at bof and eof together with recNo 0, its fields read null, and next() and
// last() do nothing. Only close() makes navigation throw.
TEST_F(DatasetNavigation, EmptyAndClosedDatasetsReadNull) {
    provider.rows.clear();
    ds.open();
    EXPECT_TRUE(ds.eof());
    EXPECT_TRUE(ds.bof());
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_EQ(ds.recNo(), 0);
    EXPECT_TRUE(ds.fieldByName("NAME").isNull());
    ds.next();
    ds.last();
    EXPECT_TRUE(ds.fieldByName("ID").isNull());
    ds.close();
    EXPECT_FALSE(ds.active());
    EXPECT_EQ(ds.fieldCount(), 0);
    EXPECT_THROW(ds.next(), DatasetError);
}

// In unidirectional mode only forward movement works; first() is accepted while the cursor has not
// left the first record.
TEST_F(DatasetNavigation, UnidirectionalRefusesGoingBack) {
    ds.setUniDirectional(true);
    ds.open();
    ds.first();  // already there: allowed
    ds.next();
    // Each member pointer is called in turn, and each call must fail with the same message, edits
    // included.
    for (auto move : {&TDataSet::prior, &TDataSet::last, &TDataSet::first, &TDataSet::edit, &TDataSet::append,
                      &TDataSet::deleteRecord}) {
        try {
            (ds.*move)();
            FAIL() << "no error";
        } catch (const DatasetError& e) {
            EXPECT_EQ(e.message(), "Operation not allowed on a unidirectional dataset");
        }
    }
    EXPECT_THROW(ds.locate("ID", 1, {}), DatasetError);
    EXPECT_THROW(ds.setRecNo(1), DatasetError);
    while (!ds.eof()) ds.next();
    EXPECT_THROW(ds.next(), DatasetError);  // moving past the end
    // Records read while moving forward are still counted.
    EXPECT_EQ(ds.recordCount(), 5);

    provider.rows.resize(1);
    ds.close();
    ds.open();
    ds.next();
    EXPECT_TRUE(ds.eof());
    // With a single row, next() reaches eof; that row has been passed, so first() is refused.
    EXPECT_THROW(ds.first(), DatasetError);  // the one record was read
}

// Without a provider, open() fails. createDataSet() needs at least one field definition, and field
// names must be unique regardless of case, so "a" clashes with "A".
TEST_F(DatasetNavigation, OpenWithoutProviderNeedsCreatedData) {
    TDataSet mem;
    try {
        mem.open();
        FAIL();
    } catch (const DatasetError& e) {
        EXPECT_EQ(e.message(), "Missing data provider or data packet");
    }
    EXPECT_THROW(mem.createDataSet(), DatasetError);  // no fields
    mem.fieldDefs().add("A", ftInteger);
    mem.fieldDefs().add("B", ftMemo);
    EXPECT_THROW(mem.fieldDefs().add("a", ftString), DatasetError);
    mem.createDataSet();
    EXPECT_TRUE(mem.active());
    EXPECT_EQ(mem.recordCount(), 0);
    EXPECT_EQ(mem.fieldCount(), 2);
}

TEST_F(DatasetNavigation, FieldTypeSetterAcceptsOnlyLikeStorage) {
    ds.open();
    TField& id = ds.fieldByName("ID");
    // ftSmallint is taken in place of ftInteger, but ftString is silently ignored and the earlier
    // type is kept.
    id.setDataType(ftSmallint);
    EXPECT_EQ(id.dataType(), ftSmallint);
    id.setDataType(ftString);
    EXPECT_EQ(id.dataType(), ftSmallint);
}

TEST_F(DatasetNavigation, ProviderErrorLeavesDatasetClosed) {
    // This provider defines a field, starts a load and stores one cell before it throws. open()
    // must pass the error on and undo the partial load: the dataset stays closed with no fields,
    // and no load remains open to append to.
    struct Failing : TDataSetProvider {
        void openDataSet(TDataSet& d) override {
            d.fieldDefs().clear();
            d.fieldDefs().add("A", ftInteger);
            d.beginLoad();
            d.appendLoadRow()[0] = 1;
            throw DatasetError("no such table");
        }
    } failing;
    TDataSet d;
    d.setProvider(&failing);
    EXPECT_THROW(d.open(), DatasetError);
    EXPECT_FALSE(d.active());
    EXPECT_EQ(d.fieldCount(), 0);
    EXPECT_THROW(d.appendLoadRow(), DatasetError);
}
