/*
 * Builds a frameless, always-on-top splash window: a painted picture, a word-wrapped label below
 * it and a box frame behind both, centred by CenterForm. AppendProgress grows the label text and
 * pumps events, so the window repaints while the caller keeps the event loop busy. FinishLoading
 * sets the closing text, points Timer1 at Timer1Timer and starts it; the timeout stops the timer
 * and schedules the window's deletion.
 */
#include "workbench/splashfm.h"

#include "data/placement.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

namespace tamsel::workbench {

namespace {

// The splash picture: the program's name on a quiet gradient.
QPixmap SplashPicture() {
    QPixmap picture(400, 319);
    QPainter p(&picture);
    QLinearGradient g(0, 0, 0, picture.height());
    g.setColorAt(0, QColor(0x1f, 0x3b, 0x5c));
    g.setColorAt(1, QColor(0x4a, 0x78, 0xa8));
    p.fillRect(picture.rect(), g);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSize(36);
    f.setBold(true);
    p.setFont(f);
    p.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("Tamsel"));
    return picture;
}

} // namespace

TLoadFm::TLoadFm(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("LoadFm"));
    // Closing only hides the window; it is destroyed through Timer1Timer's deleteLater.
    setAttribute(Qt::WA_DeleteOnClose, false);
    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setFrameShape(QFrame::Box);
    Shape1->setAutoFillBackground(true);
    Shape1->setBackgroundRole(QPalette::Button);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(SplashPicture());
    // The label takes the picture's size, and that size drives the rest of the layout.
    Image1->resize(Image1->pixmap().size());
    Image1->move(1, 1);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setText(QStringLiteral("Загрузка программы..."));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));

    // The label is one measured line high, then fixed with word wrap at
    // twice that height below the picture.
    const int lineHeight = QFontMetrics(Label1->font()).height();
    Label1->setWordWrap(true);
    Label1->setGeometry(Image1->x() + 8, Image1->y() + Image1->height() + 4, Image1->width() - 16, 2 * lineHeight);
    // The width adds one pixel on each side of the picture placed at (1, 1). The height ends 4
    // pixels below the label.
    setFixedSize(Image1->width() + 2, Label1->y() + Label1->height() + 4);
    Shape1->setGeometry(rect());
    // The frame covers the whole window and is lowered so its box is drawn behind the picture and
    // the label.
    Shape1->lower();
    data::CenterForm(this);
}

TLoadFm::~TLoadFm() = default;

void TLoadFm::AppendProgress(const QString& text) {
    Label1->setText(Label1->text() + text);
    QCoreApplication::processEvents();
}

void TLoadFm::FinishLoading(int interval) {
    Label1->setText(QStringLiteral("Загрузка программы завершена."));
    QCoreApplication::processEvents();
    Timer1->stop();
    Timer1->setInterval(interval);
    // Dropping earlier connections keeps a second FinishLoading from connecting Timer1Timer twice.
    disconnect(Timer1, nullptr, this, nullptr);
    connect(Timer1, &QTimer::timeout, this, &TLoadFm::Timer1Timer);
    Timer1->start();
    // Changing a flag hides a visible window in Qt, so the visibility check below shows it again.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (!isVisible())
        show();
}

void TLoadFm::Timer1Timer() {
    Timer1->stop();
    // Deletion is deferred because this runs inside the timer's own timeout slot.
    deleteLater();
}

} // namespace tamsel::workbench
