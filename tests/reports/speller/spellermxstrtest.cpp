// The speller loaded the way a login loads it: the rows of MX_STR selected
// by kind from the program's tables, each row's columns handed over as a
// record.
#include "data/schema.h"
#include "reports/speller.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace tamsel::reports;

namespace {

// Runs the query and turns each row into a scale row through ScaleRowFromRecord, keyed by the
// column names the driver reports. EXPECT is used rather than ASSERT because gtest's ASSERT macros
// need a function that returns void.
QList<TSpellerScaleRow> selectScaleRows(QSqlDatabase db, const QString& sql) {
    QList<TSpellerScaleRow> rows;
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    while (q.next()) {
        QVariantMap columns;
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i) columns.insert(r.fieldName(i), r.value(i));
        rows << ScaleRowFromRecord(columns);
    }
    return rows;
}

TEST(SpellerFromMxStr, ScalesOfTheProgramTable) {
    const QString name = QStringLiteral("speller_mxstr");
    {
        // Opens a named SQLite connection to an in-memory database. It is used only inside this
        // block, so the QSqlDatabase and query objects are destroyed before removeDatabase is
        // called below.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        QString error;
        ASSERT_TRUE(tamsel::data::CreateProgramTables(db, &error)) << error.toStdString();
        QSqlQuery q(db);
        ASSERT_TRUE(q.prepare(QStringLiteral(
            "insert into MX_STR (CODE, DESCR, ONAME1, ONAME2, ONAME3, OPOL, DNAME1, DNAME2, "
            "DNAME3, DPOL, ISINT) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")));
        // USD is stored with blanks around its code. Ordered by CODE, ' USD ' sorts before 'UAH'
        // because a blank precedes letters. The loader then trims it to USD, so the money names
        // come out as USD, UAH, and the blank after Доллар is trimmed as well.
        const QVariantList rows[] = {
            {" USD ", "Доллары", "Доллар ", "Доллара", "Долларов", "MS", "Цент", "Цента", "Центов", "MS", 0},
            {"UAH", "Гривны", "Гривна", "Гривны", "Гривен", "FS", "Копейка", "Копейки", "Копеек", "FD", 0},
            {"BOX", "Коробки", "Коробка", "Коробки", "Коробок", "FS", QVariant(), QVariant(), QVariant(), QVariant(), 1},
            {"LOT", "Лоты", "Лот", "Лота", "Лотов", "MD", QVariant(), QVariant(), QVariant(), QVariant(), 1},
        };
        for (const QVariantList& row : rows) {
            for (int i = 0; i < row.size(); ++i) q.bindValue(i, row.at(i));
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }

        TFormatSpeller speller;
        speller.SetThousandSeparator(QStringLiteral(" "));
        // ISINT splits the rows: 0 gives the money scales and 1 gives the integer scales.
        speller.LoadScales(
            selectScaleRows(db, QStringLiteral("select * from MX_STR where isint=0 order by CODE")),
            selectScaleRows(db, QStringLiteral("select * from MX_STR where isint=1 order by CODE")));
        EXPECT_EQ(speller.MoneyNames(), QStringList({"USD", "UAH"}));
        EXPECT_EQ(speller.IntNames(), QStringList({"BOX", "LOT"}));
        EXPECT_EQ(speller.MoneyCaptions().at(0), QStringLiteral("Доллары"));

        // The first row of each kind is the default scale.
        EXPECT_EQ(speller.SpellMoney(21.21).toStdString(),
                  "Двадцать один доллар двадцать один цент");
        EXPECT_EQ(speller.SpellInteger(22).toStdString(), "Двадцать две коробки");
        // The amount 1002.50 passes as text to stay exact, and uah is found despite its lower
        // case. LOT then writes its units in digits with the blank separator.
        EXPECT_EQ(SpellMoneyByScale(&speller, QStringLiteral("uah"), TCurrency::FromText("1002.50")).toStdString(),
                  "Одна тысяча две гривны 50 копеек");
        EXPECT_EQ(SpellIntegerByScale(&speller, 1000001, QStringLiteral("LOT")).toStdString(),
                  "1 000 001 лот");
        // The built-in scales are gone once the table's rows are loaded.
        EXPECT_EQ(SpellMoneyByScale(&speller, QStringLiteral("RUR"), TCurrency::FromUnits(5)).toStdString(),
                  "Пять гривен 00 копеек");
    }
    // Called outside the block, after every copy of the connection is gone, so Qt does not report
    // the connection as still in use.
    QSqlDatabase::removeDatabase(name);
}

} // namespace
