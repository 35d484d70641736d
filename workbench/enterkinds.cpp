/*
 * Implements the built-in dialog item kinds. Each one wraps a control kept in Obj (for the plain
 * label, in Lb) and converts the dialog's texts, indices, flags and ini entries to and from that
 * control. Controls are created as children of the given parent, and the items reach them through
 * typed accessors that cast Obj back to the class the constructor stored. WatchChanges connects
 * the control's own change signal with the context object as receiver, so the connection ends when
 * the context is destroyed.
 */
#include "workbench/enterkinds.h"

#include "base/conversionmessages.h"
#include "base/numbertext.h"
#include "data/registry.h"
#include "data/strutils.h"
#include "platform/ini/inifile.h"
#include "platform/widgets/dateedit.h"
#include "platform/widgets/numedit.h"
#include "script/engine/rtl_datetime.h"
#include "script/engine/rtl_stringlist.h"
#include "script/engine/script_utils.h"
#include "script/host/inidates.h"
#include "workbench/maskedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <climits>

namespace tamsel::workbench {

namespace rtl = engine::rtl;

namespace {

// An unchecked cast that relies on each constructor storing exactly this class in Obj; a freed
// control gives null.
template <class W> W* Control(const QPointer<QWidget>& obj) { return static_cast<W*>(obj.data()); }

} // namespace

void FitLabel(QLabel* label, int width) {
    const QFontMetrics fm(label->font());
    const QString text = label->text();
    QSize size;
    // An empty label still takes one space's width and one line's height, so it keeps its place.
    if (text.isEmpty())
        size = QSize(fm.horizontalAdvance(QLatin1Char(' ')), fm.height());
    else
        size = fm.boundingRect(QRect(0, 0, std::max(width, 1), INT_MAX / 2),
                               int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap), text)
                   .size();
    label->resize(size);
}

// ---------------------------------------------------------------------------

TEnterString::TEnterString(const QString& name, QWidget* parent, const QString& mask) : TMxEnter(1, name) {
    auto* e = new TMaskEdit(parent);
    e->SetEditMask(mask);
    e->setText(QString());
    Obj = e;
}

TMaskEdit* TEnterString::edit() const { return Control<TMaskEdit>(Obj); }

void TEnterString::WatchChanges(QObject* context, std::function<void()> notify) {
    QObject::connect(edit(), &QLineEdit::textChanged, context, [notify](const QString&) { notify(); });
}

QString TEnterString::Value() const { return edit()->Text(); }
void TEnterString::SetValue(const QString& text) { edit()->setText(text); }
bool TEnterString::ReadOnly() const { return edit()->isReadOnly(); }
void TEnterString::SetReadOnly(bool on) { edit()->setReadOnly(on); }

void TEnterString::WriteIni(ini::IniFile& ini, const QString& section) const {
    ini.writeString(section, Name, Value());
}

void TEnterString::ReadIni(const ini::IniFile& ini, const QString& section) {
    SetValue(ini.readString(section, Name, Value()));
}

// ---------------------------------------------------------------------------

TEnterDate::TEnterDate(const QString& name, QWidget* parent) : TMxEnter(2, name) {
    Obj = new widgets::TDateEdit(parent);
}

widgets::TDateEdit* TEnterDate::edit() const { return Control<widgets::TDateEdit>(Obj); }

void TEnterDate::WatchChanges(QObject* context, std::function<void()> notify) {
    QObject::connect(edit(), &widgets::TDateEdit::dateChanged, context, [notify](QDate) { notify(); });
}

double TEnterDate::DateTime() const {
    // Both the date and the time of day are read, so the number keeps the fraction of the day that
    // the ini entry stores.
    const QDateTime dt = edit()->dateTime();
    return rtl::toDateTime(dt.date(), dt.time());
}

void TEnterDate::SetDateTime(double value) { edit()->setDateTime(rtl::fromDateTime(value)); }

// A date that cannot be formatted gives the empty text.
QString TEnterDate::Value() const { return rtl::dateToStr(DateTime()).valueOr(QString()); }

void TEnterDate::SetValue(const QString& text) {
    const rtl::Outcome<double> date = rtl::strToDate(text);
    // A failed read throws before the control is touched, so the old date stays.
    if (!date.ok())
        throw data::EDataError(base::NotAValueMessage(text, base::TValueKind::Date));
    // Only the date part is set, so any time of day in the text is dropped.
    edit()->setDate(rtl::fromDateTime(date.value).date());
}

QString TEnterDate::Refusal() {
    // Typing is finished first, so the refusal judges what the user actually entered.
    edit()->FinishEditing();
    return edit()->Refusal();
}

void TEnterDate::WriteIni(ini::IniFile& ini, const QString& section) const {
    ini.writeString(section, Name, host::IniDateTimeText(DateTime()));
}

void TEnterDate::ReadIni(const ini::IniFile& ini, const QString& section) {
    const QString text = ini.readString(section, Name).trimmed();
    double value = 0;
    // The ini's own date-time form is tried first. Any other non-empty text falls back to the
    // engine's date-time reader. A text that neither one reads leaves the control unchanged.
    if (host::ParseIniDateTime(text, value)) {
        SetDateTime(value);
    } else if (!text.isEmpty()) {
        const rtl::Outcome<double> other = rtl::strToDateTime(text);
        if (other.ok())
            SetDateTime(other.value);
    }
}

// ---------------------------------------------------------------------------

TEnterNum::TEnterNum(const QString& name, QWidget* parent, int maxValue, int decimals) : TMxEnter(3, name) {
    auto* e = new widgets::TPBNumEdit(parent);
    e->SetDecimals(decimals);
    e->SetMaxValue(maxValue);
    Obj = e;
}

widgets::TPBNumEdit* TEnterNum::edit() const { return Control<widgets::TPBNumEdit>(Obj); }

void TEnterNum::WatchChanges(QObject* context, std::function<void()> notify) {
    QObject::connect(edit(), &QLineEdit::textChanged, context, [notify](const QString&) { notify(); });
}

QString TEnterNum::Value() const {
    // A text with no number in it ("", "-") gives an empty text, as the
    // field shows once its editing ends.
    const std::optional<double> number = edit()->Number();
    if (!number)
        return QString();
    // QString::number ignores every locale: always a point, never groups.
    return QString::number(*number, 'f', edit()->Decimals());
}

QString TEnterNum::Refusal() {
    // Reformat applies the edit's number form to the typed text. A number edit never refuses, so
    // the result is always empty.
    edit()->Reformat();
    return QString();
}
void TEnterNum::SetValue(const QString& text) {
    // Only a blank text empties the edit; ClearValue sets 0 instead.
    if (text.trimmed().isEmpty()) {
        edit()->clear();
        return;
    }
    const std::optional<double> value = base::ReadNumber(text);
    if (!value) {
        // An unnamed item is named by its caption in the message; with Name "SUM" the message
        // starts "Поле SUM: ".
        const QString field = Name.isEmpty() && Lb ? Lb->text() : Name;
        throw data::EDataError(QStringLiteral("Поле %1: %2").arg(field, base::NotANumberMessage(text)));
    }
    // The edit applies its own decimals and maximum to the number.
    edit()->SetValue(*value);
}
// Clearing gives 0, not the empty edit that SetValue("") leaves.
void TEnterNum::ClearValue() { edit()->SetValue(0); }
bool TEnterNum::ReadOnly() const { return edit()->isReadOnly(); }
void TEnterNum::SetReadOnly(bool on) { edit()->setReadOnly(on); }

void TEnterNum::WriteIni(ini::IniFile& ini, const QString& section) const {
    // The ini receives the edit's number as a float, not the text that Value gives.
    ini.writeFloat(section, Name, edit()->Value());
}

void TEnterNum::ReadIni(const ini::IniFile& ini, const QString& section) {
    // A missing key is skipped outright, so the edit is not set at all.
    if (ini.keyExists(section, Name))
        edit()->SetValue(ini.readFloat(section, Name, edit()->Value()));
}

// ---------------------------------------------------------------------------

TEnterList::TEnterList(const QString& name, QWidget* parent, const QString& commaList) : TMxEnter(4, name) {
    auto* b = new QComboBox(parent);
    // Not editable, so the value is always one of the entries or none.
    b->setEditable(false);
    rtl::StringListCore entries;
    // The list is split the way the engine's string lists split comma text.
    entries.setCommaText(commaList);
    b->addItems(entries.lines());
    // Starts with no entry chosen, so Value is empty until one is picked.
    b->setCurrentIndex(-1);
    Obj = b;
}

QComboBox* TEnterList::box() const { return Control<QComboBox>(Obj); }

void TEnterList::WatchChanges(QObject* context, std::function<void()> notify) {
    QObject::connect(box(), &QComboBox::currentIndexChanged, context, [notify](int) { notify(); });
}

QString TEnterList::Value() const { return box()->currentIndex() < 0 ? QString() : box()->currentText(); }
// findText gives -1 when no entry matches, and -1 chooses none.
void TEnterList::SetValue(const QString& text) { box()->setCurrentIndex(box()->findText(text, Qt::MatchExactly)); }
int TEnterList::ListIndex() const { return box()->currentIndex(); }

void TEnterList::SetListIndex(int index) {
    // In a three-entry list, index 5 chooses none.
    box()->setCurrentIndex(index >= 0 && index < box()->count() ? index : -1);
}

void TEnterList::WriteIni(ini::IniFile& ini, const QString& section) const {
    // The ini keeps the index, not the text, so a reordered list reads back a different entry.
    ini.writeInteger(section, Name, ListIndex());
}

void TEnterList::ReadIni(const ini::IniFile& ini, const QString& section) {
    // The current index is the default for a missing key, and a stored index that is now out of
    // range chooses none.
    SetListIndex(ini.readInteger(section, Name, ListIndex()));
}

// ---------------------------------------------------------------------------

TEnterBoolean::TEnterBoolean(const QString& name, QWidget* parent, const QString& caption) : TMxEnter(5, name) {
    auto* b = new QCheckBox(caption, parent);
    b->setChecked(false);
    Obj = b;
}

QCheckBox* TEnterBoolean::box() const { return Control<QCheckBox>(Obj); }

void TEnterBoolean::WatchChanges(QObject* context, std::function<void()> notify) {
    QObject::connect(box(), &QCheckBox::toggled, context, [notify](bool) { notify(); });
}

QString TEnterBoolean::Value() const { return BooleanValue() ? QStringLiteral("1") : QStringLiteral("0"); }

void TEnterBoolean::SetValue(const QString& text) {
    // A text that is not an integer reads as -1 before the conversion to a flag.
    SetBooleanValue(data::IntToBool(engine::StrToIntOrMinus1(text)));
}

bool TEnterBoolean::BooleanValue() const { return box()->isChecked(); }
void TEnterBoolean::SetBooleanValue(bool on) { box()->setChecked(on); }

void TEnterBoolean::WriteIni(ini::IniFile& ini, const QString& section) const {
    ini.writeBool(section, Name, BooleanValue());
}

void TEnterBoolean::ReadIni(const ini::IniFile& ini, const QString& section) {
    // The current state is the default for a missing key.
    SetBooleanValue(ini.readBool(section, Name, BooleanValue()));
}

// ---------------------------------------------------------------------------

TEnterLabel2::TEnterLabel2(const QString& name, QWidget* parent, const QString& valueText, int width)
    : TMxEnter(6, name), width_(width) {
    auto* l = new QLabel(valueText, parent);
    // Plain text format, so a value containing markup shows exactly as given.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Obj = l;
}

QLabel* TEnterLabel2::label() const { return Control<QLabel>(Obj); }
QString TEnterLabel2::Value() const { return label()->text(); }
void TEnterLabel2::SetValue(const QString& text) {
    label()->setText(text);
    // A new text changes the wrapped height, so the label is refitted to the item's width.
    FitLabel(label(), width_);
}

// ---------------------------------------------------------------------------

TEnterButton::TEnterButton(const QString& name, QWidget* parent, const QString& caption, const QString& procName)
    : TMxEnter(22, name) {
    auto* b = new QPushButton(caption, parent);
    // The procedure's name is kept as the button's hint, which is not shown.
    b->setProperty("Hint", procName);
    Obj = b;
}

QPushButton* TEnterButton::button() const { return Control<QPushButton>(Obj); }
// A button counts as read only exactly when it is disabled.
bool TEnterButton::ReadOnly() const { return !button()->isEnabled(); }
void TEnterButton::SetReadOnly(bool on) { button()->setEnabled(!on); }

QString TEnterButton::Prop(const QString& propName) const {
    // Names are matched trimmed and case-blind; an unknown name reads as the empty text.
    const QString p = propName.trimmed().toUpper();
    if (p == QLatin1String("BTNCAPTION"))
        return button()->text();
    if (p == QLatin1String("ENABLE"))
        return data::BoolToText(button()->isEnabled());
    return QString();
}

void TEnterButton::SetProp(const QString& propName, const QString& value) {
    const QString p = propName.trimmed().toUpper();
    if (p == QLatin1String("BTNCAPTION"))
        button()->setText(value);
    else if (p == QLatin1String("ENABLE"))
        button()->setEnabled(data::TextToBoolDef(value, false));
}

// ---------------------------------------------------------------------------

TEnterLabel::TEnterLabel(const QString& name, QWidget* parent, const QString& caption) : TMxEnter(100, name) {
    auto* l = new QLabel(caption, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Obj stays empty, so the destructor frees only Lb and the item has no control to place.
    Lb = l;
}

} // namespace tamsel::workbench
