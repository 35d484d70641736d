// winprobe TITLE: shows a window titled TITLE holding one focused line
// edit. It prints "READY <window id>" once shown and "TEXT:<text>" each time
// the edit's text changes, one line each, on standard output.
#include <QApplication>
#include <QLineEdit>
#include <QTextStream>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("winprobe"));
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    layout->addWidget(edit);
    window.resize(320, 80);
    QTextStream out(stdout);
    QObject::connect(edit, &QLineEdit::textChanged, [&out](const QString& text) {
        out << "TEXT:" << text << Qt::endl;
    });
    window.show();
    edit->setFocus();
    out << "READY " << window.winId() << Qt::endl;
    return app.exec();
}
