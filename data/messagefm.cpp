/*
 * Builds and shows the program's own modal message box: an icon, the text in a self-sizing label
 * or in a wrapping memo, and up to three buttons on a centred panel. A TMessageFm is set up in a
 * fixed order (SetKind, SetText, SetButtons, then ArrangeControls), because the arrangement reads
 * the sizes that the earlier steps left on the label, memo and panel. QtMessageBoxUi::showBox
 * follows that order, then PrepareBoxWindow sets up the window before exec. A click records the
 * button's place and ends the box with the button's modalResult property. Esc and the title bar's
 * close both go through the escape button's result, kept in escapeButton_ and escapeResult_.
 */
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
#include <QTextDocument>
#include <QTextLayout>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace tamsel::data {

namespace {

constexpr int kMargin = 12;
constexpr int kIconSize = 32;
// Text starts one margin right of the icon: 12 + 32 + 12 = 56 pixels from the left edge.
constexpr int kTextLeft = kMargin + kIconSize + kMargin;
constexpr int kMemoWidth = 400;
constexpr int kMemoMaxLines = 10;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
// A button never grows beyond this, however long its caption, so a very long caption is cut off.
constexpr int kMaxButtonWidth = 250;

// Maps the four known styles to the current style's standard icons; any other value gives a null
// icon, and SetKind then clears the picture.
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

// The start-up splash while it is on the screen.
QWidget* VisibleSplash() {
    // Returns the first top-level widget that is both visible and of splash-screen type.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() == Qt::SplashScreen)
            return w;
    return nullptr;
}

// Raises and activates the box each time it shows, so the keyboard is in
// the box and not in whatever window was active before.
class BoxActivator : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning false lets the Show event go on to the box as usual; the filter only adds the
    // raise and activation.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* box = static_cast<QWidget*>(watched);
            box->raise();
            box->activateWindow();
        }
        return false;
    }
};

} // namespace

// Splits only on LF, so the text should pass through MessageDisplayText first. Each paragraph is
// laid out with wrapping at word boundaries or anywhere, and every created line is counted across
// all paragraphs. For example, three short paragraphs that each fit give 3. The result is at least
// 1 and at most kMemoMaxLines.
int MessageMemoLines(const QString& text, const QFont& font, int width) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    int lines = 0;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // The break leaves only the inner loop; the check after endLayout then stops the outer
            // loop with the cap.
            if (++lines >= kMemoMaxLines)
                break;
        }
        // Each beginLayout is paired with endLayout, even when the count stopped early.
        layout.endLayout();
        if (lines >= kMemoMaxLines)
            return kMemoMaxLines;
    }
    return std::max(lines, 1);
}

// Lays out one character at a generous width and takes that line's height, so it matches how the
// memo measures lines. If no line can be created, it falls back to the font's line spacing.
qreal MessageMemoLineHeight(const QFont& font) {
    QTextLayout layout(QStringLiteral("x"), font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(1000);
    const qreal height = line.isValid() ? line.height() : QFontMetricsF(font).lineSpacing();
    layout.endLayout();
    return height;
}

// CR LF is replaced before a lone CR, so the pair becomes one line break and not two: "a\r\nb\rc"
// becomes "a\nb\nc".
QString MessageDisplayText(const QString& text) {
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

// The stay-on-top flag is set before the box shows. winId forces the native window, so that
// windowHandle exists for the transient parent. Calling this twice on one box still installs only
// one activator.
void PrepareBoxWindow(QDialog* box) {
    box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (QWidget* splash = VisibleSplash()) {
        box->winId(); // the native window exists from here on
        // Either window may lack a native handle, and then no transient parent is set.
        if (box->windowHandle() && splash->windowHandle())
            box->windowHandle()->setTransientParent(splash->windowHandle());
    }
    const QString activator = QStringLiteral("BoxActivator");
    // The lookup by object name among direct children keeps one activator per box; the activator
    // is parented to the box and goes with it.
    if (!box->findChild<QObject*>(activator, Qt::FindDirectChildrenOnly)) {
        auto* filter = new BoxActivator(box);
        filter->setObjectName(activator);
        box->installEventFilter(filter);
    }
}

// Label1 and Memo1 sit at the same place right of the icon, and SetText shows only one of them.
// Label2 stays hidden and serves only as a source of font metrics in SetButtons.
TMessageFm::TMessageFm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("MessageFm"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(kMargin, kMargin, kIconSize, kIconSize);
    Image1->setAlignment(Qt::AlignCenter);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(kTextLeft, kMargin);

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->hide();

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->move(kTextLeft, kMargin);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Memo1->setReadOnly(true);
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->setBackgroundRole(QPalette::Button);
    Memo1->viewport()->setBackgroundRole(QPalette::Button);
    Memo1->hide();

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // Panel height 41 = 8 above the buttons + 25 button height + 8 below. SetButtons sets the
    // width and ArrangeControls sets the position.
    Panel1->setGeometry(0, 40, 100, 41);

    // Pointers to the member fields, so that the loop can fill Button1 to Button3 in place.
    QPushButton** buttons[3] = {&Button1, &Button2, &Button3};
    for (int i = 0; i < 3; ++i) {
        QPushButton* b = new QPushButton(Panel1);
        b->setObjectName(QStringLiteral("Button%1").arg(i + 1));
        b->setGeometry(8, 8, kButtonWidth, kButtonHeight);
        // A focused button is the one Enter presses (Space presses it too);
        // the default button has the focus when the box opens.
        b->setAutoDefault(true);
        *buttons[i] = b;
        // clicked_ records the place (1 to 3), not the button kind. The dialog ends with the
        // modalResult property that SetButtons stored; a button without that property ends the box
        // with 0.
        connect(b, &QPushButton::clicked, this, [this, i, b] {
            clicked_ = i + 1;
            done(b->property("modalResult").toInt());
        });
    }
}

// Stores the style, sets the caption through StyleCaption and shows a 32 x 32 pixmap, or an empty
// one for a null icon.
void TMessageFm::SetKind(int style) {
    style_ = style;
    setWindowTitle(StyleCaption(style));
    QIcon icon = styleIcon(style);
    Image1->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(32, 32));
}

void TMessageFm::SetText(const QString& text) {
    const QString shown = MessageDisplayText(text);
    Label1->setText(shown + QLatin1Char(' '));
    // adjustSize fits the label to its text. The width that results decides between the label and
    // the memo.
    Label1->adjustSize();
    Memo1->hide();
    Label1->show();
    // Text up to kMemoWidth wide stays in the one-line label path.
    if (Label1->width() <= kMemoWidth)
        return;
    // A wide text wraps in the memo, which is as high as the wrapped lines
    // up to ten; only a longer text scrolls.
    Memo1->setPlainText(shown);
    const QTextDocument* document = Memo1->document();
    // The memo's text width leaves out the document margin on both sides. With a margin of 4: wrap
    // width 392. With 3 lines of height 16.5: height ceil(49.5) + 8 + 2 = 60.
    const int margin = int(std::ceil(document->documentMargin()));
    const int lines = MessageMemoLines(shown, Memo1->font(), kMemoWidth - 2 * margin);
    Memo1->resize(kMemoWidth, int(std::ceil(lines * MessageMemoLineHeight(Memo1->font()))) + 2 * margin + 2);
    Label1->hide();
    Memo1->show();
}

// All three places are hidden and made non-default first, so a second call starts clean. Kinds
// equal to btNone are skipped and the rest fill places from the left: (btNone, Yes, No) puts Yes
// in Button1. With two 75-wide buttons: x is 8, then 99; the panel is 150 + 32 = 182 wide, leaving
// 8 right of the last button.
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
        // Captions are measured with the hidden Label2's font. A caption wider than 67 pixels
        // widens its button to caption + 8, at most 250.
        const int captionWidth = Label2->fontMetrics().horizontalAdvance(b->text());
        if (captionWidth > kButtonWidth - 8)
            width = std::min(captionWidth + 8, kMaxButtonWidth);
        b->setGeometry(x, 8, width, kButtonHeight);
        b->setProperty("modalResult", ButtonModalResult(kind));
        // Default and Escape are matched against button kinds, not places. When no kind matches,
        // the box has no default button and escapeButton_ stays null.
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

// isVisibleTo works before the box itself is shown. The panel goes 8 pixels below the lower of
// icon and text. Example: a label ending at x 355 needs 368, while the panel needs 182 + 24 = 206,
// so the width is 368 and panelLeft is round(186 / 2.0) = 93.
void TMessageFm::ArrangeControls() {
    QWidget* textControl = Label1->isVisibleTo(this) ? static_cast<QWidget*>(Label1) : Memo1;
    const int panelTop = std::max(Image1->geometry().bottom() + 1, textControl->geometry().bottom() + 1) + 8;
    const int width = std::max(textControl->geometry().right() + 1 + kMargin, Panel1->width() + 2 * kMargin);
    const int panelLeft = int(std::lround((width - Panel1->width()) / 2.0));
    Panel1->move(panelLeft, panelTop);
    // A label is widened to the full text area and made at least as high as the icon, so short
    // text is centred vertically beside it.
    if (textControl == Label1) {
        Label1->resize(std::max(Label1->width(), width - Label1->x() - kMargin),
                       std::max(Label1->height(), Image1->height()));
        Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // The panel keeps 8 pixels below its buttons; the client area ends a
    // margin below the buttons.
    setFixedSize(width, Panel1->geometry().bottom() + 1 + kMargin - 8);
}

// Clicking goes through the button's clicked handler, so clicked_ and the result are set just as
// for a mouse click.
void TMessageFm::reject() {
    // Esc presses the escape button; without one it does nothing.
    if (escapeButton_)
        escapeButton_->click();
}

// A nonzero result means done already ran from a button or the escape path; a hidden box is
// closing for the same reason. Both are let through.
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
    // Ends with the escape result without clicking, so clickedButton stays 0.
    done(escapeResult_);
}

// The order matters, because ArrangeControls uses the sizes that the three setters produce.
int QtMessageBoxUi::showBox(const MessageBoxRequest& r) {
    TMessageFm fm;
    fm.SetKind(r.style);
    fm.SetText(r.text);
    fm.SetButtons(r.buttons[0], r.buttons[1], r.buttons[2], r.defaultButton, r.escapeButton);
    fm.ArrangeControls();
    PrepareBoxWindow(&fm);
    return fm.exec();
}

// A stock critical box, used for errors; it returns mrOk whatever way it is closed.
int QtMessageBoxUi::showPlainError(const QString& text) {
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), MessageDisplayText(text),
                    QMessageBox::Ok);
    PrepareBoxWindow(&box);
    box.exec();
    return mrOk;
}

// The exit is queued, so this returns at once; exit code 1 takes effect when the application's
// event loop handles the queued call.
void QtMessageBoxUi::requestTermination() {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
}

} // namespace tamsel::data
