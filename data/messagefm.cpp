#include "data/messagefm.h"

#include "data/messagebox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <algorithm>
#include <cmath>

namespace tamsel::data {

namespace {

constexpr int kTextLeft = 40;
constexpr int kMemoWidth = 400;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kMaxButtonWidth = 250;

QIcon styleIcon(int style) {
    QStyle* st = QApplication::style();
    switch (style) {
    case msWarning: return st->standardIcon(QStyle::SP_MessageBoxWarning);
    case msError: return st->standardIcon(QStyle::SP_MessageBoxCritical);
    case msInformation: return st->standardIcon(QStyle::SP_MessageBoxInformation);
    case msConfirm: return st->standardIcon(QStyle::SP_MessageBoxQuestion);
    default: return QIcon();
    }
}

} // namespace

int MessageMemoLines(int textWidth) {
    int n = int(std::nearbyint(double(textWidth) / kMemoWidth));
    return std::min(10, n + 1);
}

TMessageFm::TMessageFm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("MessageFm"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 32, 32);
    Image1->setAlignment(Qt::AlignCenter);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(kTextLeft, 0);

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->hide();

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->move(kTextLeft, 0);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setReadOnly(true);
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->setBackgroundRole(QPalette::Button);
    Memo1->viewport()->setBackgroundRole(QPalette::Button);
    Memo1->hide();

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 40, 100, 41);

    QPushButton** buttons[3] = {&Button1, &Button2, &Button3};
    for (int i = 0; i < 3; ++i) {
        QPushButton* b = new QPushButton(Panel1);
        b->setObjectName(QStringLiteral("Button%1").arg(i + 1));
        b->setGeometry(8, 8, kButtonWidth, kButtonHeight);
        b->setAutoDefault(false);
        *buttons[i] = b;
        connect(b, &QPushButton::clicked, this, [this, i, b] {
            clicked_ = i + 1;
            done(b->property("modalResult").toInt());
        });
    }
}

void TMessageFm::SetKind(int style) {
    style_ = style;
    setWindowTitle(StyleCaption(style));
    QIcon icon = styleIcon(style);
    Image1->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(32, 32));
}

void TMessageFm::SetText(const QString& text) {
    Label1->setText(text + QLatin1Char(' '));
    Label1->adjustSize();
    Memo1->hide();
    Label1->show();
    const int width = Label1->width();
    if (width <= kMemoWidth)
        return;
    const int lineHeight = Label1->height();
    Memo1->setPlainText(text);
    Memo1->resize(kMemoWidth, MessageMemoLines(width) * lineHeight);
    Label1->hide();
    Memo1->show();
}

void TMessageFm::SetButtons(int Button1Kind, int Button2Kind, int Button3Kind, int Default, int Escape) {
    QPushButton* places[3] = {Button1, Button2, Button3};
    for (QPushButton* b : places) {
        b->hide();
        b->setDefault(false);
    }
    escapeButton_ = nullptr;
    escapeResult_ = 0;
    int count = 0;
    int total = 0;
    int x = 8;
    for (int kind : {Button1Kind, Button2Kind, Button3Kind}) {
        if (kind == btNone)
            continue;
        QPushButton* b = places[count++];
        b->show();
        b->setText(ButtonCaption(kind));
        int width = kButtonWidth;
        const int captionWidth = Label2->fontMetrics().horizontalAdvance(b->text());
        if (captionWidth > kButtonWidth - 8)
            width = std::min(captionWidth + 8, kMaxButtonWidth);
        b->setGeometry(x, 8, width, kButtonHeight);
        b->setProperty("modalResult", ButtonModalResult(kind));
        if (kind == Default) {
            b->setDefault(true);
            b->setFocus();
        }
        if (kind == Escape) {
            escapeButton_ = b;
            escapeResult_ = ButtonModalResult(kind);
        }
        total += width;
        x += width + 16;
    }
    Label2->hide();
    Panel1->resize(total + 16 * count, Panel1->height());
}

void TMessageFm::ArrangeControls() {
    QWidget* textControl = Label1->isVisibleTo(this) ? static_cast<QWidget*>(Label1) : Memo1;
    const int panelTop = std::max(Image1->geometry().bottom() + 1, textControl->geometry().bottom() + 1) + 8;
    const int width = std::max(textControl->geometry().right() + 1 + 8, Panel1->width() + 16);
    const int panelLeft = int(std::lround((width - Panel1->width()) / 2.0));
    Panel1->move(panelLeft, panelTop);
    if (textControl == Label1) {
        Label1->resize(std::max(Label1->width(), width - Image1->x() - Label1->x()),
                       std::max(Label1->height(), Image1->height()));
        Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // The client area ends 8 pixels below the buttons' panel.
    setFixedSize(width, Panel1->geometry().bottom() + 1 + 8);
}

void TMessageFm::reject() {
    // Esc presses the escape button; without one it does nothing.
    if (escapeButton_)
        escapeButton_->click();
}

void TMessageFm::closeEvent(QCloseEvent* e) {
    if (result() != 0 || !isVisible()) {
        e->accept();
        return;
    }
    // Closed from the title bar: the escape result, or stay open without one.
    if (escapeResult_ == 0) {
        e->ignore();
        return;
    }
    e->accept();
    done(escapeResult_);
}

int QtMessageBoxUi::showBox(const MessageBoxRequest& r) {
    TMessageFm fm;
    fm.SetKind(r.style);
    fm.SetText(r.text);
    fm.SetButtons(r.buttons[0], r.buttons[1], r.buttons[2], r.defaultButton, r.escapeButton);
    fm.ArrangeControls();
    return fm.exec();
}

int QtMessageBoxUi::showPlainError(const QString& text) {
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), text, QMessageBox::Ok);
    box.exec();
    return mrOk;
}

void QtMessageBoxUi::requestTermination() {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
}

} // namespace tamsel::data
