// Scripts run against the SQLCONNECTION, STREAMWORK and SQLDATASET
// libraries: a fresh data module, a dbExpress connection file whose sections
// point at a new SQLite file and, on request, at a database of the throwaway
// PostgreSQL server, and an engine whose units are the standard library,
// the three libraries under test, SQL, and a LOG that collects its lines
// (the standard library with the date and time routines).
#pragma once

#include "data/datamd.h"
#include "script/engine/engine.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <string>

namespace tamsel::test {

struct TSqlScriptRun {
    quint16 compileCode = 0;
    quint16 code = 0;     // the error code after the run (0: success)
    QString param;        // the error's text
    QStringList lines;    // what WriteLog wrote
    // The lines as one text, so a failure shows them readably.
    std::string text() const { return lines.join(QLatin1Char('\n')).toStdString(); }
};

// Expected lines as one text, comparable with TSqlScriptRun::text().
inline std::string Lines(std::initializer_list<const char*> lines) {
    std::string s;
    bool first = true;
    for (const char* l : lines) {
        if (!first)
            s += '\n';
        s += l;
        first = false;
    }
    return s;
}

class SqlLibsFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The SQLite section SQLITE_ACC (dbExpress, new database file) with the
    // id texts of MX_GEN; extra lines go into the section too.
    void writeSqliteSection(const QStringList& extra = {});
    // The PostgreSQL section PG_ACC on database db; false (and a failure)
    // when the server is not there. The section is written for every layer
    // that reaches PostgreSQL: dbExpress (Qt's PostgreSQL driver named by
    // the drivers file), Oracle (the same driver) and ADO (ODBC through the
    // PostgreSQL ODBC driver, with the ODBC driver's options given: "K=V;..."),
    // so a script picks the kind by driver type.
    bool writePgSection(const QString& db, const QString& odbcOptions = QString());
    QString sqliteFile() const { return dir.filePath(QStringLiteral("acc.db")); }

    // Compiles and runs a script; the engine is reset afterwards.
    TSqlScriptRun run(const QString& script);

    QTemporaryDir dir;
    std::unique_ptr<data::TDataMd> md;
    engine::TScriptEngine engine;

private:
    void writeConnectionFile();
    QStringList sections_;
    QStringList oracleSections_;
    QStringList adoSections_;
};

// The id texts every test section carries.
extern const char* const kGetIdSQL;
extern const char* const kUpdateIdSQL;

} // namespace tamsel::test
