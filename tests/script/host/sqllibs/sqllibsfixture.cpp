/*
 * Prepares and runs the scripts of the SQL library tests. SetUp points the local settings' four
 * connection and driver file paths into a temporary directory, writes the drivers file, and writes
 * the three connection files from still-empty section lists. writeSqliteSection and writePgSection
 * then add sections, and each call rewrites all three files. The engine asks `units` for each unit
 * a script names, and `units` registers the matching libraries. `run` points the shared log at the
 * result's lines for one script only and resets the engine afterwards, so each run starts from an
 * empty runtime.
 */
#include "sqllibsfixture.h"

#include "data/localsettings.h"
#include "script/engine/datetime_library.h"
#include "script/host/hoststate.h"
#include "script/host/lib_sql.h"
#include "script/host/lib_sqlconnection.h"
#include "script/host/lib_sqldataset.h"
#include "script/host/lib_streamwork.h"
#include "support/pgserver.h"
#include "support/testfiles.h"

#include <QFile>

namespace tamsel::test {

using namespace tamsel::engine;

// Both the SQLite and the PostgreSQL sections carry these texts as MXSQLGetId and MXSQLUpdateId.
const char* const kGetIdSQL = "select VAL+1 as ID from MX_GEN where NAME='#GETID'";
const char* const kUpdateIdSQL = "update MX_GEN set VAL=VAL+1 where NAME='#GETID'";

namespace {

// Non-null only while `run` executes a script; a WriteLog call at any other time is dropped.
QStringList* g_log = nullptr;

// Appends the first argument as a string, after following a variable reference, and always reports
// success with 0.
quint16 writeLog(TScriptEngine*, void*, TProcedure*, TVarList* params, TScriptVariant*) {
    if (g_log)
        g_log->append(GetVarString(FollowVarRef(GetVarListValue(params, 0))));
    return 0;
}

// Set as the engine's OnUnitRequest, so it is called once for each unit a script's uses clause
// names; a name not listed returns erUnitNotFound.
quint16 units(void*, TScriptEngine* e, const QString& name) {
    if (name == QLatin1String("SYSTEM")) {
        e->RegisterStdLibrary(false);
        e->RegisterErrorLibrary();
        engine::RegisterDateTimeLibrary(e); // Now, for values of the machine's clock
    } else if (name == QLatin1String("SQLCONNECTION")) {
        host::RegisterSqlConnectionLibrary(e);
    } else if (name == QLatin1String("STREAMWORK")) {
        host::RegisterStreamWorkLibrary(e);
    } else if (name == QLatin1String("SQLDATASET")) {
        host::RegisterSqlDataSetLibrary(e);
    } else if (name == QLatin1String("SQL")) {
        host::RegisterSqlUnit(e);
    } else if (name == QLatin1String("LOG")) {
        // LOG is a single native procedure bound to writeLog, with no user data.
        e->RegisterNativeFunction(writeLog, QStringLiteral("procedure WriteLog(s:string)"), nullptr);
    } else {
        return erUnitNotFound;
    }
    return 0;
}

// False when the text cannot be written or the owner-only read/write permissions cannot be set.
bool writePrivateFile(const QString& path, const QString& text) {
    if (!writeTextFile(path, text))
        return false;
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

// An ASSERT here only returns from SetUp, so the checks that follow are skipped when the temporary
// directory is missing.
void SqlLibsFixture::SetUp() {
    ASSERT_TRUE(dir.isValid());
    md = std::make_unique<data::TDataMd>();
    engine.OnUnitRequest = units;
    // The error text lives at namespace scope, so it is cleared here to keep an earlier test's
    // text out of this one.
    host::LastErrorText.clear();
    data::TLocalSettings& s = data::LocalSettings();
    s.DBXConnectFile = dir.filePath(QStringLiteral("dbxconnections.ini"));
    s.DBXDriversFile = dir.filePath(QStringLiteral("dbxdrivers.ini"));
    s.DOAConnectFile = dir.filePath(QStringLiteral("doaconnections.ini"));
    s.ADOConnectFile = dir.filePath(QStringLiteral("adoconnections.ini"));
    ASSERT_TRUE(writePrivateFile(s.DBXDriversFile, QStringLiteral("[SQLite]\nMXQtDriver=QSQLITE\n\n"
                                                                  "[PostgreSQL]\nMXQtDriver=QPSQL\n")));
    // The section lists are still empty here, so the three connection files start out empty.
    writeConnectionFile();
}

// The engine's runtime is reset first, then the data module's objects are freed and the module is
// destroyed, and finally the local settings are restored.
void SqlLibsFixture::TearDown() {
    engine.ResetRuntime();
    md->FreeAllObjects();
    md.reset();
    data::ResetLocalSettings();
}

void SqlLibsFixture::writeConnectionFile() {
    const data::TLocalSettings& s = data::LocalSettings();
    // The whole of each list is written every time, so sections added by earlier calls stay in the
    // files.
    ASSERT_TRUE(writePrivateFile(s.DBXConnectFile, sections_.join(QStringLiteral("\n"))));
    ASSERT_TRUE(writePrivateFile(s.DOAConnectFile, oracleSections_.join(QStringLiteral("\n"))));
    ASSERT_TRUE(writePrivateFile(s.ADOConnectFile, adoSections_.join(QStringLiteral("\n"))));
}

void SqlLibsFixture::writeSqliteSection(const QStringList& extra) {
    QStringList lines{QStringLiteral("[SQLITE_ACC]"), QStringLiteral("DriverName=SQLite"),
                      QStringLiteral("Database=") + sqliteFile(),
                      QStringLiteral("MXSQLGetId=") + QString::fromLatin1(kGetIdSQL),
                      QStringLiteral("MXSQLUpdateId=") + QString::fromLatin1(kUpdateIdSQL)};
    // The empty string after each section turns into a blank line between sections once the list
    // is joined with newlines.
    sections_ << lines + extra << QString();
    writeConnectionFile();
}

// Only a missing server returns false; a failed createDatabase is recorded as a failure, but the
// sections are still written.
bool SqlLibsFixture::writePgSection(const QString& db, const QString& odbcOptions) {
    PgServer& pg = PgServer::instance();
    EXPECT_TRUE(pg.ok()) << pg.error().toStdString();
    if (!pg.ok())
        return false;
    EXPECT_TRUE(pg.createDatabase(db)) << pg.error().toStdString();
    sections_ << QStringLiteral("[PG_ACC]") << QStringLiteral("DriverName=PostgreSQL")
              << QStringLiteral("HostName=") + pg.host() << QStringLiteral("MXQtPort=%1").arg(pg.port())
              << QStringLiteral("Database=") + db << QStringLiteral("MXSQLGetId=") + QString::fromLatin1(kGetIdSQL)
              << QStringLiteral("MXSQLUpdateId=") + QString::fromLatin1(kUpdateIdSQL) << QString();
    // The Oracle layer reaches the same database by host:port/database, for example
    // "localhost:5432/db".
    oracleSections_ << QStringLiteral("[PG_ACC]")
                    << QStringLiteral("LogonDatabase=%1:%2/%3").arg(pg.host()).arg(pg.port()).arg(db) << QString();
    // The ODBC options are placed after the database name behind a ';' only when given: options
    // "A=1" give "Database=db;A=1". #USERNAME and #PASSWORD stay in the text literally.
    adoSections_ << QStringLiteral("[PG_ACC]")
                 << QStringLiteral("ConnectionString=Provider=MSDASQL.1;User ID=#USERNAME;Password=#PASSWORD;"
                                   "Extended Properties=\"Driver=PostgreSQL Unicode;Server=%1;Port=%2;Database=%3%4\"")
                        .arg(pg.host())
                        .arg(pg.port())
                        .arg(db, odbcOptions.isEmpty() ? QString() : QLatin1Char(';') + odbcOptions)
                 << QString();
    writeConnectionFile();
    return true;
}

// compileCode comes from LoadSource, and main runs only when that is 0. The error code and text
// are read either way, then the runtime is reset and the log pointer is cleared.
TSqlScriptRun SqlLibsFixture::run(const QString& script) {
    TSqlScriptRun r;
    g_log = &r.lines;
    r.compileCode = engine.LoadSource(script);
    if (r.compileCode == 0)
        engine.ExecuteMain();
    r.code = engine.LastErrorCode();
    r.param = engine.LastErrorParam();
    engine.ResetRuntime();
    g_log = nullptr;
    return r;
}

} // namespace tamsel::test
