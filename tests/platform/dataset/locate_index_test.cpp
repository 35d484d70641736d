/*
 * Tests finding, ordering and bookmarking records of the five-person dataset. It covers locate
 * with case and partial-key options, and sorting by index field names or by named index
 * definitions with descending and case-insensitive flags. It checks that the record number follows
 * the sorted view, and that bookmarks behave correctly across filters, indexes, deletes and a
 * reopen. A last test sorts a column that holds a text among its integers.
 */
#include "platform/dataset/dataset.h"
#include "memprovider.h"

#include <gtest/gtest.h>

using namespace tamsel::dataset;
using namespace tamsel::dataset::test;

namespace {

class DatasetLocateIndex : public ::testing::Test, protected PeopleDataSet {
protected:
    DatasetLocateIndex() : PeopleDataSet(false) {}
};

}  // namespace

TEST_F(DatasetLocateIndex, LocateWithCaseAndPartialOptions) {
    // In TLocateOptions the first flag ignores case and the second allows a partial match on the
    // start of the value. Without them, "Anna" finds 4 and not anna. With case ignored, "ANNA"
    // finds anna (1), the first match in natural order. "bo" needs both flags to reach Boris.
    struct Case { const char* fields; QVariant values; TLocateOptions opts; int id; };
    const Case cases[] = {
        {"NAME", "Anna", {}, 4},
        {"NAME", "ANNA", {true, false}, 1},
        {"NAME", "bo", {false, true}, -1},
        {"NAME", "bo", {true, true}, 2},
        {"name", "dmitry", {}, 5},
        {"ID", "3", {}, 3},  // a text key matches the integer field
        {"PRICE;BORN", QVariantList{3.25, QDate(1990, 1, 5)}, {}, 5},
        {"PRICE", QVariant(), {}, 3},  // Null matches Null
        {"PRICE", 99, {}, -1},
    };
    for (const Case& c : cases) {
        // Each case starts from the first record, so a failed search can be checked by recNo
        // staying at 1.
        ds.first();
        const bool found = ds.locate(c.fields, c.values, c.opts);
        EXPECT_EQ(found, c.id > 0) << c.fields << " " << c.values.toString().toStdString();
        if (found) {
            EXPECT_EQ(ds.fieldByName("ID").asInteger(), c.id) << c.fields;
        } else {
            EXPECT_EQ(ds.recNo(), 1);  // the cursor did not move
        }
    }
    EXPECT_THROW(ds.locate("NOPE", 1, {}), DatasetError);
    // Two fields need a list of two values, not a single value.
    EXPECT_THROW(ds.locate("ID;NAME", 1, {}), DatasetError);
}

TEST_F(DatasetLocateIndex, IndexFieldsSortStablyAndReturnToNaturalOrder) {
    // Null sorts first, then 3.25, 7.0 and 10.5.
    ds.setIndexFieldNames("PRICE");
    // Null first; the two 3.25 keep their natural order (2 before 5).
    EXPECT_EQ(Ids(ds), (std::vector<int>{3, 2, 5, 4, 1}));
    EXPECT_EQ(ds.indexFieldNames(), "PRICE");
    ds.setIndexFieldNames("BORN;ID");
    // BORN sorts Null (4) first, then 1985 (2), then the two 1990 dates ordered by ID (1, 5), then
    // 2001 (3).
    EXPECT_EQ(Ids(ds), (std::vector<int>{4, 2, 1, 5, 3}));
    ds.setIndexFieldNames("");
    EXPECT_EQ(Ids(ds), (std::vector<int>{1, 2, 3, 4, 5}));
    // A failed change leaves no index selected.
    EXPECT_THROW(ds.setIndexFieldNames("NOPE"), DatasetError);
    EXPECT_EQ(ds.indexFieldNames(), "");
}

TEST_F(DatasetLocateIndex, NamedIndexesWithDescendingAndCaseOptions) {
    // The fields are: name, key fields, option flags, the key fields that sort descending, and a
    // last text left empty in every call here.
    ds.addIndex({"BYNAME", "NAME", 0, "", ""});
    ds.addIndex({"BYNAMECI", "NAME", ixCaseInsensitive, "", ""});
    ds.addIndex({"BYNAMEDESC", "NAME", ixDescending | ixCaseInsensitive, "", ""});
    ds.addIndex({"PRICEDESC_ID", "PRICE;ID", 0, "PRICE", ""});
    // Index names are compared without case, so "byname" clashes with BYNAME.
    EXPECT_THROW(ds.addIndex({"byname", "ID", 0, "", ""}), DatasetError);
    EXPECT_THROW(ds.setIndexName("NOPE"), DatasetError);

    ds.setIndexName("BYNAME");
    // Without ixCaseInsensitive the order is Anna, Boris, anna, clara, dmitry.
    EXPECT_EQ(Ids(ds), (std::vector<int>{4, 2, 1, 3, 5}));  // upper case before lower
    ds.setIndexName("byNameCI");
    EXPECT_EQ(Ids(ds), (std::vector<int>{1, 4, 2, 3, 5}));  // anna/Anna stay in natural order
    ds.setIndexName("BYNAMEDESC");
    // Descending without case gives dmitry, clara, Boris, then the tied anna/Anna, still in
    // natural order.
    EXPECT_EQ(Ids(ds), (std::vector<int>{5, 3, 2, 1, 4}));
    ds.setIndexName("PRICEDESC_ID");
    // PRICE descends: 10.5 (1), 7.0 (4), then 3.25 (2 and 5, by ascending ID), and Null (3) last.
    EXPECT_EQ(Ids(ds), (std::vector<int>{1, 4, 2, 5, 3}));
    EXPECT_EQ(ds.indexName(), "PRICEDESC_ID");
    ds.setIndexFieldNames("ID");
    // Choosing index field names deselects the named index.
    EXPECT_EQ(ds.indexName(), "");
}

TEST_F(DatasetLocateIndex, DeletingTheSelectedIndexReturnsToNaturalOrderAndFreesItsName) {
    ds.addIndex({"TMP", "NAME", ixDescending, "", ""});
    ds.addIndex({"OTHER", "ID", 0, "", ""});
    ds.setIndexName("TMP");
    // Descending with case gives dmitry, clara, anna, Boris, Anna.
    ASSERT_EQ(Ids(ds), (std::vector<int>{5, 3, 1, 2, 4}));
    ds.deleteIndex("other");  // not selected: the order stays
    EXPECT_EQ(ds.indexName(), "TMP");
    ds.deleteIndex("tmp");
    EXPECT_EQ(ds.indexName(), "");
    EXPECT_EQ(Ids(ds), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(ds.indexDefs().empty());
    ds.deleteIndex("TMP");  // unknown: nothing
    ds.addIndex({"TMP", "ID", ixDescending, "", ""});  // the name is free again
    ds.setIndexName("TMP");
    EXPECT_EQ(Ids(ds), (std::vector<int>{5, 4, 3, 2, 1}));
}

TEST_F(DatasetLocateIndex, IndexKeepsTheCurrentRecordAndRecNoFollowsTheView) {
    // Record 2 in natural order is Boris.
    ds.setRecNo(2);  // Boris
    ds.setIndexFieldNames("NAME");
    EXPECT_EQ(ds.fieldByName("NAME").asString(), "Boris");
    // Sorted by NAME, Boris (2) is still second, after Anna.
    EXPECT_EQ(ds.recNo(), 2);
    ds.setIndexFieldNames("BORN");
    // Sorted by BORN, Null (Anna) is first and 1985 (Boris) second.
    EXPECT_EQ(ds.recNo(), 2);
    ds.setRecNo(1);
    EXPECT_EQ(ds.fieldByName("ID").asInteger(), 4);
}

TEST_F(DatasetLocateIndex, BookmarksSurviveFiltersAndIndexes) {
    // Record 4 in natural order is Anna, ID 4.
    ds.setRecNo(4);
    const TBookmark b = ds.bookmark();
    ds.setIndexFieldNames("NAME");
    ds.setFilter("ID >= 3");
    ds.setFiltered(true);
    ds.first();
    ASSERT_TRUE(ds.bookmarkValid(b));
    ds.gotoBookmark(b);
    EXPECT_EQ(ds.fieldByName("ID").asInteger(), 4);
    // Changing the text while filtered applies at once and hides ID 4.
    ds.setFilter("ID < 3");
    EXPECT_FALSE(ds.bookmarkValid(b));  // hidden by the filter
    try {
        ds.gotoBookmark(b);
        FAIL();
    } catch (const DatasetError& e) {
        EXPECT_EQ(e.message(), "Record not found");
    }
    ds.setFiltered(false);
    EXPECT_TRUE(ds.bookmarkValid(b));
    ds.gotoBookmark(b);
    ds.deleteRecord();
    EXPECT_FALSE(ds.bookmarkValid(b));
    ds.close();
    ds.open();
    // Reopening reloads the rows, which invalidates every earlier bookmark.
    EXPECT_FALSE(ds.bookmarkValid(b));  // a new generation of rows
    EXPECT_TRUE(TBookmark{}.isNull());
}

TEST(DatasetIndexMixed, AColumnWithAnOddValueStillSorts) {
    // SQLite lets an integer column hold text; the loader keeps such a value.
    MemProvider p;
    p.columns = {{"ID", ftInteger}, {"N", ftInteger}};
    // Row 2 holds a text in the integer column N, and row 3 holds Null.
    p.rows = {{1, 5}, {2, "abc"}, {3, QVariant()}, {4, 2}};
    TDataSet ds;
    ds.setProvider(&p);
    ds.open();
    ds.setRecNo(2);
    EXPECT_EQ(ds.fieldByName("N").value(), QVariant("abc"));
    // The text cannot be read as an integer.
    EXPECT_THROW(ds.fieldByName("N").asInteger(), DatasetError);
    ds.setIndexFieldNames("N");
    // Null sorts first, then 2 and 5, and the text after every number.
    EXPECT_EQ(Ids(ds), (std::vector<int>{3, 4, 1, 2}));
    ds.addIndex({"NDESC", "N", ixDescending, "", ""});
    ds.setIndexName("NDESC");
    // Descending reverses the whole order, so the text comes first and Null last.
    EXPECT_EQ(Ids(ds), (std::vector<int>{2, 1, 4, 3}));
}
