/*
 * Builds the text tool dialogs: find, replace (find plus a replacement row), replace confirmation
 * and go to position. The confirmation and go-to dialogs are single instances held in
 * function-local statics. Each constructor registers its dialog there and each destructor clears
 * it, so ConfirmReplaceDialog and ExistingGoToPositionFm return null after deletion.
 * EnsureConfirmReplaceDialog and GoToPositionFm create an instance on demand. Every dialog can run
 * through RunTextToolDialog, which uses an installed runner instead of exec. Search and replace
 * histories are read back as at most ten entries joined by CR LF.
 */
#include "workbench/searchdialogs.h"

#include "data/messagebox.h"
#include "data/placement.h"
#include "platform/widgets/numedit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tamsel::workbench {

namespace {

// Function-local statics are built on first use, so they exist before any dialog registers itself.
TDialogRunner& dialogRunner() {
    static TDialogRunner runner;
    return runner;
}

TConfirmReplaceDialog*& confirmDialog() {
    static TConfirmReplaceDialog* dialog = nullptr;
    return dialog;
}

TGoToPositionFm*& goToDialog() {
    static TGoToPositionFm* dialog = nullptr;
    return dialog;
}

constexpr int kHistoryItems = 10;
const QString kCrLf = QStringLiteral("\r\n");

QComboBox* newTextCombo(QWidget* parent, const char* name) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setEditable(true);
    // Enter belongs to the dialog's OK button, not to the list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMinimumWidth(260);
    return combo;
}

QPushButton* newButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

} // namespace

// An empty runner means plain exec.
int RunTextToolDialog(QDialog& dialog) { return dialogRunner() ? dialogRunner()(dialog) : dialog.exec(); }

void SetTextToolDialogRunner(TDialogRunner runner) { dialogRunner() = std::move(runner); }

// Computes a*b/c in 64 bits, rounded to the nearest integer, and returns -1 when c is 0.
// MulDiv(5,2,3): 10/3 is 3 remainder 1, and 2 < 3, so 3. MulDiv(7,2,4): 14/4 is 3 remainder 2, and
// 4 >= 4, so 4. MulDiv(-7,2,4) gives -4.
int MulDiv(int a, int b, int c) {
    if (c == 0)
        return -1;
    // The 64-bit product keeps 100000*100000 from overflowing an int.
    const qint64 product = qint64(a) * b;
    qint64 quotient = product / c;
    const qint64 remainder = product % c;
    // Halves round away from zero.
    if (2 * std::abs(remainder) >= std::abs(qint64(c)))
        quotient += (product < 0) != (c < 0) ? -1 : 1;
    return int(quotient);
}

// --------------------------------------------------------------- find dialog

TTextSearchDialog::TTextSearchDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TextSearchDialog"));
    setWindowTitle(QStringLiteral("Найти"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* grid = new QGridLayout(this);
    auto* label = new QLabel(QStringLiteral("Найти"), this);
    cbSearchText = newTextCombo(this, "cbSearchText");
    label->setBuddy(cbSearchText);
    grid->addWidget(label, 0, 0);
    grid->addWidget(cbSearchText, 0, 1);
    // replaceRow_ starts empty and hidden. TTextReplaceDialog fills it and shows it, so the find
    // dialog has no replace row.
    replaceRow_ = new QWidget(this);
    replaceRow_->setLayout(new QHBoxLayout);
    replaceRow_->layout()->setContentsMargins(0, 0, 0, 0);
    replaceRow_->hide();
    grid->addWidget(replaceRow_, 1, 0, 1, 2);

    auto* options = new QGroupBox(QStringLiteral("Опции"), this);
    auto* optionsLayout = new QVBoxLayout(options);
    const auto check = [options, optionsLayout](const char* name, const QString& caption) {
        auto* box = new QCheckBox(caption, options);
        box->setObjectName(QLatin1String(name));
        optionsLayout->addWidget(box);
        return box;
    };
    cbSearchCaseSensitive = check("cbSearchCaseSensitive", QStringLiteral("Учитывать регистр"));
    cbSearchWholeWords = check("cbSearchWholeWords", QStringLiteral("Отдельные слова"));
    cbSearchFromCursor = check("cbSearchFromCursor", QStringLiteral("С текущей позиции"));
    cbSearchSelectedOnly = check("cbSearchSelectedOnly", QStringLiteral("Только в выделенном тексте"));
    rgSearchDirection = new QGroupBox(QStringLiteral("Направление"), this);
    rgSearchDirection->setObjectName(QStringLiteral("rgSearchDirection"));
    auto* directionLayout = new QVBoxLayout(rgSearchDirection);
    rbForward = new QRadioButton(QStringLiteral("Вниз"), rgSearchDirection);
    rbBackward = new QRadioButton(QStringLiteral("Вверх"), rgSearchDirection);
    directionLayout->addWidget(rbForward);
    directionLayout->addWidget(rbBackward);
    directionLayout->addStretch();
    rbForward->setChecked(true);
    auto* row = new QHBoxLayout;
    row->addWidget(options);
    row->addWidget(rgSearchDirection);
    grid->addLayout(row, 2, 0, 1, 2);

    btnOK = newButton(this, "btnOK", QStringLiteral("OK"));
    btnOK->setDefault(true);
    btnCancel = newButton(this, "btnCancel", QStringLiteral("Отмена"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 3, 0, 1, 2);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // setFixedSize pins both the minimum and maximum size to the hint of this layout.
    setFixedSize(sizeHint());
}

bool TTextSearchDialog::GetBackward() const { return rbBackward->isChecked(); }
// Only one radio button is checked; the group's exclusivity unchecks the other.
void TTextSearchDialog::SetBackward(bool on) { (on ? rbBackward : rbForward)->setChecked(true); }
bool TTextSearchDialog::GetCaseSensitive() const { return cbSearchCaseSensitive->isChecked(); }
void TTextSearchDialog::SetCaseSensitive(bool on) { cbSearchCaseSensitive->setChecked(on); }
bool TTextSearchDialog::GetFromCursor() const { return cbSearchFromCursor->isChecked(); }
void TTextSearchDialog::SetFromCursor(bool on) { cbSearchFromCursor->setChecked(on); }
bool TTextSearchDialog::GetSelectedOnly() const { return cbSearchSelectedOnly->isChecked(); }
void TTextSearchDialog::SetSelectedOnly(bool on) { cbSearchSelectedOnly->setChecked(on); }
bool TTextSearchDialog::GetWholeWords() const { return cbSearchWholeWords->isChecked(); }
void TTextSearchDialog::SetWholeWords(bool on) { cbSearchWholeWords->setChecked(on); }
QString TTextSearchDialog::GetSearchText() const { return cbSearchText->currentText(); }
void TTextSearchDialog::SetSearchText(const QString& text) { cbSearchText->setEditText(text); }
QString TTextSearchDialog::GetSearchHistory() const { return HistoryOf(cbSearchText); }
void TTextSearchDialog::SetSearchHistory(const QString& history) { SetHistoryOf(cbSearchText, history); }

// Example: items "a" and "b" give "a\r\nb". An empty combo gives an empty string.
QString TTextSearchDialog::HistoryOf(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count() && i < kHistoryItems; ++i)
        items << combo->itemText(i);
    return items.join(kCrLf);
}

// The typed text survives clear(). An empty history leaves the list empty, because splitting an
// empty string would add one empty item.
void TTextSearchDialog::SetHistoryOf(QComboBox* combo, const QString& history) {
    const QString typed = combo->currentText();
    combo->clear();
    if (!history.isEmpty())
        combo->addItems(history.split(kCrLf));
    combo->setEditText(typed);
}

// Puts the current text first with no duplicate. The match is exact and case-sensitive, so "Foo"
// and "foo" stay separate. Empty text is never recorded.
void TTextSearchDialog::MoveTextToTop(QComboBox* combo) {
    const QString text = combo->currentText();
    if (text.isEmpty())
        return;
    const int at = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at >= 0)
        combo->removeItem(at);
    combo->insertItem(0, text);
    combo->setEditText(text);
}

// Only OK records the search text. Cancel leaves the history as it was.
void TTextSearchDialog::done(int result) {
    if (result == QDialog::Accepted)
        MoveTextToTop(cbSearchText);
    QDialog::done(result);
}

// ------------------------------------------------------------ replace dialog

TTextReplaceDialog::TTextReplaceDialog(QWidget* parent) : TTextSearchDialog(parent) {
    setObjectName(QStringLiteral("TextReplaceDialog"));
    setWindowTitle(QStringLiteral("Заменить"));
    auto* label = new QLabel(QStringLiteral("Заменить на"), replaceRow_);
    cbReplaceText = newTextCombo(replaceRow_, "cbReplaceText");
    label->setBuddy(cbReplaceText);
    replaceRow_->layout()->addWidget(label);
    replaceRow_->layout()->addWidget(cbReplaceText);
    replaceRow_->show();
    // Tab goes from the search text to the replacement.
    setTabOrder(cbSearchText, cbReplaceText);
    setTabOrder(cbReplaceText, cbSearchCaseSensitive);
    // The base constructor's setFixedSize pinned the limits. They are released so the new hint,
    // which includes the replace row, can be applied.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setFixedSize(sizeHint());
}

QString TTextReplaceDialog::GetReplaceText() const { return cbReplaceText->currentText(); }
void TTextReplaceDialog::SetReplaceText(const QString& text) { cbReplaceText->setEditText(text); }
QString TTextReplaceDialog::GetReplaceHistory() const { return HistoryOf(cbReplaceText); }
void TTextReplaceDialog::SetReplaceHistory(const QString& history) { SetHistoryOf(cbReplaceText, history); }

// This calls QDialog::done directly, not the find dialog's own done, so the search text is moved
// only once.
void TTextReplaceDialog::done(int result) {
    if (result == QDialog::Accepted) {
        MoveTextToTop(cbSearchText);
        MoveTextToTop(cbReplaceText);
    }
    QDialog::done(result);
}

// -------------------------------------------------------- confirm a replace

TConfirmReplaceDialog::TConfirmReplaceDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ConfirmReplaceDialog"));
    setWindowTitle(QStringLiteral("Подтверждение"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    lblConfirmation = new QLabel(this);
    lblConfirmation->setObjectName(QStringLiteral("lblConfirmation"));
    lblConfirmation->setWordWrap(true);
    lblConfirmation->setMinimumWidth(280);
    btnReplace = newButton(this, "btnReplace", QStringLiteral("&Да"));
    btnReplace->setDefault(true);
    btnSkip = newButton(this, "btnSkip", QStringLiteral("&Нет"));
    btnCancel = newButton(this, "btnCancel", QStringLiteral("Отмена"));
    btnReplaceAll = newButton(this, "btnReplaceAll", QStringLiteral("Да для &всех"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(Image1, 0, Qt::AlignTop);
    top->addWidget(lblConfirmation, 1);
    layout->addLayout(top);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnReplace, btnSkip, btnCancel, btnReplaceAll})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    // Each button ends the dialog with its own code (caYes, caNo, caCancel, caYesToAll) for the
    // caller to act on.
    connect(btnReplace, &QPushButton::clicked, this, [this] { done(caYes); });
    connect(btnSkip, &QPushButton::clicked, this, [this] { done(caNo); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(caCancel); });
    connect(btnReplaceAll, &QPushButton::clicked, this, [this] { done(caYesToAll); });
    // The newest instance replaces any earlier one in the slot.
    confirmDialog() = this;
}

// The slot is cleared only while it still names this dialog, so deleting a replaced instance
// leaves the newer one registered.
TConfirmReplaceDialog::~TConfirmReplaceDialog() {
    if (confirmDialog() == this)
        confirmDialog() = nullptr;
}

TConfirmReplaceDialog* ConfirmReplaceDialog() { return confirmDialog(); }

// The dialog is created without a parent and registers itself, so the static slot holds the bare
// new and returns it.
TConfirmReplaceDialog* EnsureConfirmReplaceDialog() {
    if (!confirmDialog())
        new TConfirmReplaceDialog;
    return confirmDialog();
}

// y1 and y2 are the top and bottom of the match. Horizontally, the dialog is centred over an
// editor narrower than itself; otherwise it sits at x, moved left to stay inside. Vertically it
// goes 4 pixels below the match, or above it when the match's bottom lies in the editor's lower
// third. Example: editor top 0, height 300, y2 250 > 200, so the dialog goes to y1 - height - 4.
void TConfirmReplaceDialog::PlaceNear(const QRect& editorRect, int x, int y1, int y2, const QString& searchText) {
    lblConfirmation->setText(QStringLiteral("Заменить этот текст \"%1\"?").arg(searchText));
    // The size is adjusted to the new text before width() and height() are read.
    adjustSize();
    const int w = editorRect.width();
    const int h = editorRect.height();
    const int dialogWidth = width();
    const int dialogHeight = height();
    if (w <= dialogWidth)
        x = editorRect.left() - (dialogWidth - w) / 2;
    else if (x + dialogWidth > editorRect.left() + w)
        x = editorRect.left() + w - dialogWidth;
    const int top = y2 > editorRect.top() + MulDiv(h, 2, 3) ? y1 - dialogHeight - 4 : y2 + 4;
    move(x, top);
}

// -------------------------------------------------------------- go to place

TGoToPositionFm::TGoToPositionFm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("GoToPositionFm"));
    setWindowTitle(QStringLiteral("Перейти на позицию..."));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* label = new QLabel(QStringLiteral("Позиция:"), this);
    MaskEdit1 = new widgets::TPBNumEdit(this);
    MaskEdit1->setObjectName(QStringLiteral("MaskEdit1"));
    MaskEdit1->SetDecimals(0);
    label->setBuddy(MaskEdit1);
    Button1 = newButton(this, "Button1", QStringLiteral("Ok"));
    Button1->setDefault(true);
    Button2 = newButton(this, "Button2", QStringLiteral("Отмена"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(MaskEdit1);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(sizeHint());
    // Unlike the confirmation dialog, the first instance stays registered and later ones are not.
    if (!goToDialog())
        goToDialog() = this;
}

TGoToPositionFm::~TGoToPositionFm() {
    if (goToDialog() == this)
        goToDialog() = nullptr;
}

TGoToPositionFm* GoToPositionFm() {
    if (!goToDialog())
        new TGoToPositionFm;
    return goToDialog();
}

TGoToPositionFm* ExistingGoToPositionFm() { return goToDialog(); }

// Any result other than accept becomes Rejected. On OK the trimmed text must parse as an int.
// Otherwise an error box shows, focus returns to the field, and the dialog stays open with
// Position unchanged.
void TGoToPositionFm::done(int result) {
    if (result != QDialog::Accepted) {
        QDialog::done(QDialog::Rejected);
        return;
    }
    const QString text = MaskEdit1->text().trimmed();
    bool ok = false;
    const int position = text.toInt(&ok);
    if (!ok) {
        data::ShowError(QStringLiteral("'%1' не является целым числом.").arg(text));
        MaskEdit1->setFocus();
        return;
    }
    Position = position;
    QDialog::done(QDialog::Accepted);
}

void TGoToPositionFm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog without a parent is centred. The field gets focus with its text selected, so typing
    // replaces the previous position.
    if (!parentWidget())
        data::CenterForm(this);
    MaskEdit1->setFocus();
    MaskEdit1->selectAll();
}

} // namespace tamsel::workbench
