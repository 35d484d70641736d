// The message window: lines, clearing, sizing against the screen, the user's
// lock during a run, and the seam through which the program writes to it.
#include "data/localsettings.h"
#include "data/messagewindow.h"
#include "data/placement.h"
#include "windowtestsupport.h"

#include <QAction>
#include <QPlainTextEdit>
#include <functional>
#include <stdexcept>

using namespace tamsel::data;
using tamsel::test::WindowHooksFixture;

namespace {

class MessageWindowTest : public WindowHooksFixture {
protected:
    // Base set-up runs first, then the screen is pinned to 1024x768 so every size and position
    // that SizeToScreen and SetSizeCentered derive from the screen can be checked as exact
    // numbers.
    void SetUp() override {
        WindowHooksFixture::SetUp();
        SetScreenSizeOverride(QSize(1024, 768));
    }
    // An empty QSize drops the override before the base teardown, so later tests see the real
    // screen again.
    void TearDown() override {
        SetScreenSizeOverride(QSize());
        WindowHooksFixture::TearDown();
    }
};

TEST_F(MessageWindowTest, LinesClearAndEcho) {
    TViewWindowFm window;
    // Building the window alone makes it both the current ViewWindowFm and the program's message
    // log, with nothing else called.
    EXPECT_EQ(ViewWindowFm(), &window);
    EXPECT_EQ(MessageLog(), &window);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Сообщения"));
    QStringList echoed;
    // The echo receives each line as AddLine takes it, so the test can see what was echoed apart
    // from what the window keeps.
    window.SetLineEcho([&echoed](const QString& line) { echoed << line; });
    window.AddLine(QStringLiteral("Скрипт запущен"));
    window.AddLine(QStringLiteral("second"));
    // Lines are joined by a single "\n" with no trailing newline after the last one.
    EXPECT_EQ(window.Text(), QStringLiteral("Скрипт запущен\nsecond"));
    EXPECT_EQ(echoed, QStringList({"Скрипт запущен", "second"}));

    // After Clear the document keeps one empty block and the cursor sits at 0, so the next AddLine
    // starts at the top with no blank first line.
    window.Clear->trigger();
    EXPECT_EQ(window.Text(), QString());
    EXPECT_EQ(window.Memo->document()->blockCount(), 1);
    EXPECT_EQ(window.Memo->textCursor().position(), 0);
    window.AddLine(QStringLiteral("after"));
    EXPECT_EQ(window.Text(), QStringLiteral("after"));
}

// A settings warning (a file that others can read) stays through the
// clearing at the start of a run and a script's ClearLog, without being
// echoed again, until the user clears the window; the recording log keeps
// it the same way.
TEST_F(MessageWindowTest, AWarningStaysUntilTheUserClearsTheWindow) {
    const QString warning = QStringLiteral("Файл базы данных \"/srv/db/main.db\" могут читать другие пользователи");
    TRecordingMessageLog recording;
    TViewWindowFm window;
    QStringList echoed;
    window.SetLineEcho([&echoed](const QString& line) { echoed << line; });
    // Each case pairs a log with a way to read its text and with the user's own clearing: the
    // window's Clear action, or the recording's ClearAll.
    struct Case {
        const char* what;
        TMessageLog* log;
        std::function<QString()> text;
        std::function<void()> userClears;
    } const cases[] = {
        {"the window", &window, [&] { return window.Text(); }, [&] { window.Clear->trigger(); }},
        {"the recording", &recording, [&] { return recording.Text(); }, [&] { recording.ClearAll(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SettingsWarning writes through the seam, so pointing the seam at the log under test is
        // what makes the warning land there.
        SetMessageLog(c.log);
        c.log->AddLine(QStringLiteral("Скрипт закончил работу без ошибок (OLD)"));
        SettingsWarning(warning);
        // The text keeps a single copy, yet the echo still gets the warning each time it is said
        // (see the expected echo list below).
        SettingsWarning(warning); // said again: kept once
        // ClearText removes ordinary lines but puts the kept warning back as the whole text.
        c.log->ClearText(); // a run starts
        EXPECT_EQ(c.text(), warning);
        c.log->AddLine(QStringLiteral("Скрипт запущен (MX_AFTERCONNECT)"));
        EXPECT_EQ(c.text(), warning + QStringLiteral("\nСкрипт запущен (MX_AFTERCONNECT)"));
        c.log->ClearText(); // the script's ClearLog
        EXPECT_EQ(c.text(), warning);
        // Only the user's clearing drops the warning; a ClearText after it has nothing left to
        // keep and leaves the text empty.
        c.userClears();
        EXPECT_EQ(c.text(), QString());
        c.log->ClearText();
        EXPECT_EQ(c.text(), QString());
    }
    EXPECT_EQ(window.Memo->document()->blockCount(), 1);
    // Only the window has an echo, and the seam points at the recording during the second case, so
    // every echoed line comes from the first case. The warning appears twice because each
    // SettingsWarning call echoes it. Keeping it through ClearText echoes nothing new.
    EXPECT_EQ(echoed, QStringList({"Скрипт закончил работу без ошибок (OLD)", warning, warning,
                                   "Скрипт запущен (MX_AFTERCONNECT)"}));
    // The seam still points at the stack recording, so it is reset before that object goes out of
    // scope.
    SetMessageLog(nullptr);
}

TEST_F(MessageWindowTest, SizeToScreenCentresAndRefusesScaleBelowOne) {
    TViewWindowFm window;
    // Scale 2 halves the screen: 1024/2=512 by 768/2=384, and centring gives (1024-512)/2=256 and
    // (768-384)/2=192.
    window.SizeToScreen(2);
    EXPECT_EQ(window.size(), QSize(512, 384));
    EXPECT_EQ(window.pos(), QPoint(256, 192));
    // Centring 301x201 puts the window at 512-150.5 and 384-100.5, and both halves round to even
    // (150, 100), giving the position (362, 284).
    window.SetSizeCentered(301, 201);
    EXPECT_EQ(window.size(), QSize(301, 201));
    EXPECT_EQ(window.pos(), QPoint(512 - 150, 384 - 100)); // halves round to even

    // A scale of 0 would divide by zero: refused, the window keeps its size.
    EXPECT_THROW(window.SizeToScreen(0), std::invalid_argument);
    // Negative scales are refused the same way as zero.
    EXPECT_THROW(window.SizeToScreen(-2), std::invalid_argument);
    // Neither refused call changed the size set before them.
    EXPECT_EQ(window.size(), QSize(301, 201));

    TRecordingMessageLog recording;
    // The recording log applies the same check. For scale 3: 1024/3=341.33 truncates to 341 and
    // 768/3=256.
    EXPECT_THROW(recording.SizeToScreen(0), std::invalid_argument);
    recording.SizeToScreen(3);
    EXPECT_EQ(recording.Width, 341);
    EXPECT_EQ(recording.Height, 256);
}

TEST_F(MessageWindowTest, UserIsLockedDuringRunAdministratorIsNot) {
    // Access level 0 is the locked user; the level is read through the hook each time, so changing
    // the variable later changes the behaviour.
    int access = 0;
    QList<bool> mainControls;
    WindowHooks().AccessLevel = [&access] { return access; };
    WindowHooks().SetMainControlsEnabled = [&mainControls](bool e) { mainControls << e; };
    TViewWindowFm window;

    // ShowLocked shows the window, makes the memo read-only, disables Clear and the editing
    // actions but leaves Copy enabled, and sends false to the main-window controls hook.
    window.ShowLocked();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.Memo->isReadOnly());
    for (QAction* a : {window.Clear, window.ShowMainWindow, window.EditCut1, window.EditDelete1,
                       window.EditUndo1})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(window.EditCopy1->isEnabled());
    // Enabling undoes the lock and sends true to the hook, hence the recorded pair false then
    // true.
    window.SetControlsEnabled(true);
    EXPECT_FALSE(window.Memo->isReadOnly());
    EXPECT_TRUE(window.Clear->isEnabled());
    EXPECT_EQ(mainControls, QList<bool>({false, true}));

    access = 1;
    // At level 1 a request to disable changes nothing and does not call the hook, so the list
    // still holds two entries.
    window.SetControlsEnabled(false);
    EXPECT_FALSE(window.Memo->isReadOnly());
    EXPECT_TRUE(window.Clear->isEnabled());
    EXPECT_EQ(mainControls.size(), 2);

    window.ExitA->trigger();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(MessageWindowTest, ActionsHintsAndStayOnTop) {
    int mainShown = 0;
    WindowHooks().ShowMainWindow = [&mainShown] { ++mainShown; };
    TViewWindowFm window;
    EXPECT_EQ(window.EditSelectAll1->toolTip(), QStringLiteral("Выделить Все"));
    EXPECT_EQ(window.ExitA->shortcut(), QKeySequence(Qt::Key_Escape));
    // The action does not show anything itself; it goes through the ShowMainWindow hook.
    window.ShowMainWindow->trigger();
    EXPECT_EQ(mainShown, 1);

    // The window is shown first so the test can check that toggling the stay-on-top flag leaves it
    // visible.
    window.show();
    window.ShowOnTop->trigger();
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.isVisible());
    // A second trigger toggles the flag back off.
    window.ShowOnTop->trigger();
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(MessageWindowTest, SeamFallsBackWhenTheWindowGoes) {
    TRecordingMessageLog recording;
    QStringList echoed;
    recording.Echo = [&echoed](const QString& line) { echoed << line; };
    {
        TViewWindowFm window;
        // SetMessageLog hands back the log it replaces, which is the window installed when it was
        // built.
        TMessageLog* previous = SetMessageLog(&recording);
        EXPECT_EQ(previous, &window);
        MessageLog()->AddLine(QStringLiteral("to the recording"));
        // ShowLocked through the seam reaches the recording, which records it in Locked.
        MessageLog()->ShowLocked();
    }
    // The window's destructor only resets the seam when it is the current log; here the recording
    // was current, so it stays.
    EXPECT_EQ(MessageLog(), &recording); // the window's end leaves another log alone
    EXPECT_EQ(recording.Lines, QStringList({"to the recording"}));
    EXPECT_EQ(echoed, recording.Lines);
    EXPECT_TRUE(recording.Locked);
    // With the seam cleared and the window gone, ViewWindowFm no longer reports a window.
    SetMessageLog(nullptr);
    EXPECT_EQ(ViewWindowFm(), nullptr);
}

} // namespace
