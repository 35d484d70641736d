// Which table a query writes back to, and which names may stand for a table
// or procedure in generated SQL.
#include "platform/sqldb/sqlerror.h"
#include "platform/sqldb/sqlprovider.h"

#include <QTemporaryDir>
#include <functional>

#include <gtest/gtest.h>

using namespace tamsel::sqldb;

TEST(SqldbWriteBack, TableOfSelect) {
    struct Case {
        const char* sql;
        const char* table;
    } cases[] = {
        {"select * from orders", "orders"},
        {"SELECT id, name FROM Orders o WHERE id = :ID order by 1", "Orders"},
        {"select * from sales.orders where x in (1, 2)", "sales.orders"},
        {"select a.* from orders a join items b on a.id = b.id", ""},
        {"select * from orders, items", ""},
        {"insert into orders values (1)", ""},
        {"select 1", ""},
        {"select *\nfrom\n  orders\nlimit 5", "orders"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TableOfSelect(c.sql), QString(c.table)) << c.sql;
}

TEST(SqldbWriteBack, ObjectNamesAreIdentifiersOnly) {
    EXPECT_EQ(CheckObjectName(" orders "), "orders");
    EXPECT_EQ(CheckObjectName("s.orders_2"), "s.orders_2");
    for (const char* bad : {"", "1orders", "orders; drop table x", "a b", "a.b.c", "\"q\""}) {
        try {
            CheckObjectName(bad);
            ADD_FAILURE() << bad << " accepted";
        } catch (const SqlError& e) {
            // In the program's language, naming the name.
            EXPECT_EQ(e.message(), QStringLiteral("Недопустимое имя таблицы или процедуры: \"%1\"").arg(bad)) << bad;
        }
    }
}

// What a dataset meets on a connection that is not open, a procedure on a
// database without procedures and a parameter the dataset lacks: said in
// the program's language.
TEST(SqldbWriteBack, RefusalsAreInTheProgramsLanguage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ConnectParams p;
    p.qtDriver = QStringLiteral("QSQLITE");
    p.database = dir.filePath(QStringLiteral("refusals.db"));
    Connection c(p);
    const auto message = [](const std::function<void()>& work) {
        try {
            work();
        } catch (const SqlError& e) {
            return e.message();
        } catch (const tamsel::dataset::DatasetError& e) {
            return e.message();
        }
        return QStringLiteral("<no error>");
    };
    tamsel::dataset::TDataSet ds;
    SqlProvider provider([&]() -> Connection& { return c; }, SourceKind::Query);
    ds.setProvider(&provider);
    ds.setCommandText(QStringLiteral("select :A as a"));
    EXPECT_EQ(message([&] { ds.open(); }), QStringLiteral("Соединение с базой данных не открыто"));
    ASSERT_TRUE(c.open(QString(), QString())) << c.lastError().toStdString();
    ds.params().clear();
    EXPECT_EQ(message([&] { ds.open(); }), QStringLiteral("Параметр 'A' не найден"));
    tamsel::dataset::TParams params;
    EXPECT_EQ(message([&] { DescribeProcedure(c, QStringLiteral("p"), params); }),
              QStringLiteral("Хранимые процедуры недоступны в SQLite"));
    EXPECT_EQ(message([&] { params.at(3); }), QStringLiteral("Индекс параметра 3 вне допустимых границ"));
    ds.setProvider(nullptr);
}
