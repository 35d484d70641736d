// Shared set-up of the picker tests: the script host on a fresh SQLite
// database (tests/script/host/hostfixture.h) holding a table of clients with
// Cyrillic names, and a driver that acts on the next modal window.
//
//   CLIENTS (ID, NAME, CITY)
//     1  Иванов Иван       Москва
//     2  Иваненко Олег     Киев
//     3  Петров Пётр       Москва
//     4  Сидорова Анна     Тверь
//     5  О'Брайен Патрик   Дублин
//     -  Без кода          Москва      (ID is Null)
#pragma once

#include "script/host/hostfixture.h"
#include "support/widgets/keys.h"
#include "support/widgets/modal.h"

namespace tamsel::test {

inline void CreateClients(HostFixture& f) {
    f.exec("create table CLIENTS (ID integer, NAME varchar(60), CITY varchar(40))");
    const QList<QVariantList> rows = {{1, "Иванов Иван", "Москва"},     {2, "Иваненко Олег", "Киев"},
                                      {3, "Петров Пётр", "Москва"},     {4, "Сидорова Анна", "Тверь"},
                                      {5, "О'Брайен Патрик", "Дублин"}, {QVariant(), "Без кода", "Москва"}};
    for (const QVariantList& row : rows)
        f.exec("insert into CLIENTS (ID, NAME, CITY) values (?, ?, ?)", row);
}

class PickerTest : public ::testing::Test, public HostFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(setUpHost(HostDb::SQLite));
        CreateClients(*this);
    }
    void TearDown() override {
        EndModalDrivers();
        tearDownHost();
    }
};

} // namespace tamsel::test
