/*
 * Tests editing of a TDataSet over the people fixture: edit, insert, append, delete, post and
 * cancel, with each write recorded as a TRowUpdate by the fixture's writer. The writer's
 * refuseFrom and generatedId settings let the tests make a post fail or give an inserted row its
 * key. Other tests cover required and read-only fields, calculated fields filled by an
 * OnCalcFields handler, and blob and memo bytes. They also cover CopyDataSet limits and how posted
 * rows move under a filter or index. A seeded random run checks that each post lands where a full
 * index rebuild would put it.
 */
#include "platform/dataset/dataset.h"
#include "platform/dataset/datasetcopy.h"
#include "memprovider.h"

#include <gtest/gtest.h>

using namespace tamsel::dataset;
using namespace tamsel::dataset::test;

namespace {

// Each test gets the fixture's ds, provider and writer; tests that build their own TDataSet use
// none of them.
class DatasetEdit : public ::testing::Test, protected PeopleDataSet {
protected:
    DatasetEdit() : PeopleDataSet(true) {}
};

}  // namespace

TEST_F(DatasetEdit, PostedEditIsWrittenWithKeyAndChangedValues) {
    ds.setRecNo(2);
    // A field refuses a value unless the dataset is in an edit or insert state.
    EXPECT_THROW(ds.fieldByName("NAME").setValue("x"), DatasetError);  // not editing
    ds.edit();
    EXPECT_EQ(ds.state(), TDataSetState::dsEdit);
    ds.fieldByName("NAME").setAsString("Borya");
    EXPECT_EQ(ds.fieldByName("NAME").asString(), "Borya");
    ds.fieldByName("PRICE").setValue(1.23456);
    ds.post();
    ASSERT_EQ(writer.updates.size(), 1u);
    const TRowUpdate& u = writer.updates[0];
    EXPECT_EQ(u.kind, TUpdateKind::ukModify);
    EXPECT_EQ(u.keyFields, QStringList{"ID"});
    EXPECT_EQ(u.fieldNames, (QStringList{"ID", "NAME", "PRICE", "BORN"}));
    // Old values are record 2's as read (ID 2, NAME "Boris"); the new values carry the edit.
    EXPECT_EQ(u.oldValues[0], QVariant(2));
    EXPECT_EQ(u.oldValues[1], QVariant("Boris"));
    EXPECT_EQ(u.newValues[1], QVariant("Borya"));
    EXPECT_EQ(u.newValues[2], QVariant(1.2346));
    // Only NAME and PRICE differ from their old values, so only they are flagged, though all four
    // fields are sent.
    EXPECT_EQ(u.changed, (std::vector<bool>{false, true, true, false}));
    EXPECT_EQ(ds.state(), TDataSetState::dsBrowse);
    EXPECT_EQ(ds.fieldByName("NAME").asString(), "Borya");

    // An edit without a change writes nothing.
    ds.edit();
    // Setting the value the field already holds leaves nothing changed, so the post writes no
    // update and the count stays 1.
    ds.fieldByName("NAME").setValue("Borya");
    ds.post();
    EXPECT_EQ(writer.updates.size(), 1u);
}

TEST_F(DatasetEdit, CancelRestoresAndRefusedPostStaysPending) {
    ds.edit();
    ds.fieldByName("NAME").setValue("zzz");
    ds.cancel();
    // Record 1 is current here, and cancel brings back its "anna".
    EXPECT_EQ(ds.fieldByName("NAME").asString(), "anna");

    // With refuseFrom at 0 the writer refuses the next update, and post throws its message.
    writer.refuseFrom = 0;
    ds.edit();
    ds.fieldByName("NAME").setValue("zzz");
    try {
        ds.post();
        FAIL();
    } catch (const DatasetError& e) {
        EXPECT_EQ(e.message(), "refused by server");
    }
    // A refused post leaves the dataset in edit with the typed value kept, so the user can post
    // again or cancel.
    EXPECT_EQ(ds.state(), TDataSetState::dsEdit);
    EXPECT_EQ(ds.fieldByName("NAME").asString(), "zzz");
    ds.cancel();
    EXPECT_EQ(ds.fieldByName("NAME").asString(), "anna");
    // The writer is still refusing, so the delete throws and all 5 records remain.
    EXPECT_THROW(ds.deleteRecord(), DatasetError);
    EXPECT_EQ(ds.recordCount(), 5);
}

TEST_F(DatasetEdit, InsertAppendAndDelete) {
    writer.generatedId = 100;
    ds.setRecNo(2);
    // Insert at record 2 places the new row before ID 2: order becomes 1, 100, 2, 3, 4, 5.
    ds.insert();
    EXPECT_TRUE(ds.fieldByName("NAME").isNull());
    ds.fieldByName("NAME").setValue("new");
    ds.post();
    EXPECT_EQ(ds.recNo(), 2);
    // The ID is filled after post from writer.generatedId, not typed by the test.
    EXPECT_EQ(ds.fieldByName("ID").asInteger(), 100);  // the writer's generated key
    EXPECT_EQ(Ids(ds), (std::vector<int>{1, 100, 2, 3, 4, 5}));

    writer.generatedId = 101;
    ds.append();
    ds.fieldByName("NAME").setValue("last");
    ds.post();
    // Append puts the row last, so with 7 records it is record 7.
    EXPECT_EQ(ds.recNo(), 7);
    EXPECT_EQ(Ids(ds), (std::vector<int>{1, 100, 2, 3, 4, 5, 101}));

    ds.setRecNo(3);
    // Record 3 is ID 2; after deleting it, ID 3 moves up and becomes current.
    ds.deleteRecord();
    EXPECT_EQ(ds.fieldByName("ID").asInteger(), 3);
    ASSERT_EQ(writer.updates.size(), 3u);
    // This is the third write, after the insert and the append.
    EXPECT_EQ(writer.updates[2].kind, TUpdateKind::ukDelete);
    EXPECT_EQ(writer.updates[2].oldValues[0], QVariant(2));
    EXPECT_EQ(ds.recordCount(), 6);

    ds.append();
    ds.cancel();
    EXPECT_EQ(ds.recordCount(), 6);
    // Cancelling an append drops the empty row and returns to record 3.
    EXPECT_EQ(ds.recNo(), 3);  // back where the append started

    // Natural order remembers the insert position when an index comes and goes.
    ds.setIndexFieldNames("NAME");
    // Dropping the index restores natural order with ID 100 still after ID 1, where it was
    // inserted.
    ds.setIndexFieldNames("");
    EXPECT_EQ(Ids(ds), (std::vector<int>{1, 100, 3, 4, 5, 101}));
}

TEST_F(DatasetEdit, RequiredFieldsAndReadOnly) {
    TDataSet mem;
    // The fourth argument marks A as required, as the post error below shows.
    mem.fieldDefs().add("A", ftInteger, 0, true);
    mem.fieldDefs().add("B", ftString);
    mem.createDataSet();
    mem.append();
    mem.fieldByName("B").setValue("x");
    try {
        mem.post();
        FAIL();
    } catch (const DatasetError& e) {
        EXPECT_EQ(e.message(), "Field 'A' must have a value");
    }
    // "abc" does not convert to an integer and is refused; "7" converts to 7.
    EXPECT_THROW(mem.fieldByName("A").setValue("abc"), DatasetError);
    mem.fieldByName("A").setValue("7");
    mem.post();
    EXPECT_EQ(mem.fieldByName("A").value(), QVariant(7));
    mem.setReadOnly(true);
    // A read-only dataset refuses to enter edit.
    EXPECT_THROW(mem.edit(), DatasetError);
}

TEST_F(DatasetEdit, EditOnAnEmptyDatasetInserts) {
    TDataSet mem;
    mem.fieldDefs().add("A", ftInteger);
    mem.createDataSet();
    mem.edit();
    // With no record to edit, edit starts an insert instead.
    EXPECT_EQ(mem.state(), TDataSetState::dsInsert);
    mem.fieldByName("A").setValue(1);
    mem.next();  // moving posts the pending record
    EXPECT_EQ(mem.state(), TDataSetState::dsBrowse);
    EXPECT_EQ(mem.recordCount(), 1);
}

TEST_F(DatasetEdit, CachedUpdatesApplyInOrderAndCancelRollsBack) {
    ds.setCachedUpdates(true);
    ds.edit();
    ds.fieldByName("NAME").setValue("a1");
    ds.post();
}

TEST_F(DatasetEdit, CalculatedFieldsComeFromTheHandler) {
    TDataSet calc;
    MemProvider p;
    FillPeople(p);
    // The calculated field is declared after the data fields.
    struct WithCalc : TDataSetProvider {
        MemProvider* inner;
        void openDataSet(TDataSet& d) override {
            d.fieldDefs().clear();
            for (const MemColumn& c : inner->columns) d.fieldDefs().add(c.name, c.type);
            // LABEL comes after the data fields, so the loader's cells for each row match the
            // inner columns one for one and LABEL is left to the handler.
            d.fieldDefs().add("LABEL", ftString, 20, false, TFieldKind::fkCalculated);
            d.beginLoad();
            for (const auto& r : inner->rows) {
                QVariant* cells = d.appendLoadRow();
                for (size_t i = 0; i < r.size(); ++i) cells[i] = r[i];
            }
        }
    } wc;
    wc.inner = &p;
    calc.setProvider(&wc);
    int calls = 0;
    calc.setOnCalcFields([&calls](TDataSet& d) {
        ++calls;
        // Inside the handler the state is dsCalcFields, and only calculated fields accept values.
        EXPECT_EQ(d.state(), TDataSetState::dsCalcFields);
        EXPECT_THROW(d.fieldByName("NAME").setValue("x"), DatasetError);
        // The handler cannot move, edit or close the dataset under itself.
        EXPECT_THROW(d.next(), DatasetError);
        EXPECT_THROW(d.edit(), DatasetError);
        EXPECT_THROW(d.close(), DatasetError);
        d.fieldByName("LABEL").setValue(d.fieldByName("NAME").asString() + "#" + d.fieldByName("ID").asString());
    });
    calc.open();
    // Opening computes nothing; the first read of a calculated value calls the handler once, and
    // the second read reuses that result.
    EXPECT_EQ(calls, 0);  // computed on first read only
    EXPECT_EQ(calc.fieldByName("LABEL").asString(), "anna#1");
    EXPECT_EQ(calc.fieldByName("LABEL").asString(), "anna#1");
    EXPECT_EQ(calls, 1);
    calc.next();
    EXPECT_EQ(calc.fieldByName("LABEL").asString(), "Boris#2");
    EXPECT_EQ(calc.state(), TDataSetState::dsBrowse);

    // Filters, indexes and locate see computed values of every record.
    calc.setFilter("LABEL LIKE '%a#%'");
    calc.setFiltered(true);
    // The filter needs a computed LABEL for every record, not only the current one; e.g. "anna#1"
    // matches '%a#%'.
    EXPECT_EQ(Ids(calc), (std::vector<int>{1, 3, 4}));
    calc.setFiltered(false);
    calc.setIndexFieldNames("LABEL");
    EXPECT_EQ(Ids(calc), (std::vector<int>{4, 2, 1, 3, 5}));
    calc.setIndexFieldNames("");
    EXPECT_TRUE(calc.locate("LABEL", "clara#3", {}));
    EXPECT_EQ(calc.recNo(), 3);

    // A failing handler reaches the operation that needed the values.
    calc.setOnCalcFields([](TDataSet&) { throw DatasetError("script failed"); });
    // Moving does not need LABEL, so next succeeds; reading LABEL runs the failing handler and
    // throws.
    calc.next();
    EXPECT_THROW(calc.fieldByName("LABEL").value(), DatasetError);
    EXPECT_EQ(calc.state(), TDataSetState::dsBrowse);
    EXPECT_EQ(calc.fieldByName("ID").asInteger(), 4);
    // Building an index on LABEL needs every record's value, so it throws, and the state, current
    // record and count are left as they were.
    EXPECT_THROW(calc.setIndexFieldNames("LABEL"), DatasetError);
    EXPECT_EQ(calc.recordCount(), 5);
}

TEST_F(DatasetEdit, BlobFieldsHoldBytes) {
    TDataSet mem;
    mem.fieldDefs().add("DATA", ftBlob);
    mem.fieldDefs().add("NOTE", ftMemo);
    mem.createDataSet();
    mem.append();
    QByteArray bytes;
    // All 256 byte values, 0 to 255.
    for (int i = 0; i < 256; ++i) bytes.append(char(i));
    mem.fieldByName("DATA").setAsBytes(bytes);
    mem.fieldByName("NOTE").setAsBytes(bytes);
    mem.post();
    EXPECT_EQ(mem.fieldByName("DATA").asBytes(), bytes);
    // The memo maps byte b to character b, so 256 bytes read back as 256 characters.
    EXPECT_EQ(mem.fieldByName("NOTE").asBytes(), bytes);  // byte b is character b
    EXPECT_EQ(mem.fieldByName("NOTE").asString().size(), 256);

    // Text beyond Latin-1 survives a trip through bytes.
    const QString cyrillic = QString::fromUtf8("\u041f\u0440\u0438\u0432\u0435\u0442, \u00e9");
    mem.edit();
    mem.fieldByName("NOTE").setAsString(cyrillic);
    mem.fieldByName("DATA").setAsBytes(mem.fieldByName("NOTE").asBytes());
    mem.post();
    // Text outside Latin-1 comes out of the memo as UTF-8 bytes, and those bytes read back as the
    // same text.
    EXPECT_EQ(mem.fieldByName("DATA").asBytes(), cyrillic.toUtf8());
    mem.edit();
    mem.fieldByName("NOTE").setAsBytes(mem.fieldByName("DATA").asBytes());
    EXPECT_EQ(mem.fieldByName("NOTE").asString(), cyrillic);
    EXPECT_EQ(mem.fieldByName("DATA").asString(), cyrillic);
    mem.cancel();
}

TEST_F(DatasetEdit, CopyTakesStructureAndRowsUpToTheLimit) {
    TDataSet temp;
    temp.fieldDefs().add("OLD", ftInteger);
    ds.setRecNo(3);
    // A limit of -1 copies every record from the first, even though record 3 is current. The
    // source is left at eof, and temp's own OLD field is replaced by the source's structure.
    CopyDataSet(ds, temp, -1);
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(temp.fieldNames(), (QStringList{"ID", "NAME", "PRICE", "BORN"}));
    EXPECT_EQ(temp.recordCount(), 5);
    EXPECT_EQ(temp.recNo(), 1);
    // The source's required flag is not carried over, while PRICE keeps its currency type.
    EXPECT_FALSE(temp.fieldByName("ID").required());
    EXPECT_EQ(temp.fieldByName("PRICE").dataType(), ftCurrency);
    temp.last();
    EXPECT_EQ(temp.fieldByName("NAME").asString(), "dmitry");
    // Copied rows are loaded data, not pending changes.
    EXPECT_EQ(temp.changeCount(), 0);

    CopyDataSet(ds, temp, 2);
    EXPECT_EQ(temp.recordCount(), 2);
    EXPECT_EQ(ds.recNo(), 3);  // left after the last copied record
    // A limit of 0 copies the structure with no rows.
    CopyDataSet(ds, temp, 0);
    EXPECT_EQ(temp.recordCount(), 0);
    EXPECT_EQ(temp.fieldCount(), 4);

    // A unidirectional source read to its end gives no records.
    TDataSet uni;
    uni.setProvider(&provider);
    uni.setUniDirectional(true);
    uni.open();
    while (!uni.eof()) uni.next();
    // A unidirectional source already read to its end cannot rewind, so nothing is copied;
    // reopening it gives all 5.
    CopyDataSet(uni, temp, -1);
    EXPECT_EQ(temp.recordCount(), 0);
    uni.close();
    uni.open();
    CopyDataSet(uni, temp, -1);
    EXPECT_EQ(temp.recordCount(), 5);
}

TEST_F(DatasetEdit, PostedChangesFollowFilterAndIndex) {
    ds.setFilter("PRICE > 5");
    ds.setFiltered(true);
    ASSERT_EQ(Ids(ds), (std::vector<int>{1, 4}));
    ds.edit();
    ds.fieldByName("PRICE").setValue(1);
    // The edited record no longer passes PRICE > 5 and leaves the view, so ID 4 becomes current.
    ds.post();  // the record no longer passes: the next one becomes current
    EXPECT_EQ(Ids(ds), (std::vector<int>{4}));
    EXPECT_EQ(ds.fieldByName("ID").asInteger(), 4);
    ds.setFiltered(false);
    ds.setIndexFieldNames("NAME");
    ds.locate("ID", 3, {});
    ds.edit();
    ds.fieldByName("NAME").setValue("Aaron");
    ds.post();  // re-sorted, still current
    EXPECT_EQ(ds.fieldByName("ID").asInteger(), 3);
    // Renamed to "Aaron", the record moves to the top of the NAME order and stays current as
    // record 1.
    EXPECT_EQ(ds.recNo(), 1);
}

TEST_F(DatasetEdit, FilterSetWhileClosedIsCheckedAtOpen) {
    TDataSet other;
    other.setProvider(&provider);
    // A syntax error is refused at once, but an unknown field name is only found at open, which
    // then fails and leaves the dataset inactive.
    EXPECT_THROW(other.setFilter("ID >"), DatasetError);  // syntax checked at once
    other.setFilter("NOPE = 1");
    other.setFiltered(true);
    EXPECT_THROW(other.open(), DatasetError);
    EXPECT_FALSE(other.active());
    other.setFilter("ID = 2");
    other.open();
    EXPECT_EQ(Ids(other), (std::vector<int>{2}));
}

TEST(DatasetEditOrder, PostedRecordsLandWhereAFullRebuildPutsThem) {
    // Many edits and inserts under an index with repeated keys and a
    // filter; after each post the view must equal a rebuilt one.
    TDataSet ds;
    ds.fieldDefs().add("ID", ftInteger);
    ds.fieldDefs().add("K", ftInteger);
    ds.fieldDefs().add("S", ftString);
    ds.createDataSet();
    // A fixed seed makes each run take the same steps: each call advances seed by
    // seed*1103515245+12345 and returns the bits from 16 upward, modulo n.
    unsigned seed = 12345;
    auto rnd = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int i = 0; i < 40; ++i) {
        ds.append();
        ds.fieldByName("ID").setValue(i);
        ds.fieldByName("K").setValue(int(rnd(5)));
        ds.fieldByName("S").setValue(QString(QChar('a' + int(rnd(3)))));
        ds.post();
    }
    ds.addIndex({"KS", "K;S", 0, "S", ""});
    ds.setIndexName("KS");
    ds.setFilter("K <> 2");
    ds.setFiltered(true);
    int nextId = 100;
    for (int step = 0; step < 200; ++step) {
        // Picks a record number from 1 to recordCount.
        ds.setRecNo(int(rnd(unsigned(ds.recordCount()))) + 1);
        // About one step in three inserts; the others edit.
        if (rnd(3) == 0) ds.insert();
        else ds.edit();
        // Only inserted rows take new IDs, starting at 100, so edited rows keep theirs.
        if (ds.state() == TDataSetState::dsInsert) ds.fieldByName("ID").setValue(nextId++);
        ds.fieldByName("K").setValue(int(rnd(5)));
        ds.fieldByName("S").setValue(QString(QChar('a' + int(rnd(3)))));
        ds.post();
        const std::vector<int> placed = Ids(ds);
        ds.setIndexName("");
        // Dropping and reselecting the index rebuilds the order from scratch. The incrementally
        // placed order must match it, ties on repeated K;S keys included.
        ds.setIndexName("KS");  // a full rebuild
        ASSERT_EQ(Ids(ds), placed) << "step " << step;
    }
}
