// Persistent fields, lookup fields, key ranges and master-detail links.
#include "platform/dataset/dataset.h"
#include "memprovider.h"

#include <gtest/gtest.h>
#include <memory>

using namespace tamsel::dataset;
using namespace tamsel::dataset::test;

namespace {

// ORDERS: ID, CUSTID, AMOUNT (six orders of customers 1..3, none of 4).
void FillOrders(MemProvider& p) {
    // The columns are ID, CUSTID and AMOUNT.
    p.columns = {{"ID", ftInteger}, {"CUSTID", ftInteger}, {"AMOUNT", ftFloat}};
    // Customer 1 has orders 11 and 14, customer 2 has 10, 12 and 15, and customer 3 has 13. The
    // later expectations rest on these groups.
    p.rows = {{10, 2, 5.0}, {11, 1, 7.5}, {12, 2, 1.0}, {13, 3, 2.0}, {14, 1, 4.0}, {15, 2, 3.0}};
}

// A query whose rows are the orders of the customer its CUSTID parameter names.
class OrdersOfCustomer : public TDataSetProvider {
public:
    // all holds the whole table; opens counts how often the query runs.
    MemProvider all;
    int opens = 0;
    OrdersOfCustomer() { FillOrders(all); }
    // Rebuilds the field definitions from all's columns, then loads only the rows whose CUSTID
    // equals the CUSTID parameter. A Null parameter loads no rows.
    void openDataSet(TDataSet& ds) override {
        ++opens;
        ds.fieldDefs().clear();
        for (const MemColumn& c : all.columns) ds.fieldDefs().add(c.name, c.type);
        ds.beginLoad();
        const TParam& p = ds.params().paramByName("CUSTID");
        for (const auto& r : all.rows)
            if (p.value().isValid() && r[1].toInt() == p.asInteger()) {
                QVariant* cells = ds.appendLoadRow();
                // Cells are copied by position, so row values follow the column order.
                for (size_t i = 0; i < r.size(); ++i) cells[i] = r[i];
            }
    }
};

// Moves the cursor through every record and leaves it at eof, unlike Ids, which returns to the
// starting record.
std::vector<int> Column(TDataSet& ds, const char* name) {
    std::vector<int> out;
    for (ds.first(); !ds.eof(); ds.next()) out.push_back(int(ds.fieldByName(name).asInteger()));
    return out;
}

} // namespace

TEST(DatasetPersistentFields, OpenKeepsExactlyTheListedFieldsInTheirOrderAndTypes) {
    PeopleDataSet people;
    people.ds.close();
    // The listed order (NAME, then ID) replaces the provider's column order, and ID is asked for
    // as ftLargeint, so its value arrives as a LongLong.
    people.ds.persistentFields().add("NAME", ftString, 20);
    people.ds.persistentFields().add("ID", ftLargeint);
    people.ds.open();
    ASSERT_EQ(people.ds.fieldNames(), QStringList({"NAME", "ID"}));
    EXPECT_EQ(people.ds.fieldByName("ID").dataType(), ftLargeint);
    EXPECT_EQ(people.ds.fieldByName("ID").value().typeId(), QMetaType::LongLong);
    people.ds.last();
    EXPECT_EQ(people.ds.fieldByName("NAME").asString(), "dmitry");
    // field(1) is ID because persistent fields keep their listed order.
    EXPECT_EQ(people.ds.field(1).asInteger(), 5);
    EXPECT_EQ(people.ds.findField("PRICE"), nullptr);

    // A field the result lacks fails the open and leaves the dataset closed.
    people.ds.close();
    // The provider has no MISSING column.
    people.ds.persistentFields().add("MISSING", ftString);
    try {
        people.ds.open();
        FAIL() << "opened without column MISSING";
    } catch (const DatasetError& e) {
        EXPECT_EQ(e.message(), "Field 'MISSING' not found");
    }
    EXPECT_FALSE(people.ds.active());
}

TEST(DatasetPersistentFields, StringFieldsOnlyTurnsEveryColumnIntoText) {
    PeopleDataSet people;
    people.ds.close();
    // Must be set while closed; it takes effect at open.
    people.ds.setStringFieldsOnly(true);
    people.ds.open();
    for (int i = 0; i < people.ds.fieldCount(); ++i)
        EXPECT_EQ(people.ds.field(i).dataType(), ftString) << i;
    EXPECT_EQ(people.ds.fieldByName("BORN").value().typeId(), QMetaType::QString);
    // A date column becomes the same text VariantToText gives for the date.
    EXPECT_EQ(people.ds.fieldByName("BORN").asString(), VariantToText(QDate(1990, 1, 5)));
    EXPECT_EQ(people.ds.fieldByName("ID").value(), QVariant(QString("1")));
}

TEST(DatasetLookupFields, ValueComesFromTheLookupDatasetWhichMayGoAway) {
    auto people = std::make_unique<PeopleDataSet>();
    MemProvider ordersData;
    FillOrders(ordersData);
    TDataSet orders;
    orders.setProvider(&ordersData);
    orders.persistentFields().add("ID", ftInteger);
    orders.persistentFields().add("CUSTID", ftInteger);
    // The lookup takes the order's CUSTID, finds the record whose ID equals it in the lookup
    // dataset, and reads that record's NAME.
    TFieldDef& name = orders.persistentFields().add("CUSTNAME", ftString, 20, false, TFieldKind::fkLookup);
    name.keyFields = "CUSTID";
    name.lookupKeyFields = "ID";
    name.lookupResultField = "NAME";
    orders.open();
    EXPECT_TRUE(orders.fieldByName("CUSTNAME").isLookup());
    EXPECT_TRUE(orders.fieldByName("CUSTNAME").isNull()); // no lookup dataset yet

    orders.setLookupDataSet("CUSTNAME", &people->ds);
    QStringList names;
    for (orders.first(); !orders.eof(); orders.next()) names << orders.fieldByName("CUSTNAME").asString();
    // The orders' CUSTIDs 2, 1, 2, 3, 1, 2 give these names.
    EXPECT_EQ(names, QStringList({"Boris", "anna", "Boris", "clara", "anna", "Boris"}));
    EXPECT_EQ(people->ds.recNo(), 1); // looking up does not move the lookup dataset

    // Filters and indexes see lookup values; they cannot be written.
    orders.setIndexFieldNames("CUSTNAME;ID");
    EXPECT_EQ(Column(orders, "ID"), std::vector<int>({10, 12, 15, 11, 14, 13}));
    orders.first();
    orders.edit();
    // A lookup field is read only.
    EXPECT_THROW(orders.fieldByName("CUSTNAME").setValue("x"), DatasetError);
    orders.cancel();
    // ID is not a lookup field, so it cannot take a lookup dataset.
    EXPECT_THROW(orders.setLookupDataSet("ID", &people->ds), DatasetError);

    // Destroying the PeopleDataSet also destroys its dataset.
    people.reset(); // the lookup dataset is destroyed: the field reads Null, nothing dangles
    orders.first();
    EXPECT_TRUE(orders.fieldByName("CUSTNAME").isNull());
    orders.close();
    orders.open();
    EXPECT_TRUE(orders.fieldByName("CUSTNAME").isNull());
}

TEST(DatasetRanges, RangeOnTheActiveIndexKeepsTheKeysBetweenStartAndEnd) {
    MemProvider data;
    FillOrders(data);
    TDataSet ds;
    ds.setProvider(&data);
    // The range may be set before open, but open then needs an active index.
    ds.setRange({"11"}, {13}); // texts are taken as the key field's type
    EXPECT_THROW(ds.open(), DatasetError); // no active index
    ds.setIndexFieldNames("ID");
    ds.open();
    // Both ends are inclusive: 11 to 13.
    EXPECT_EQ(Column(ds, "ID"), std::vector<int>({11, 12, 13}));
    ds.setRange({}, {12}); // open start
    EXPECT_EQ(Column(ds, "ID"), std::vector<int>({10, 11, 12}));
    ds.setIndexFieldNames("CUSTID;ID"); // two key fields, compared in order
    // Keys are ordered (1,11), (1,14), (2,10), (2,12), (2,15), (3,13), and the range (1,14) to
    // (2,10) keeps the two in between, inclusive.
    ds.setRange({1, 14}, {2, 10});
    EXPECT_EQ(Column(ds, "ID"), std::vector<int>({14, 10}));
    ds.cancelRange();
    EXPECT_EQ(ds.recordCount(), 6);
    ds.setIndexFieldNames("");
    // Without an index a range is refused, and any range already set is dropped.
    EXPECT_THROW(ds.setRange({1}, {2}), DatasetError);
    EXPECT_FALSE(ds.hasRange());
}

TEST(DatasetMasterDetail, RangeLinkFollowsTheMasterRecord) {
    PeopleDataSet people;
    MemProvider data;
    FillOrders(data);
    TDataSet orders;
    orders.setProvider(&data);
    orders.setIndexFieldNames("CUSTID");
    // Each master record keeps only the orders whose CUSTID, the active index field, equals the
    // master's ID.
    orders.setMasterRange(&people.ds, "ID");
    orders.open();
    std::vector<std::vector<int>> seen;
    for (people.ds.first(); !people.ds.eof(); people.ds.next()) seen.push_back(Column(orders, "ID"));
    // Customers 4 and 5 have no orders.
    EXPECT_EQ(seen, std::vector<std::vector<int>>({{11, 14}, {10, 12, 15}, {13}, {}, {}}));
    // From eof, prior returns to the last person, ID 5, who has no orders.
    people.ds.prior(); // scrolling back works too
    EXPECT_EQ(Column(orders, "ID"), std::vector<int>({}));
    people.ds.first();
    EXPECT_EQ(Column(orders, "ID"), std::vector<int>({11, 14}));
    // A closed master has no current record, so the detail shows nothing.
    people.ds.close(); // no master record, no detail records
    EXPECT_EQ(orders.recordCount(), 0);
    orders.clearMaster();
    EXPECT_EQ(orders.recordCount(), 6);
    // A dataset cannot be its own master.
    EXPECT_THROW(orders.setMasterRange(&orders, "ID"), DatasetError);
}

TEST(DatasetMasterDetail, ParameterLinkOpensTheDetailAgainOnlyWhenTheValueChanges) {
    MemProvider masterData;
    masterData.columns = {{"CUSTID", ftInteger}};
    // Customer 1 appears twice in a row, so the second visit leaves the parameter unchanged.
    masterData.rows = {{1}, {1}, {2}, {3}};
    TDataSet master;
    master.setProvider(&masterData);
    master.open();
    OrdersOfCustomer query;
    TDataSet detail;
    detail.setProvider(&query);
    detail.setCommandText("select * from ORDERS where CUSTID = :CUSTID");
    // The detail's CUSTID parameter takes its value from the master's current record.
    detail.setMasterParams(&master);
    detail.open();
    std::vector<std::vector<int>> seen;
    for (master.first(); !master.eof(); master.next()) seen.push_back(Column(detail, "ID"));
    EXPECT_EQ(seen, std::vector<std::vector<int>>({{11, 14}, {11, 14}, {10, 12, 15}, {13}}));
    // The query runs for customer 1 at open, then for 2 and for 3, which makes three runs. The
    // repeated 1 does not run it.
    EXPECT_EQ(query.opens, 3); // the second customer 1 did not run the query again

    // A bound parameter keeps its own value.
    detail.params().at(0).setBound(true);
    detail.params().at(0).setValue(3);
    master.first();
    detail.close();
    detail.open();
    EXPECT_EQ(Column(detail, "ID"), std::vector<int>({13}));
    const int opens = query.opens;
    master.next();
    master.next();
    EXPECT_EQ(query.opens, opens);
}

TEST(DatasetMasterDetail, DestroyedMasterEndsTheLink) {
    auto people = std::make_unique<PeopleDataSet>();
    MemProvider data;
    FillOrders(data);
    TDataSet orders;
    orders.setProvider(&data);
    orders.setIndexFieldNames("CUSTID");
    orders.setMasterRange(&people->ds, "ID");
    orders.open();
    // The master is destroyed while still linked.
    people.reset();
    EXPECT_EQ(orders.master(), nullptr);
    orders.close();
    orders.open();
    // Without a master, the detail shows all six orders.
    EXPECT_EQ(orders.recordCount(), 6);
}
