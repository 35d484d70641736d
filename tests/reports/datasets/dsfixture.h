// Shared set-up of the report dataset component tests: the script host with
// the program tables (SQLite or the throwaway PostgreSQL server), the report
// data module (which registers the component classes), a small shop
// database (customers and their orders) and connections to it on the
// layers, named as templates name them.
#pragma once

#include "data/connection.h"
#include "data/languagesettings.h"
#include "platform/report/reptemplate.h"
#include "reports/datasets/mxrepquery.h"
#include "reports/datasets/repdsclasses.h"
#include "reports/repdatamd.h"
#include "script/host/hostfixture.h"

#include <QSqlQuery>

namespace tamsel::test {

// CUST(ID, NAME, CITY) and ORDERS(ID, CUSTID, AMOUNT, ODATE) with an index
// on ORDERS.CUSTID; customer 4 has no orders.
inline void CreateShop(QSqlDatabase db) {
    const QStringList statements = {
        "create table CUST (ID integer primary key, NAME varchar(30), CITY varchar(20))",
        "create table ORDERS (ID integer primary key, CUSTID integer, AMOUNT double precision, ODATE date)",
        "create index ORDERS_CUST on ORDERS (CUSTID)",
        "insert into CUST values (1, 'Анна', 'Тула'), (2, 'Борис', 'Омск'), (3, 'Clara', 'Omsk'), (4, 'Denis', 'Тула')",
        "insert into ORDERS values (10, 2, 5.5, '2024-01-10'), (11, 1, 7.25, '2024-01-11'), (12, 2, 1, '2024-02-01'), "
        "(13, 3, 2, '2024-02-03'), (14, 1, 4, '2024-03-04'), (15, 2, 3, '2024-03-05')",
    };
    for (const QString& s : statements) {
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(s)) << q.lastError().text().toStdString() << "\n" << s.toStdString();
    }
}

class DataSetComponentFixture : public HostFixture {
protected:
    bool setUp(HostDb kind) {
        if (!setUpHost(kind))
            return false;
        data::SetLanguageLoaded(true); // boxes as the program shows them
        reports = std::make_unique<reports::TRepDataMd>();
        return true;
    }
    void tearDown() {
        reports.reset();
        tearDownHost();
        data::SetLanguageLoaded(false);
    }

    // The shop in a SQLite file of its own.
    QString shopFile() {
        const QString file = dir.filePath("shop.db");
        if (!QFile::exists(file)) {
            const int h = connect(2, "SHOPSETUP", {"DriverName=SQLite", "Database=" + file});
            CreateShop(md->Connections[h].Connection->database());
            data::FreeConnection(h);
        }
        return file;
    }
    // A connection of the layer on the shop file, or -1 (with a failure).
    int connect(int layer, const QString& name, const QStringList& lines, const QString& user = {},
                const QString& password = {}) {
        const int h = data::CreateConnectionFromLines(layer, name, name, lines);
        EXPECT_GE(h, 0) << name.toStdString();
        if (h >= 0) {
            EXPECT_TRUE(data::ConnectDatabase(h, user, password)) << data::LastConnectionError().toStdString();
        }
        return h;
    }
    int shopConnection(int layer, const QString& name) {
        const QString file = shopFile();
        switch (layer) {
        case 1: return connect(1, name, {"DATABASE NAME=" + file});
        case 2: return connect(2, name, {"DriverName=SQLite", "Database=" + file});
        case 3: return connect(3, name, {"ConnectionPath=" + file});
        case 5:
            return connect(5, name,
                           {"ConnectionString=Provider=MSDASQL.1;Extended Properties=\"Driver=SQLite3;Database=" +
                            file + "\""});
        default: return -1;
        }
    }

    // A component of the class added to the report under the name.
    template <class T> T* add(report::TRepReport& rep, const QString& name) {
        auto object = report::CreateNonVisualObject(T().ClassName());
        T* c = dynamic_cast<T*>(object.get());
        EXPECT_TRUE(c) << "class not registered";
        rep.AddDialogObject(std::move(object));
        c->SetProp("Name", name);
        return c;
    }

    // A band of 20 units holding one memo with the text.
    static void addBand(report::TRepPage& page, report::TRepBandType type, double top, const QString& dataSet,
                        const QString& text, const QString& memoName) {
        auto b = std::make_unique<report::TRepBand>();
        b->Name = memoName + "Band";
        b->Type = type;
        b->Top = top;
        b->Height = 20;
        b->DataSet = dataSet;
        auto memo = std::make_unique<report::TRepMemoView>();
        memo->Name = memoName;
        memo->Width = 600;
        memo->Height = 18;
        memo->Text = text;
        b->Objects.push_back(std::move(memo));
        page.Bands.push_back(std::move(b));
    }

    // A template row of MX_REP.
    void storeTemplate(int id, const QString& name, const QByteArray& data) {
        exec("insert into MX_REP (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, REPDATA) values (?, 0, ?, ?, 0, ?)",
             {id, name, name.toUpper(), data});
    }

    // The first column of every record (as texts), walking the component's dataset.
    static QStringList rows(reports::TMxRepDataSet& c, const QString& field = {}) {
        QStringList out;
        dataset::TDataSet& ds = c.DataSet();
        for (ds.first(); !ds.eof(); ds.next())
            out << (field.isEmpty() ? ds.field(0) : ds.fieldByName(field)).asString();
        return out;
    }

    // For each record of master, the detail's IDs joined by ",".
    static QStringList idsPerMaster(reports::TMxRepDataSet& master, reports::TMxRepDataSet& detail) {
        QStringList out;
        dataset::TDataSet& m = master.DataSet();
        for (m.first(); !m.eof(); m.next())
            out << rows(detail, "ID").join(",");
        return out;
    }

    std::unique_ptr<reports::TRepDataMd> reports;
};

class DataSetComponentTest : public ::testing::Test, public DataSetComponentFixture {
protected:
    void SetUp() override { ASSERT_TRUE(setUp(HostDb::SQLite)); }
    void TearDown() override { tearDown(); }
};

} // namespace tamsel::test
