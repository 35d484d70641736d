/*
 * Builds the Excel export options dialog over a TfrXLSExport filter and moves its settings both
 * ways. Each show runs FormShow, which copies the filter's flags and page list into the widgets
 * and then applies chkFormatClick, so the six formatting boxes are enabled only when the master
 * box is on. Every close passes through done: an accepted close first checks the page text with
 * TExportPage::Problem, and a close that gets past that check runs FormClose, which copies every
 * box and the page text back into the filter. The filter is held by reference, so it must outlive
 * the dialog; RunXLSExportForm keeps both on its stack.
 */
#include "reports/xlsexportfm.h"

#include "data/messagebox.h"
#include "reports/xls/xlsexport.h"
#include "reports/xls/xlspagelist.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace tamsel::reports {

TfrXLSExportForm::TfrXLSExportForm(xls::TfrXLSExport& filter, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), filter_(filter) {
    setObjectName(QStringLiteral("frXLSExportForm"));
    setWindowTitle(QStringLiteral("Экспорт в Excel."));
    // Each box is created with the dialog as its parent, so the dialog deletes it, and each gets
    // an object name equal to its member's name.
    auto box = [this](const char* name, const QString& caption) {
        auto* b = new QCheckBox(caption, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    chkOpen = box("chkOpen", QStringLiteral("Открыть Excel"));
    chkBreakPage = box("chkBreakPage", QStringLiteral("Разбить на страницы"));
    chkFormat = box("chkFormat", QStringLiteral("Форматирование"));
    chkFont = box("chkFont", QStringLiteral("Шрифт"));
    chkHeight = box("chkHeight", QStringLiteral("Высота строки"));
    chkColor = box("chkColor", QStringLiteral("Цвет ячейки"));
    chkWidth = box("chkWidth", QStringLiteral("Ширина колонки"));
    chkAlign = box("chkAlign", QStringLiteral("Центровка"));
    chkBorder = box("chkBorder", QStringLiteral("Обрамление"));
    Label1 = new QLabel(QStringLiteral("Страницы"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ePage = new QLineEdit(this);
    ePage->setObjectName(QStringLiteral("ePage"));
    Label1->setBuddy(ePage);
    // The dialog screens the page field's key presses in eventFilter.
    ePage->installEventFilter(this);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // As the default button, OK is pressed by Enter in the page field, which sends the close
    // through done and its page-list check.
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Отмена"), this);
    Button2->setObjectName(QStringLiteral("Button2"));

    auto* layout = new QGridLayout(this);
    layout->addWidget(chkOpen, 0, 0);
    layout->addWidget(chkBreakPage, 0, 1);
    layout->addWidget(chkFormat, 1, 0, 1, 2);
    auto* formats = new QGridLayout;
    // The six detail boxes sit 16 pixels to the right, under the formatting box they depend on.
    formats->setContentsMargins(16, 0, 0, 0);
    formats->addWidget(chkFont, 0, 0);
    formats->addWidget(chkHeight, 1, 0);
    formats->addWidget(chkColor, 2, 0);
    formats->addWidget(chkWidth, 0, 1);
    formats->addWidget(chkAlign, 1, 1);
    formats->addWidget(chkBorder, 2, 1);
    layout->addLayout(formats, 2, 0, 1, 2);
    auto* pages = new QHBoxLayout;
    pages->addWidget(Label1);
    pages->addWidget(ePage, 1);
    layout->addLayout(pages, 3, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons, 4, 0, 1, 2);

    // clicked fires only on user action, not on setChecked, so FormShow calls chkFormatClick
    // itself after it loads the boxes.
    connect(chkFormat, &QCheckBox::clicked, this, [this] { chkFormatClick(); });
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    // A dialog border: the size the controls need, at least the designed
    // 276 x 193, fixed and centred on the screen.
    setFixedSize(sizeHint().expandedTo(QSize(276, 193)));
    // Without a primary screen the dialog keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    setWindowState(Qt::WindowMaximized);
    ePage->setFocus();
}

void TfrXLSExportForm::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
    ePage->setFocus();
}

void TfrXLSExportForm::FormShow() {
    chkOpen->setChecked(filter_.OpenAfterExport);
    chkBreakPage->setChecked(filter_.BreakPage);
    chkFont->setChecked(filter_.FontFormat);
    chkHeight->setChecked(filter_.RowFormat);
    chkColor->setChecked(filter_.ColorFormat);
    chkWidth->setChecked(filter_.ColFormat);
    chkAlign->setChecked(filter_.AlignFormat);
    chkBorder->setChecked(filter_.BorderFormat);
    // The master box is on when any of the six flags is; with all six off it stays off, and the
    // chkFormatClick call below then disables them.
    chkFormat->setChecked(filter_.FontFormat || filter_.RowFormat || filter_.ColorFormat || filter_.ColFormat ||
                          filter_.AlignFormat || filter_.BorderFormat);
    ePage->setText(filter_.ExportPages);
    chkFormatClick();
}

void TfrXLSExportForm::chkFormatClick() {
    const bool on = chkFormat->isChecked();
    for (QCheckBox* b : {chkFont, chkHeight, chkColor, chkWidth, chkAlign, chkBorder}) {
        b->setEnabled(on);
        // Turning the master box off also clears the six, so FormClose stores false for each;
        // turning it back on enables them unticked.
        if (!on)
            b->setChecked(false);
    }
}

void TfrXLSExportForm::FormClose() {
    filter_.OpenAfterExport = chkOpen->isChecked();
    filter_.BreakPage = chkBreakPage->isChecked();
    filter_.FontFormat = chkFont->isChecked();
    filter_.RowFormat = chkHeight->isChecked();
    filter_.ColorFormat = chkColor->isChecked();
    filter_.ColFormat = chkWidth->isChecked();
    filter_.AlignFormat = chkAlign->isChecked();
    filter_.BorderFormat = chkBorder->isChecked();
    filter_.ExportPages = ePage->text();
}

void TfrXLSExportForm::done(int result) {
    // Only an accepted close is checked; a rejected one, by Cancel or Escape, also runs FormClose,
    // so the boxes as they stand are written to the filter either way.
    if (result == QDialog::Accepted) {
        const QString problem = xls::TExportPage::Problem(ePage->text());
        if (!problem.isEmpty()) {
            data::ShowError(problem);
            ePage->setFocus();
            ePage->selectAll();
            // Returning without calling QDialog::done keeps the dialog open with the bad text
            // selected.
            return;
        }
    }
    FormClose();
    QDialog::done(result);
}

bool TfrXLSExportForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ePage && event->type() == QEvent::KeyPress) {
        // Characters other than digits, "," and "-" are dropped; editing
        // and control keys (Backspace, Enter, Escape, arrows) pass.
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Only the first character of the key's text is judged; text starting below 0x20, as
        // Backspace, Enter and Escape produce, and keys with no text pass.
        if (!text.isEmpty() && text.front().unicode() >= 0x20) {
            const QChar c = text.front();
            const bool allowed = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char(',') ||
                                 c == QLatin1Char('-');
            if (!allowed)
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

int RunXLSExportForm(xls::TfrXLSExport& filter) {
    TfrXLSExportForm form(filter, QApplication::activeWindow());
    // Any result other than Accepted, including a close from the title bar, gives 2.
    return form.exec() == QDialog::Accepted ? 1 : 2;
}

} // namespace tamsel::reports
