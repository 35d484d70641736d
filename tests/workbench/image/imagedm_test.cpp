// The image module: settings read at creation and written back at
// destruction, the login dialog it installs, its image lists and the file
// filters and save dialog it shares.
#include "data/languagesettings.h"
#include "data/localsettings.h"
#include "data/messageboxui.h"
#include "platform/ini/inifile.h"
#include "support/testfiles.h"
#include "workbench/imagemd.h"
#include "workbench/passwordfm.h"

#include <QFileDialog>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace tamsel::workbench;
using namespace tamsel::data;
using tamsel::test::writeTextFile;

namespace {

// Gives each test a fresh temporary folder holding the local ini file and the connection and
// language files it names. It also sends every message box to a recorder, so a test can check that
// none was shown.
class ImageDmFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The settings are process-wide, so they are cleared here and again in TearDown; otherwise
        // values from an earlier test would leak into this test's expectations.
        ResetLocalSettings();
        ResetLanguageSettings();
        // The local ini name is given without an extension. The file written next, tamselW.ini in
        // the same folder, is the one whose user name the module is seen to read. Its [Other]
        // section lets the write-back be checked for keeping keys it does not set.
        InitLocalIniName(dir.filePath("tamsel"));
        ASSERT_TRUE(writeTextFile(dir.filePath("tamselW.ini"),
                                  "[User]\nDefaultUserName=ivan\n[Path]\nConnectFile=connect.ini\nLangFile=lang.ini\n"
                                  "[Other]\nKeep=me\n"));
        ASSERT_TRUE(writeTextFile(dir.filePath("connect.ini"), "[Path]\n"));
        // The language file supplies the title and a menu picture size of 20, and both are checked
        // right after creation.
        ASSERT_TRUE(writeTextFile(dir.filePath("lang.ini"),
                                  "[Main]\nTitle=Тамсел\n[MainMenuPictures]\nSIZE=20\nPATH=pics/\n"));
    }
    void TearDown() override {
        // The dialog runner is a static hook. The save-dialog test installs a lambda that captures
        // this fixture's locals, so the hook must be cleared before they are destroyed.
        TImageDm::SetDialogRunner(nullptr);
        ResetLocalSettings();
        ResetLanguageSettings();
    }
    QTemporaryDir dir;
    // boxes keeps the shown texts, and scoped installs it for the fixture's lifetime. scoped is
    // declared after boxes, so it is destroyed first and never points at a dead recorder.
    RecordingMessageBoxUi boxes;
    ScopedMessageBoxUi scoped{boxes};
};

TEST_F(ImageDmFixture, ReadsTheSettingsAtCreationAndWritesThemBackAtTheEnd) {
    // Creating the module registers it as the global ImageDm and puts its password dialog in the
    // global slot. Both globals are checked again after dm.reset() to be cleared.
    auto dm = std::make_unique<TImageDm>();
    EXPECT_EQ(ImageDm(), dm.get());
    EXPECT_EQ(PasswordDlgSlot(), dm->PasswordDlg());
    EXPECT_NE(dm->PasswordDlg(), nullptr);
    EXPECT_EQ(LocalSettings().DefaultUserName, "ivan");
    EXPECT_TRUE(LanguageLoaded());
    EXPECT_EQ(LanguageSettings().Title, QStringLiteral("Тамсел"));
    EXPECT_EQ(LanguageSettings().MenuPictureSize, 20);
    EXPECT_TRUE(boxes.shown.empty());

    // These values change only in memory. The destructor writes them to tamselW.ini, so the file
    // is read only after dm.reset().
    LocalSettings().DefaultUserName = QStringLiteral("petr");
    LocalSettings().DefaultDataBaseCode = QStringLiteral("MAIN=DBX");
    dm.reset();
    EXPECT_EQ(ImageDm(), nullptr);
    EXPECT_EQ(PasswordDlgSlot(), nullptr);
    tamsel::ini::IniFile ini(dir.filePath("tamselW.ini"));
    EXPECT_EQ(ini.readString("User", "DefaultUserName"), "petr");
    EXPECT_EQ(ini.readString("User", "DefaultDataBaseCode"), "MAIN=DBX");
    // The [Other] key survives the write-back, so saving keeps keys the module does not set.
    EXPECT_EQ(ini.readString("Other", "Keep"), "me");
}

TEST_F(ImageDmFixture, ImageListsHaveTheirSizesAndFixedPictures) {
    TImageDm dm;
    // Message pictures are 32 wide and tree pictures 16 wide, with four pictures in each list.
    // Index 3 is therefore the last filled one, and index 4 gives a null icon.
    EXPECT_EQ(dm.MessageIL->Width(), 32);
    EXPECT_EQ(dm.MessageIL->Count(), 4);
    EXPECT_EQ(dm.TreeIL->Width(), 16);
    EXPECT_EQ(dm.TreeIL->Count(), 4);
    EXPECT_FALSE(dm.TreeIL->Icon(3).isNull());
    EXPECT_TRUE(dm.TreeIL->Icon(4).isNull());
    // The gutter list is not square: 11 wide by 14 high.
    EXPECT_EQ(dm.imglGutterGlyphs->Width(), 11);
    EXPECT_EQ(dm.imglGutterGlyphs->Height(), 14);
}

// The kind's own files come first, so the dialog opens showing them; the
// dialogs' own texts are Russian.
TEST_F(ImageDmFixture, FileFiltersByTextKind) {
    TImageDm dm;
    EXPECT_EQ(dm.FileFilter(), QStringLiteral("Pascal (*.pas)|*.pas|Все файлы (*)|*"));
    // Each case sets a kind and checks the filter text and the suffix both dialogs then use. Kind
    // 7 is not a known kind, so the SQL filter set just before stays. The last case goes back to
    // Pascal, which the checks after the loop expect.
    const struct {
        int kind;
        const char* filter;
        const char* ext;
    } cases[] = {
        {1, "SQL (*.sql)|*.sql|Все файлы (*)|*", "sql"},
        {7, "SQL (*.sql)|*.sql|Все файлы (*)|*", "sql"}, // unknown kind: unchanged
        {2, "Ini (*.ini)|*.ini|Все файлы (*)|*", "ini"},
        {0, "Pascal (*.pas)|*.pas|Все файлы (*)|*", "pas"},
    };
    for (const auto& c : cases) {
        dm.SetFileFilter(c.kind);
        EXPECT_EQ(dm.FileFilter(), QString::fromUtf8(c.filter)) << c.kind;
        // One SetFileFilter call updates both dialogs. Each keeps exactly two name filters: the
        // kind's own and the all-files one.
        for (QFileDialog* d : {dm.dlgFileSave(), dm.dlgFileOpen()}) {
            EXPECT_EQ(d->defaultSuffix(), c.ext) << c.kind;
            EXPECT_EQ(d->nameFilters().size(), 2);
        }
    }
    for (QFileDialog* d : {dm.dlgFileSave(), dm.dlgFileOpen()}) {
        // The pipe-separated filter string becomes a list of display names, and the kind's own
        // name is the one selected.
        EXPECT_EQ(d->nameFilters(), (QStringList{"Pascal (*.pas)", "Все файлы (*)"}));
        EXPECT_EQ(d->selectedNameFilter(), "Pascal (*.pas)");
        EXPECT_EQ(d->labelText(QFileDialog::FileName), "Имя файла:");
        EXPECT_EQ(d->labelText(QFileDialog::FileType), "Тип файлов:");
        EXPECT_EQ(d->labelText(QFileDialog::Reject), "Отмена");
    }
    // Only the accept button differs between the save and open dialogs.
    EXPECT_EQ(dm.dlgFileSave()->labelText(QFileDialog::Accept), "Сохранить");
    EXPECT_EQ(dm.dlgFileOpen()->labelText(QFileDialog::Accept), "Открыть");
}

TEST_F(ImageDmFixture, SaveDialogStartsAtThePathAndReturnsTheChoice) {
    TImageDm dm;
    QString seenDir, seenFile, seenExt;
    bool confirm = true;
    // The runner is handed the prepared dialog. It records the dialog's folder, preselected file
    // and suffix, writes the chosen path, and returns whether the choice is accepted.
    TImageDm::SetDialogRunner([&](QFileDialog& d, QString& chosen) {
        seenDir = d.directory().absolutePath();
        seenFile = d.selectedFiles().value(0);
        seenExt = d.defaultSuffix();
        chosen = dir.filePath("chosen.sql");
        return confirm;
    });
    // The sub/.. part checks that the dialog opens in the normalised folder, dir itself, with
    // old.sql preselected. The call returns true, and path becomes the runner's choice.
    QString path = dir.filePath("sub/../old.sql");
    EXPECT_TRUE(dm.ExecuteSaveDialog(path, 1));
    EXPECT_EQ(seenDir, QDir(dir.path()).absolutePath());
    EXPECT_TRUE(seenFile.endsWith("old.sql")) << seenFile.toStdString();
    EXPECT_EQ(seenExt, "sql");
    EXPECT_EQ(path, dir.filePath("chosen.sql"));

    confirm = false;
    path = QString();
    // Kind -1 gives no default suffix and a filter with only all files. The runner still writes a
    // path, but its false return leaves the caller's empty path as it was.
    EXPECT_FALSE(dm.ExecuteSaveDialog(path, -1));
    EXPECT_EQ(path, QString()) << "cancelled: the path stays";
    EXPECT_EQ(seenExt, QString());
    EXPECT_EQ(dm.FileFilter(), "Все файлы (*)|*");
}

} // namespace
