// screenshot WINDOW FILE.png
//
// Shows a window of the program with sample content, lets it paint, and
// saves what it shows as a PNG. WINDOW is one of:
//   messages   the message window after a script run
// Run it under a virtual display: xvfb-run -a screenshot messages out.png
#include "data/messagewindow.h"
#include "data/toolbarutils.h"

#include <QApplication>
#include <QDateTime>
#include <QPixmap>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace tamsel::data;

namespace {

// The lines a successful script run leaves, with two lines of its own output.
std::unique_ptr<QWidget> messageWindow() {
    auto window = std::make_unique<TViewWindowFm>();
    const QDateTime start(QDate(2024, 3, 1), QTime(9, 30, 0));
    window->AddLine(QStringLiteral("Скрипт запущен (ORDERS_REPORT)"));
    window->AddLine(QStringLiteral("Заказов за период: 128"));
    window->AddLine(QStringLiteral("Сумма: 1 234 567,89"));
    window->AddLine(QStringLiteral("Скрипт закончил работу без ошибок (ORDERS_REPORT)"));
    window->AddLine(QStringLiteral("Time of performance: ") +
                    FormatElapsed(start, start.addSecs(3)).Text);
    window->resize(640, 360);
    return window;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3 || args.at(1) != QStringLiteral("messages")) {
        std::fputs("usage: screenshot messages FILE.png\n", stderr);
        return 2;
    }
    std::unique_ptr<QWidget> window = messageWindow();
    window->show();
    int status = 1;
    QTimer::singleShot(500, [&] {
        const QPixmap shot = window->grab();
        if (shot.save(args.at(2), "PNG"))
            status = 0;
        else
            QTextStream(stderr) << "cannot write " << args.at(2) << "\n";
        app.quit();
    });
    app.exec();
    return status;
}
