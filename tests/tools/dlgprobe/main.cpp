// dlgprobe ROUNDS SOURCE
// dlgprobe --drag TEXT
//
// Runs a script that shows the parameter dialog ROUNDS times, each time with
// a text field holding SOURCE (a text to drag from), a date field showing
// 15 November 2026 and an empty number field of two decimals, the date field
// focused. It prints, one line each, on standard output:
//   READY <x> <y> ...    the dialog is on the screen (mapped, exposed) and
//                        the active window; global points (the centres) of:
//                        the text field's text, the date field's day, month
//                        and year, the number field, Ok, Cancel
//   MENU <text> <x> <y>  a context menu is on the screen; one line per entry
//   DRAGOVER <x> <y>     a drag has moved over the date field, to that
//                        global point (a drop there lands in the field)
//   SHOWN:<date>|<number>|<red>  Ok is pressed (the button or Enter): the
//                        texts the fields show then, and 1 when the date
//                        field shows a refusal in red
//   FIELDS:<date>|<number>|<red>  a message box is about to be shown: the
//                        fields as SHOWN tells them
//   BOX:<text>           the box is on the screen and the active window
//   BACK                 a box has closed and the dialog is the active
//                        window again
//   AFTER:<date>|<number>  the dialog closed: what the fields show
//   LOG:<line>           a line the script writes: "OK <date>|<number>" as
//                        EnterGetValue gives them, or "CANCEL"
//   SYNC                 F12 was pressed (every event before it is handled)
// With --drag it shows instead a window at the screen's top left holding
// TEXT to be dragged from (by another program than the dialog's, as from
// any other application); it prints "SOURCE <x> <y>", the text's centre,
// once the window is on the screen, and "DRAGGED" each time a drag of it
// has ended.
// Nothing is told after a fixed time: each line says that what it tells has
// happened, however busy the machine is.
// Run it on an X display with a window manager (QT_QPA_PLATFORM=xcb).
#include "data/datamd.h"
#include "data/messagebox.h"
#include "data/messageboxui.h"
#include "data/messagefm.h"
#include "data/messagewindow.h"
#include "platform/widgets/dateedit.h"
#include "platform/widgets/numedit.h"
#include "script/host/scriptdm.h"
#include "serverplace.h"
#include "workbench/enteritem.h"
#include "workbench/userdlgfm.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QLabel>
#include <QMimeData>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <memory>

using namespace tamsel;

namespace {

const char* const kScript = R"(uses ENTERDLG, LOG;
var s, d, n, i: integer;
begin
  EnterInit;
  EnterSetCaption('dlgprobe');
  s := EnterAddString('Source', 160, 'Текст', '');
  d := EnterAddDate('Day', 130, 'Дата');
  n := EnterAddNum('Amount', 130, 'Сумма', 1000000, 2);
  for i := 1 to %1 do
  begin
    EnterSetValue(s, '%2');
    EnterSetValue(d, '15.11.2026');
    EnterSetValue(n, '');
    if EnterStart(d) then
      WriteLog('OK ' + EnterGetValue(d) + '|' + EnterGetValue(n))
    else
      WriteLog('CANCEL');
  end;
end.)";

void Say(const QString& line) {
    QTextStream out(stdout);
    out << line << Qt::endl;
}

QString Point(const QWidget* w, QPoint local) {
    const QPoint p = w->mapToGlobal(local);
    return QStringLiteral(" %1 %2").arg(p.x()).arg(p.y());
}
QString Centre(const QWidget* w) { return Point(w, w->rect().center()); }

// Runs tell once the window is on the screen as the X server shows it
// (mapped and exposed, its place and size as Qt has them, so that the points
// told are where clicks land) and, when active is asked, once the window
// manager has made it the active window and given it the keyboard (keys
// pressed then reach it); never when the window is hidden first.
void WhenOnScreen(QWidget* window, bool active, std::function<void()> tell) {
    auto* timer = new QTimer(window);
    QObject::connect(timer, &QTimer::timeout, window, [window, active, tell, timer] {
        if (!window->isVisible()) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        const QWindow* handle = window->windowHandle();
        if (!handle || !handle->isExposed() || !AsTheServerHasIt(window) ||
            (active && !(window->isActiveWindow() && HasTheServersFocus(window))))
            return;
        timer->stop();
        timer->deleteLater();
        tell();
    });
    timer->start(20);
}

// The centre of the characters from start to end as the edit shows them.
QString TextCentre(QLineEdit* edit, int start, int end) {
    int first = -1, last = -1;
    for (int x = 0; x < edit->width(); ++x) {
        const int pos = edit->cursorPositionAt(QPoint(x, edit->height() / 2));
        if (pos > start && first < 0)
            first = x;
        if (pos < end)
            last = x;
    }
    return Point(edit, QPoint((first + last) / 2, edit->height() / 2));
}

// The centre of the date field's part (0 to 2), between its separators.
QString PartCentre(QLineEdit* edit, int part) {
    const QString text = edit->text();
    const QRegularExpression separator(QStringLiteral("[^0-9]"));
    int start = 0;
    for (int i = 0; i < part; ++i)
        start = int(text.indexOf(separator, start)) + 1;
    const int end = int(text.indexOf(separator, start));
    return TextCentre(edit, start, end < 0 ? int(text.size()) : end);
}

class Watcher : public QObject {
public:
    explicit Watcher(workbench::TUserDlgFm* dialog) : dialog_(dialog) {}

    QLineEdit* field(int index) const { return qobject_cast<QLineEdit*>(dialog_->Item(index)->Obj.data()); }
    QString Texts() const { return field(1)->text() + QLatin1Char('|') + field(2)->text(); }

    // "<date>|<number>|<red>"
    QString State() const {
        const bool red = field(1)->palette().color(QPalette::Text) == QColor(Qt::red);
        return Texts() + QLatin1Char('|') + (red ? u'1' : u'0');
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // A key event travels up the parents: told once, at the first.
            if (!watched->isWidgetType())
                return false;
            if (key == Qt::Key_F12 && watched == QApplication::focusWidget())
                Say(QStringLiteral("SYNC"));
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && watched == QApplication::focusWidget() &&
                static_cast<QWidget*>(watched)->window() == dialog_)
                TellShown();
        } else if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) &&
                   watched == dialog_->OkBt) {
            // A press soon after another (the drop that ends a drag counts
            // as one) comes as a double click, which presses the button too.
            TellShown();
        } else if (type == QEvent::Show && watched == dialog_) {
            dialog_->activateWindow();
            dialog_->raise();
            WhenOnScreen(dialog_, true, [this] { TellReady(); });
        } else if (type == QEvent::Hide && watched == dialog_) {
            Say(QStringLiteral("AFTER:") + Texts());
        } else if (type == QEvent::Show && qobject_cast<QMenu*>(watched)) {
            auto* menu = static_cast<QMenu*>(watched);
            WhenOnScreen(menu, false, [menu] {
                for (QAction* a : menu->actions())
                    if (!a->isSeparator())
                        Say(QStringLiteral("MENU ") + a->text() + Point(menu, menu->actionGeometry(a).center()));
            });
        } else if (type == QEvent::Show && qobject_cast<QMessageBox*>(watched)) {
            const QString text = boxText_;
            WhenOnScreen(static_cast<QWidget*>(watched), true, [text] { Say(QStringLiteral("BOX:") + text); });
        } else if (type == QEvent::Hide && qobject_cast<QMessageBox*>(watched) && dialog_->isVisible()) {
            WhenOnScreen(dialog_, true, [] { Say(QStringLiteral("BACK")); });
        } else if (type == QEvent::DragMove && dialog_->Item(1) && watched == field(1)) {
            const QPoint at = static_cast<QDragMoveEvent*>(event)->position().toPoint();
            Say(QStringLiteral("DRAGOVER") + Point(field(1), at));
        }
        return false;
    }

    // The text of the box about to be shown, told once it is on the screen.
    void ExpectBox(const QString& text) { boxText_ = text; }

private:
    void TellShown() { Say(QStringLiteral("SHOWN:") + State()); }
    void TellReady() {
        QString line = QStringLiteral("READY") + TextCentre(field(0), 0, int(field(0)->text().size()));
        for (int part = 0; part < 3; ++part)
            line += PartCentre(field(1), part);
        line += Centre(field(2)) + Centre(dialog_->OkBt) + Centre(dialog_->CancelBt);
        Say(line);
    }

    workbench::TUserDlgFm* dialog_;
    QString boxText_;
};

// A text to drag from; "DRAGGED" once a drag of it has ended (the target
// has taken the drop or refused it).
class DragSource : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void mousePressEvent(QMouseEvent* event) override { pressed_ = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton) ||
            (event->position().toPoint() - pressed_).manhattanLength() < QApplication::startDragDistance())
            return;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setText(text());
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction | Qt::MoveAction);
        Say(QStringLiteral("DRAGGED"));
    }

private:
    QPoint pressed_;
};

int ShowDragSource(QApplication& app, const QString& text) {
    QWidget window;
    window.setWindowTitle(QStringLiteral("dlgprobe source"));
    auto* source = new DragSource(text, &window);
    source->setGeometry(10, 10, 200, 24);
    window.resize(220, 44);
    window.move(20, 20);
    window.show();
    WhenOnScreen(&window, false, [source] { Say(QStringLiteral("SOURCE") + Centre(source)); });
    return app.exec();
}

// Boxes are shown for real: the fields are told first, the box once it is
// on the screen.
class TellingBoxUi : public data::MessageBoxUi {
public:
    explicit TellingBoxUi(Watcher& watcher) : watcher_(watcher) {}
    int showBox(const data::MessageBoxRequest& request) override {
        Tell(request.text);
        return shown_.showBox(request);
    }
    int showPlainError(const QString& text) override {
        Tell(text);
        return shown_.showPlainError(text);
    }
    void requestTermination() override { shown_.requestTermination(); }

private:
    void Tell(const QString& text) {
        Say(QStringLiteral("FIELDS:") + watcher_.State());
        watcher_.ExpectBox(text);
    }

    Watcher& watcher_;
    data::QtMessageBoxUi shown_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QStringLiteral("--drag"))
        return ShowDragSource(app, args.at(2));
    bool ok = false;
    const int rounds = args.size() == 3 ? args.at(1).toInt(&ok) : 0;
    if (!ok || rounds < 1) {
        std::fputs("usage: dlgprobe (ROUNDS SOURCE | --drag TEXT)\n", stderr);
        return 2;
    }
    auto md = std::make_unique<data::TDataMd>();
    auto dm = std::make_unique<host::TScriptDm>();
    auto dialog = std::make_unique<workbench::TUserDlgFm>();
    data::TRecordingMessageLog log;
    log.Echo = [](const QString& line) { Say(QStringLiteral("LOG:") + line); };
    data::TMessageLog* previousLog = data::SetMessageLog(&log);
    Watcher watcher(dialog.get());
    app.installEventFilter(&watcher);
    TellingBoxUi boxes(watcher);
    data::ScopedMessageBoxUi boxScope(boxes);
    QString source = args.at(2);
    dm->Engine()->LoadSource(QString::fromUtf8(kScript).arg(rounds).arg(source.replace(u'\'', QStringLiteral("''"))));
    const bool ran = dm->RunLoadedScript() == host::TScriptDm::TRunResult::Succeeded;
    app.removeEventFilter(&watcher);
    data::SetMessageLog(previousLog);
    return ran ? 0 : 1;
}
