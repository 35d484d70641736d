// A login world for the workbench tests: a database with the program's
// tables, groups, users, menu and rights, and the ini files (local, connect,
// connection, drivers, conversion, language) that name it, on SQLite or on
// the throwaway PostgreSQL server.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

class QSqlDatabase;

namespace tamsel::test {

struct LoginWorld {
    QTemporaryDir dir;
    QString programFile; // dir/tamsel: its local ini is dir/tamselW.ini
    QString error;

    // Accounts: "admin"/"admin-pw" (group 1), "user"/"user-pw" (group 2, may
    // run the script ADDROW), "nogroup"/"nogroup-pw" (no group). The menu:
    // folder "Папка" with the leaves "Пункт" (HELLO, granted to group 2) and
    // "Секрет" (SECRET, not granted).
    // Connection sections: MAIN (offered), BADSQL (offered; its user-info SQL
    // fails), HIDDEN (not offered: MXCanBeDefault false).
    bool BuildSqlite();
    bool BuildPostgres(const QString& database);

    // Adds a stored script row to MX_SCR of the world's database.
    bool AddScript(const QString& name, const QString& text);
    // Sets a key of the connection section MAIN in the connection file.
    bool SetMainKey(const QString& key, const QString& value);
    // Runs statements on the world's database.
    bool Exec(const QString& sql);
    // The first column of the first row of a query ("" when none).
    QString Query(const QString& sql);

    QString localIni() const;
    bool postgres = false;
    QString pgDatabase;
    QString sqliteFile;

private:
    bool withDatabase(const std::function<bool(QSqlDatabase&)>& work);
    bool fill(const QString& connectionName);
    bool writeInis(const QStringList& mainSection);
};

} // namespace tamsel::test
