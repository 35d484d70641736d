// The program block: the modules in their fixed order with a splash dot for
// each, the splash that goes by itself, destruction in reverse order, and a
// fatal settings error that ends the program before its event loop.
#include "data/datamd.h"
#include "data/languagesettings.h"
#include "data/localsettings.h"
#include "data/loginstate.h"
#include "data/messageboxui.h"
#include "data/messagewindow.h"
#include "data/windowlist.h"
#include "workbench/login/loginfixture.h"
#include "olap/cubedm.h"
#include "platform/ini/inifile.h"
#include "reports/repdatamd.h"
#include "script/host/pendingunits.h"
#include "script/host/scriptdm.h"
#include "workbench/commandline.h"
#include "workbench/hiddenimport.h"
#include "workbench/imagemd.h"
#include "workbench/mainfm.h"
#include "workbench/programblock.h"
#include "workbench/userdlgfm.h"
#include "script/host/lib_enterdlg.h"
#include "workbench/splashfm.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace tamsel;
using workbench::TProgramBlock;

namespace {

class ProgramBlockStartup : public ::testing::Test {
protected:
    void TearDown() override {
        workbench::CommandLine() = workbench::TCommandLine();
        data::ResetLocalSettings();
        data::ResetLanguageSettings();
    }
    test::LoginWorld world;
    data::RecordingMessageBoxUi boxes;
    data::ScopedMessageBoxUi scoped{boxes};
};

TEST_F(ProgramBlockStartup, ModulesComeUpInOrderWithADotEachAndGoInReverse) {
    ASSERT_TRUE(world.BuildSqlite()) << world.error.toStdString();
    QStringList destroyed;
    QStringList created;
    {
        TProgramBlock block({world.programFile}, world.programFile);
        block.OnModuleDestroyed = [&](const QString& name) { destroyed << name; };
        QElapsedTimer clock;
        block.CreateModules();
        clock.start();
        created = block.CreatedModules();

        // Every module built so far, in the fixed order.
        const QStringList expected = {"TMainFm",       "TImageDm",       "TProgressFm", "TDataMd",
                                      "TScriptDm",     "TIMPORT",        "TTreeEditFm", "TWindowsListFm",
                                      "TViewWindowFm", "TImageLoadedDm", "TUserDlgFm",  "TRepDataMd",
                                      "TPRepDm",       "TCubeDm"};
        EXPECT_EQ(created, expected);
        int last = -1;
        for (const QString& name : created) {
            const int at = int(TProgramBlock::ModuleOrder().indexOf(name));
            EXPECT_GT(at, last) << name.toStdString();
            last = at;
        }
        EXPECT_EQ(TProgramBlock::ModuleOrder().size(), 17);
        ASSERT_NE(data::TDataMd::Instance(), nullptr);
        EXPECT_NE(host::TScriptDm::Instance(), nullptr);
        EXPECT_NE(workbench::ImportForm(), nullptr);
        EXPECT_EQ(workbench::ImportForm()->objectName(), "IMPORT");
        EXPECT_EQ(workbench::ImportForm()->CalcRunningSQLObject, -1);
        EXPECT_NE(data::ViewWindowFm(), nullptr);
        EXPECT_NE(reports::TRepDataMd::Instance(), nullptr);
        EXPECT_NE(olap::TCubeDm::Instance(), nullptr);
        // The parameter dialog serves the ENTERDLG unit.
        ASSERT_NE(workbench::TUserDlgFm::Instance(), nullptr);
        EXPECT_EQ(host::EnterDlg(), workbench::TUserDlgFm::Instance());
        EXPECT_FALSE(workbench::TUserDlgFm::Instance()->Unattended());
        EXPECT_EQ(workbench::MainFm(), block.MainWindow());
        ASSERT_TRUE(host::MainWindowHandle);
        EXPECT_EQ(host::MainWindowHandle(), qint32(block.MainWindow()->winId()));
        EXPECT_EQ(data::AccessLevel(), -1);

        // 18 dots (one more after IMPORT), then the closing text.
        ASSERT_EQ(block.SplashTexts().size(), 18);
        EXPECT_EQ(block.SplashTexts().first(), QStringLiteral("Загрузка программы...."));
        EXPECT_EQ(block.SplashTexts().last(), QStringLiteral("Загрузка программы...") + QString(18, '.'));
        ASSERT_NE(block.Splash(), nullptr);
        EXPECT_EQ(block.Splash()->Label1->text(), QStringLiteral("Загрузка программы завершена."));
        // The language file's title.
        EXPECT_EQ(block.MainWindow()->windowTitle(), QStringLiteral("Тамсель"));

        // The splash goes about half a second later without any input.
        QTRY_VERIFY_WITH_TIMEOUT(block.Splash() == nullptr, 5000);
        EXPECT_GE(clock.elapsed(), 450);
    }
    QStringList reversed(created.rbegin(), created.rend());
    EXPECT_EQ(destroyed, reversed);
    EXPECT_EQ(data::TDataMd::Instance(), nullptr);
    EXPECT_EQ(workbench::MainFm(), nullptr);
    EXPECT_EQ(host::EnterDlg(), nullptr);
    // The image module wrote the settings back with the main window's placement.
    ini::IniFile local(world.localIni());
    EXPECT_FALSE(local.keys(QStringLiteral("MainFm")).isEmpty());
}

TEST_F(ProgramBlockStartup, SplashLayoutFollowsItsPicture) {
    workbench::TLoadFm splash;
    EXPECT_EQ(splash.Label1->text(), QStringLiteral("Загрузка программы..."));
    EXPECT_EQ(splash.Image1->pos(), QPoint(1, 1));
    EXPECT_EQ(splash.Label1->x(), splash.Image1->x() + 8);
    EXPECT_EQ(splash.Label1->y(), splash.Image1->y() + splash.Image1->height() + 4);
    EXPECT_EQ(splash.Label1->width(), splash.Image1->width() - 16);
    EXPECT_EQ(splash.width(), splash.Image1->width() + 2);
    EXPECT_EQ(splash.height(), splash.Label1->y() + splash.Label1->height() + 4);
    EXPECT_TRUE(splash.Label1->wordWrap());
}

TEST_F(ProgramBlockStartup, FatalSettingsErrorEndsTheProgramBeforeItsLoop) {
    ASSERT_TRUE(world.BuildSqlite()) << world.error.toStdString();
    ini::IniFile local(world.localIni());
    local.writeString(QStringLiteral("Path"), QStringLiteral("LangFile"), QString());
    ASSERT_TRUE(local.save());
    TProgramBlock block({world.programFile}, world.programFile);
    block.CreateModules();
    // Every module is still created; the program then ends at once.
    EXPECT_EQ(block.CreatedModules().size(), 14);
    EXPECT_TRUE(data::FatalErrorRaised());
    EXPECT_EQ(block.Run(), 1);
    EXPECT_FALSE(block.MainWindow()->isVisible());
}

} // namespace
