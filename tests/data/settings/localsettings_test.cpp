// Local settings: the local ini file beside the program, the files it names
// (resolved from the naming file's folder), defaults, fatal errors, the text
// conversion hooks, connection lists and the language file.
#include "data/languagesettings.h"
#include "data/localsettings.h"
#include "data/toolbarutils.h"
#include "data/messagebox.h"
#include "data/messageboxui.h"
#include "data/messagewindow.h"
#include "data/textconvert.h"
#include "platform/ini/inifile.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tamsel::data;
using tamsel::test::writeTextFile;

namespace {

// Tests the local settings reader and its companions in a temporary folder laid out like an
// installation: bin holds the program's ini, conversion and language files, and etc holds the
// connection files. Settings, language settings, password hook, printer selector and warning sink
// are all process-wide. The fixture therefore clears the first three and points the local ini name
// at bin/tamsel before each test, and clears settings, language settings, selector and sink
// afterwards. Message boxes go to a recording UI for the fixture's lifetime, so tests read the
// shown texts and termination requests instead of seeing dialogs. Most tests call writeAll, then
// ReadLocalSettings, then the function under test, in that order.
class LocalSettingsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ResetLocalSettings();
        ResetLanguageSettings();
        SetPasswordHook(nullptr);
        // No file is needed at this path; only its name and folder matter, and they give
        // bin/tamselW.ini as the local ini.
        InitLocalIniName(path("bin/tamsel"));
    }
    void TearDown() override {
        ResetLocalSettings();
        ResetLanguageSettings();
        SetProgramPrinterSelector(nullptr);
        SetSettingsWarningSink(nullptr);
    }
    QString path(const QString& rel) const { return dir.filePath(rel); }
    // A failed write is recorded as a fatal failure of the running test.
    void write(const QString& rel, const QString& text) { ASSERT_TRUE(writeTextFile(path(rel), text)); }

    // A complete set of files: relative names everywhere.
    void writeAll(const QString& convertChar = QString()) {
        // The local ini mixes paths relative to bin (tmp, convert, lang) with one that climbs into
        // etc. The ConvertChar section comes last, so each test appends its own switches.
        write("bin/tamselW.ini", "[User]\nDefaultUserName=ivan\nDefaultDataBaseCode=MAIN=DBX\n"
                                 "[Path]\nTempPath=tmp/\nConnectFile=../etc/connect.ini\n"
                                 "ConvertFile=convert.ini\nLangFile=lang/ru.ini\n"
                                 "[Programm]\nPrinter=2\n"
                                 "[ConvertChar]\n" +
                                     convertChar);
        // Paths in connect.ini resolve against etc, the folder of connect.ini itself. DOA's
        // absolute path stays as written, and BDE and ADO are left unnamed.
        write("etc/connect.ini", "[Path]\nDBXConnectFile=db/dbx.ini\nDBXDriversFile=db/drivers.ini\n"
                                 "ADSConnectFile=db/ads.ini\nDOAConnectFile=/abs/doa.ini\n");
        // The spaces around true and the second section TEST feed the trimming and listing checks.
        write("etc/db/dbx.ini", "[MAIN]\nMXCanBeDefault= true \nMXZeroUser=zero\n[TEST]\nMXZeroUser=t\n");
        // The settings section holds Advantage options and must not appear as a connection.
        write("etc/db/ads.ini", "[settings]\nNumDecimals=4\nShowDeleted=false\n[MAIN]\nMXCanBeDefault=True\n");
        write("etc/db/drivers.ini", "[SQLite]\nQtDriver=QSQLITE\n");
        // DB and PROG form the character tables: text converts position by position between abcd
        // and ABCD.
        write("bin/convert.ini", "[Convert]\nDB=abcd\nPROG=ABCD\n");
        // Some captions are set and others, such as TitleWarning and btNoToAll, are left to their
        // defaults.
        write("bin/lang/ru.ini", "[Main]\nTitle=Тамсел\n[MessageBox]\nTitleError=Ошибка\nbtYes=Да\n"
                                 "[Picture]\nProgressColor=navy\n[MainMenuPictures]\nPATH=pics/\nSIZE=24\n");
    }

    QTemporaryDir dir;
    RecordingMessageBoxUi boxes;
    // Declared after boxes, so it is destroyed first and restores the previous message box UI
    // while the recorder still exists.
    ScopedMessageBoxUi scoped{boxes};
};

} // namespace

// Only the last extension is dropped before W.ini is added; a name that is only a leading dot and
// a word keeps it whole.
TEST(LocalSettingsNames, LocalIniIsProgramNameWithoutExtensionPlusW) {
    EXPECT_EQ(LocalIniNameFor("/opt/tamsel/tamsel"), "tamselW.ini");
    EXPECT_EQ(LocalIniNameFor("C:/x/Prog.exe"), "ProgW.ini");
    EXPECT_EQ(LocalIniNameFor("/x/my.tool.bin"), "my.toolW.ini");
    EXPECT_EQ(LocalIniNameFor("/x/.hidden"), ".hiddenW.ini");
}

TEST(LocalSettingsNames, DriverTypesAndConnectionFiles) {
    // Type numbers 0 to 5 map by index, and any other number reads as none.
    const char* names[] = {"none", "BDE", "DBX", "ADS", "DOA", "ADO"};
    for (int t = 0; t <= 5; ++t)
        EXPECT_EQ(DriverTypeName(t), names[t]);
    EXPECT_EQ(DriverTypeName(9), "none");
    // Names are trimmed and matched regardless of case.
    EXPECT_EQ(DriverTypeOfName(" dbx "), 2);
    EXPECT_EQ(DriverTypeOfName("BDE"), 1);
    EXPECT_EQ(DriverTypeOfName("doa"), 4);
    EXPECT_EQ(DriverTypeOfName("ADS"), 3);
    EXPECT_EQ(DriverTypeOfName("ADO"), 0);
    ResetLocalSettings();
    LocalSettings().BDEConnectFile = "bde.ini";
    LocalSettings().ADOConnectFile = "ado.ini";
    // Only the code INIFILE, trimmed and case-folded, selects the file named for the driver type;
    // any other code or an unknown type gives empty text.
    EXPECT_EQ(ConnectionIniFileName(" inifile ", 1), "bde.ini");
    EXPECT_EQ(ConnectionIniFileName("INIFILE", 5), "ado.ini");
    EXPECT_EQ(ConnectionIniFileName("MAIN", 1), "");
    EXPECT_EQ(ConnectionIniFileName("INIFILE", 7), "");
    ResetLocalSettings();
}

TEST(LocalSettingsNames, RelativePathsResolveAgainstTheNamingFile) {
    // The base is the naming file's folder, not the file. An absolute value is kept, a trailing
    // slash survives, and blank text gives empty text.
    EXPECT_EQ(ResolveSettingsPath("/a/b/x.ini", "c/d.ini"), "/a/b/c/d.ini");
    EXPECT_EQ(ResolveSettingsPath("/a/b/x.ini", "../d.ini"), "/a/d.ini");
    EXPECT_EQ(ResolveSettingsPath("/a/b/x.ini", "/e/d.ini"), "/e/d.ini");
    EXPECT_EQ(ResolveSettingsPath("/a/b/x.ini", "pics/"), "/a/b/pics/");
    EXPECT_EQ(ResolveSettingsPath("/a/b/x.ini", "  "), "");
}

TEST_F(LocalSettingsFixture, ReadsEveryFileAndResolvesPaths) {
    writeAll("MainConvertFrom=DB\nMainConvertTo=PROG\nConvertData= true \n");
    QList<bool> printerCalls;
    // The selector records its argument; reading Printer=2 calls it exactly once, with true.
    SetProgramPrinterSelector([&](bool show) {
        printerCalls << show;
        return true;
    });
    ReadLocalSettings();
    const TLocalSettings& s = LocalSettings();
    EXPECT_EQ(LocalIni(), path("bin/tamselW.ini"));
    EXPECT_EQ(s.DefaultUserName, "ivan");
    EXPECT_EQ(s.DefaultDataBaseCode, "MAIN=DBX");
    // TempPath, ConvertFile and LangFile resolve against bin, where the local ini sits. The
    // connection files resolve against etc because connect.ini names them.
    EXPECT_EQ(s.TempPath, path("bin/tmp/"));
    EXPECT_EQ(s.ConnectFile, path("etc/connect.ini"));
    EXPECT_EQ(s.ConvertFile, path("bin/convert.ini"));
    EXPECT_EQ(s.LangFile, path("bin/lang/ru.ini"));
    EXPECT_EQ(s.DBXConnectFile, path("etc/db/dbx.ini"));
    EXPECT_EQ(s.DBXDriversFile, path("etc/db/drivers.ini"));
    EXPECT_EQ(s.DOAConnectFile, "/abs/doa.ini");
    EXPECT_EQ(s.BDEConnectFile, "");
    EXPECT_EQ(s.ProgramPrinterIndex, 2);
    EXPECT_EQ(printerCalls, QList<bool>{true});
    // MainConvertFrom and MainConvertTo name keys in convert.ini, and the settings hold those
    // keys' values rather than the names.
    EXPECT_EQ(s.MainConvertFrom, "abcd");
    EXPECT_EQ(s.MainConvertTo, "ABCD");
    EXPECT_TRUE(s.ConvertData);
    EXPECT_FALSE(s.ConvertLangIni);
    // Conversion both ways, and the language hook stays off.
    EXPECT_EQ(ToDatabaseText("ABxZ"), "abxZ");
    EXPECT_EQ(FromDatabaseText("abxz"), "ABxz");
    // ConvertLangIni was not set, so LanguageText returns its input.
    EXPECT_EQ(LanguageText("ab"), "ab");
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(FatalErrorRaised());
}

TEST_F(LocalSettingsFixture, ReadingResetsTheRunnerCounterAndSearchFromCaret) {
    writeAll("");
    // The counter and the search options are globals outside TLocalSettings, and ReadLocalSettings
    // resets only the counter and FromCaret.
    SQLRunnerCounter() = 7;
    TextSearchOptions().FromCaret = false;
    TextSearchOptions().SearchText = "kept";
    ReadLocalSettings();
    EXPECT_EQ(SQLRunnerCounter(), 0);
    EXPECT_TRUE(TextSearchOptions().FromCaret);
    EXPECT_EQ(TextSearchOptions().SearchText, "kept"); // the rest lives for the whole run
    // Restored by hand because the fixture does not reset the search options.
    TextSearchOptions() = TTextSearchOptions();
}

// No local ini was written, so every field takes its default. The empty ConnectFile is reported as
// a plain box together with one termination request.
TEST_F(LocalSettingsFixture, MissingFileGivesDefaultsAndTheConnectFileFatalError) {
    ReadLocalSettings();
    const TLocalSettings& s = LocalSettings();
    EXPECT_EQ(s.ProgramPrinterIndex, -1);
    EXPECT_EQ(s.DefaultUserName, "");
    EXPECT_FALSE(s.ConvertData);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].plain);
    EXPECT_EQ(boxes.shown[0].request.text,
              "Parameter \"ConnectFile\" is empty. Please check local ini-file: \"" + path("bin/tamselW.ini") + "\"");
    EXPECT_EQ(boxes.terminationRequests, 1);
    EXPECT_TRUE(FatalErrorRaised());
}

TEST_F(LocalSettingsFixture, UnreadableFileIsAFatalErrorAndHooksStayIdentity) {
    // Reading through a folder path fails. The message names the local ini, not convert.ini.
    writeAll("MainConvertFrom=DB\nMainConvertTo=PROG\nConvertData=True\n");
    // A folder where the conversion file should be cannot be read.
    QFile::remove(path("bin/convert.ini"));
    ASSERT_TRUE(QDir().mkpath(path("bin/convert.ini")));
    ReadLocalSettings();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].request.text, "Error reading ini-file: " + path("bin/tamselW.ini"));
    // ABC keeps its case, so no conversion table was installed.
    EXPECT_EQ(ToDatabaseText("ABC"), "ABC");
}

TEST_F(LocalSettingsFixture, ConversionSwitchesAreIndependent) {
    struct Case {
        const char* convertChar;
        bool data, lang;
    };
    // Only true, in any case and with spaces trimmed, switches a flag on; yes falls to the default
    // of off. Each flag is read on its own.
    const Case cases[] = {
        {"ConvertData=yes\nConvertLangIni=FALSE\n", false, false},
        {"ConvertData= TRUE \n", true, false},
        {"ConvertData=False\nConvertLangIni=true\n", false, true},
    };
    for (const Case& c : cases) {
        writeAll(QStringLiteral("MainConvertFrom=DB\nMainConvertTo=PROG\n") + c.convertChar);
        ReadLocalSettings();
        // The data flag governs both directions of database conversion, and the lang flag governs
        // only LanguageText.
        EXPECT_EQ(ToDatabaseText("AB") == "ab", c.data) << c.convertChar;
        EXPECT_EQ(FromDatabaseText("ab") == "AB", c.data) << c.convertChar;
        EXPECT_EQ(LanguageText("ab") == "AB", c.lang) << c.convertChar;
    }
}

TEST_F(LocalSettingsFixture, WriteBackKeepsEveryOtherLine) {
    writeAll();
    // WriteLocalSettings rewrites the keys it owns, and the untouched DefaultDataBaseCode comes
    // back as it was.
    ReadLocalSettings();
    LocalSettings().DefaultUserName = "petr";
    LocalSettings().ProgramPrinterIndex = 0;
    WriteLocalSettings();
    tamsel::ini::IniFile ini(LocalIni());
    EXPECT_EQ(ini.readString("User", "DefaultUserName"), "petr");
    EXPECT_EQ(ini.readString("User", "DefaultDataBaseCode"), "MAIN=DBX");
    // The default -5 would show if Printer were missing; 0 shows that the new index was written.
    EXPECT_EQ(ini.readInteger("Programm", "Printer", -5), 0);
    EXPECT_EQ(ini.readString("Path", "LangFile"), "lang/ru.ini"); // stored as written, not resolved
}

TEST_F(LocalSettingsFixture, ConnectionListsForTheLoginDialog) {
    writeAll();
    ReadLocalSettings();
    QStringList list;
    // With both flags set, only MAIN is listed, suffixed with =DBX; MAIN is the one dbx.ini
    // section with MXCanBeDefault true. With both flags clear, every section is listed by bare
    // name.
    ListConnections(list, dtDBX, true, true);
    EXPECT_EQ(list, QStringList{"MAIN=DBX"});
    ListConnections(list, dtDBX, false, false);
    EXPECT_EQ(list, QStringList({"MAIN", "TEST"}));
    ListConnections(list, dtADS, false, false);
    EXPECT_EQ(list, QStringList{"MAIN"}); // the settings section is no connection
    boxes.shown.clear();
    // BDE has no file named: its error box, the others are still listed.
    ListAllConnections(list, true, true);
    // Entries follow driver order, DBX before ADS, and a missing file name costs only that
    // driver's entries.
    EXPECT_EQ(list, QStringList({"MAIN=DBX", "MAIN=ADS"}));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].request.text, "Connection ini-file name is empty");
}

// BDE borrows ads.ini here, so its MAIN section lists as MAIN=BDE. The folder standing in for
// dbx.ini gives a read-error box and no DBX entries.
TEST_F(LocalSettingsFixture, UnreadableConnectionFileShowsItsErrorAndOthersAreListed) {
    writeAll();
    ReadLocalSettings();
    QFile::remove(path("etc/db/dbx.ini"));
    ASSERT_TRUE(QDir().mkpath(path("etc/db/dbx.ini")));
    LocalSettings().BDEConnectFile = path("etc/db/ads.ini");
    QStringList list;
    ListAllConnections(list, true, true);
    EXPECT_EQ(list, QStringList({"MAIN=ADS", "MAIN=BDE"}));
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown[0].request.text, "Error reading ini-file: " + path("etc/db/dbx.ini"));
}

TEST_F(LocalSettingsFixture, ConnectionSectionsAndDriverParams) {
    writeAll();
    ReadLocalSettings();
    QStringList lines{"stale"};
    // The section name matches regardless of case, values are trimmed, and the list is replaced
    // rather than appended to, as the stale entry shows.
    ReadConnectionSection("main", lines, dtDBX);
    EXPECT_EQ(lines, QStringList({"MXCanBeDefault=true", "MXZeroUser=zero"}));
    // A missing section leaves the list empty.
    ReadConnectionSection("NOSUCH", lines, dtDBX);
    EXPECT_TRUE(lines.isEmpty());
    // Driver names also match regardless of case.
    ReadDbxDriverParams("sqlite", lines);
    EXPECT_EQ(lines, QStringList{"QtDriver=QSQLITE"});
    // An empty drivers file name clears the list and reports by box instead of throwing.
    LocalSettings().DBXDriversFile.clear();
    ReadDbxDriverParams("sqlite", lines);
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(boxes.shown.back().request.text, "DBX Driver set ini-file name is empty");
}

// Reading a connection file that others can read raises a warning naming the path but none of the
// stored values. The warning goes to the sink if one is set, otherwise to the message log.
TEST_F(LocalSettingsFixture, ClearTextPasswordFilesReadableByOthersAreReported) {
    writeAll();
    ReadLocalSettings();
    QStringList warnings;
    SetSettingsWarningSink([&](const QString& w) { warnings << w; });
    write("etc/db/dbx.ini", "[MAIN]\nMXZeroUserPassword=s3cret-value\n");
    // ReadOther gives read access beyond the owner.
    QFile::setPermissions(path("etc/db/dbx.ini"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    QStringList lines;
    ReadConnectionSection("MAIN", lines, dtDBX);
    ReadConnectionSection("MAIN", lines, dtDBX);
    ASSERT_EQ(warnings.size(), 1); // once per file
    EXPECT_TRUE(warnings[0].contains(path("etc/db/dbx.ini")));
    EXPECT_FALSE(warnings[0].contains("s3cret"));
    // With owner-only access, reading ads.ini through BDE adds no warning.
    QFile::setPermissions(path("etc/db/ads.ini"), QFile::ReadOwner | QFile::WriteOwner);
    LocalSettings().BDEConnectFile = path("etc/db/ads.ini");
    ReadConnectionSection("MAIN", lines, dtBDE);
    EXPECT_EQ(warnings.size(), 1);

    // Without a sink the warning lands in the message window.
    SetSettingsWarningSink(nullptr);
    TRecordingMessageLog log;
    // SetMessageLog returns the log it replaces, so the test can put it back afterwards.
    TMessageLog* previous = SetMessageLog(&log);
    // Group read access alone is enough to raise the warning.
    QFile::setPermissions(path("etc/db/ads.ini"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    ReadConnectionSection("MAIN", lines, dtADS);
    SetMessageLog(previous);
    ASSERT_EQ(log.Lines.size(), 1);
    EXPECT_TRUE(log.Lines[0].contains(path("etc/db/ads.ini")));
}

// LoadAdsSettings reads the settings section of the ADS file and fills absent keys from defaults.
TEST_F(LocalSettingsFixture, AdvantageSettingsAreSkippedWithoutAFile) {
    writeAll();
    ReadLocalSettings();
    TAdsSettings ads;
    LoadAdsSettings(ads);
    EXPECT_EQ(ads.NumDecimals, 4);
    EXPECT_FALSE(ads.ShowDeleted);
    EXPECT_TRUE(ads.SetDelphiDate); // default "True" written out, read back true
    // NumCachedCursors is absent from ads.ini, so 25 comes from the defaults.
    EXPECT_EQ(ads.NumCachedCursors, 25);
    LocalSettings().ADSConnectFile.clear();
    TAdsSettings untouched;
    untouched.NumDecimals = 9;
    // With no file named, the call neither throws nor touches the struct: the preset 9 survives.
    EXPECT_NO_THROW(LoadAdsSettings(untouched));
    EXPECT_EQ(untouched.NumDecimals, 9);
}

TEST_F(LocalSettingsFixture, LanguageFileCaptionsColoursAndPictures) {
    writeAll();
    ReadLocalSettings();
    // The language file is read only on request, after the local settings have supplied its path.
    EXPECT_FALSE(LanguageLoaded());
    ReadLanguageFile();
    EXPECT_TRUE(LanguageLoaded());
    const TLanguageSettings& l = LanguageSettings();
    EXPECT_EQ(l.Title, "Тамсел");
    EXPECT_EQ(l.TitleError, "Ошибка");
    // TitleWarning and btNoToAll are absent from ru.ini, so their English defaults remain.
    EXPECT_EQ(l.TitleWarning, "Warning");
    EXPECT_EQ(l.ButtonCaptions[btYes], "Да");
    EXPECT_EQ(l.ButtonCaptions[btNoToAll], "No to All");
    // navy goes through ColorByName and ColorFromTColor to become QColor(0, 0, 128).
    EXPECT_EQ(l.ProgressColor, QColor(0, 0, 128));
    EXPECT_EQ(l.MenuPictureSize, 24);
    // PATH resolves against the language file's folder, bin/lang.
    EXPECT_EQ(l.MenuPicturePath, path("bin/lang/pics/"));
    EXPECT_EQ(l.MenuPictureMask, 16711935);
    EXPECT_TRUE(boxes.shown.empty());
}

// An unknown colour name such as Orange falls to white. With ConvertLangIni on, captions are
// converted from the database side, so dcba becomes DCBA.
TEST_F(LocalSettingsFixture, LanguageColoursAndConvertedCaptions) {
    writeAll("MainConvertFrom=DB\nMainConvertTo=PROG\nConvertLangIni=True\n");
    write("bin/lang/ru.ini", "[Picture]\nProgressColor=Orange\n[MessageBox]\nbtNo=dcba\n");
    ReadLocalSettings();
    ReadLanguageFile();
    EXPECT_EQ(LanguageSettings().ProgressColor, QColor(255, 255, 255));
    EXPECT_EQ(LanguageSettings().ButtonCaptions[btNo], "DCBA");
    // A blank value skips the name lookup, so the result differs from the white that unknown names
    // get.
    write("bin/lang/ru.ini", "[Picture]\nProgressColor=  \n");
    ReadLanguageFile();
    EXPECT_TRUE(LanguageSettings().ProgressColor.isValid()); // the system highlight colour
    EXPECT_NE(LanguageSettings().ProgressColor, QColor(255, 255, 255));
}

// With ConnectFile set but no LangFile, ReadLocalSettings stays silent; the blank name matters
// only once ReadLanguageFile runs, and then it is fatal.
TEST_F(LocalSettingsFixture, BlankLanguageFileNameIsFatal) {
    write("bin/tamselW.ini", "[Path]\nConnectFile=c.ini\n");
    ReadLocalSettings();
    ASSERT_TRUE(boxes.shown.empty());
    ReadLanguageFile();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].plain);
    EXPECT_EQ(boxes.shown[0].request.text, "Language ini-file name is empty");
    EXPECT_EQ(boxes.terminationRequests, 1);
}

// After the setup reset the hook is PlainPassword, which returns the password unchanged. Passing
// nullptr restores PlainPassword instead of storing a null hook.
TEST_F(LocalSettingsFixture, PasswordHookIsPlainUntilTheCipheredOneIsChosen) {
    EXPECT_EQ(PasswordHook(), &PlainPassword);
    EXPECT_EQ(PasswordHook()("pw", "u", true), "pw");
    SetPasswordHook(&CipheredPassword);
    EXPECT_EQ(PasswordHook(), &CipheredPassword);
    SetPasswordHook(nullptr);
    EXPECT_EQ(PasswordHook(), &PlainPassword);
}

TEST_F(LocalSettingsFixture, UnreadableLanguageFileIsFatalAndBoxesStayPlain) {
    writeAll();
    QFile::remove(path("bin/lang/ru.ini"));
    ASSERT_TRUE(QDir().mkpath(path("bin/lang/ru.ini")));
    ReadLocalSettings();
    ReadLanguageFile();
    EXPECT_FALSE(LanguageLoaded());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].request.text, "Error reading language file: " + path("bin/lang/ru.ini"));
    // No captions were loaded, so boxes shown after the failed read stay plain.
    ShowError("later");
    EXPECT_TRUE(boxes.shown.back().plain);
}
