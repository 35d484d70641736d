// screenshot WINDOW FILE.png
//
// Shows a window of the program after real work, lets it paint, and saves
// what it shows as a PNG. WINDOW is one of:
//   messages   the message window after a script run through the script host
//   userdlg    the parameter dialog, built by a script with one item of every
//              kind the dialog makes itself, shown by EnterStart; the shot
//              takes the screen under the window, frame included
// Run it under a virtual display: xvfb-run -a screenshot messages out.png
// (with a window manager such as openbox running for the frame).
#include "data/datamd.h"
#include "data/messageboxui.h"
#include "data/messagewindow.h"
#include "script/engine/rtl_datetime.h"
#include "script/host/scriptdm.h"
#include "workbench/userdlgfm.h"

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace tamsel;

namespace {

// A short script writing two lines of its own; the host adds its start,
// finish and elapsed-time lines.
const char* const kMessagesScript = R"(uses LOG;
var i, n, sum: integer;
begin
  for i := 1 to 128 do begin
    n := n + 1;
    sum := sum + i * 3;
  end;
  WriteLog('Заказов за период: ' + IntToStr(n));
  WriteLog('Сумма: ' + IntToStr(sum));
end.)";

// A report's parameters: every item kind the dialog makes itself.
const char* const kUserDlgScript = R"(uses ENTERDLG;
var n: integer;
begin
  EnterInit;
  EnterSetCaption('Параметры отчёта');
  EnterAddLabel('Title', 330, 'Остатки товаров на складе', 11, 'NAVY', True);
  EnterAddString('Phone', 150, 'Телефон клиента', '(000) 000-00-00;0;_');
  EnterSetValue(EnterAddDate('DateFrom', 110, 'Дата начала периода'), '01.03.2024');
  n := EnterAddNum('Amount', 110, 'Сумма не менее', 100000, 2);
  EnterSetValue(n, '1500.00');
  EnterSetListIndex(EnterAddList('Store', 200, 'Склад', 'Центральный,Северный,"Южный филиал"'), 0);
  EnterSetBooleanValue(EnterAddBoolean('Empty', 'Показывать нулевые остатки'), True);
  EnterAddLabel2('Owner', 200, 'Ответственный', 'Иванова Мария Петровна', -1, 'DEFAULT', False);
  EnterAddButton('Refresh', 110, 'Справочник', 'Обновить…', 'RefreshList');
  EnterStart(n);
end.)";

int Fail(const char* message) {
    QTextStream(stderr) << message << "\n";
    return 1;
}

int ShootMessages(QApplication& app, const QString& file) {
    auto window = std::make_unique<data::TViewWindowFm>();
    window->resize(640, 360);
    auto md = std::make_unique<data::TDataMd>();
    auto dm = std::make_unique<host::TScriptDm>();
    dm->Engine()->LoadSource(QString::fromUtf8(kMessagesScript));
    dm->RunLoadedScript();
    if (dm->Engine()->LastErrorCode() != 0)
        return Fail("the sample script failed");
    window->show();
    int status = 1;
    QTimer::singleShot(500, [&] {
        const QPixmap shot = window->grab();
        if (shot.save(file, "PNG"))
            status = 0;
        else
            QTextStream(stderr) << "cannot write " << file << "\n";
        app.quit();
    });
    app.exec();
    return status;
}

int ShootUserDlg(const QString& file) {
    engine::rtl::setDateFormat(QStringLiteral("dd.MM.yyyy"));
    auto md = std::make_unique<data::TDataMd>();
    auto dm = std::make_unique<host::TScriptDm>();
    auto dialog = std::make_unique<workbench::TUserDlgFm>();
    int status = 1;
    // Once the dialog is up and painted: the screen under its frame, then Esc.
    QTimer poll;
    int shownFor = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!dialog->isVisible() || ++shownFor < 15)
            return;
        poll.stop();
        QScreen* screen = dialog->screen();
        const QRect frame = dialog->frameGeometry();
        const QPixmap shot = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        if (shot.save(file, "PNG"))
            status = 0;
        else
            QTextStream(stderr) << "cannot write " << file << "\n";
        dialog->reject();
    });
    poll.start(50);
    // A failing script prints its error box instead of waiting on it.
    data::UnattendedMessageBoxUi boxes;
    data::ScopedMessageBoxUi boxScope(boxes);
    dm->Engine()->LoadSource(QString::fromUtf8(kUserDlgScript));
    if (dm->RunLoadedScript() != host::TScriptDm::TRunResult::Succeeded)
        return Fail("the sample script failed");
    return status;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3 || (args.at(1) != QStringLiteral("messages") && args.at(1) != QStringLiteral("userdlg"))) {
        std::fputs("usage: screenshot (messages | userdlg) FILE.png\n", stderr);
        return 2;
    }
    if (args.at(1) == QStringLiteral("userdlg"))
        return ShootUserDlg(args.at(2));
    return ShootMessages(app, args.at(2));
}
