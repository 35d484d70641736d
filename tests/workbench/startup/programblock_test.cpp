// The program block: the modules in their fixed order with a splash dot for
// each, the splash that goes by itself, destruction in reverse order, and a
// fatal settings error that ends the program before its event loop.
#include "data/datamd.h"
#include "data/languagesettings.h"
#include "data/localsettings.h"
#include "data/loginstate.h"
#include "data/messageboxui.h"
#include "data/messagefm.h"
#include "data/messagewindow.h"
#include "data/windowlist.h"
#include "workbench/login/loginfixture.h"
#include "olap/cubedm.h"
#include "platform/ini/inifile.h"
#include "reports/printerselect.h"
#include "reports/repdatamd.h"
#include "script/host/lib_win.h"
#include "script/host/scriptdm.h"
#include "workbench/commandline.h"
#include "workbench/hiddenimport.h"
#include "workbench/imagemd.h"
#include "workbench/mainfm.h"
#include "workbench/programblock.h"
#include "workbench/userdlgfm.h"
#include "script/host/lib_enterdlg.h"
#include "workbench/splashfm.h"
#include "support/widgets/modal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QWindow>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace tamsel;
using workbench::TProgramBlock;

namespace {

// Builds a fresh SQLite login world for each test and drives a TProgramBlock through it. One test
// checks that the created modules match the fixed ModuleOrder, that the modules publish their
// instances, and that the splash texts grow by one dot each. It also checks that the splash closes
// on a timer and that destruction runs in reverse order. Other tests check a start-up message box
// shown above the splash with an empty printer list, the placement of windows on a first start,
// and the splash's layout arithmetic. The last test checks that an empty language-file setting
// raises a fatal error, so Run returns 1 and the main window never shows.
class ProgramBlockStartup : public ::testing::Test {
protected:
    void TearDown() override {
        // The command line, local settings and language settings are process-wide, so each is
        // reset here to keep one test's start-up from seeing another test's arguments or settings
        // files.
        workbench::CommandLine() = workbench::TCommandLine();
        data::ResetLocalSettings();
        data::ResetLanguageSettings();
    }
    test::LoginWorld world;
    data::RecordingMessageBoxUi boxes;
    // scoped is declared after boxes, so it is built after the recorder it refers to and destroyed
    // before it; swapping the two members would leave the scope holding a destroyed object during
    // teardown.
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
        // The clock starts after CreateModules returns, so the 450 ms bound below measures the
        // time from the end of start-up until the splash closes.
        clock.start();
        created = block.CreatedModules();

        // Every module built so far, in the fixed order.
        const QStringList expected = {"TMainFm",         "TImageDm",       "TProgressFm",           "TDataMd",
                                      "TScriptDm",       "TIMPORT",        "TTreeEditFm",           "TWindowsListFm",
                                      "TConfirmReplaceDialog", "TViewWindowFm", "TGoToPositionFm", "TImageLoadedDm",
                                      "TUserDlgFm",      "TRepDataMd",     "TPluginDm",             "TPRepDm",
                                      "TCubeDm"};
        EXPECT_EQ(created, expected);
        // Each module's index in ModuleOrder must strictly grow, for example TMainFm at 0 and then
        // TImageDm at 1. A module out of order, or one missing from ModuleOrder (where indexOf
        // gives -1), fails EXPECT_GT.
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
        // The first text is the base "Загрузка программы..." with one added dot and the last has
        // 18 added dots, so each of the 18 texts adds exactly one dot.
        EXPECT_EQ(block.SplashTexts().last(), QStringLiteral("Загрузка программы...") + QString(18, '.'));
        ASSERT_NE(block.Splash(), nullptr);
        EXPECT_EQ(block.Splash()->Label1->text(), QStringLiteral("Загрузка программы завершена."));
        // The language file's title.
        EXPECT_EQ(block.MainWindow()->windowTitle(), QStringLiteral("Тамсель"));

        // The splash goes about half a second later without any input.
        QTRY_VERIFY_WITH_TIMEOUT(block.Splash() == nullptr, 5000);
        EXPECT_GE(clock.elapsed(), 450);
    }
    // Destruction must be the exact mirror of creation, so TCubeDm goes first and TMainFm goes
    // last.
    QStringList reversed(created.rbegin(), created.rend());
    EXPECT_EQ(destroyed, reversed);
    EXPECT_EQ(data::TDataMd::Instance(), nullptr);
    EXPECT_EQ(workbench::MainFm(), nullptr);
    EXPECT_EQ(host::EnterDlg(), nullptr);
    // The image module wrote the settings back with the main window's placement.
    ini::IniFile local(world.localIni());
    EXPECT_FALSE(local.keys(QStringLiteral("MainFm")).isEmpty());
}

// A machine without printers: the box about them comes while the splash is
// up. It opens above the splash with the keyboard in it, Enter answers it,
// and the start-up goes on.
TEST_F(ProgramBlockStartup, BoxDuringStartUpComesAboveTheSplashAndEnterAnswersIt) {
    ASSERT_TRUE(world.BuildSqlite()) << world.error.toStdString();
    // printerNames returns an empty list to simulate a machine without printers. SetPrinterList
    // hands back the previous list, which is restored below while noPrinters is still in scope.
    struct NoPrinters : reports::PrinterList {
        QStringList printerNames() const override { return {}; }
    } noPrinters;
    reports::PrinterList* previousPrinters = reports::SetPrinterList(&noPrinters);
    data::QtMessageBoxUi realBoxes;
    // Real message boxes replace the fixture's recorder for this test, so the printer warning
    // opens as a real modal widget that WhenModal can inspect.
    data::ScopedMessageBoxUi useRealBoxes(realBoxes);

    QString text;
    bool aboveSplash = false, active = false, splashShown = false;
    // For each modal box, this finds the splash among the top-level widgets by its TLoadFm type.
    // It records whether the splash is visible, whether the box's window is transient for the
    // splash and stays on top, whether the box becomes active, and the box's text. It then answers
    // the box with Enter.
    test::WhenModal([&](QWidget* box) {
        QWidget* splash = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<workbench::TLoadFm*>(w))
                splash = w;
        splashShown = splash && splash->isVisible();
        aboveSplash = splash && box->windowHandle() && box->windowHandle()->transientParent() == splash->windowHandle() &&
                      box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        active = test::BecomesActive(box);
        if (auto* plain = qobject_cast<QMessageBox*>(box))
            text = plain->text();
        test::AnswerWithEnter(box);
    }, test::Activation::LeaveToProgram);
    {
        TProgramBlock block({world.programFile}, world.programFile);
        block.CreateModules();
        EXPECT_EQ(block.CreatedModules().size(), 17); // the start-up went on
        EXPECT_FALSE(data::FatalErrorRaised());
    }
    // The modal drivers are ended only after the block is destroyed, so any box raised during
    // teardown is still answered.
    test::EndModalDrivers();
    reports::SetPrinterList(previousPrinters);
    EXPECT_TRUE(text.startsWith(QStringLiteral("В системе не найдено ни одного принтера!"))) << text.toStdString();
    EXPECT_TRUE(splashShown);
    EXPECT_TRUE(aboveSplash);
    EXPECT_TRUE(active);
}

// On a first start the main window, the message window and the window list
// open apart from one another.
TEST_F(ProgramBlockStartup, FirstStartPlacesTheWindowsApart) {
    ASSERT_TRUE(world.BuildSqlite()) << world.error.toStdString();
    TProgramBlock block({world.programFile}, world.programFile);
    block.CreateModules();
    const QRect main = block.MainWindow()->geometry();
    const QRect messages = data::ViewWindowFm()->geometry();
    const QRect list = data::WindowsListFm()->geometry();
    // The main window must not overlap the message window or the window list, and those two must
    // not share a top-left corner.
    EXPECT_FALSE(main.intersects(messages));
    EXPECT_FALSE(main.intersects(list));
    EXPECT_NE(messages.topLeft(), list.topLeft());
}

TEST_F(ProgramBlockStartup, SplashLayoutFollowsItsPicture) {
    workbench::TLoadFm splash;
    EXPECT_EQ(splash.Label1->text(), QStringLiteral("Загрузка программы..."));
    EXPECT_EQ(splash.Image1->pos(), QPoint(1, 1));
    // For example, a 300 by 200 picture at (1,1) puts the label at x 9 and y 205 with width 284,
    // and makes the splash 302 wide and 4 pixels taller than the label's bottom edge.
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
    // An empty LangFile value in the Path section, saved before the block reads the settings, is
    // what raises the fatal error checked below.
    local.writeString(QStringLiteral("Path"), QStringLiteral("LangFile"), QString());
    ASSERT_TRUE(local.save());
    TProgramBlock block({world.programFile}, world.programFile);
    block.CreateModules();
    // Every module is still created; the program then ends at once.
    EXPECT_EQ(block.CreatedModules().size(), 17);
    EXPECT_TRUE(data::FatalErrorRaised());
    // Run returns 1 at once and the main window stays hidden, so the program ends without showing
    // anything.
    EXPECT_EQ(block.Run(), 1);
    EXPECT_FALSE(block.MainWindow()->isVisible());
}

} // namespace
