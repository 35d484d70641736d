// screenshot WINDOW FILE.png
//
// Shows a window of the program after real work, lets it paint, and saves
// what it shows as a PNG. WINDOW is one of:
//   messages   the message window after a script run through the script host
// Run it under a virtual display: xvfb-run -a screenshot messages out.png
#include "data/datamd.h"
#include "data/messagewindow.h"
#include "script/host/scriptdm.h"

#include <QApplication>
#include <QPixmap>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace tamsel;

namespace {

// A short script writing two lines of its own; the host adds its start,
// finish and elapsed-time lines.
const char* const kScript = R"(uses LOG;
var i, n, sum: integer;
begin
  for i := 1 to 128 do begin
    n := n + 1;
    sum := sum + i * 3;
  end;
  WriteLog('Заказов за период: ' + IntToStr(n));
  WriteLog('Сумма: ' + IntToStr(sum));
end.)";

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3 || args.at(1) != QStringLiteral("messages")) {
        std::fputs("usage: screenshot messages FILE.png\n", stderr);
        return 2;
    }
    auto window = std::make_unique<data::TViewWindowFm>();
    window->resize(640, 360);
    auto md = std::make_unique<data::TDataMd>();
    auto dm = std::make_unique<host::TScriptDm>();
    dm->Engine()->LoadSource(QString::fromUtf8(kScript));
    dm->RunLoadedScript();
    if (dm->Engine()->LastErrorCode() != 0) {
        QTextStream(stderr) << "the sample script failed\n";
        return 1;
    }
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
