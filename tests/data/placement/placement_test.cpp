// Window placement and per-window values round-tripping through the local
// ini file, per screen resolution.
#include "data/localsettings.h"
#include "data/placement.h"
#include "platform/ini/inifile.h"
#include "support/testfiles.h"

#include <QFile>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

using namespace tamsel::data;

namespace {

// Fixture for the placement tests. Each test gets a fresh temporary folder to hold the local ini,
// and a screen size forced to 1024x768, so every resolution-keyed entry ends in "1024x768".
class PlacementFixture : public ::testing::Test {
protected:
    // Settings are reset before InitLocalIniName so that the ini name comes from this test's
    // folder. The screen override fixes what ScreenSizeSuffix returns.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ResetLocalSettings();
        InitLocalIniName(dir.filePath("tamsel"));
        SetScreenSizeOverride(QSize(1024, 768));
    }
    // An empty QSize lifts the override. The reset leaves no ini name behind, so a window that
    // saves after this writes nothing (see AfterResetAWindowClosedLateWritesNothing).
    void TearDown() override {
        SetScreenSizeOverride(QSize());
        ResetLocalSettings(); // the folder goes with the fixture
    }

    // The object name given here is the ini section the placement functions use.
    std::unique_ptr<QWidget> window(const QString& name, QSize size = QSize(300, 200)) {
        auto w = std::make_unique<QWidget>();
        w->setObjectName(name);
        w->resize(size);
        return w;
    }
    QString stored(const QString& section, const QString& key) {
        return tamsel::ini::IniFile(LocalIni()).readString(section, key, "<none>");
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(PlacementFixture, SuffixAndFormat) {
    EXPECT_EQ(ScreenSizeSuffix(), "1024x768");
    EXPECT_EQ(FormatPlacement(10, 20, 300, 200, 3), "10,20,300,200,3");
}

// The object name has surrounding spaces, yet the entries land in section "EditorFm", so the
// section name is trimmed.
TEST_F(PlacementFixture, EachResolutionKeepsItsOwnPlacement) {
    auto w = window(" EditorFm ");
    w->setGeometry(10, 20, 300, 200);
    SaveFormPlacement(w.get());
    SetScreenSizeOverride(QSize(1280, 1024));
    w->setGeometry(500, 400, 640, 480);
    SaveFormPlacement(w.get());
    // The stored text starts with top and then left. Geometry (10,20,300,200) becomes
    // "20,10,300,200,1", where the last field 1 is the normal state (3 is maximized, as in the
    // maximized test).
    EXPECT_EQ(stored("EditorFm", "1024x768"), "20,10,300,200,1");
    EXPECT_EQ(stored("EditorFm", "1280x1024"), "400,500,640,480,1");
    // The WStyle key holds the stay-on-top flag, "0" for a plain window.
    EXPECT_EQ(stored("EditorFm", "WStyle1024x768"), "0");

    auto again = window("EditorFm");
    // Restoring picks the entry of whichever resolution is current at the moment of the call.
    SetScreenSizeOverride(QSize(1024, 768));
    RestoreFormPlacement(again.get());
    EXPECT_EQ(again->geometry(), QRect(10, 20, 300, 200));
    SetScreenSizeOverride(QSize(1280, 1024));
    RestoreFormPlacement(again.get());
    EXPECT_EQ(again->geometry(), QRect(500, 400, 640, 480));
}

// A window with no stored entry is centred at its own size: 400x300 on 1024x768 lands at
// (312,234).
TEST_F(PlacementFixture, NeverPlacedAndDamagedValuesOpenCentred) {
    auto w = window("FreshFm", QSize(400, 300));
    RestoreFormPlacement(w.get());
    EXPECT_EQ(w->geometry(), QRect((1024 - 400) / 2, (768 - 300) / 2, 400, 300));
    // Inputs tried are too few fields, non-numbers, too many fields, an empty value and a negative
    // width. Each must fall back to centring without throwing.
    for (const char* bad : {"1,2,3", "a,b,c,d,e", "1,2,3,4,5,6", "", "10,20,-5,100,1"}) {
        // An empty key with the last argument true addresses the bare resolution key, the same one
        // where the placement itself is stored.
        WriteFormValue(w.get(), QString(), bad, true);
        // The size is changed each round to show that centring uses the window's current size:
        // (1024-401)/2=311, (768-301)/2=233.
        w->setGeometry(0, 0, 401, 301);
        EXPECT_NO_THROW(RestoreFormPlacement(w.get())) << bad;
        EXPECT_EQ(w->geometry(), QRect((1024 - 401) / 2, (768 - 301) / 2, 401, 301)) << bad;
    }
}

// The saved rectangle is the normal geometry, not the maximized one, with state 3. Restoring sets
// the maximized state before the window is shown.
TEST_F(PlacementFixture, MaximizedWindowComesBackMaximizedWithItsNormalSize) {
    auto w = window("MaxFm");
    w->setGeometry(30, 40, 320, 240);
    w->show();
    w->setWindowState(Qt::WindowMaximized);
    ASSERT_TRUE(w->isMaximized());
    SaveFormPlacement(w.get());
    EXPECT_EQ(stored("MaxFm", "1024x768"), "40,30,320,240,3");
    // Destroying the first window makes the second one depend only on what the ini file holds.
    w.reset();

    auto again = window("MaxFm");
    RestoreFormPlacement(again.get());
    EXPECT_TRUE(again->windowState() & Qt::WindowMaximized);
    again->show();
    again->setWindowState(Qt::WindowNoState);
    EXPECT_EQ(again->geometry(), QRect(30, 40, 320, 240));
}

// A stay-on-top window stores WStyle "1", and restoring sets the hint again.
TEST_F(PlacementFixture, StayOnTopIsRestoredButNotForTheMainWindowsOwnCalls) {
    auto w = window("ToolFm");
    w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    SaveFormPlacement(w.get());
    EXPECT_EQ(stored("ToolFm", "WStyle1024x768"), "1");
    auto again = window("ToolFm");
    RestoreFormPlacement(again.get());
    EXPECT_TRUE(again->windowFlags() & Qt::WindowStaysOnTopHint);

    auto main = window("MainFm");
    main->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // SaveWindowPlacement writes no WStyle entry at all for the main window.
    SaveWindowPlacement(main.get());
    EXPECT_EQ(stored("MainFm", "WStyle1024x768"), "<none>");
}

// A column key is the grid's object name, an underscore, the column's FieldNameRole header value
// when one is set (else its header text), then the resolution suffix. Here column 0 is keyed
// "NAME", not its caption.
TEST_F(PlacementFixture, ColumnWidthsAndOwnValues) {
    auto form = window("ListFm");
    QStandardItemModel model(2, 2);
    model.setHorizontalHeaderLabels({"Имя", "Code"});
    model.setHeaderData(0, Qt::Horizontal, "NAME", FieldNameRole);
    QTableView grid(form.get());
    grid.setObjectName("Grid");
    grid.setModel(&model);
    grid.setColumnWidth(0, 123);
    grid.setColumnWidth(1, 45);
    SaveGridColumnWidths(form.get(), &grid);
    EXPECT_EQ(stored("ListFm", "Grid_NAME1024x768"), "123");
    EXPECT_EQ(stored("ListFm", "Grid_Code1024x768"), "45");

    // Both widths are narrowed so that the load's effect is visible. Column 0 returns to 123,
    // while column 1, whose value is damaged, stays at 40.
    grid.setColumnWidth(0, 40);
    grid.setColumnWidth(1, 40);
    WriteFormValue(form.get(), "Grid_Code", "wide", true); // damaged: the column keeps its width
    LoadGridColumnWidths(form.get(), &grid);
    EXPECT_EQ(grid.columnWidth(0), 123);
    EXPECT_EQ(grid.columnWidth(1), 40);

    // With the last argument false the key carries no resolution suffix, so "Splitter" and
    // "Splitter1024x768" coexist with their own values.
    WriteFormValue(form.get(), "Splitter", "250", false);
    WriteFormValue(form.get(), "Splitter", "300", true);
    EXPECT_EQ(ReadFormValue(form.get(), "Splitter", "0", false), "250");
    EXPECT_EQ(ReadFormValue(form.get(), "Splitter", "0", true), "300");
    EXPECT_EQ(ReadFormValue(form.get(), "Other", "dflt", true), "dflt");
    // A missing key, and even a null form, both give back the default.
    EXPECT_EQ(ReadFormValue(nullptr, "Other", "dflt", true), "dflt");
}

// Saving a placement rewrites only its own section: the file's leading comment line and the [User]
// section are kept.
TEST_F(PlacementFixture, OtherLinesOfTheLocalIniSurvive) {
    ASSERT_TRUE(tamsel::test::writeTextFile(LocalIni(), "; local settings\n[User]\nDefaultUserName=ivan\n"));
    auto w = window("AFm");
    SaveFormPlacement(w.get());
    tamsel::ini::IniFile ini(LocalIni());
    EXPECT_EQ(ini.lines().first(), "; local settings");
    EXPECT_EQ(ini.readString("User", "DefaultUserName"), "ivan");
}

TEST_F(PlacementFixture, CenterFormRoundsHalvesToEven) {
    // An odd screen and window size make each half end in .5, so the rounding rule decides the
    // result.
    SetScreenSizeOverride(QSize(1025, 769));
    auto w = window("CFm", QSize(301, 201));
    CenterForm(w.get());
    // 512.5 -> 512, 150.5 -> 150; 384.5 -> 384, 100.5 -> 100
    EXPECT_EQ(w->pos(), QPoint(362, 284));
}

// After a reset the ini name is empty. Saving and writing then neither warn nor create the file
// that InitLocalIniName would have named tamselW.ini.
TEST_F(PlacementFixture, AfterResetAWindowClosedLateWritesNothing) {
    auto w = window("LateFm");
    ResetLocalSettings(); // as a fixture does before its folder goes
    EXPECT_TRUE(LocalIni().isEmpty());
    QStringList warnings;
    SetSettingsWarningSink([&](const QString& text) { warnings << text; });
    SaveFormPlacement(w.get());
    WriteFormValue(w.get(), "Key", "v", false);
    SetSettingsWarningSink(nullptr);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("tamselW.ini")));
}

// On a first start nothing is stored: the main window takes the upper left,
// the message window goes below it and the window list beside it; none of
// them covers another, all stay on the screen. A stored placement still wins.
TEST_F(PlacementFixture, FirstStartPlacesTheWindowsApart) {
    for (const QSize screen : {QSize(800, 600), QSize(1024, 768), QSize(1920, 1080), QSize(1280, 1024)}) {
        SetScreenSizeOverride(screen);
        auto main = window("MainFm", QSize(640, 480));
        auto log = window("ViewWindowFm", QSize(640, 480));
        auto list = window("WindowsListFm", QSize(640, 480));
        SetFirstPlacement(main.get(), TFirstPlacement::MainWindow);
        // The anchor is the window that BelowMainWindow and BesideMainWindow place against. It is
        // cleared at the end of each round, so the later OtherFm window has none.
        SetPlacementAnchor(main.get());
        SetFirstPlacement(log.get(), TFirstPlacement::BelowMainWindow);
        SetFirstPlacement(list.get(), TFirstPlacement::BesideMainWindow);
        RestoreFormPlacement(main.get());
        RestoreFormPlacement(log.get());
        RestoreFormPlacement(list.get());
        const QRect screenRect(QPoint(0, 0), screen);
        const QRect m = main->geometry(), l = log->geometry(), w = list->geometry();
        for (const QRect& r : {m, l, w}) {
            EXPECT_TRUE(screenRect.contains(r)) << screen.width();
            EXPECT_GE(r.width(), 250);
            EXPECT_GE(r.height(), 150);
        }
        // Apart, with room for a title bar between windows one above the other.
        EXPECT_FALSE(m.adjusted(0, -30, 0, 0).intersects(l.adjusted(0, -30, 0, 0))) << screen.width();
        EXPECT_FALSE(m.adjusted(0, -30, 0, 0).intersects(w.adjusted(0, -30, 0, 0))) << screen.width();
        EXPECT_GE(l.top(), m.bottom() + 30); // below the main window
        EXPECT_GE(w.left(), m.right());       // beside it
        EXPECT_GE(m.top(), 30);               // the title bar on the screen
        SetPlacementAnchor(nullptr);
    }
    // Without a main window, and for other windows, the first placement is centred.
    auto other = window("OtherFm", QSize(300, 200));
    // Without an anchor, BesideMainWindow centres. The screen is still 1280x1024 from the last
    // round, giving (490,412).
    SetFirstPlacement(other.get(), TFirstPlacement::BesideMainWindow);
    RestoreFormPlacement(other.get());
    EXPECT_EQ(other->geometry(), QRect((1280 - 300) / 2, (1024 - 200) / 2, 300, 200));
    // Once stored, the placement wins over the first one.
    auto main = window("MainFm");
    // The first-placement rule applies only while nothing is stored, so the saved rectangle is
    // what comes back.
    SetFirstPlacement(main.get(), TFirstPlacement::MainWindow);
    main->setGeometry(100, 120, 500, 300);
    SaveFormPlacement(main.get());
    main->setGeometry(0, 0, 10, 10);
    RestoreFormPlacement(main.get());
    EXPECT_EQ(main->geometry(), QRect(100, 120, 500, 300));
}
