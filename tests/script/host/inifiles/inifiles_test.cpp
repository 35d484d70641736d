// The INIFILES unit through scripts run by the host: file inis, stored inis
// of MX_INI on SQLite and PostgreSQL, typed values, handles.
#include "script/host/lib_inifiles.h"
#include "tests/script/host/hostfixture.h"

#include "support/otherfileuser.h"
#include "support/testfiles.h"

#include <QFile>
#include <sys/stat.h>

namespace tamsel::test {
namespace {

// Names are trimmed and matched without regard to case, so " Cfg " is found as "  cfg ". A second
// "CFG" and a name starting with "_" both give -1, while an unnamed ini takes handle 1. A string
// list named CFG does not clash with the ini of that name.
TEST_F(HostTest, IniFileOverMissingFileIsWrittenByUpdateFile) {
    const QString file = dir.filePath("new.ini");
    run(QStringLiteral(
            "uses INIFILES, STRINGLIST, STREAMWORK, LOG;\n"
            "var h, l, s: integer; d: TDateTime;\n"
            "begin\n"
            "  h := IniCreate(' Cfg ', '%1', False, False);\n"
            "  WriteLog(IntToStr(h) + ' ' + IntToStr(IniFindByName('  cfg ')) + ' ' + IntToStr(IniCreate('CFG', 'x', False, False)) +\n"
            "    ' ' + IntToStr(IniCreate('_x', 'x', False, False)) + ' ' + IntToStr(IniCreate('', 'x', False, False)));\n"
            "  l := SListCreate('CFG', False);\n"
            "  WriteLog(IntToStr(IniFindByName('cfg')) + ' ' + IntToStr(SListGetCount(l)));\n"
            "  IniGetStrings(h, l); WriteLog('empty ' + IntToStr(SListGetCount(l)));\n"
            "  WriteLog(IntToStr(IniReadInteger(h, 'A', 'n', 7)) + ' ' + IniReadString(h, 'A', 's', 'def') + ' ' +\n"
            "    Str(IniReadFloat(h, 'A', 'f', 1.5), 0, 1));\n"
            "  if IniReadBool(h, 'A', 'b', True) then WriteLog('bool default');\n"
            "  IniWriteInteger(h, 'A', 'n', -42); IniWriteString(h, 'a', 'S', 'Привет'); IniWriteBool(h, 'A', 'b', False);\n"
            "  IniWriteFloat(h, 'A', 'f', 0.1);\n"
            "  d := EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 30, 250);\n"
            "  IniWriteDateTime(h, 'D', 'dt', d); IniWriteDate(h, 'D', 'd', d); IniWriteTime(h, 'D', 't', d);\n"
            "  WriteLog(IntToStr(IniReadInteger(h, 'A', 'N', 7)) + ' ' + IniReadString(h, 'A', 's', 'def'));\n"
            "  if not IniReadBool(h, 'A', 'b', True) then WriteLog('typed back ' + Str(IniReadFloat(h, 'A', 'f', 0), 0, 3));\n"
            "  if (IniReadDateTime(h, 'D', 'dt', 0) = d) and (IniReadDate(h, 'D', 'd', 0) = EncodeDate(2024, 2, 29)) and\n"
            "     (IniReadTime(h, 'D', 't', 0) = EncodeTime(13, 45, 30, 250)) and (IniReadDate(h, 'D', 'none', 5) = 5) then\n"
            "    WriteLog('dates back');\n"
            "  s := StreamCreate('');\n"
            "  IniWriteBinaryStream(h, 'B', 'bin', s);\n"
            "  IniReadSections(h, l); WriteLog(SListGetCommaText(l));\n"
            "  IniReadSection(h, 'a', l); WriteLog(SListGetCommaText(l));\n"
            "  IniReadSectionValues(h, 'D', l); WriteLog(SListGetCommaText(l));\n"
            "  WriteLog(IntToStr(IniReadBinaryStream(h, 'B', 'bin', s)) + ' ' + IntToStr(IniReadBinaryStream(h, 'B', 'none', s)));\n"
            "  IniDeleteKey(h, 'A', 'f'); IniEraseSection(h, 'B');\n"
            "  if IniSectionExists(h, 'a') and not IniSectionExists(h, 'B') then WriteLog('sections');\n"
            "  IniUpdateFile(h);\n"
            "  if IniFree(h) and IniFree(h) and IniFree(9999) then WriteLog('freed ' + IntToStr(IniFindByName('CFG')));\n"
            "end.")
            .arg(file));
    // "A,D,B" is the order in which the sections were first written. The "dt" entry is quoted in
    // comma text because its value has a space. The empty stream wrote a key that reads back 0
    // bytes, the same as a missing key. Freeing a handle twice, or freeing an unknown handle,
    // still answers True.
    EXPECT_EQ(output(), (QStringList{"0 0 -1 -1 1", "0 0", "empty 0", "7 def 1.5", "bool default", "-42 Привет",
                                     "typed back 0.100", "dates back", "A,D,B", "n,S,b,f",
                                     "\"dt=2024-02-29 13:45:30.250\",d=2024-02-29,t=13:45:30.250", "0 0", "sections",
                                     "freed -1"}))
        << log.Lines.join('|').toStdString();
    // Key "f" and section B were removed before the file was written. Keys keep the case they were
    // written with, so "S" appears under [A], and lines end with a bare line feed.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              "[A]\nn=-42\nS=Привет\nb=0\n[D]\ndt=2024-02-29 13:45:30.250\nd=2024-02-29\nt=13:45:30.250\n");
}

TEST_F(HostTest, IniContentThroughStringListsStreamsAndRename) {
    const QString other = dir.filePath("other.ini");
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[X]\nk=from file\n");
    f.close();
    run(QStringLiteral(
            "uses INIFILES, STRINGLIST, STREAMWORK, LOG;\n"
            "var h, l, s: integer;\n"
            "begin\n"
            "  h := IniCreate('', '%1', False, True);\n"
            "  l := SListCreate('', False);\n"
            "  SListSetText(l, '[S]' + Chr(10) + 'a=1' + Chr(10) + 'B=two');\n"
            "  IniSetStrings(h, l);\n"
            "  WriteLog(IniReadString(h, 's', 'b', '?') + ' ' + IniGetFileName(h));\n"
            "  IniSetCaseSensitive(h, True);\n"
            "  if IniGetCaseSensitive(h) then WriteLog(IniReadString(h, 's', 'b', '?'));\n"
            "end.")
            .arg(dir.filePath("none.ini")));
    // SetStrings replaces the content in memory, and keys match without regard to case until case
    // sensitivity is turned on. The file name is reported even though that file does not exist.
    EXPECT_EQ(output(), (QStringList{"two " + dir.filePath("none.ini"), "?"}))
        << log.Lines.join('|').toStdString();

    // Binary values from a stream's position to its end, read back at the
    // position of another stream; a rename with reload reads the new file.
    const int h = host::IniFindByName("_0");
    // The unnamed ini created above is still there in the next run, found under the name _0.
    ASSERT_EQ(h, 0);
    ASSERT_EQ(host::IniOf(h).IsDelOnEndRun, 1);
    run(QStringLiteral(
            "uses INIFILES, STRINGLIST, LOG;\n"
            "begin\n"
            "  IniRename(0, ' %1 ', False);\n"
            "  WriteLog(IniReadString(0, 'S', 'a', '?') + ' ' + IniReadString(0, 'X', 'k', '?'));\n"
            "  IniRename(0, '%1', True);\n"
            "  WriteLog(IniReadString(0, 'S', 'a', '?') + ' ' + IniReadString(0, 'X', 'k', '?') + ' ' + IniGetFileName(0));\n"
            "  IniClear(0);\n"
            "  if not IniSectionExists(0, 'X') then WriteLog('cleared');\n"
            "end.")
            .arg(other));
    // Renaming without a reload keeps the content: S.a is still 1 and X is missing. Renaming with
    // a reload reads the new file in place of the content.
    EXPECT_EQ(output(), (QStringList{"1 ?", "? from file " + other, "cleared"})) << log.Lines.join('|').toStdString();

    data::TMemoryStream& in = data::StreamOf(data::StreamCreate("IN"));
    in.write(QByteArray("\x00\x01\xFFrest", 7));
    in.setPosition(1);
    data::TMemoryStream& out = data::StreamOf(data::StreamCreate("OUT"));
    out.write("ab");
    run("uses INIFILES, STREAMWORK, LOG;\n"
        "begin\n"
        "  IniWriteBinaryStream(0, 'B', 'v', StreamFindByName('in'));\n"
        "  WriteLog(IniReadString(0, 'B', 'v', '') + ' ' + IntToStr(IniReadBinaryStream(0, 'B', 'v', StreamFindByName('out'))));\n"
        "end.");
    // Writing takes the bytes from position 1 to the end, six of them, stored as hex. Reading them
    // back puts those six bytes at the other stream's position, after its "ab", and returns the
    // count.
    EXPECT_EQ(output(), QStringList{"01FF72657374 6"}) << log.Lines.join('|').toStdString();
    EXPECT_EQ(out.data(), QByteArray("ab\x01\xFFrest", 8));
    // Writing the binary value leaves the source stream at its end.
    EXPECT_EQ(in.position(), 7);
}

// Handles outside the table or of free slots, of inis, lists and streams, end
// the call with a run-time error and touch nothing.
TEST_F(HostTest, IniBadHandlesEndTheCall) {
    // Handle 0 is the only ini, so 7 and 3 are free slots. In the last two cases, 12 and 40 are
    // bad list and stream handles, and the ini handle 0 is valid.
    ASSERT_EQ(host::IniCreate("GOOD", dir.filePath("g.ini"), false, false), 0);
    const struct {
        const char* call;
        const char* message;
    } cases[] = {
        {"IniWriteString(-1, 'a', 'b', 'c')", "invalid handle -1"},
        {"IniReadString(501, 'a', 'b', 'c')", "invalid handle 501"},
        {"IniClear(7)", "invalid handle 7"},
        {"IniUpdateFile(3)", "invalid handle 3"},
        {"IniGetStrings(0, 12)", "invalid handle 12"},
        {"IniReadBinaryStream(0, 'a', 'b', 40)", "invalid handle 40"},
    };
    for (const auto& c : cases) {
        run(QStringLiteral("uses INIFILES, LOG;\nbegin\n  try\n    %1;\n  except\n    WriteLog(IntToStr(GetLastErrorCode) + ' ' + GetErText);\n  end;\nend.")
                .arg(c.call));
        EXPECT_EQ(output(), QStringList{QStringLiteral("32777 ") + c.message}) << c.call;
    }
    // None of the failed calls changed the valid ini.
    EXPECT_EQ(host::IniOf(0).Ini.sections(), QStringList{});
    // The error text is kept from the last failing call.
    EXPECT_EQ(host::LastErrorText, "invalid handle 40");

    // A file that cannot be written is a run-time error, not a silent loss.
    run(QStringLiteral("uses INIFILES;\nvar h: integer;\nbegin\n  h := IniCreate('', '%1', False, False);\n"
                       "  IniWriteString(h, 'a', 'b', 'c');\n  IniUpdateFile(h);\nend.")
            .arg(dir.filePath("missing/dir/x.ini")));
    EXPECT_EQ(dm->Engine()->LastErrorCode(), 32777);
    // Said in Russian, what was not written first, the system's reason after.
    EXPECT_EQ(host::LastErrorText, QStringLiteral("Не удалось записать файл ") + dir.filePath("missing/dir/x.ini") +
                                       QStringLiteral(": Нет такого файла или папки"));
}

// An ini file that a member of its group may write but not read (0620): for
// that member IniCreate gives -1 and says which file and why (GetErText and
// the message window), so that nothing can be saved over the content it
// could not read; IniRename onto it with a reload is a run-time error.
TEST_F(HostTest, IniCreateOverAFileThatCannotBeReadFailsAndWritesNothing) {
    const QString file = dir.filePath("shared.ini");
    const QByteArray old = "[A]\nk1=v1\nk2=v2\n";
    ASSERT_TRUE(test::writeFile(file, old));
    // The directory is opened to others so that the switched user can reach the file.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    // (Root reads every file; a test not run as root writes its own 0200 file.)
    constexpr uid_t kOwner = 61301, kMember = 61302;
    constexpr gid_t kGroup = 61310;
    // As root, the file is given to another owner, so the member can only write it through the
    // group. A test not run as root makes its own file write-only instead.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), kOwner, kGroup), 0);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), ::geteuid() == 0 ? 0620 : 0200), 0);
    const QString failure = QStringLiteral("Не удалось прочитать файл %1: Отказано в доступе").arg(file);
    {
        // The switched identity lasts only for this scope.
        test::TOtherFileUser member(kMember, kMember, {kMember, kGroup});
        ASSERT_TRUE(member.Active());
        run(QStringLiteral("uses INIFILES, LOG;\nvar h: integer;\nbegin\n"
                           "  h := IniCreate('shared', '%1', False, False);\n"
                           "  WriteLog(IntToStr(h) + ' ' + GetErText);\n"
                           "  try\n    IniWriteString(h, 'A', 'k1', 'new');\n    IniUpdateFile(h);\n"
                           "  except\n    WriteLog(GetErText);\n  end;\n"
                           "  h := IniCreate('other', '%2', False, False);\n"
                           "  IniWriteString(h, 'B', 'k', 'new');\n"
                           "  IniRename(h, '%1', True);\n"
                           "  IniUpdateFile(h);\n"
                           "end.")
                .arg(file, dir.filePath("other.ini")));
    }
    // IniCreate writes the failure to the message window, and GetErText repeats it with the -1.
    // Writing through -1 then fails on the handle, inside the try.
    EXPECT_EQ(output().mid(0, 3), (QStringList{failure, "-1 " + failure, "invalid handle -1"}))
        << log.Lines.join('|').toStdString();
    // The reload in IniRename ends the run with the read failure, before IniUpdateFile can write
    // other.ini.
    EXPECT_EQ(dm->Engine()->LastErrorCode(), 32777);
    EXPECT_EQ(host::LastErrorText, failure);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0); // readable for the check
    EXPECT_EQ(test::readFile(file), old);
    EXPECT_FALSE(QFile::exists(dir.filePath("other.ini")));
}

// A separate fixture name lets the stored-ini tests be instantiated on their own for both
// databases.
class IniDbTest : public HostDbTest {};

// With the third argument True, the ini is kept in MX_INI rows, looked up by name without regard
// to case or outer spaces. A name with no stored row opens empty, and deleting it reports False.
// The first IniUpdateFile inserts a row, and the second updates that same row.
TEST_P(IniDbTest, StoredInisAreInsertedUpdatedAndDeleted) {
    exec("insert into MX_INI (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, INIDATA) values (900, 0, 'Other', 'OTHER', 0, ?)",
         {QStringLiteral("[O]\nk=other's")});
    run("uses INIFILES, LOG;\n"
        "var h, g: integer;\n"
        "begin\n"
        "  h := IniCreate('dbi', ' Shop''s Settings ', True, False);\n"
        "  WriteLog(IntToStr(h) + ' [' + IniReadString(h, 'Main', 'Title', '') + ']');\n"
        "  if not IniDBDelete(h) then WriteLog('nothing to delete');\n"
        "  IniWriteString(h, 'Main', 'Title', 'Магазин'); IniWriteInteger(h, 'Main', 'Rows', 20);\n"
        "  IniUpdateFile(h);\n"
        "  g := IniCreate('dbi2', 'shop''s settings', True, False);\n"
        "  WriteLog(IniReadString(g, 'Main', 'Title', '?') + ' ' + IntToStr(IniReadInteger(g, 'Main', 'Rows', 0)));\n"
        "  IniWriteInteger(g, 'Main', 'Rows', 30);\n"
        "  IniUpdateFile(g);\n"
        "  IniRename(h, 'Other', False);\n"
        "  WriteLog(IniReadString(h, 'O', 'k', '?'));\n"
        "  IniRename(h, 'Other', True);\n"
        "  WriteLog(IniReadString(h, 'O', 'k', '?') + ' ' + IniReadString(h, 'Main', 'Title', '?'));\n"
        "end.");
    // After a rename without a reload, the ini keeps its own content, which has no section O.
    // After a rename with a reload it holds Other's text, and Main is gone.
    EXPECT_EQ(output(), (QStringList{"0 []", "nothing to delete", "Магазин 20", "?", "other's ?"}))
        << log.Lines.join('|').toStdString();
    EXPECT_EQ(value("select count(*) from MX_INI").toInt(), 2);
    // The name is stored trimmed, with its case kept, as a top-level item and not as a folder.
    EXPECT_EQ(value("select NAME || '|' || IDPARENT || '|' || ISFOLDER from MX_INI where NAMEUP = 'SHOP''S SETTINGS'")
                  .toString(),
              "Shop's Settings|0|0");
    // The stored text has CRLF line breaks and no trailing break. Rows is 30, written last through
    // the second handle.
    EXPECT_EQ(value("select INIDATA from MX_INI where NAMEUP = 'SHOP''S SETTINGS'").toString(),
              "[Main]\r\nTitle=Магазин\r\nRows=30");
    // Renaming and reloading only read the other row and did not write to it.
    EXPECT_EQ(value("select INIDATA from MX_INI where ID = 900").toString(), "[O]\nk=other's");

    // Deleting removes only the named text; a second delete finds nothing.
    run("uses INIFILES, LOG;\n"
        "var g: integer;\n"
        "begin\n"
        "  g := IniFindByName('DBI2');\n"
        "  if IniDBDelete(g) and not IniDBDelete(g) then WriteLog('deleted once');\n"
        "  WriteLog(IniReadString(g, 'Main', 'Title', '?'));\n"
        "end.");
    // Deleting removes the stored row but keeps the content in memory, so the title still reads
    // back.
    EXPECT_EQ(output(), (QStringList{"deleted once", "Магазин"})) << log.Lines.join('|').toStdString();
    // Only the row of "Other" remains.
    EXPECT_EQ(value("select count(*) from MX_INI").toInt(), 1);
}

// The stored-ini cases run on both databases, named as the HostDbTest ones are.
INSTANTIATE_TEST_SUITE_P(Db, IniDbTest, ::testing::Values(HostDb::SQLite, HostDb::PostgreSQL), HostDbName);

} // namespace
} // namespace tamsel::test
