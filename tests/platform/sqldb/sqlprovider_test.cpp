// Which table a query writes back to, and which names may stand for a table
// or procedure in generated SQL.
#include "platform/sqldb/sqlerror.h"
#include "platform/sqldb/sqlprovider.h"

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
