// pickershots DIR
//
// Builds a parameter dialog with the four database pickers and the ordered
// multi-select frame over a table of clients, then drives it with key
// events as a user would and saves what the screen shows (frames included)
// into DIR:
//   pickers-dialog.png  the dialog with every picker filled
//   pickers-list.png    the list picker below its button after F2 and "си"
//   pickers-grid.png    the grid picker filtered with "О'Брай"
// Run it under a virtual display with a window manager, for instance
//   Xvfb :91 -screen 0 1280x900x24 & DISPLAY=:91 openbox &
//   DISPLAY=:91 QT_QPA_PLATFORM=xcb build/tests/tools/pickershots/pickershots docs
#include "data/connection.h"
#include "data/datamd.h"
#include "data/messageboxui.h"
#include "data/messagewindow.h"
#include "script/host/scriptdm.h"
#include "platform/widgets/datasetgrid.h"
#include "workbench/mxpickers.h"
#include "workbench/selectlistfm.h"
#include "workbench/spronefm.h"
#include "workbench/userdlgfm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

using namespace tamsel;

namespace {

// Adds four pickers in the order that control(0) and control(2) in main depend on: the single SQL
// list first and the grid list third. Each preset value has matching name text taken from the rows
// of makeClients: '1,3' pairs with Иванов Иван and Петров Пётр, and '3,1,4' pairs with Петров,
// Иванов and Сидорова. Doubled quotes inside the Pascal strings leave single quotes, so the first
// grid filter becomes and NAME like '%#TEXT%'.
const char* const kScript = R"(uses ENTERDLG;
var one, more, grid, seq: integer;
begin
  EnterInit;
  EnterSetCaption('Отчёт по клиентам');
  one := EnterAddSQLList('Client', 240, 'Клиент');
  EnterSetSQLProp(one, 0, 'select ID, NAME from CLIENTS order by NAME', 'NAME', 'ID');
  EnterSetPropObj(one, 'EmptyText', '<не выбран>');
  more := EnterAddSQLCheckList('Mailing', 240, 'Рассылка');
  EnterSetSQLProp(more, 0, 'select ID, NAME from CLIENTS order by ID', 'NAME', 'ID');
  EnterSetValue(more, '1,3');
  EnterSetNameText(more, '"Иванов Иван","Петров Пётр"');
  grid := EnterAddSQLGridList('Ref', 240, 'Из справочника');
  EnterSetSQLProp(grid, 0, 'select ID, NAME, CITY from CLIENTS where 1 = 1 #FILTER order by NAME', 'NAME', 'ID');
  EnterSetSQLGridCol(grid, 'Клиент=NAME,Город=CITY,Код=ID');
  EnterSetSQLGridFilter(grid, '"Имя содержит=and NAME like ''%#TEXT%''","Город=and CITY = #TEXT"');
  EnterSetFilterName(grid, 0);
  seq := EnterAddSQLCheckOrderList('Order', 240, 100, 'Порядок колонок');
  EnterSetSQLProp(seq, 0, 'select ID, NAME from CLIENTS order by ID', 'NAME', 'ID');
  EnterSetValue(seq, '3,1,4');
  EnterSetNameText(seq, '"Петров Пётр","Иванов Иван","Сидорова Анна"');
  EnterStart(one);
end.)";

// Set by main from its argument before any picture is taken; shoot writes each PNG under it.
QString outDir;
// Counts pictures that could not be saved; main returns 1 when it is not zero.
int failures = 0;

// The steps in main nest calls to after, so each delay counts from when the previous step ran, not
// from program start.
void after(int ms, std::function<void()> step) { QTimer::singleShot(ms, step); }

// The screen under the frames of the given windows.
void shoot(const QList<QWidget*>& windows, const QString& name) {
    // Starts empty and grows to the union of the frames of every visible window, so a picker and
    // the dialog under it come out in one image; null or hidden windows add nothing.
    QRect area;
    for (QWidget* w : windows)
        if (w && w->isVisible())
            area |= w->frameGeometry();
    // The first window must be non-null, because its screen supplies the grab; window id 0 grabs
    // that screen's pixels inside area.
    QScreen* screen = windows.first()->screen();
    const QPixmap shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const QString file = outDir + QLatin1Char('/') + name;
    // A failed save is reported on stderr and counted, and the remaining steps still run.
    if (shot.save(file, "PNG")) {
        QTextStream(stdout) << "wrote " << file << "\n";
    } else {
        QTextStream(stderr) << "cannot write " << file << "\n";
        ++failures;
    }
}

// Posts a press and a release; posted events are delivered only once control returns to an event
// loop, which is why every step waits on a timer before looking at the result.
void key(QWidget* target, int k, const QString& text = QString()) {
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, k, Qt::NoModifier, text));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, k, Qt::NoModifier, text));
}

// Each character is sent with key code 0 and the character as its text, so the target receives it
// as typed text rather than as a named key.
void typeText(QWidget* target, const QString& text) {
    for (QChar c : text)
        key(target, 0, QString(c));
}

// Fills a SQLite file through its own connection named shots, which main removes afterwards. The
// ok chain stops issuing inserts after the first failed statement.
bool makeClients(const QString& file) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("shots"));
    db.setDatabaseName(file);
    if (!db.open())
        return false;
    QSqlQuery q(db);
    bool ok = q.exec(QStringLiteral("create table CLIENTS (ID integer, NAME varchar(60), CITY varchar(40))"));
    // The doubled quote in O''Брайен stores a single apostrophe, so the grid filter text О'Брай
    // has a row to find.
    const char* const rows[] = {"1, 'Иванов Иван', 'Москва'",     "2, 'Иваненко Олег', 'Киев'",
                                "3, 'Петров Пётр', 'Москва'",     "4, 'Сидорова Анна', 'Тверь'",
                                "5, 'О''Брайен Патрик', 'Дублин'", "6, 'Смирнова Ольга', 'Казань'",
                                "7, 'Сидоренко Павел', 'Минск'"};
    for (const char* row : rows)
        ok = ok && q.exec(QStringLiteral("insert into CLIENTS values (%1)").arg(QString::fromUtf8(row)));
    // Closed here so that no open handle is left when main removes the connection.
    db.close();
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: pickershots DIR\n", stderr);
        return 2;
    }
    outDir = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("clients.db"));
    if (!makeClients(file)) {
        std::fputs("cannot build the table of clients\n", stderr);
        return 1;
    }
    // Called after makeClients has returned, so its QSqlDatabase copy no longer exists when the
    // connection is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("shots"));

    // Stays installed until main returns, so message boxes raised while the script runs do not
    // wait for a user.
    data::UnattendedMessageBoxUi boxes;
    data::ScopedMessageBoxUi boxScope(boxes);
    data::TRecordingMessageLog log;
    data::TMessageLog* previousLog = data::SetMessageLog(&log);
    auto md = std::make_unique<data::TDataMd>();
    // The connection must come back as index 0, because that is the index ConnectDatabase opens.
    if (data::CreateConnectionFromLines(3, QStringLiteral("MAIN"), QStringLiteral("MAIN"),
                                        {QStringLiteral("ConnectionPath=") + file}) != 0 ||
        !data::ConnectDatabase(0, QString(), QString())) {
        std::fputs("cannot connect\n", stderr);
        return 1;
    }
    auto dm = std::make_unique<host::TScriptDm>();
    auto dialog = std::make_unique<workbench::TUserDlgFm>();
    auto* dlg = dialog.get();
    // Item indices follow the order in which kScript adds the pickers.
    auto control = [dlg](int i) { return static_cast<workbench::TMxEnter0*>(dlg->Item(i)->Obj.data()); };
    // While a picker opened by F2 is up, this returns that picker window.
    auto modal = [] { return QApplication::activeModalWidget(); };

    // The whole chain is scheduled before the script runs and main never calls app.exec, so these
    // timers can only fire inside the event loop that runs while EnterStart shows the dialog. The
    // last step clicks OK, which ends that loop and lets RunLoadedScript return.
    after(1200, [&] {
        shoot({dlg}, QStringLiteral("pickers-dialog.png"));
        // Focus goes to the name edit first so that the posted F2 reaches the control that opens
        // the list picker.
        control(0)->EditName()->setFocus();
        key(control(0)->EditName(), Qt::Key_F2);
        after(1000, [&] {
            // Assumes, without checking, that the window F2 opened is the list picker.
            auto* list = static_cast<workbench::TMxSelectOneFm*>(modal());
            typeText(list->CheckListBox1, QStringLiteral("си"));
            // list is captured by value because it is a local of the enclosing step, which has
            // already returned when this step fires.
            after(300, [&, list] {
                shoot({dlg, list}, QStringLiteral("pickers-list.png"));
                key(list->CheckListBox1, Qt::Key_Return);
                after(600, [&] {
                    control(2)->EditName()->setFocus();
                    key(control(2)->EditName(), Qt::Key_F2);
                    after(1000, [&] {
                        // Unchecked cast: the modal window is taken to be the grid picker. Edit1
                        // is cleared before typing so the filter holds only the new text.
                        auto* grid = static_cast<workbench::TSprOneFm*>(modal());
                        grid->Edit1->clear();
                        typeText(grid->Edit1, QStringLiteral("О'Брай"));
                        key(grid->Edit1, Qt::Key_Tab);
                        after(900, [&, grid] {
                            shoot({dlg, grid}, QStringLiteral("pickers-grid.png"));
                            // Return on the grid, then a click on OK 600 ms later, finishes the
                            // round.
                            key(grid->DBGrid1, Qt::Key_Return);
                            after(600, [&] { dlg->OkBt->click(); });
                        });
                    });
                });
            });
        });
    });
    // Loaded only after the timer chain is set up.
    dm->Engine()->LoadSource(QString::fromUtf8(kScript));
    const bool ran = dm->RunLoadedScript() == host::TScriptDm::TRunResult::Succeeded;
    // The dialog is destroyed before the host and md that it was built with.
    dialog.reset();
    dm.reset();
    md->FreeAllObjects();
    md.reset();
    data::SetMessageLog(previousLog);
    // The recorded log lines are the only account of why the script failed.
    if (!ran) {
        for (const QString& line : log.Lines)
            QTextStream(stderr) << line << "\n";
        return 1;
    }
    // 0 only when the script succeeded and every picture was written.
    return failures == 0 ? 0 : 1;
}
