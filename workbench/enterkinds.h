// The item kinds the parameter dialog makes itself: text with an edit mask
// (1), date (2), number (3), drop-down list (4), check box (5), label pair
// (6), button (22) and plain label (100). Each makes its control as a child
// of the given parent; the dialog places it.
#pragma once

#include "workbench/enteritem.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace tamsel::widgets {
class TDateEdit;
class TPBNumEdit;
}

namespace tamsel::workbench {

class TMaskEdit;

// Measures a word-wrapped label within width (its text's own width when
// narrower, a long word's when wider) and gives it that size, as an
// auto-sizing label takes.
void FitLabel(QLabel* label, int width);

// Kind 1: its value is the text as the mask keeps it.
class TEnterString : public TMxEnter {
public:
    TEnterString(const QString& name, QWidget* parent, const QString& mask);
    void WatchChanges(QObject* context, std::function<void()> notify) override;
    QString Value() const override;
    void SetValue(const QString& text) override;
    void ClearValue() override { SetValue(QString()); }
    bool ReadOnly() const override;
    void SetReadOnly(bool on) override;
    void WriteIni(ini::IniFile& ini, const QString& section) const override;
    void ReadIni(const ini::IniFile& ini, const QString& section) override;

private:
    TMaskEdit* edit() const;
};

// Kind 2: its value is the date in the engine's short date format; the ini
// file keeps the date and the time of day the control holds. What the user
// types is the date only once it makes one (widgets/dateedit.h).
class TEnterDate : public TMxEnter {
public:
    TEnterDate(const QString& name, QWidget* parent);
    void WatchChanges(QObject* context, std::function<void()> notify) override;
    QString Value() const override;
    // A text is read as every reader of date texts reads it; one that is no
    // date raises "'<text>' не является датой".
    void SetValue(const QString& text) override;
    QString Refusal() override;
    void WriteIni(ini::IniFile& ini, const QString& section) const override;
    void ReadIni(const ini::IniFile& ini, const QString& section) override;

private:
    widgets::TDateEdit* edit() const;
    // The control's date and time as a date-time number, and back.
    double DateTime() const;
    void SetDateTime(double value);
};

// Kind 3: its value is the edit's number as a text with the edit's decimals
// and a point ("1000.50"), whatever the edit shows; an edit with no number
// in it (empty, "-") gives an empty text. Ok writes the edit's text as it
// writes any number, so that it shows what the script gets. Scripts put the text into SQL as it is, and every reader of
// number texts (StrToFloat, VToFloat) reads it under every locale.
class TEnterNum : public TMxEnter {
public:
    TEnterNum(const QString& name, QWidget* parent, int maxValue, int decimals);
    void WatchChanges(QObject* context, std::function<void()> notify) override;
    QString Value() const override;
    // A script's text is read as StrToFloat reads it (base/numbertext.h),
    // not as typing is: groups are no part of a number, and a point is the
    // decimal point unless the locale groups with one and the text's points
    // stand where groups stand ("1.500" under de_DE is refused). The edit then holds the number as it holds any
    // value set (its decimals, its maximum). An empty text empties the edit;
    // any other text that is no number raises an error naming the field and
    // leaves the value.
    void SetValue(const QString& text) override;
    void ClearValue() override;
    QString Refusal() override;
    bool ReadOnly() const override;
    void SetReadOnly(bool on) override;
    void WriteIni(ini::IniFile& ini, const QString& section) const override;
    void ReadIni(const ini::IniFile& ini, const QString& section) override;

private:
    widgets::TPBNumEdit* edit() const;
};

// Kind 4: its value is the chosen entry's text.
class TEnterList : public TMxEnter {
public:
    TEnterList(const QString& name, QWidget* parent, const QString& commaList);
    void WatchChanges(QObject* context, std::function<void()> notify) override;
    QString Value() const override;
    // Chooses the entry equal to the text; none when there is no such entry.
    void SetValue(const QString& text) override;
    void ClearValue() override { SetListIndex(-1); }
    int ListIndex() const override;
    // An index outside the entries chooses none.
    void SetListIndex(int index) override;
    void WriteIni(ini::IniFile& ini, const QString& section) const override;
    void ReadIni(const ini::IniFile& ini, const QString& section) override;

private:
    QComboBox* box() const;
};

// Kind 5: the box carries the caption; its value is "1" checked, "0" not.
class TEnterBoolean : public TMxEnter {
public:
    TEnterBoolean(const QString& name, QWidget* parent, const QString& caption);
    void WatchChanges(QObject* context, std::function<void()> notify) override;
    QString Value() const override;
    // Checks the box exactly when the text is the integer 1.
    void SetValue(const QString& text) override;
    void ClearValue() override { SetBooleanValue(false); }
    bool BooleanValue() const override;
    void SetBooleanValue(bool on) override;
    void WriteIni(ini::IniFile& ini, const QString& section) const override;
    void ReadIni(const ini::IniFile& ini, const QString& section) override;

private:
    QCheckBox* box() const;
};

// Kind 6: a second label shows the value text, wrapped within the item's
// width; it is read only.
class TEnterLabel2 : public TMxEnter {
public:
    TEnterLabel2(const QString& name, QWidget* parent, const QString& valueText, int width);
    bool CentredOnLabel() const override { return false; }
    QString Value() const override;
    void SetValue(const QString& text) override;
    bool ReadOnly() const override { return true; }

private:
    QLabel* label() const;
    int width_;
};

// Kind 22: a click runs the script procedure named by the button's hint
// (the "Hint" property). By name: BTNCAPTION (the caption) and ENABLE.
class TEnterButton : public TMxEnter {
public:
    TEnterButton(const QString& name, QWidget* parent, const QString& caption, const QString& procName);
    bool ReadOnly() const override;
    void SetReadOnly(bool on) override;
    QString Prop(const QString& propName) const override;
    void SetProp(const QString& propName, const QString& value) override;

private:
    QPushButton* button() const;
};

// Kind 100: the caption label is the item; it has no control.
class TEnterLabel : public TMxEnter {
public:
    TEnterLabel(const QString& name, QWidget* parent, const QString& caption);
};

} // namespace tamsel::workbench
