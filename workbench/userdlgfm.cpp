/*
 * Implements the parameter dialog that scripts build and run. The Add methods and CreateObj make
 * one TMxEnter per row, numbered by its position in items_; Append places each row under the
 * previous one and tracks the widest right edge (maxRight_) and the next free top (nextTop_).
 * Start sizes the window from those two values, centres it, places the focus and runs it modally,
 * and OK first asks every item whether its typing is acceptable. Control changes, button clicks
 * and closing call script procedures by name through the engine given to Init, and a script error
 * closes the dialog with Cancel. Each dialog is the current one (Instance and the host's enter
 * dialog) from construction until its destruction, when the previous one returns.
 */
#include "workbench/userdlgfm.h"

#include "data/localsettings.h"
#include "data/messagebox.h"
#include "data/registry.h"
#include "data/strutils.h"
#include "platform/ini/inifile.h"
#include "script/host/scriptdm.h"
#include "workbench/enterkinds.h"
#include "workbench/enterpickers.h"

#include <QAction>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>

namespace tamsel::workbench {

namespace {

// Holds the most recently constructed dialog that still exists; the constructor saves the previous
// value and the destructor puts it back, so nested dialogs unwind in order.
TUserDlgFm*& CurrentDialog() {
    static TUserDlgFm* dialog = nullptr;
    return dialog;
}

// Rounding of halves to the even neighbour.
int RoundEven(double v) { return int(std::nearbyint(v)); }

// Names are compared trimmed and upper-cased, so " name " and "NAME" find and clash with the same
// item.
QString ComponentName(const QString& name) { return name.trimmed().toUpper(); }

// A component name: empty, or a letter or "_" followed by letters, digits and "_".
bool IsValidComponentName(const QString& name) {
    // Only ASCII letters, "_" and, after the first character, digits pass: "_A1" passes, "1A"
    // fails at once, and a Cyrillic letter fails; an empty name passes.
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

// Font size (-1 keeps it), colour name ("DEFAULT" keeps it) and boldness of a label.
void ApplyLabelFont(QLabel* label, int fontSize, const QString& color, bool bold) {
    QFont f = label->font();
    // Only a positive size is applied; boldness is always set, so false removes boldness the
    // default font had.
    if (fontSize != -1 && fontSize > 0)
        f.setPointSize(fontSize);
    f.setBold(bold);
    label->setFont(f);
    if (color != QLatin1String("DEFAULT")) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, data::ColorFromTColor(data::ColorByName(color)));
        label->setPalette(p);
    }
}

[[noreturn]] void FailListIndex(int index) {
    // Thrown only by HideObj, ShowObj and GetCaption; the other item accessors ignore an index
    // outside the list.
    throw data::EDataError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

} // namespace

TUserDlgFm::TUserDlgFm(QWidget* parent) : QDialog(parent) {
    // Done before anything can call AddPicker or CreateObj, which look their kinds up through
    // EnterItemFactory.
    RegisterEnterPickerKinds();
    setObjectName(QStringLiteral("UserDlgFm"));
    setWindowTitle(QStringLiteral("Введите параметры"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    // The content keeps the size UpdateContentSize gives it, so scroll bars appear when the window
    // is smaller than the rows.
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setFocusPolicy(Qt::NoFocus);
    // The window's size comes from the rows, not from the scroll area's hint.
    ScrollBox1->setMinimumSize(1, 1);
    ScrollContent = new QWidget;
    ScrollContent->resize(0, 0);
    ScrollBox1->setWidget(ScrollContent);
    layout->addWidget(ScrollBox1, 1);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // This fixed height is part of the window height that Start computes.
    Panel1->setFixedHeight(40);
    auto* bottom = new QHBoxLayout(Panel1);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addStretch(1);
    Panel2 = new QFrame(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    // Panel2 holds both buttons, and its width is the least content width Start allows.
    Panel2->setFixedWidth(189);
    bottom->addWidget(Panel2);
    layout->addWidget(Panel1);

    OkBt = new QPushButton(QStringLiteral("OK"), Panel2);
    OkBt->setObjectName(QStringLiteral("OkBt"));
    OkBt->setGeometry(16, 7, 75, 25);
    OkBt->setDefault(true);
    // Tab skips the buttons; Enter still reaches OK as the default button.
    OkBt->setFocusPolicy(Qt::ClickFocus);
    CancelBt = new QPushButton(QStringLiteral("Отмена"), Panel2);
    CancelBt->setObjectName(QStringLiteral("CancelBt"));
    CancelBt->setGeometry(102, 7, 75, 25);
    CancelBt->setAutoDefault(false);
    CancelBt->setFocusPolicy(Qt::ClickFocus);
    connect(OkBt, &QPushButton::clicked, this, [this] { OkBtClick(); });
    connect(CancelBt, &QPushButton::clicked, this, [this] { CancelBtClick(); });
    // A context menu appears only after SetIsToolBar(true) made popupMenu_ and something was added
    // to it.
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (popupMenu_ && !popupMenu_->isEmpty())
            popupMenu_->popup(mapToGlobal(at));
    });
    resize(479, 269);

    // Starts from an empty dialog with no engine before the dialog registers itself.
    Init(nullptr);
    // The previous enter dialog and instance are kept so the destructor can restore them.
    previousDialog_ = host::SetEnterDlg(this);
    previousInstance_ = CurrentDialog();
    CurrentDialog() = this;
}

TUserDlgFm::~TUserDlgFm() {
    // Empties the dialog and drops the engine before the registrations are undone.
    Init(nullptr);
    // Restored only while this dialog is still the registered one, so a newer dialog that still
    // exists keeps its place.
    if (host::EnterDlg() == this)
        host::SetEnterDlg(previousDialog_);
    if (CurrentDialog() == this)
        CurrentDialog() = previousInstance_;
}

TUserDlgFm* TUserDlgFm::Instance() { return CurrentDialog(); }

const TMxEnter* TUserDlgFm::Item(int index) const { return ItemAt(index); }

TMxEnter* TUserDlgFm::ItemAt(int index) const {
    // An index outside items_ gives nullptr, which the setters ignore and the getters answer with
    // an empty string, -1 or false.
    return index >= 0 && index < int(items_.size()) ? items_[size_t(index)].get() : nullptr;
}

TMxEnter* TUserDlgFm::ItemOrFail(int index) const {
    TMxEnter* item = ItemAt(index);
    if (!item)
        FailListIndex(index);
    return item;
}

// ---------------------------------------------------------------------------
// Building

void TUserDlgFm::Init(engine::TScriptEngine* engine) {
    script_.Reset(engine);
    // canClose_, isOk_ and changedIndex_ go back to their idle values so a reused dialog starts
    // clean.
    canClose_ = true;
    isOk_ = false;
    changedIndex_ = -1;
    SetIsToolBar(false);
    onChangeProcName_ = QStringLiteral("EnterOnChange");
    onCloseProcName_ = QStringLiteral("EnterOnClose");
    OkBt->setText(QStringLiteral("Ok"));
    CancelBt->setText(QStringLiteral("Отмена"));
    // The first row goes 10 pixels from the top; maxRight_ starts at 0 and grows with each row.
    nextTop_ = 10;
    maxRight_ = 0;
    // From the first; the controls go once control is back in the event loop
    // (the one whose signal called us may still be running).
    std::vector<std::unique_ptr<TMxEnter>> items;
    // items_ is emptied before any item is destroyed, so anything run during the destruction sees
    // an empty dialog.
    items.swap(items_);
    for (auto& item : items)
        item.reset();
    // With no items the united rectangle is empty, whose right and bottom are -1, so the content
    // becomes 0 by 0.
    UpdateContentSize();
}

void TUserDlgFm::CheckName(const QString& name, bool onDialog) const {
    // Validity is checked before emptiness, so several unnamed items are allowed but never checked
    // for uniqueness.
    if (!IsValidComponentName(name))
        throw data::EDataError(QStringLiteral("'%1' is not a valid component name").arg(name));
    if (name.isEmpty())
        return;
    // Items live in the scroll box; created objects on the dialog itself,
    // beside its own components.
    static const QStringList dialogComponents = {"PANEL1", "PANEL2", "OKBT", "CANCELBT", "SCROLLBOX1", "ACTIONLIST1"};
    // Objects (kind -100) clash with the dialog's own components and other objects, scroll-box
    // items only with other scroll-box items, so an item and an object may share a name.
    bool taken = onDialog && dialogComponents.contains(name);
    for (const auto& item : items_)
        if (item->Name == name && (item->Kind == -100) == onDialog)
            taken = true;
    if (taken)
        throw data::EDataError(QStringLiteral("A component named %1 already exists").arg(name));
}

QLabel* TUserDlgFm::NewCaptionLabel(const QString& caption) {
    auto* label = new QLabel(caption, ScrollContent);
    // Plain text, so a caption containing markup is shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Captions start at x 10 and controls at x 120; Append sets their final tops.
    label->move(10, nextTop_);
    FitLabel(label, 100);
    label->show();
    return label;
}

int TUserDlgFm::Append(std::unique_ptr<TMxEnter> owned) {
    // This position is the index every other method takes; it stays valid until Init empties the
    // dialog.
    const int index = int(items_.size());
    TMxEnter* item = owned.get();
    items_.push_back(std::move(owned));
    QWidget* control = item->Obj;
    QLabel* label = item->Lb;
    const int kind = item->Kind;
    if (control) {
        control->show();
        // The Tag is read back by Edit1Change to set changedIndex_; objects on the dialog get
        // none.
        if (kind != -100)
            control->setProperty("Tag", index);
    }
    // Kinds 1 to 5 and 7 to 11 report their changes; kind 22 is a button whose click runs a
    // procedure.
    if ((kind >= 1 && kind <= 5) || (kind >= 7 && kind <= 11)) {
        // A QPointer, so a control deleted before its change arrives passes null and changedIndex_
        // becomes -1.
        QPointer<QObject> sender(control);
        item->WatchChanges(this, [this, sender] { Edit1Change(sender); });
    } else if (kind == 22) {
        auto* button = static_cast<QPushButton*>(control);
        connect(button, &QPushButton::clicked, this, [this, button] { Button1Click(button); });
    }
    // A label row (100) has only its label and an object (-100) only its control; other rows have
    // both and take the taller height, plus 10 pixels of gap.
    if (kind == 100) {
        maxRight_ = std::max(maxRight_, label->x() + label->width());
        nextTop_ += std::max(label->height(), 0) + 10;
    } else if (kind == -100) {
        // Growth that later property settings cause is not counted.
        maxRight_ = std::max(maxRight_, control->x() + control->width());
        nextTop_ += std::max(control->height(), 0) + 10;
    } else {
        maxRight_ = std::max(maxRight_, control->x() + control->width());
        nextTop_ += std::max(control->height(), label->height()) + 10;
        // Example: label height 30 and control height 21 give label top + 15 - RoundEven(10.5),
        // and 10.5 rounds to the even 10, so the control sits 5 pixels below the label's top.
        const int top = item->CentredOnLabel()
                            ? label->y() + RoundEven(label->height() / 2.0) - RoundEven(control->height() / 2.0)
                            : label->y();
        control->move(control->x(), top);
        // The check box carries its caption itself.
        if (kind == 5)
            label->hide();
    }
    UpdateContentSize();
    return index;
}

void TUserDlgFm::UpdateContentSize() {
    // Only visible widgets whose parent is the scroll content count, so objects placed on the
    // dialog itself never widen it; a widest right edge at 419 makes the content 420 wide.
    QRect used;
    for (const auto& item : items_)
        for (QWidget* w : {static_cast<QWidget*>(item->Lb.data()), item->Obj.data()})
            if (w && !w->isHidden() && w->parentWidget() == ScrollContent)
                used |= w->geometry();
    ScrollContent->resize(std::max(used.right() + 1, 0), std::max(used.bottom() + 1, 0));
}

int TUserDlgFm::AddString(const QString& name, int width, const QString& caption, const QString& mask) {
    const QString n = ComponentName(name);
    CheckName(n, false);
    auto item = std::make_unique<TEnterString>(n, ScrollContent, mask);
    item->Lb = NewCaptionLabel(caption);
    item->Obj->setObjectName(n);
    // A negative width becomes 0; the height comes from the control's size hint and Append moves
    // it vertically.
    item->Obj->setGeometry(120, nextTop_, std::max(width, 0), item->Obj->sizeHint().height());
    return Append(std::move(item));
}

int TUserDlgFm::AddDate(const QString& name, int width, const QString& caption) {
    const QString n = ComponentName(name);
    CheckName(n, false);
    auto item = std::make_unique<TEnterDate>(n, ScrollContent);
    item->Lb = NewCaptionLabel(caption);
    item->Obj->setObjectName(n);
    // A width of 0 or less becomes 100 pixels.
    item->Obj->setGeometry(120, nextTop_, width > 0 ? width : 100, item->Obj->sizeHint().height());
    return Append(std::move(item));
}

int TUserDlgFm::AddNum(const QString& name, int width, const QString& caption, int maxValue, int decimals) {
    const QString n = ComponentName(name);
    CheckName(n, false);
    auto item = std::make_unique<TEnterNum>(n, ScrollContent, maxValue, decimals);
    item->Lb = NewCaptionLabel(caption);
    item->Obj->setObjectName(n);
    const QSize hint = item->Obj->sizeHint();
    // A width of 0 or less takes the control's own hinted width.
    item->Obj->setGeometry(120, nextTop_, width > 0 ? width : hint.width(), hint.height());
    return Append(std::move(item));
}

int TUserDlgFm::AddList(const QString& name, int width, const QString& caption, const QString& commaList) {
    const QString n = ComponentName(name);
    CheckName(n, false);
    auto item = std::make_unique<TEnterList>(n, ScrollContent, commaList);
    item->Lb = NewCaptionLabel(caption);
    item->Obj->setObjectName(n);
    item->Obj->setGeometry(120, nextTop_, std::max(width, 0), item->Obj->sizeHint().height());
    return Append(std::move(item));
}

int TUserDlgFm::AddBoolean(const QString& name, const QString& caption) {
    const QString n = ComponentName(name);
    CheckName(n, false);
    auto item = std::make_unique<TEnterBoolean>(n, ScrollContent, caption);
    item->Lb = NewCaptionLabel(caption);
    item->Obj->setObjectName(n);
    // The caption's width on one line, plus the box.
    const int natural = QFontMetrics(item->Lb->font()).boundingRect(QRect(), 0, caption).width();
    item->Obj->setGeometry(120, nextTop_, natural + 20, item->Obj->sizeHint().height());
    return Append(std::move(item));
}

int TUserDlgFm::AddLabel(const QString& name, int width, const QString& caption, int fontSize, const QString& color,
                         bool bold) {
    const QString n = ComponentName(name);
    CheckName(n, false);
    auto item = std::make_unique<TEnterLabel>(n, ScrollContent, caption);
    // The label is the whole row, so it takes the name and the left column at x 10.
    QLabel* label = item->Lb;
    label->setObjectName(n);
    label->move(10, nextTop_);
    // The font is applied before fitting, so the fit measures with the final font.
    ApplyLabelFont(label, fontSize, color, bold);
    FitLabel(label, width);
    return Append(std::move(item));
}

int TUserDlgFm::AddLabel2(const QString& name, int width, const QString& caption, const QString& valueText,
                          int fontSize, const QString& color, bool bold) {
    const QString n = ComponentName(name);
    CheckName(n, false);
    auto item = std::make_unique<TEnterLabel2>(n, ScrollContent, valueText, width);
    item->Lb = NewCaptionLabel(caption);
    auto* value = static_cast<QLabel*>(item->Obj.data());
    value->setObjectName(n);
    value->move(120, nextTop_);
    for (QLabel* l : {item->Lb.data(), value})
        ApplyLabelFont(l, fontSize, color, bold);
    // The caption keeps the 100-pixel column while the value label gets the requested width.
    FitLabel(item->Lb, 100);
    FitLabel(value, width);
    return Append(std::move(item));
}

int TUserDlgFm::AddButton(const QString& name, int width, const QString& labelText, const QString& buttonCaption,
                          const QString& procName) {
    const QString n = ComponentName(name);
    CheckName(n, false);
    auto item = std::make_unique<TEnterButton>(n, ScrollContent, buttonCaption, procName);
    item->Lb = NewCaptionLabel(labelText);
    item->Obj->setObjectName(n);
    item->Obj->setGeometry(120, nextTop_, std::max(width, 0), item->Obj->sizeHint().height());
    return Append(std::move(item));
}

int TUserDlgFm::AddPicker(int kind, const QString& name, int width, int height, const QString& caption) {
    const QString n = ComponentName(name);
    CheckName(n, false);
    const TEnterItemFactory factory = EnterItemFactory(kind);
    if (!factory)
        throw data::EDataError(
            QStringLiteral("The dialog cannot create items of kind %1 (database pickers) in this build").arg(kind));
    // The factory receives kind, name, width, height and caption, with object type 0, and is
    // parented to the scroll content.
    std::unique_ptr<TMxEnter> item = factory(TEnterItemRequest{kind, n, width, height, caption, 0}, ScrollContent);
    if (!item || !item->Obj)
        throw data::EDataError(QStringLiteral("No control was made for the item %1").arg(n));
    item->Lb = NewCaptionLabel(caption);
    item->Obj->setObjectName(n);
    // Only moved: the factory sets the size.
    item->Obj->move(120, nextTop_);
    return Append(std::move(item));
}

int TUserDlgFm::CreateObj(const QString& name, int objectType) {
    const QString n = ComponentName(name);
    CheckName(n, true);
    const TEnterItemFactory factory = EnterItemFactory(-100);
    if (!factory)
        throw data::EDataError(
            QStringLiteral("The dialog cannot create objects (item kind -100) in this build"));
    // Parented to the dialog itself, so the object does not scroll and is not counted in the
    // content size, though it is placed at nextTop_ and advances it.
    std::unique_ptr<TMxEnter> item = factory(TEnterItemRequest{-100, n, 0, 0, QString(), objectType}, this);
    if (!item || !item->Obj)
        throw data::EDataError(QStringLiteral("No control was made for the item %1").arg(n));
    item->Obj->setObjectName(n);
    item->Obj->move(10, nextTop_);
    return Append(std::move(item));
}

void TUserDlgFm::SetSQLProp(int index, int connection, const QString& sqlText, const QString& nameField,
                            const QString& idField) {
    if (TMxEnter* item = ItemAt(index))
        item->SetSQLProp(connection, sqlText, nameField, idField);
}

void TUserDlgFm::SetGridColumns(int index, const QString& definition) {
    if (TMxEnter* item = ItemAt(index))
        item->SetGridColumns(definition);
}

void TUserDlgFm::SetGridFilters(int index, const QString& definition) {
    if (TMxEnter* item = ItemAt(index))
        item->SetGridFilters(definition);
}

void TUserDlgFm::SetFilterName(int index, int number) {
    if (TMxEnter* item = ItemAt(index))
        item->SetFilterName(number);
}

// ---------------------------------------------------------------------------
// Showing and closing

bool TUserDlgFm::Start(int focusIndex) {
    if (isVisible())
        throw data::EDataError(QStringLiteral("Cannot make a visible window modal"));
    isOk_ = false;
    // -1 means no Close call is pending, so done keeps the result it receives.
    closeResult_ = -1;
    QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen a 1024 by 768 desk is assumed.
    const QRect desk = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    // Example: maxRight_ 400 gives max(410, 189) + 20 = 430 wide, and nextTop_ 103 gives 40 + 103
    // + 30 = 173 high, each capped at the desk size less 20.
    const int width = std::min(std::max(maxRight_ + 10, Panel2->width()) + 20, desk.width() - 20);
    const int height = std::min(Panel1->height() + nextTop_ + 30, desk.height() - 20);
    startSize_ = QSize(width, height);

    // A valid index focuses that item's control, -1 focuses Cancel, and any other value focuses
    // the dialog itself.
    if (TMxEnter* item = ItemAt(focusIndex)) {
        // A label takes no focus: the focus stays where it was when the
        // dialog last closed (kept here, since how a hidden window keeps its
        // focus depends on whether it was active when it was hidden).
        if (item->Obj && !qobject_cast<QLabel*>(item->Obj))
            item->Obj->setFocus();
        else if (lastFocus_ && lastFocus_->window() == this)
            lastFocus_->setFocus();
    } else if (focusIndex == -1) {
        CancelBt->setFocus();
    } else {
        setFocus();
    }

    // Nothing is shown: the line goes to standard error and Start answers false, with isOk_
    // already false.
    if (unattended_) {
        // Nobody can answer: the dialog answers Cancel at once.
        const QString line = windowTitle() + QStringLiteral(" [") + OkBt->text() + QStringLiteral(", ") +
                             CancelBt->text() + QStringLiteral("] -> ") + CancelBt->text() + QLatin1Char('\n');
        const QByteArray bytes = line.toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fflush(stderr);
        return false;
    }
    // The sizes count the window frame; the frame's size is known once the
    // window has been shown (showEvent corrects the first showing).
    const QSize frame = frameGeometry().size() - size();
    resize(startSize_ - frame);
    // Example: on a 1920 by 1080 desk at 0,0 a 430 by 173 window goes to 960 - 215 = 745 and 540 -
    // RoundEven(86.5) = 540 - 86 = 454.
    move(desk.x() + RoundEven(desk.width() / 2.0) - RoundEven(width / 2.0),
         desk.y() + RoundEven(desk.height() / 2.0) - RoundEven(height / 2.0));
    // inModal_ lets showEvent correct the size and lets RunProcedure close the dialog on a script
    // error.
    inModal_ = true;
    const int result = exec();
    inModal_ = false;
    return result == QDialog::Accepted;
}

void TUserDlgFm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!inModal_)
        return;
    // The frame of the first showing becomes known only now.
    QTimer::singleShot(0, this, [this] {
        const QSize frame = frameGeometry().size() - size();
        if (isVisible() && !frame.isNull() && frameGeometry().size() != startSize_)
            resize(startSize_ - frame);
    });
}

void TUserDlgFm::OkBtClick() {
    // While any item refuses its typing, OK leaves the dialog open.
    if (!TypingTaken())
        return;
    isOk_ = true;
    done(QDialog::Accepted);
}

bool TUserDlgFm::TypingTaken() {
    // Items are asked in index order and the first refusal wins: its control gets the focus and
    // the error names it by caption text, else by item name.
    for (size_t i = 0; i < items_.size(); ++i) {
        const QString refusal = items_[i]->Refusal();
        // Taking the typing runs the change procedure, which may empty the
        // dialog: the item is looked up again.
        if (refusal.isEmpty() || i >= items_.size())
            continue;
        const TMxEnter* item = items_[i].get();
        const QLabel* caption = item->CaptionLabel();
        const QString name = caption && !caption->text().isEmpty() ? caption->text() : item->Name;
        if (item->Obj)
            item->Obj->setFocus();
        data::ShowError(QStringLiteral("%1: %2").arg(name, refusal));
        return false;
    }
    return true;
}

void TUserDlgFm::CancelBtClick() {
    isOk_ = false;
    done(QDialog::Rejected);
}

void TUserDlgFm::done(int result) {
    canClose_ = true;
    // Close(ok) stores 1 or 0, which overrides the result passed in: Close(true) calls
    // done(Rejected) but ends Accepted.
    if (closeResult_ == 0 || closeResult_ == 1)
        result = closeResult_ == 1 ? QDialog::Accepted : QDialog::Rejected;
    // isOk_ and canClose_ are read again after the close procedure, so what the procedure leaves
    // in them decides the result and whether the dialog closes.
    isOk_ = result == QDialog::Accepted;
    if (!onCloseProcName_.isEmpty() && !RunProcedure(onCloseProcName_))
        return; // the procedure failed: the dialog has closed with Cancel
    result = isOk_ ? QDialog::Accepted : QDialog::Rejected;
    if (canClose_) {
        // Kept so the next Start can give the focus back when its focus index names a label.
        lastFocus_ = focusWidget();
        QDialog::done(result);
    }
}

void TUserDlgFm::Close(bool ok) {
    closeResult_ = ok ? 1 : 0;
    done(QDialog::Rejected);
}

void TUserDlgFm::SetBtCaption(bool ok, const QString& caption) { (ok ? OkBt : CancelBt)->setText(caption); }

void TUserDlgFm::SetCaption(const QString& caption) { setWindowTitle(caption); }

void TUserDlgFm::SetIsToolBar(bool on) {
    // Repeating the current state does nothing, so no second tool bar or menu is made.
    if (on == isToolBar_)
        return;
    isToolBar_ = on;
    if (on) {
        toolBar_ = new QToolBar(this);
        // The tool bar goes above the scroll box, at the top of the dialog's layout.
        static_cast<QVBoxLayout*>(layout())->insertWidget(0, toolBar_);
        popupMenu_ = new QMenu(this);
        setContextMenuPolicy(Qt::CustomContextMenu);
        return;
    }
    // Switching off deletes the actions, the tool bar and the menu, and gives back the default
    // context menu.
    qDeleteAll(ActionList1);
    ActionList1.clear();
    delete toolBar_;
    toolBar_ = nullptr;
    delete popupMenu_;
    popupMenu_ = nullptr;
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

void TUserDlgFm::Edit1Change(QObject* sender) {
    // A sender that still exists gives the item index from its Tag; otherwise -1 is left for the
    // procedure to read.
    changedIndex_ = sender ? sender->property("Tag").toInt() : -1;
    RunProcedure(onChangeProcName_);
}

void TUserDlgFm::Button1Click(QObject* sender) {
    // Only push buttons run a procedure, named by their "Hint" property.
    if (qobject_cast<QPushButton*>(sender))
        RunProcedure(sender->property("Hint").toString());
}

bool TUserDlgFm::RunProcedure(const QString& name) {
    engine::TScriptEngine* engine = script_.Get();
    // An error already in the engine must reach the script: a further call
    // would clear it.
    if (!engine || name.isEmpty() || engine->LastErrorCode() != 0)
        return true;
    try {
        host::CallProcedureByName(engine, name);
    } catch (...) {
        // Any exception becomes a run error with kRunErrorCode, so it is handled below like a
        // script error.
        engine->SetRunErrorText(engine, host::kRunErrorCode, QStringLiteral("unknown error"));
    }
    // The engine may have gone with the call (a reset inside it).
    engine = script_.Get();
    if (!engine || engine->LastErrorCode() == 0)
        return true;
    // Only a running, visible modal dialog is closed, with Cancel; false tells done to stop.
    if (inModal_ && isVisible())
        QDialog::done(QDialog::Rejected);
    return false;
}

// ---------------------------------------------------------------------------
// Items

QString TUserDlgFm::GetValue(int index) const {
    const TMxEnter* item = ItemAt(index);
    return item ? item->Value() : QString();
}

void TUserDlgFm::SetValue(int index, const QString& text) {
    if (TMxEnter* item = ItemAt(index))
        item->SetValue(text);
    UpdateContentSize(); // a value label grows with its text
}

QString TUserDlgFm::GetNameText(int index) const {
    const TMxEnter* item = ItemAt(index);
    return item ? item->NameText() : QString();
}

void TUserDlgFm::SetNameText(int index, const QString& text) {
    if (TMxEnter* item = ItemAt(index))
        item->SetNameText(text);
}

int TUserDlgFm::GetListIndex(int index) const {
    const TMxEnter* item = ItemAt(index);
    return item ? item->ListIndex() : -1;
}

void TUserDlgFm::SetListIndex(int index, int value) {
    if (TMxEnter* item = ItemAt(index))
        item->SetListIndex(value);
}

bool TUserDlgFm::GetBooleanValue(int index) const {
    const TMxEnter* item = ItemAt(index);
    return item && item->BooleanValue();
}

void TUserDlgFm::SetBooleanValue(int index, bool value) {
    if (TMxEnter* item = ItemAt(index))
        item->SetBooleanValue(value);
}

void TUserDlgFm::ClearValue(int index) {
    if (TMxEnter* item = ItemAt(index))
        item->ClearValue();
}

bool TUserDlgFm::GetReadOnly(int index) const {
    const TMxEnter* item = ItemAt(index);
    return item && item->ReadOnly();
}

void TUserDlgFm::SetReadOnly(int index, bool value) {
    if (TMxEnter* item = ItemAt(index))
        item->SetReadOnly(value);
}

void TUserDlgFm::HideObj(int index) {
    // Unlike the other item methods, a bad index here throws.
    TMxEnter* item = ItemOrFail(index);
    if (QLabel* label = item->CaptionLabel())
        label->hide();
    if (item->Obj)
        item->Obj->hide();
    UpdateContentSize();
}

void TUserDlgFm::ShowObj(int index) {
    TMxEnter* item = ItemOrFail(index);
    // A check box's caption label stays hidden: the box shows the caption.
    if (QLabel* label = item->CaptionLabel(); label && item->Kind != 5)
        label->show();
    if (item->Obj)
        item->Obj->show();
    UpdateContentSize();
}

QString TUserDlgFm::GetCaption(int index) const {
    const QLabel* label = ItemOrFail(index)->CaptionLabel();
    return label ? label->text() : QString();
}

int TUserDlgFm::FindObj(const QString& name) const {
    const QString n = ComponentName(name);
    // An empty name matches nothing, even though unnamed items exist.
    if (n.isEmpty())
        return -1;
    // The lowest index wins when an item and an object share a name.
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->Name == n)
            return int(i);
    return -1;
}

QString TUserDlgFm::GetPropList(int index) const {
    const TMxEnter* item = ItemAt(index);
    return item ? item->PropList() : QString();
}

QString TUserDlgFm::GetProp(int index, const QString& propName) const {
    const TMxEnter* item = ItemAt(index);
    return item ? item->Prop(propName) : QString();
}

void TUserDlgFm::SetProp(int index, const QString& propName, const QString& value) {
    if (TMxEnter* item = ItemAt(index))
        item->SetProp(propName, value);
}

// ---------------------------------------------------------------------------
// Persistence

namespace {

QString LocalIniForValues() {
    const QString file = data::LocalIni();
    const QFileInfo fi(file);
    // An empty path or an existing unreadable file fails; a file that does not exist yet passes.
    if (file.isEmpty() || (fi.exists() && !fi.isReadable()))
        throw data::EDataError(QStringLiteral("Error reading ini-file: ") + file);
    return file;
}

// Example: " Report " gives the section "Report_EnterDlg".
QString SectionOf(const QString& sectionName) { return sectionName.trimmed() + QStringLiteral("_EnterDlg"); }

} // namespace

void TUserDlgFm::WriteIni(const QString& sectionName) {
    ini::IniFile ini(LocalIniForValues());
    const QString section = SectionOf(sectionName);
    // Each item writes its own keys into the section; nothing reaches the disk until save, whose
    // failure throws with the file name and error.
    for (const auto& item : items_)
        item->WriteIni(ini, section);
    if (!ini.save())
        throw data::EDataError(QStringLiteral("Не удалось записать файл настроек %1: %2").arg(ini.fileName(), ini.errorString()));
}

void TUserDlgFm::ReadIni(const QString& sectionName) {
    const ini::IniFile ini(LocalIniForValues());
    const QString section = SectionOf(sectionName);
    // By index: a change procedure run by a restored value may empty the dialog.
    for (size_t i = 0; i < items_.size(); ++i)
        items_[i]->ReadIni(ini, section);
}

} // namespace tamsel::workbench
