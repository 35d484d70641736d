// The WIN unit: without a display, and on a throwaway X display (Xvfb with
// openbox) against small probe windows in another process.
#include "script/host/hostfixture.h"

#include "platform/os/xwindows.h"
#include "script/host/lib_win.h"
#include "support/deadline.h"
#include "support/xserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QWidget>

using namespace tamsel;
using namespace tamsel::test;

namespace {

// Sets DISPLAY for the test's duration and puts the old value back.
class ScopedDisplay {
public:
    explicit ScopedDisplay(const QString& display) : had_(qEnvironmentVariableIsSet("DISPLAY")) {
        old_ = qgetenv("DISPLAY");
        if (display.isEmpty())
            qunsetenv("DISPLAY");
        else
            qputenv("DISPLAY", display.toLocal8Bit());
    }
    ~ScopedDisplay() {
        if (had_)
            qputenv("DISPLAY", old_);
        else
            qunsetenv("DISPLAY");
        os::HasDisplay(); // the layer lets go of the test's display while it still runs
    }

private:
    bool had_;
    QByteArray old_;
};

// The probe program: a window with a line edit that reports its text.
class Probe {
public:
    bool start(const XServer& x, const QString& title) {
        const QString program = QCoreApplication::applicationDirPath() + "/tools/winprobe/winprobe";
        process_.setProcessEnvironment(x.environment());
        process_.start(program, {title});
        if (!process_.waitForStarted(kDeadlineMs))
            return false;
        return waitFor([&] { return !id_.isEmpty(); });
    }
    // The window id the probe printed.
    qint32 id() const { return id_.toInt(); }
    // The line edit's last text.
    QString text() {
        read();
        return text_;
    }
    bool waitForText(const QString& expected) {
        return waitFor([&] { return text_ == expected; });
    }
    bool waitForEnd() { return process_.state() == QProcess::NotRunning || process_.waitForFinished(kDeadlineMs); }
    void kill() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    ~Probe() {
        if (process_.state() != QProcess::NotRunning)
            kill();
    }

private:
    void read() {
        while (process_.canReadLine()) {
            const QString line = QString::fromUtf8(process_.readLine()).chopped(1);
            if (line.startsWith("READY "))
                id_ = line.mid(6);
            else if (line.startsWith("TEXT:"))
                text_ = line.mid(5);
        }
    }
    template <class Check> bool waitFor(Check done) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kDeadlineMs) {
            process_.waitForReadyRead(50);
            read();
            if (done())
                return true;
        }
        return false;
    }

    QProcess process_;
    QString id_;
    QString text_;
};

// Waits until the window manager lists the probe's window.
bool WaitForWindow(const QString& title) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kDeadlineMs) {
        if (os::FindTopLevelWindow(QString(), title) != 0 && os::IsWindowShown(os::FindTopLevelWindow(QString(), title)))
            return true;
        QThread::msleep(20);
    }
    return false;
}

class WinTest : public HostTest {};

} // namespace

TEST_F(WinTest, WithoutADisplayEveryRoutineAnswersNothing) {
    ScopedDisplay none{QString()};
    run(R"(uses WIN, LOG;
begin
  Win_SendKeysSetPropWND(77);
  Win_SendKeysGetWND('Anything');
  Win_SendKeysSend('abc');
  WriteLog(IntToStr(Win_Find('', 'Anything')) + ' ' + IntToStr(Win_FindNext(77, GW_CHILD)) + ' ' +
           IntToStr(Win_SetActive(77)) + ' ' + IntToStr(Win_SetKeyFocus(77)) + ' ' +
           IntToStr(Win_SendKeysGetPropWND) + ' ' + IntToStr(Win_SendMess(77, WM_CLOSE, 0, 0)));
  WriteLog('[' + Win_GetText(77) + ']');
  Win_SetText(77, 'x');
  if not Win_Show(77, SW_SHOW) and not Win_SetTop(77) and not Win_PostMess(77, WM_CLOSE, 0, 0) then
    WriteLog('all false');
  AppSetActive;
end.)");
    EXPECT_EQ(output(), (QStringList{"0 0 0 0 0 0", "[]", "all false"}));
    EXPECT_EQ(dm->Engine()->LastErrorCode(), 0);
}

TEST_F(WinTest, KeySenderPropertiesHelpAndRefusedMessages) {
    ScopedDisplay none{QString()};
    run(R"(uses WIN, LOG;
begin
  Win_SendKeysSetProp('  windowhandle ', 1234);
  Win_SendKeysSetProp('IsChildWindow', True);
  Win_SendKeysSetProp('ChildWindowText', 'Edit');
  WriteLog(IntToStr(Win_SendKeysGetPropWND) + ' ' + VToStr(Win_SendKeysGetProp('WINDOWHANDLE')) + ' ' +
           VToStr(Win_SendKeysGetProp('ischildwindow')) + ' ' + Win_SendKeysGetProp('CHILDWINDOWTEXT'));
  Win_SendKeysSetProp('IsChildWindow', False);
  Win_SendKeysSetPropWND(0);
  try
    Win_SendKeysGetProp(' Foo');
  except
    WriteLog(IntToStr(GetLastErrorCode) + ' ' + GetErText);
  end;
  try
    Win_SendMess(1, WM_SETTEXT, 0, 123456);
  except
    WriteLog(GetErText);
  end;
  try
    Win_PostMess(1, WM_SYSCOMMAND, $F100, 0);
  except
    WriteLog(GetErText);
  end;
  WriteLog(Win_SendKeysGetPropList);
end.)");
    const QStringList out = output();
    ASSERT_GE(out.size(), 5);
    EXPECT_EQ(out[0], "1234 1234 true Edit");
    EXPECT_EQ(out[1], "32777 Свойство объекта не найдено: FOO");
    EXPECT_TRUE(out[2].startsWith("The window message $000C cannot be posted or sent")) << out[2].toStdString();
    EXPECT_TRUE(out[3].startsWith("WM_SYSCOMMAND $F100 cannot be posted or sent")) << out[3].toStdString();
    const QString help = host::SendKeysHelpText();
    EXPECT_EQ(help.count("\r\n"), 8);
    EXPECT_TRUE(help.startsWith("SendKeys - посылка нажатий клавиш приложениям Windows\r\n"));
    EXPECT_TRUE(help.endsWith("присваивает  WindowHandle значение указателя на него\r\n"));
}

TEST_F(WinTest, AppSetActiveBringsTheMainWindowBack) {
    ScopedDisplay none{QString()};
    QWidget main;
    main.showMinimized();
    host::MainWindowHandle = [&] { return qint32(main.winId()); };
    run("uses WIN; begin AppSetActive; end.");
    host::MainWindowHandle = nullptr;
    EXPECT_EQ(dm->Engine()->LastErrorCode(), 0);
    EXPECT_FALSE(main.isMinimized());
    EXPECT_TRUE(main.isVisible());
}

TEST_F(WinTest, ProbeWindowsAreFoundRenamedHiddenShownTypedIntoAndClosed) {
    XServer x;
    ASSERT_TRUE(x.start(true)) << x.error().toStdString();
    ScopedDisplay display{x.display()};
    Probe probe, other;
    ASSERT_TRUE(probe.start(x, "Invoice#2"));
    // The caption below occurs in this title only after its eighth character.
    ASSERT_TRUE(other.start(x, "Old list Invoice"));
    ASSERT_TRUE(WaitForWindow("Invoice#2"));
    ASSERT_TRUE(WaitForWindow("Old list Invoice"));

    run(QStringLiteral(R"(uses WIN, LOG;
var h, k: HWnd;
begin
  h := Win_Find('', 'invoice#2');
  if h = %1 then WriteLog('found by title');
  if Win_Find('WinProbe', 'Invoice#2') = h then WriteLog('found by class and title');
  if Win_Find('NoSuchClass', 'Invoice#2') = 0 then WriteLog('other class: none');
  WriteLog(Win_GetText(h) + ' ' + IntToStr(Win_SendMess(h, WM_GETTEXTLENGTH, 0, 0)));
  Win_SetText(h, 'Счёт номер два');
  WriteLog(Win_GetText(h));
  if Win_Find('', 'Счёт номер два') = h then WriteLog('found by new title');
  if Win_Show(h, SW_HIDE) then WriteLog('hidden, was shown');
  if not Win_Show(h, SW_SHOW) then WriteLog('shown, was hidden');
  if Win_Show(h, SW_MINIMIZE) and Win_Show(h, SW_RESTORE) then WriteLog('minimised and restored');
  k := Win_Find('', 'Old list Invoice');
  Win_SetText(h, 'Invoice#2');
  Win_SendKeysGetWND('Invoice');
  if Win_SendKeysGetPropWND = h then WriteLog('key target by caption');
  Win_SendKeysSend('aB1 z');
  Win_SendKeysSend('Привет');
  if Win_PostMess(h, WM_CHAR, Ord('!'), 0) then WriteLog('char posted');
  Win_SendKeysGetWND('Nothing like this');
  WriteLog(IntToStr(Win_SendKeysGetPropWND));
  if Win_PostMess(k, WM_CLOSE, 0, 0) then WriteLog('close posted');
end.)")
            .arg(probe.id()));
    EXPECT_EQ(output(), (QStringList{"found by title", "found by class and title", "other class: none",
                                     "Invoice#2 9", "Счёт номер два", "found by new title", "hidden, was shown",
                                     "shown, was hidden", "minimised and restored", "key target by caption", "char posted", "0",
                                     "close posted"}));
    EXPECT_TRUE(probe.waitForText("aB1 zПривет!")) << probe.text().toStdString();
    EXPECT_TRUE(os::IsWindowShown(os::TWindowId(probe.id())));
    // WM_CLOSE closed the other probe's only window, which ended it.
    EXPECT_TRUE(other.waitForEnd());

    // A handle whose window has gone answers as for no window.
    probe.kill();
    run(QStringLiteral(R"(uses WIN, LOG;
begin
  WriteLog('[' + Win_GetText(%1) + ']');
  Win_SetText(%1, 'gone');
  if not Win_Show(%1, SW_SHOW) then WriteLog('not shown');
  Win_SendKeysSetPropWND(%1);
  Win_SendKeysSend('abc');
  WriteLog(IntToStr(Win_FindNext(%1, GW_HWNDNEXT)) + ' ' + IntToStr(Win_SendMess(%1, WM_GETTEXTLENGTH, 0, 0)));
  WriteLog('still running');
end.)")
            .arg(probe.id()));
    EXPECT_EQ(output(), (QStringList{"[]", "not shown", "0 0", "still running"}));
    EXPECT_EQ(dm->Engine()->LastErrorCode(), 0);
}
