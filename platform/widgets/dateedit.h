// TDateEdit: a line edit for one date, typed part by part.
//
// It shows its date in the program's date format (base/datetext.h: the
// machine's order and separator, a four-digit year). Day, month and year are
// typed in that order: a digit replaces the selected part or adds to the part
// being typed, and a part that is full (two digits of a day or a month, four
// of a year, or a first digit no second one can follow, as "4" of a day)
// moves on to the next by itself. Any other sign (a separator) moves on too,
// except right after a part moved on by itself, so "10.03.2024" and
// "10032024" type the same.
//
// Nothing typed is changed to fit: the parts stay as they are typed, and the
// edit's date changes only when they make a date that exists: when the last
// part is typed whole (and the year has four digits), or when the typing ends
// (the focus leaves the edit, Enter, FinishEditing), where a year of one or
// two digits counts too, read as every reader of date texts reads it.
// Parts that make no date ("31.11.2026", "29.02.2023", a part left empty)
// stay shown in red, with the reason as tool tip and in Refusal(), until they
// are corrected; the date stays the last one taken.
//
// Typing over a selection wider than one part (select-all, say) empties the
// selected parts and goes on from the first of them; Delete, Backspace and
// Ctrl+X (which copies it first) empty them. Shift with Left, Right, Home or
// End selects whole parts. Where the machine's separator is not a point, a
// date typed from its first part with points is day.month.year, as every
// reader of date texts reads it, whether the first part was selected, typed
// over or emptied (by any of those keys or part by part): the parts are then
// shown in that order, with points, until the typing ends, and typed into
// in that order (the machine's separator typed from the first part goes
// back to the machine's order).
//
// A date pasted whole (as the program reads date texts) is taken as if typed
// whole; pasted digits alone are typed; anything else is refused with a beep.
// Every paste goes this way: Ctrl+V, Shift+Insert, the menu, the middle
// button (X's selection) and a drop. The text is never anything but the
// parts: a change of the text that did not come through them is read whole
// as a paste is, or undone with a beep.
// Left, Right, Home and End move between the parts, Up and Down step the date
// by the selected part's unit, F4, Alt+Down or the arrow button open a
// calendar. Enter and Esc go on to the window (its default or cancel button).
#pragma once

#include <QDateTime>
#include <QLineEdit>

#include <optional>

namespace tamsel::widgets {

class TDateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDateEdit(QWidget* parent = nullptr);

    // The date and the time of day the edit holds; the time is kept as set.
    QDate date() const { return value_.date(); }
    QDateTime dateTime() const { return value_; }
    // A date outside years 1 to 9999 (or an invalid one) is not taken.
    void setDate(const QDate& date);
    void setDateTime(const QDateTime& value);

    // Takes what is typed, as when the focus leaves the edit.
    void FinishEditing();
    // Why the parts shown are no date ("" when they are one).
    QString Refusal() const;
    // Opens the calendar below the edit.
    void ShowCalendar();
    // Takes a text as a paste does; false when it is refused.
    bool PasteText(const QString& text);

signals:
    // The date changed, by the user or by the program.
    void dateChanged(QDate date);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // How the parts are shown: their meanings in the shown order, their
    // least widths and the separator between them.
    struct Layout {
        char keys[3] = {'d', 'M', 'y'};
        int widths[3] = {2, 2, 4};
        QChar separator = u'.';
    };
    // The shown text the parts make.
    QString PartsText() const;
    // The seam of every text change: a text the parts do not make came from
    // elsewhere and is read whole.
    void TextChanged(const QString& text);
    // A whole date text: taken as if typed whole; false for anything else.
    bool TakeWhole(const QString& text);
    // Shows the parts in layout, each keeping its meaning.
    void Relayout(const Layout& layout);
    // Empties the parts a selection wider than the current part covers and
    // goes on from the first; false when the selection is the current part.
    bool ReplaceSelection();
    // A printable key typed that is no letter.
    void TypeTyped(QChar key);
    // Delete or Backspace (Ctrl+X after its copy): the selected parts, a
    // digit or the current part emptied.
    void Erase(int key);
    // Shift with a move: the parts from the one the selection began at to
    // part selected, part the current one.
    void SelectTo(int part);
    // One typed key (a digit, a separator or '\b' for Backspace) by the
    // rules of the parts; true when it filled the last part.
    bool TypeKey(QChar key);
    // The typing begun at the first part read again in layout (a point typed
    // where the machine's separator is not one: day.month.year; the
    // machine's separator typed: the machine's order).
    bool Retype(const Layout& layout);

    // Whether the part holds all the digits it can take.
    bool Full(int part) const;
    int PartStart(int part) const;
    int PartAt(int position) const;
    // The date the parts make; with ended typing a short year counts.
    std::optional<QDate> PartsDate(bool typingEnded) const;
    // The parts from the date held.
    void ShowValue();
    // The text from the parts, with the current part selected.
    void ShowParts();
    void MarkRefused(bool on);
    // Holds date (which exists); true when the date changed.
    bool Take(const QDate& date);
    // Once the last part is typed whole: the date the parts make, when every
    // part is whole.
    void TakeTyped();

    // True when the digit filled the last part.
    bool TypeDigit(QChar digit);
    void TypeSeparator();
    void MoveTo(int part);
    void Step(int direction);

    QDateTime value_;
    Layout machine_; // the machine's short date
    Layout layout_;  // the one shown: the machine's, or day.month.year with points
    QString parts_[3];
    // The keys of a typing begun at the first part, and the parts as they
    // were before it, for reading it again with points.
    bool recording_ = false;
    QString typed_;
    Layout recordedLayout_;
    QString before_[3];
    int current_ = 0;
    bool fresh_ = true;    // the current part is selected: a digit replaces it
    bool extending_ = false; // Shift has selected parts from anchor_ to the current one
    int anchor_ = 0;
    bool movedOn_ = false; // the last key, a digit, filled a part and moved on
    bool refused_ = false;
};

} // namespace tamsel::widgets
