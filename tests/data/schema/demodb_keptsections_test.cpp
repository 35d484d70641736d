// Building the demo database again over a demo the user has added to: the
// connections and drivers of the README's PostgreSQL steps (and any other
// section the builder does not write) stay, with their comments; the
// builder's own sections are written anew, whatever was changed in them.
#include "data/localsettings.h"
#include "data/messageboxui.h"
#include "platform/ini/inifile.h"
#include "support/testfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tamsel;

namespace {

// The text the README appends to build/demo/NAME (its `cat >> ... <<'INI'`
// block); empty when the README has none.
QString ReadmeAppends(const QString& name) {
    const QString readme = test::readTextFile(test::sourceDir() + QStringLiteral("/README.md"));
    const QRegularExpression block(QStringLiteral("cat >> build/demo/%1 <<'INI'\\n(.*?)\\nINI\\n")
                                       .arg(QRegularExpression::escape(name)),
                                   QRegularExpression::DotMatchesEverythingOption);
    return block.match(readme).captured(1);
}

bool Append(const QString& file, const QString& text) {
    QFile f(file);
    return f.open(QIODevice::Append) && f.write(text.toUtf8()) == text.toUtf8().size();
}

QStringList Connections() {
    QStringList codes;
    data::ListAllConnections(codes, true, true);
    return codes;
}

} // namespace

TEST(DemoDatabase, RebuildKeepsTheSectionsTheUserAddedAndWritesItsOwnAnew) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath("demo");
    const QString workbench = dir.filePath("bin/tamsel");
    QString failure = test::buildDemoDatabase(out, workbench);
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    const QString dbx = out + "/dbx.ini", drivers = out + "/dbxdrivers.ini", doa = out + "/doa.ini";
    const QStringList demoDbx = ini::IniFile(dbx).lines();
    const QStringList demoDrivers = ini::IniFile(drivers).lines();
    data::RecordingMessageBoxUi boxes;
    data::ScopedMessageBoxUi scoped(boxes);

    // The README's PostgreSQL steps, a comment of the user's in the new
    // section, a connection on another layer, and changes to the demo's own
    // sections.
    const QString pg = ReadmeAppends("dbx.ini"), postgres = ReadmeAppends("dbxdrivers.ini");
    ASSERT_TRUE(pg.startsWith("[PG]\n")) << pg.toStdString();
    ASSERT_TRUE(postgres.startsWith("[PostgreSQL]\n")) << postgres.toStdString();
    ASSERT_TRUE(Append(drivers, postgres + "\n"));
    ASSERT_TRUE(Append(dbx, pg + "\n; the office server\nMXStatementTimeout=30\n"));
    ASSERT_TRUE(Append(doa, "[ORA]\nMXCanBeDefault=True\nLogonDatabase=127.0.0.1:5432/tamsel\n"));
    {
        ini::IniFile edited(dbx);
        edited.writeString("DEMO", "MXZeroUser", "someone");
        edited.writeString("DEMO", "MXExtra", "1");
        ASSERT_TRUE(edited.save());
        ini::IniFile driversEdited(drivers);
        driversEdited.writeString("SQLite", "MXQtOptions", "QSQLITE_BUSY_TIMEOUT=1");
        ASSERT_TRUE(driversEdited.save());
    }
    data::ResetLocalSettings();
    data::InitLocalIniName(workbench);
    data::ReadLocalSettings();
    ASSERT_EQ(Connections(), (QStringList{"DEMO=DBX", "PG=DBX", "ORA=DOA"}));

    QStringList rebuilt;
    for (int run = 0; run < 2; ++run) { // a second rebuild changes nothing more
        SCOPED_TRACE(run);
        failure = test::buildDemoDatabase(out, workbench);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        const QStringList lines = ini::IniFile(dbx).lines();
        // The demo's lines as the first build wrote them, then the user's
        // section as it was appended, its comment included.
        EXPECT_EQ(lines.mid(0, demoDbx.size()), demoDbx);
        EXPECT_EQ(lines.mid(demoDbx.size()).join('\n').trimmed(),
                  (pg + "\n; the office server\nMXStatementTimeout=30").trimmed());
        const ini::IniFile driversNow(drivers);
        EXPECT_EQ(driversNow.lines().mid(0, demoDrivers.size()), demoDrivers);
        EXPECT_EQ(driversNow.sections(), (QStringList{"SQLite", "PostgreSQL"}));
        EXPECT_EQ(driversNow.sectionValues("PostgreSQL"), QStringList{"MXQtDriver=QPSQL"});
        EXPECT_EQ(ini::IniFile(doa).sectionValues("ORA"),
                  (QStringList{"MXCanBeDefault=True", "LogonDatabase=127.0.0.1:5432/tamsel"}));
        // Connection files hold passwords: still their owner's alone.
        EXPECT_EQ(QFileInfo(dbx).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
        // The login offers the user's connections again.
        data::ResetLocalSettings();
        data::InitLocalIniName(workbench);
        data::ReadLocalSettings();
        EXPECT_EQ(Connections(), (QStringList{"DEMO=DBX", "PG=DBX", "ORA=DOA"}));
        if (run == 1) {
            EXPECT_EQ(lines, rebuilt);
        }
        rebuilt = lines;
    }
    data::ResetLocalSettings();
}
