/*
 * Builds the value-entry controls. TMxEnter00 lays out one row: an optional caption label, an
 * optional code edit, the name edit and an optional button. It reports every change of the name's
 * text through OnChangeValue. Keys typed in the name edit go to the control's KeyDown first and
 * reach the edit only if KeyDown leaves them unaccepted. TMxEnter0 makes the name read-only and
 * drives the button through one action: F2 triggers it, Del brings back the empty text, and
 * read-only mode turns both off. Every size setter ends in Arrange, which works out the positions
 * and the control's own size.
 */
#include "workbench/mxenter.h"

#include "workbench/imagemd.h"
#include "workbench/mxdbtree.h"
#include "workbench/pickerutils.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <climits>

namespace tamsel::workbench {

// The name edit: its keys go to the control first.
class TMxNameEdit : public QLineEdit {
public:
    TMxNameEdit(TMxEnter00* owner) : QLineEdit(owner), owner_(owner) {}

protected:
    // The event starts ignored so that KeyDown claims a key by accepting it. A key it leaves
    // unaccepted gets the edit's normal handling, and an exception inside KeyDown becomes an error
    // box.
    void keyPressEvent(QKeyEvent* event) override {
        event->ignore();
        RunGuarded([&] { owner_->KeyDown(event); });
        if (!event->isAccepted())
            QLineEdit::keyPressEvent(event);
    }

private:
    TMxEnter00* owner_;
};

namespace {

// A caption label wrapped within width, as tall as its text needs.
void FitWrapped(QLabel* label, int width) {
    // An empty caption is measured as one space, so the label keeps one line's height. The width
    // is at least 1, and the height bound is large enough that only the text limits the height.
    const QFontMetrics fm(label->font());
    const QString text = label->text().isEmpty() ? QStringLiteral(" ") : label->text();
    const QRect r = fm.boundingRect(QRect(0, 0, std::max(width, 1), INT_MAX / 2),
                                    int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap), text);
    label->resize(width, r.height());
}

} // namespace

// ---------------------------------------------------------------------------

TMxEnter00::TMxEnter00(QWidget* parent) : TMxPanelSQL(parent) {
    editName_ = new TMxNameEdit(this);
    editName_->setObjectName(QStringLiteral("EditName"));
    // Every text change, whether typed or set by setText, reaches OnChangeValue; ShowNameQuietly
    // is the only way around it.
    connect(editName_, &QLineEdit::textChanged, this, [this](const QString&) { NotifyChange(); });
    editName_->resize(150, editName_->sizeHint().height());
    editName_->show();
    // Focus given to the control goes on to the name edit.
    setFocusProxy(editName_);
    setFocusPolicy(Qt::StrongFocus);
}

void TMxEnter00::NotifyChange() {
    if (OnChangeValue)
        OnChangeValue(this);
}

void TMxEnter00::ShowNameQuietly(const QString& text) {
    // Blocking signals keeps textChanged, and so OnChangeValue, from firing for this text.
    const QSignalBlocker block(editName_);
    editName_->setText(text);
}

// Accepts no key, so in the base control every key goes to the name edit.
void TMxEnter00::KeyDown(QKeyEvent*) {}

void TMxEnter00::SetIsBt(bool on) {
    isBt_ = on;
    if (on && !bt_) {
        btFrame_ = new QFrame(this);
        btFrame_->setObjectName(QStringLiteral("BtFrame"));
        btFrame_->setFrameShape(QFrame::Box);
        btFrame_->setFrameShadow(QFrame::Sunken);
        bt_ = new QToolButton(this);
        bt_->setObjectName(QStringLiteral("Bt"));
        bt_->setAutoRaise(true);
        bt_->setFocusPolicy(Qt::NoFocus);
        // The button is 4 pixels shorter than the edit's preferred height, with a minimum of 12,
        // and its sunken frame adds 2 pixels on each side. For example, a 22-pixel edit gives an
        // 18-pixel button in a 22-pixel frame.
        const int side = std::max(editName_->sizeHint().height() - 4, 12);
        bt_->resize(side, side);
        btFrame_->resize(side + 4, side + 4);
        btFrame_->show();
        bt_->show();
        bt_->raise();
        Arrange();
    } else if (!on && bt_) {
        delete bt_;
        delete btFrame_;
        // The pointers are cleared so that Arrange and WidthName treat the button as absent.
        bt_ = nullptr;
        btFrame_ = nullptr;
        Arrange();
    }
}

void TMxEnter00::SetIsCode(bool on) {
    isCode_ = on;
    if (on && !editCode_) {
        editCode_ = new QLineEdit(this);
        editCode_->setObjectName(QStringLiteral("EditCode"));
        editCode_->resize(50, editCode_->sizeHint().height());
        editCode_->show();
        SetWidthCode(50);
    } else if (!on && editCode_) {
        delete editCode_;
        editCode_ = nullptr;
        Arrange();
    }
}

void TMxEnter00::SetIsLabel(bool on) {
    isLabel_ = on;
    if (on && !lb_) {
        lb_ = new QLabel(this);
        lb_->setObjectName(QStringLiteral("Lb"));
        lb_->setTextFormat(Qt::PlainText);
        lb_->setWordWrap(true);
        lb_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        lb_->show();
        // The default label width is 100; fitting the still empty text gives the label one line's
        // height.
        SetWidthLabel(100);
    } else if (!on && lb_) {
        delete lb_;
        lb_ = nullptr;
        Arrange();
    }
}

int TMxEnter00::WidthCode() const { return editCode_ ? editCode_->width() : 0; }

void TMxEnter00::SetWidthCode(int width) {
    if (!editCode_)
        return;
    // A negative width stands for the default of 50.
    editCode_->resize(width < 0 ? 50 : width, editCode_->height());
    Arrange();
}

int TMxEnter00::WidthName() const {
    // Counts the button frame and its 2-pixel gap, the inverse of SetWidthName.
    return editName_->width() + (btFrame_ ? btFrame_->width() + 2 : 0);
}

void TMxEnter00::SetWidthName(int width) {
    // The button's share comes off the width, also off the 150 a negative
    // width stands for, so the two together are as wide as asked.
    int w = width < 0 ? 150 : width;
    // With a 24-wide frame, asking for 150 leaves 124 for the edit, and WidthName gives back 124 +
    // 24 + 2 = 150. If the width is not larger than the button's share, the edit takes the whole
    // width.
    if (btFrame_ && w - (btFrame_->width() + 2) > 0)
        w -= btFrame_->width() + 2;
    editName_->resize(w, editName_->height());
    Arrange();
}

int TMxEnter00::WidthLabel() const { return lb_ ? labelWidth_ : 0; }

void TMxEnter00::SetWidthLabel(int width) {
    if (!lb_)
        return;
    // The width is kept in labelWidth_ rather than read from the label; fitting the current text
    // again gives the new wrapped height.
    labelWidth_ = width < 0 ? 100 : width;
    SetLabelText(lb_->text());
}

QString TMxEnter00::LabelText() const { return lb_ ? lb_->text() : QString(); }

void TMxEnter00::SetLabelText(const QString& text) {
    if (!lb_)
        return;
    lb_->setText(text);
    // The label is sized to its wrapped text before the row is arranged, so a long caption makes
    // the whole control taller.
    FitWrapped(lb_, labelWidth_);
    Arrange();
}

void TMxEnter00::Arrange() {
    // Widgets go left to right with a 2-pixel gap after each. c holds the largest half-height and
    // h the largest height, and every widget is then centred on line c. For example, a 30-pixel
    // label and a 22-pixel edit give c = 15 and put the edit at y = 4. The control is resized to
    // the row's width and tallest height before the base class arranges.
    int x = 0;
    int h = 0;
    int c = 0;
    auto place = [&](QWidget* w, int width) {
        w->move(x, 0);
        x = w->x() + width + 2;
        c = std::max(c, RoundHalfEven(w->height() / 2.0));
        h = std::max(h, w->height());
    };
    if (lb_)
        place(lb_, labelWidth_);
    if (editCode_)
        place(editCode_, editCode_->width());
    place(editName_, editName_->width());
    if (bt_) {
        btFrame_->move(x, 0);
        // Centres the button inside its frame.
        bt_->move(btFrame_->x() + RoundHalfEven(btFrame_->width() / 2.0) - RoundHalfEven(bt_->width() / 2.0),
                  btFrame_->y() + RoundHalfEven(btFrame_->height() / 2.0) - RoundHalfEven(bt_->height() / 2.0));
        x = bt_->x() + btFrame_->width() + 2;
        c = std::max(c, RoundHalfEven(btFrame_->height() / 2.0));
        h = std::max(h, btFrame_->height());
    }
    for (QWidget* w : {static_cast<QWidget*>(lb_), static_cast<QWidget*>(editCode_),
                       static_cast<QWidget*>(editName_), static_cast<QWidget*>(bt_)})
        if (w)
            w->move(w->x(), c - RoundHalfEven(w->height() / 2.0));
    resize(x, h);
    TMxPanelSQL::Arrange();
}

// ---------------------------------------------------------------------------

TMxEnter0::TMxEnter0(QWidget* parent) : TMxEnter00(parent) {
    // The name is shown, not typed: values change through the button's action and through Del.
    EditName()->setReadOnly(true);
    action_ = new QAction(this);
    action_->setObjectName(QStringLiteral("Action"));
    // Guarded, so an exception in ButtonExecute shows an error box.
    ConnectGuarded(action_, this, [this] { ButtonExecute(); });
    SetIsBt(true);
    Bt()->setDefaultAction(action_);
    // The default caption names the F2 and Del keys that KeyDown handles.
    SetBtCaption(QStringLiteral("Вызов справочника (F2) Очистка значения (Del)"));
    // Runs after SetIsBt, so the 150 includes the button's share.
    SetWidthName(150);
    UpdateActions();
}

// Clears the change handler so no change notice reaches the owner once destruction has begun.
TMxEnter0::~TMxEnter0() { OnChangeValue = nullptr; }

void TMxEnter0::SetBtCaption(const QString& text) {
    btCaption_ = text;
    // The caption goes only to tooltips; the action and the button show no text, just the glyph.
    action_->setText(QString());
    action_->setToolTip(text);
    EditName()->setToolTip(text);
    if (Bt()) {
        Bt()->setToolTip(text);
        Bt()->setText(QString());
    }
}

void TMxEnter0::SetImageIndex(int index) {
    imageIndex_ = index;
    CopyGlyph();
}

void TMxEnter0::SetActionList(TImageList* images) {
    if (images == images_)
        return;
    images_ = images;
    if (Bt())
        Bt()->setDefaultAction(action_);
    UpdateActions();
    CopyGlyph();
}

void TMxEnter0::CopyGlyph() {
    // If there is no list, or the index is outside it, the action gets no icon.
    action_->setIcon(images_ && imageIndex_ >= 0 && imageIndex_ < images_->Count() ? images_->Icon(imageIndex_)
                                                                                   : QIcon());
}

void TMxEnter0::SetEmptyText(const QString& text) {
    emptyText_ = text;
    // Only a blank name, spaces included, is replaced, so a value already shown stays.
    if (EditName()->text().trimmed().isEmpty())
        EditName()->setText(text);
}

void TMxEnter0::SetReadOnly(bool on) {
    TMxEnter00::SetReadOnly(on);
    UpdateActions();
}

// The action, and with it F2 and the button, is enabled exactly when the control is not read-only.
void TMxEnter0::UpdateActions() { action_->setEnabled(!readOnly_); }

void TMxEnter0::SQLChanged() {
    TMxEnter00::SQLChanged();
    UpdateActions();
}

void TMxEnter0::ReleaseSQL() {
    TMxEnter00::ReleaseSQL();
    UpdateActions();
}

// Shows the empty text; through textChanged this also notifies OnChangeValue.
void TMxEnter0::Clear() { EditName()->setText(emptyText_); }

void TMxEnter0::ButtonExecute() {
    if (EditName()->isEnabled() && EditName()->isVisible())
        EditName()->setFocus();
}

void TMxEnter0::KeyDown(QKeyEvent* event) {
    // In read-only mode no key is accepted, so every key falls through to the read-only edit.
    if (readOnly_)
        return;
    if (event->key() == Qt::Key_Delete) {
        // Accepting keeps the edit from also handling Del itself.
        event->accept();
        Clear();
    } else if (event->key() == Qt::Key_F2) {
        event->accept();
        // Refreshed before the check, so F2 follows the current read-only state.
        UpdateActions();
        if (action_->isEnabled())
            action_->trigger();
    }
}

void TMxEnter0::SetPropValue(const QString& name, const QVariant& value) {
    // Names are compared in PropName's form; a name that matches none of these goes to TMxEnter00.
    const QString n = PropName(name);
    PropFound = true;
    if (n == QLatin1String("WIDTHNAME"))
        SetWidthName(PropInteger(value));
    else if (n == QLatin1String("IMAGEINDEX"))
        SetImageIndex(PropInteger(value));
    else if (n == QLatin1String("EMPTYTEXT"))
        SetEmptyText(VarToStrOrEmpty(value));
    else if (n == QLatin1String("READONLY"))
        SetReadOnly(PropBoolean(value));
    else if (n == QLatin1String("BTCAPTION"))
        SetBtCaption(VarToStrOrEmpty(value));
    else
        TMxEnter00::SetPropValue(name, value);
}

QVariant TMxEnter0::GetPropValue(const QString& name) {
    const QString n = PropName(name);
    PropFound = true;
    if (n == QLatin1String("WIDTHNAME"))
        return WidthName();
    if (n == QLatin1String("EMPTYTEXT"))
        return emptyText_;
    if (n == QLatin1String("READONLY"))
        return readOnly_;
    if (n == QLatin1String("IMAGEINDEX"))
        return imageIndex_;
    if (n == QLatin1String("BTCAPTION"))
        return btCaption_;
    return TMxEnter00::GetPropValue(name);
}

void TMxEnter0::GetPropList(QStringList& list) {
    TMxEnter00::GetPropList(list);
    // Each entry is name=type for a property that SetPropValue and GetPropValue handle here.
    list << QStringLiteral("WidthName=integer") << QStringLiteral("ImageIndex=integer")
         << QStringLiteral("BtCaption=string") << QStringLiteral("EmptyText=string")
         << QStringLiteral("ReadOnly=boolean");
}

} // namespace tamsel::workbench
