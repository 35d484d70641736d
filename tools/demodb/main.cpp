// demodb: builds the embedded demo database (SQLite) with every program
// table, an administrator and a user, a menu tree, a few stored scripts, an
// ini text, a report template and a cube template (each tree in a root folder, as every tree
// starts with one) and the number-speller scales, and writes the local, connect,
// connection, drivers, conversion and language ini files that point at it.
//
//   demodb [--settings FILE] [--program PROGRAM] OUTPUT_FOLDER
//
// The content comes from a settings file (default: demo.ini beside this
// source); the accounts' passwords are taken from there and stored only as
// bcrypt hashes ("$2a$"). The local ini file is written beside PROGRAM and
// named after it when --program is given, else into OUTPUT_FOLDER as
// tamselW.ini. Ini files there already keep the sections the demo does not
// write (a connection the user added to dbx.ini, its driver in
// dbxdrivers.ini); the demo's own sections are written anew, and the local
// ini file keeps every key the demo does not set. An existing demo database
// in OUTPUT_FOLDER is replaced, and
// only by a whole new one: the database file is written last, through a
// temporary file, so that a build that fails (a full disk, a file-size
// limit) says which file and why and leaves no database that tools/start
// would take for a built demo.
#include "base/filesizesignal.h"
#include "base/standardstreams.h"
#include "base/systemreason.h"
#include "base/writeall.h"
#include "data/localsettings.h"
#include "data/passwords.h"
#include "data/schema.h"
#include "platform/ini/inifile.h"
#include "platform/sqldb/sqliteapi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sqlite3.h>
#include <stdexcept>
#include <stdlib.h>
#include <unistd.h>

using tamsel::data::NextProgramId;
using tamsel::ini::IniFile;

namespace {

[[noreturn]] void fail(const QString& text) { throw std::runtime_error(text.toStdString()); }

// Runs one statement with positional values bound.
void exec(QSqlDatabase& db, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q(db);
    if (!q.prepare(sql))
        fail(q.lastError().text() + QStringLiteral("\n") + sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        fail(q.lastError().text() + QStringLiteral("\n") + sql);
}

// The lines of an ini file the demo writes, followed by the sections of the
// file there already that it does not write (connections and drivers the
// user added, each with its comments, in its place among them). The demo's
// own sections, and what stands before the first section, are written anew.
QStringList withSectionsKept(const QString& file, const QStringList& lines) {
    IniFile ours;
    ours.setLines(lines);
    IniFile there(file);
    if (there.readFailed())
        fail(QStringLiteral("cannot read %1: %2").arg(file, there.errorString()));
    if (there.sections().isEmpty())
        return lines;
    for (const QString& section : ours.sections())
        while (there.sectionExists(section))
            there.eraseSection(section);
    // From the first section header on: the leading lines were the demo's.
    QStringList kept = there.lines();
    while (!kept.isEmpty()) {
        const QString first = kept.first().trimmed();
        if (first.size() >= 2 && first.startsWith(QLatin1Char('[')) && first.endsWith(QLatin1Char(']')))
            break;
        kept.removeFirst();
    }
    return lines + kept;
}

void writeIni(const QString& file, const QStringList& lines, bool secret = false) {
    IniFile ini;
    ini.setLines(withSectionsKept(file, lines));
    if (!ini.saveAs(file))
        fail(QStringLiteral("cannot write %1: %2").arg(file, ini.errorString()));
    // Connection files hold passwords: only their owner may read them.
    QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner;
    if (!secret)
        p |= QFile::ReadGroup | QFile::ReadOther;
    QFile::setPermissions(file, p);
}

// The whole database as SQLite keeps it in a file.
QByteArray databaseImage(const QSqlDatabase& db) {
    sqlite3_int64 size = 0;
    unsigned char* bytes = sqlite3_serialize(tamsel::sqldb::SqliteHandle(db), "main", &size, 0);
    if (!bytes)
        fail(QStringLiteral("out of memory"));
    QByteArray image(reinterpret_cast<const char*>(bytes), qsizetype(size));
    sqlite3_free(bytes);
    return image;
}

// Writes the database as `file`: into a temporary file beside it, its
// owner's alone from the start (the database holds the accounts' password
// hashes), that takes the name only once every byte is on the disk. A
// failure names the file and the system's reason, and leaves no temporary
// file and an older database as it was.
void writeDatabaseFile(const QString& file, const QByteArray& image) {
    const QByteArray name = QFile::encodeName(file);
    QByteArray temporary = name + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        fail(QStringLiteral("cannot write %1: %2").arg(file, tamsel::base::SystemReason(errno)));
    int error = tamsel::base::WriteAll(fd, image.constData(), size_t(image.size()));
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.constData(), name.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        fail(QStringLiteral("cannot write %1: %2").arg(file, tamsel::base::SystemReason(error)));
    }
}

QString readText(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1").arg(file));
    return QString::fromUtf8(f.readAll());
}

struct Builder {
    IniFile settings;
    QString settingsDir;
    QSqlDatabase db;

    QString value(const QString& section, const QString& key) const { return settings.readString(section, key); }

    void groupsAndUsers() {
        for (const QString& key : settings.keys(QStringLiteral("Groups"))) {
            const qint64 id = NextProgramId(db, QStringLiteral("MX_USID"));
            if (QString::number(id) != key)
                fail(QStringLiteral("group %1 would get id %2; list the groups as 1, 2, ...").arg(key).arg(id));
            const QString name = value(QStringLiteral("Groups"), key);
            exec(db, QStringLiteral("insert into MX_USGR (ID, NAME, NAMEUP, DESCR) values (?, ?, ?, ?)"),
                 {id, name, name.trimmed().toUpper(), name});
        }
        const struct {
            const char* section;
            int group;
        } accounts[] = {{"Administrator", 1}, {"User", 2}};
        for (const auto& a : accounts) {
            const QString s = QLatin1String(a.section);
            const QString name = value(s, QStringLiteral("Name")).trimmed();
            if (name.isEmpty())
                fail(QStringLiteral("[%1] Name is empty").arg(s));
            const qint64 id = NextProgramId(db, QStringLiteral("MX_USID"));
            exec(db,
                 QStringLiteral("insert into MX_US (ID, NAME, NAMEUP, DESCR, DBNAME, DBPASS, NAMEPASS) "
                                "values (?, ?, ?, ?, ?, ?, ?)"),
                 {id, name, name.toUpper(), value(s, QStringLiteral("Descr")), value(s, QStringLiteral("DbUser")),
                  value(s, QStringLiteral("DbPassword")), tamsel::data::HashPassword(value(s, QStringLiteral("Password")))});
            exec(db, QStringLiteral("insert into MX_USGRU (IDUS, IDUSGR) values (?, ?)"), {id, a.group});
        }
    }

    // Every tree starts with a folder at its root: the first root node of a
    // tree can be neither deleted nor turned into a leaf, and new nodes go
    // into the folder of the selected node. Returns the folder's id.
    qint64 rootFolder(const QString& table, const QString& generator, const QString& key) {
        const QString name = value(QStringLiteral("Folders"), key).trimmed();
        if (name.isEmpty())
            fail(QStringLiteral("[Folders] %1 is empty").arg(key));
        const qint64 id = NextProgramId(db, generator);
        exec(db,
             QStringLiteral("insert into %1 (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, DESCR) values (?, 0, ?, ?, 1, ?)")
                 .arg(table),
             {id, name, name.toUpper(), name});
        return id;
    }

    // The stored texts of a settings section (name = file under the folder |
    // description) in the root folder of their tree.
    void storedTexts(const QString& table, const QString& generator, const QString& folderKey,
                     const QString& section, const QString& subfolder, const QString& textColumn, int highlighter) {
        const qint64 folder = rootFolder(table, generator, folderKey);
        for (const QString& name : settings.keys(section)) {
            const QString v = value(section, name);
            const QString file = QDir(settingsDir).filePath(subfolder + v.section('|', 0, 0).trimmed());
            const qint64 id = NextProgramId(db, generator);
            exec(db,
                 QStringLiteral("insert into %1 (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, DESCR, %2, HL) "
                                "values (?, ?, ?, ?, 0, ?, ?, ?)")
                     .arg(table, textColumn),
                 {id, folder, name, name.trimmed().toUpper(), v.section('|', 1).trimmed(), readText(file), highlighter});
        }
    }

    void scripts() {
        storedTexts(QStringLiteral("MX_SCR"), QStringLiteral("MX_SCRID"), QStringLiteral("Scripts"),
                    QStringLiteral("Scripts"), QStringLiteral("scripts/"), QStringLiteral("SCRDATA"), 0);
    }

    // The demo keeps no stored SQL texts; their tree gets its root folder all
    // the same. Ini texts are read by the script GREETING.
    void textFolders() {
        rootFolder(QStringLiteral("MX_SQL"), QStringLiteral("MX_SCRID"), QStringLiteral("SQL"));
        storedTexts(QStringLiteral("MX_INI"), QStringLiteral("MX_INIID"), QStringLiteral("Ini"),
                    QStringLiteral("IniTexts"), QStringLiteral("initexts/"), QStringLiteral("INIDATA"), 2);
    }

    // Templates of a settings section (name = file under the folder |
    // description) in the root folder of their tree, the file's bytes as
    // REPDATA.
    void templates(const QString& table, const QString& folderKey, const QString& section, const QString& subfolder) {
        const qint64 folder = rootFolder(table, QStringLiteral("MX_REPID"), folderKey);
        for (const QString& name : settings.keys(section)) {
            const QString v = value(section, name);
            QFile file(QDir(settingsDir).filePath(subfolder + v.section('|', 0, 0).trimmed()));
            if (!file.open(QIODevice::ReadOnly))
                fail(QStringLiteral("cannot read %1").arg(file.fileName()));
            const qint64 id = NextProgramId(db, QStringLiteral("MX_REPID"));
            exec(db,
                 QStringLiteral("insert into %1 (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, DESCR, REPDATA) "
                                "values (?, ?, ?, ?, 0, ?, ?)")
                     .arg(table),
                 {id, folder, name, name.trimmed().toUpper(), v.section('|', 1).trimmed(), file.readAll()});
        }
    }

    void reports() {
        templates(QStringLiteral("MX_REP"), QStringLiteral("Reports"), QStringLiteral("Reports"),
                  QStringLiteral("reports/"));
        templates(QStringLiteral("MX_CUBE"), QStringLiteral("Cubes"), QStringLiteral("Cubes"), QStringLiteral("cubes/"));
    }

    // Returns the menu ids by path.
    QHash<QString, qint64> menu() {
        QHash<QString, qint64> ids;
        int order = 0;
        for (const QString& path : settings.keys(QStringLiteral("Menu"))) {
            const QString script = value(QStringLiteral("Menu"), path).trimmed();
            const qsizetype slash = path.lastIndexOf('/');
            const QString parentPath = slash < 0 ? QString() : path.left(slash);
            const QString name = path.mid(slash + 1);
            qint64 parent = 0;
            if (!parentPath.isEmpty()) {
                if (!ids.contains(parentPath))
                    fail(QStringLiteral("menu item %1 comes before its folder").arg(path));
                parent = ids.value(parentPath);
            }
            const qint64 id = NextProgramId(db, QStringLiteral("MX_MNUID"));
            exec(db,
                 QStringLiteral("insert into MX_MENU (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, DESCR, SORTORD, ICONIND, "
                                "ICONINDS, NAMESCR) values (?, ?, ?, ?, ?, ?, ?, -1, -1, ?)"),
                 {id, parent, name, name.trimmed().toUpper(), script.isEmpty() ? 1 : 0, name, ++order,
                  script.isEmpty() ? QVariant(QString()) : QVariant(script)});
            ids.insert(path, id);
        }
        return ids;
    }

    // A user sees a menu row only when it is granted, at every level of the
    // tree: an item is granted together with every folder above it, or the
    // user could never open the way to it.
    void rights(const QHash<QString, qint64>& menuIds) {
        const QString s = QStringLiteral("UserRights");
        QStringList granted;
        for (const QString& item : value(s, QStringLiteral("Menu")).split(',', Qt::SkipEmptyParts)) {
            const QString path = item.trimmed();
            if (!menuIds.contains(path))
                fail(QStringLiteral("[UserRights] names an unknown menu item: %1").arg(item));
            for (qsizetype slash = path.indexOf('/'); slash >= 0; slash = path.indexOf('/', slash + 1))
                if (!granted.contains(path.left(slash)))
                    granted << path.left(slash);
            if (!granted.contains(path))
                granted << path;
        }
        for (const QString& path : granted)
            exec(db, QStringLiteral("insert into MX_PERM (IDUSER, IDMENU) values (2, ?)"), {menuIds.value(path)});
        for (const QString& script : value(s, QStringLiteral("Scripts")).split(',', Qt::SkipEmptyParts))
            exec(db, QStringLiteral("insert into MX_PERMS (IDUSER, NAMESCR, NAMEUP) values (2, ?, ?)"),
                 {script.trimmed(), script.trimmed().toUpper()});
    }

    void scales() {
        for (int isInt = 0; isInt <= 1; ++isInt) {
            const QString s = isInt ? QStringLiteral("IntegerScales") : QStringLiteral("MoneyScales");
            for (const QString& code : settings.keys(s)) {
                QStringList p = value(s, code).split('|');
                while (p.size() < 9)
                    p << QString();
                exec(db,
                     QStringLiteral("insert into MX_STR (CODE, DESCR, ONAME1, ONAME2, ONAME3, OPOL, DNAME1, DNAME2, "
                                    "DNAME3, DPOL, ISINT) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {code, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], isInt});
            }
        }
    }

    void variables() {
        const qint64 folder = rootFolder(QStringLiteral("MX_VAR"), QStringLiteral("MX_VARID"), QStringLiteral("Variables"));
        for (const QString& name : settings.keys(QStringLiteral("Variables"))) {
            const qint64 id = NextProgramId(db, QStringLiteral("MX_VARID"));
            exec(db,
                 QStringLiteral("insert into MX_VAR (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, DESCR, VARVAL) "
                                "values (?, ?, ?, ?, 0, ?, ?)"),
                 {id, folder, name, name.toUpper(), name, value(QStringLiteral("Variables"), name)});
        }
    }
};

void writeIniFiles(const IniFile& settings, const QString& out, const QString& dbFile, const QString& localIni) {
    const QDir outDir(out);
    const QString connection = settings.readString(QStringLiteral("Database"), QStringLiteral("Connection"),
                                                   QStringLiteral("DEMO"));
    const QString getId = tamsel::data::ProgramGetIdSQL(tamsel::data::SchemaDialect::SQLite);
    writeIni(outDir.filePath(QStringLiteral("dbx.ini")),
             {QStringLiteral("; dbExpress connections of the demo database"),
              QStringLiteral("[%1]").arg(connection), QStringLiteral("MXCanBeDefault=True"),
              QStringLiteral("DriverName=SQLite"), QStringLiteral("Database=") + dbFile,
              QStringLiteral("MXZeroUser=") + settings.readString(QStringLiteral("Database"), QStringLiteral("ZeroUser")),
              QStringLiteral("MXZeroUserPassword=") +
                  settings.readString(QStringLiteral("Database"), QStringLiteral("ZeroUserPassword")),
              QStringLiteral("MxCipherPassword=False"),
              // The user's row with its password hash; the login checks the
              // typed password itself, so the text suits a database server too.
              QStringLiteral("MXSQLGetUserInfo=select DBNAME as uname, DBPASS as upass, NAMEPASS as namepass "
                             "from MX_US where NAME=:MXUSER"),
              QStringLiteral("MXSQLGetId=") + getId, QStringLiteral("MXSQLUpdateId=")},
             true);
    writeIni(outDir.filePath(QStringLiteral("dbxdrivers.ini")),
             {QStringLiteral("[SQLite]"), QStringLiteral("MXQtDriver=QSQLITE")});
    // The demo has connections on the dbExpress layer only; the other layers get
    // files without sections, so the login lists nothing there instead of
    // reporting unnamed connection files.
    for (const char* layer : {"ads", "doa", "bde", "ado"})
        writeIni(outDir.filePath(QStringLiteral("%1.ini").arg(QLatin1String(layer))),
                 {QStringLiteral("; no connections of this layer in the demo")}, true);
    writeIni(outDir.filePath(QStringLiteral("connect.ini")),
             {QStringLiteral("[Path]"), QStringLiteral("DBXConnectFile=dbx.ini"),
              QStringLiteral("DBXDriversFile=dbxdrivers.ini"), QStringLiteral("ADSConnectFile=ads.ini"),
              QStringLiteral("DOAConnectFile=doa.ini"), QStringLiteral("BDEConnectFile=bde.ini"),
              QStringLiteral("ADOConnectFile=ado.ini")});
    writeIni(outDir.filePath(QStringLiteral("convert.ini")),
             {QStringLiteral("; Alphabets for the text conversion: name=characters in order"),
              QStringLiteral("[Convert]"), QStringLiteral("LATIN=ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
              QStringLiteral("LATINLOWER=abcdefghijklmnopqrstuvwxyz")});
    writeIni(outDir.filePath(QStringLiteral("lang.ini")),
             {QStringLiteral("[Main]"), QStringLiteral("Title=Tamsel"), QStringLiteral("[Picture]"),
              QStringLiteral("ProgressColor=Navy"), QStringLiteral("[MessageBox]"),
              QStringLiteral("TitleWarning=Предупреждение"), QStringLiteral("TitleError=Ошибка"),
              QStringLiteral("TitleInformation=Информация"), QStringLiteral("TitleConfirm=Подтверждение"),
              QStringLiteral("btYes=Да"), QStringLiteral("btNo=Нет"), QStringLiteral("btOK=OK"),
              QStringLiteral("btCancel=Отмена"), QStringLiteral("btHelp=Справка"), QStringLiteral("btAbort=Прервать"),
              QStringLiteral("btRetry=Повторить"), QStringLiteral("btIgnore=Пропустить"), QStringLiteral("btAll=Все"),
              QStringLiteral("btNoToAll=Нет для всех"), QStringLiteral("btYesToAll=Да для всех"),
              QStringLiteral("[MainMenuPictures]"), QStringLiteral("SIZE=16"), QStringLiteral("PATH=pictures/"),
              QStringLiteral("ColorMask=16711935")});
    QDir().mkpath(outDir.filePath(QStringLiteral("tmp")));
    QDir().mkpath(outDir.filePath(QStringLiteral("pictures")));

    // The local ini names the other files relative to its own folder.
    const QDir localDir = QFileInfo(localIni).absoluteDir();
    auto rel = [&](const QString& name) { return localDir.relativeFilePath(outDir.absoluteFilePath(name)); };
    const QString admin = settings.readString(QStringLiteral("Administrator"), QStringLiteral("Name"));
    IniFile local(localIni); // keeps window placements of an earlier run
    local.writeString(QStringLiteral("User"), QStringLiteral("DefaultUserName"), admin);
    local.writeString(QStringLiteral("User"), QStringLiteral("DefaultDataBaseCode"), connection + QStringLiteral("=DBX"));
    local.writeString(QStringLiteral("Path"), QStringLiteral("TempPath"), rel(QStringLiteral("tmp")) + '/');
    local.writeString(QStringLiteral("Path"), QStringLiteral("ConnectFile"), rel(QStringLiteral("connect.ini")));
    local.writeString(QStringLiteral("Path"), QStringLiteral("ConvertFile"), rel(QStringLiteral("convert.ini")));
    local.writeString(QStringLiteral("Path"), QStringLiteral("LangFile"), rel(QStringLiteral("lang.ini")));
    if (!local.keyExists(QStringLiteral("Programm"), QStringLiteral("Printer")))
        local.writeInteger(QStringLiteral("Programm"), QStringLiteral("Printer"), -1);
    local.writeString(QStringLiteral("ConvertChar"), QStringLiteral("MainConvertFrom"), QStringLiteral("LATINLOWER"));
    local.writeString(QStringLiteral("ConvertChar"), QStringLiteral("MainConvertTo"), QStringLiteral("LATIN"));
    local.writeString(QStringLiteral("ConvertChar"), QStringLiteral("ConvertData"), QStringLiteral("False"));
    local.writeString(QStringLiteral("ConvertChar"), QStringLiteral("ConvertLangIni"), QStringLiteral("False"));
    if (!local.save())
        fail(QStringLiteral("cannot write %1: %2").arg(localIni, local.errorString()));
}

int run(const QStringList& args) {
    QString settingsFile = QStringLiteral(TAMSEL_DEMODB_SOURCE_DIR "/demo.ini");
    QString program;
    QString out;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--settings") && i + 1 < args.size())
            settingsFile = args[++i];
        else if (args[i] == QLatin1String("--program") && i + 1 < args.size())
            program = args[++i];
        else if (!args[i].startsWith(QLatin1String("--")) && out.isEmpty())
            out = args[i];
        else
            fail(QStringLiteral("usage: demodb [--settings FILE] [--program PROGRAM] OUTPUT_FOLDER"));
    }
    if (out.isEmpty())
        fail(QStringLiteral("usage: demodb [--settings FILE] [--program PROGRAM] OUTPUT_FOLDER"));
    if (!QFileInfo::exists(settingsFile))
        fail(QStringLiteral("no settings file %1").arg(settingsFile));
    out = QFileInfo(out).absoluteFilePath();
    if (!QDir().mkpath(out))
        fail(QStringLiteral("cannot create %1").arg(out));

    Builder b;
    b.settings.setFileName(settingsFile);
    b.settings.reload();
    b.settingsDir = QFileInfo(settingsFile).absolutePath();
    const QString dbFile = QDir(out).filePath(
        b.settings.readString(QStringLiteral("Database"), QStringLiteral("File"), QStringLiteral("tamsel-demo.db")));
    // The database is built in memory and written out whole at the end.
    QByteArray image;
    {
        b.db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("demodb"));
        b.db.setDatabaseName(QStringLiteral(":memory:"));
        if (!b.db.open())
            fail(b.db.lastError().text());
        QString error;
        if (!tamsel::data::CreateProgramTables(b.db, &error))
            fail(error);
        if (!b.db.transaction())
            fail(b.db.lastError().text());
        b.groupsAndUsers();
        b.scripts();
        b.textFolders();
        b.reports();
        b.rights(b.menu());
        b.scales();
        b.variables();
        if (!b.db.commit())
            fail(b.db.lastError().text());
        image = databaseImage(b.db);
        b.db.close();
        b.db = QSqlDatabase();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("demodb"));

    const QString localIni = program.isEmpty()
                                 ? QDir(out).filePath(QStringLiteral("tamselW.ini"))
                                 : QFileInfo(program).absoluteDir().filePath(tamsel::data::LocalIniNameFor(program));
    writeIniFiles(b.settings, out, dbFile, localIni);
    // The database file comes last: it is there only once the whole demo is,
    // and what a failed build leaves is never taken for a built demo.
    writeDatabaseFile(dbFile, image);
    tamsel::base::PutBytes(stdout, QStringLiteral("demo database: %1\nlocal ini file: %2\n")
                                       .arg(dbFile, localIni)
                                       .toLocal8Bit());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    tamsel::base::IgnoreFileSizeSignal();
    int status = 0;
    {
        QCoreApplication app(argc, argv);
        try {
            status = run(app.arguments());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "demodb: %s\n", e.what());
            status = 1;
        }
    }
    return tamsel::base::FinishStandardStreams(status);
}
