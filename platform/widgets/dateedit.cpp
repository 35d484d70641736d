/*
 * A one-line date editor that holds a QDateTime and shows its date as three digit parts (day,
 * month, year), in the order and with the separator of the system date format. Key, mouse, paste,
 * drop and calendar input all change the parts_ array, and ShowParts() then writes the parts back
 * as the line's text, so the text never holds anything but the parts. Typing moves from part to
 * part as each part fills. The value is taken mid-typing once the parts make a date with a
 * four-digit year. FinishEditing() (Enter, focus loss, the calendar) takes a year of any length,
 * or shows the text in red as refused. A typing begun at the first part is recorded, so that a
 * separator of the other layout can replay it in that layout.
 */
#include "platform/widgets/dateedit.h"

#include "base/datetext.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace tamsel::widgets {

namespace {

// The range the editor accepts: setDate, setDateTime, Step and the calendar all keep to it, and
// 9999 fits the four-digit year part.
const QDate kFirstDate(1, 1, 1);
const QDate kLastDate(9999, 12, 31);

// ASCII only, because QChar::isDigit would also pass the decimal digits of other scripts.
bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The arrow of the calendar button, drawn as the style draws a drop-down's.
QIcon ArrowIcon(const QWidget* widget) {
    // A transparent pixmap, so only the arrow is painted over the button.
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QStyleOption option;
    option.initFrom(widget);
    option.rect = pixmap.rect();
    widget->style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter, widget);
    return QIcon(pixmap);
}

} // namespace

TDateEdit::TDateEdit(QWidget* parent) : QLineEdit(parent) {
    const QString format = base::DateFormat();
    if (const std::optional<base::DateLayout> layout = base::DateLayoutOf(format)) {
        machine_.separator = layout->separator;
        for (int i = 0; i < 3; ++i) {
            machine_.keys[i] = layout->order[i];
            // The year is always four wide; the day and month are as wide as the format repeats
            // their letter, so "dd" gives 2 and "M" gives 1, and ShowValue zero-pads to these
            // widths. When DateLayoutOf fails, machine_ keeps its default layout.
            machine_.widths[i] = machine_.keys[i] == 'y' ? 4 : int(format.count(QChar::fromLatin1(machine_.keys[i])));
        }
    }
    // layout_ is the layout in use; it differs from machine_ only after a typing was replayed in
    // the other layout, until the value is shown again.
    layout_ = machine_;
    // Every change of the text goes through the parts: no input method
    // composing outside them, drops taken as pastes, and any other change
    // read whole.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    connect(this, &QLineEdit::textChanged, this, &TDateEdit::TextChanged);
    QAction* calendar = addAction(ArrowIcon(this), QLineEdit::TrailingPosition);
    calendar->setToolTip(QStringLiteral("Календарь (F4)"));
    connect(calendar, &QAction::triggered, this, &TDateEdit::ShowCalendar);
    // Starts at the current date and time; Take keeps that time through later changes of date.
    setDateTime(QDateTime::currentDateTime());
}

void TDateEdit::setDate(const QDate& date) {
    // Invalid or out-of-range dates are ignored without a beep. ShowValue runs even when the date
    // is unchanged, so half-typed parts are discarded and the machine layout comes back.
    if (!date.isValid() || date < kFirstDate || date > kLastDate)
        return;
    const bool changed = Take(date);
    ShowValue();
    if (changed)
        emit dateChanged(date);
}

void TDateEdit::setDateTime(const QDateTime& value) {
    if (!value.isValid() || value.date() < kFirstDate || value.date() > kLastDate)
        return;
    // Only a change of date is reported; a new time on the same day replaces value_ without
    // dateChanged.
    const bool changed = value.date() != value_.date();
    value_ = value;
    ShowValue();
    if (changed)
        emit dateChanged(value.date());
}

bool TDateEdit::Take(const QDate& date) {
    // Returns whether the date changed. An invalid value_ always counts as a change and gets
    // midnight as its time; otherwise the current time of day is kept.
    if (date == value_.date() && value_.isValid())
        return false;
    value_ = QDateTime(date, value_.isValid() ? value_.time() : QTime(0, 0));
    return true;
}

void TDateEdit::ShowValue() {
    const QDate d = value_.date();
    layout_ = machine_;
    recording_ = false;
    for (int i = 0; i < 3; ++i) {
        const char key = layout_.keys[i];
        const int n = key == 'd' ? d.day() : key == 'M' ? d.month() : d.year();
        // Zero-padded to the part's width: day 5 at width 2 gives "05", and year 33 gives "0033".
        parts_[i] = QString::number(n).rightJustified(layout_.widths[i], u'0');
    }
    // fresh_ means the current part is selected whole and the next digit replaces it rather than
    // appending to it.
    fresh_ = true;
    MarkRefused(false);
    ShowParts();
}

QString TDateEdit::PartsText() const {
    return parts_[0] + layout_.separator + parts_[1] + layout_.separator + parts_[2];
}

void TDateEdit::ShowParts() {
    extending_ = false;
    const QString shown = PartsText();
    // setText fires textChanged, which TextChanged lets through because the text now equals
    // PartsText(); skipping an equal text also leaves the cursor where it is.
    if (text() != shown)
        setText(shown);
    if (!hasFocus())
        return;
    const int start = PartStart(current_);
    // A fresh part is shown selected; a part being typed shows the cursor after its last digit.
    if (fresh_)
        setSelection(start, int(parts_[current_].size()));
    else
        setCursorPosition(start + int(parts_[current_].size()));
}

void TDateEdit::MarkRefused(bool on) {
    // The tooltip is reset on every call, so it follows the reason for the current parts; the
    // palette is touched only when the state flips.
    setToolTip(on ? Refusal() : QString());
    if (on == refused_)
        return;
    refused_ = on;
    QPalette p = palette();
    p.setColor(QPalette::Text, on ? QColor(Qt::red) : QApplication::palette(this).color(QPalette::Text));
    setPalette(p);
}

// Each earlier part plus its one-character separator: parts "05", "3", "2024" put part 2 at
// 2+1+1+1 = 5.
int TDateEdit::PartStart(int part) const {
    int start = 0;
    for (int i = 0; i < part; ++i)
        start += int(parts_[i].size()) + 1;
    return start;
}

int TDateEdit::PartAt(int position) const {
    // A position just after a part's last digit still belongs to that part: in "05.03.2024"
    // position 2 gives part 0 and position 3 gives part 1.
    for (int i = 0; i < 2; ++i)
        if (position <= PartStart(i) + parts_[i].size())
            return i;
    return 2;
}

bool TDateEdit::Full(int part) const {
    const QString& p = parts_[part];
    if (layout_.keys[part] == 'y')
        return p.size() >= 4;
    // The first digit after which no second one makes a day or a month.
    const QChar last = layout_.keys[part] == 'd' ? u'3' : u'1';
    // A day of "4" or a month of "2" is full at once; a day of "3" or a month of "1" waits for a
    // second digit.
    return p.size() >= 2 || (p.size() == 1 && p.at(0) > last);
}

std::optional<QDate> TDateEdit::PartsDate(bool typingEnded) const {
    base::DateFields fields;
    for (int i = 0; i < 3; ++i) {
        const QString& p = parts_[i];
        // While typing goes on, a year under four digits is not a date yet, so a lone "5" is not
        // taken as year 5. With typingEnded the digit count goes to DateOf in yearDigits.
        if (p.isEmpty() || (layout_.keys[i] == 'y' && !typingEnded && p.size() < 4))
            return std::nullopt;
        const int n = p.toInt();
        if (layout_.keys[i] == 'd') {
            fields.day = n;
        } else if (layout_.keys[i] == 'M') {
            fields.month = n;
        } else {
            fields.year = n;
            fields.yearDigits = int(p.size());
        }
    }
    return base::DateOf(fields);
}

QString TDateEdit::Refusal() const {
    // An empty part is reported before an impossible date.
    for (const QString& p : parts_)
        if (p.isEmpty())
            return QStringLiteral("дата введена не полностью (%1)").arg(text());
    if (!PartsDate(true))
        return QStringLiteral("такой даты нет (%1)").arg(text());
    return QString();
}

void TDateEdit::TextChanged(const QString& text) {
    // The editor's own setText comes back here with the parts' text; only insertions made by
    // QLineEdit itself go further.
    if (text == PartsText())
        return;
    // Put in past the parts (the line edit's own insertions): a whole date is
    // taken, anything else undone, so that the text shown is always the
    // parts'.
    recording_ = false;
    if (TakeWhole(text))
        return;
    QApplication::beep();
    ShowParts();
}

bool TDateEdit::TakeWhole(const QString& text) {
    // Read against the full system format. When nothing can be read it returns false and the parts
    // stay as they were.
    const std::optional<base::DateFields> fields = base::ReadDateFields(text.trimmed(), base::DateFormat());
    if (!fields)
        return false;
    // Its parts as written, then taken as when typing ends.
    layout_ = machine_;
    for (int i = 0; i < 3; ++i) {
        const char key = layout_.keys[i];
        const int n = key == 'd' ? fields->day : key == 'M' ? fields->month : fields->year;
        // The year is padded only to the digits written, so a short year reaches FinishEditing as
        // typed.
        parts_[i] = QString::number(n).rightJustified(key == 'y' ? fields->yearDigits : layout_.widths[i], u'0');
    }
    fresh_ = true;
    // Returns true even when FinishEditing refuses the date, because the parts now hold the text.
    FinishEditing();
    return true;
}

void TDateEdit::Relayout(const Layout& layout) {
    // Moves each part to the place of the same key in the new layout, and the current part with
    // it: month/day/year parts ["3","15",""] with the year current become ["15","3",""] in
    // day/month/year, with the year still current.
    QString parts[3];
    int current = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (layout.keys[i] == layout_.keys[j]) {
                parts[i] = parts_[j];
                if (j == current_)
                    current = i;
            }
    layout_ = layout;
    std::copy(std::begin(parts), std::end(parts), std::begin(parts_));
    current_ = current;
}

bool TDateEdit::ReplaceSelection() {
    if (!hasSelectedText())
        return false;
    const int start = selectionStart();
    const int end = start + int(selectedText().size());
    int first = -1, last = -1;
    for (int i = 0; i < 3; ++i) {
        const int partStart = PartStart(i);
        const int partEnd = partStart + int(parts_[i].size());
        // An empty part counts when its position lies inside the selection; any other part counts
        // when the selection overlaps its digits. In "05.03.2024", selecting positions 1 to 7
        // covers all three parts.
        const bool covered = parts_[i].isEmpty() ? partStart >= start && partStart <= end
                                                 : partEnd > start && partStart < end;
        if (covered) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // The usual highlight of the current fresh part is not a wider selection, because the next
    // digit replaces it anyway.
    if (first < 0 || (first == last && first == current_ && fresh_))
        return false;
    for (int i = first; i <= last; ++i)
        parts_[i].clear();
    current_ = first;
    fresh_ = false;
    movedOn_ = false;
    return true;
}

bool TDateEdit::TypeKey(QChar key) {
    // Read once and cleared, so only the key right after an automatic move can be swallowed.
    const bool movedOn = movedOn_;
    movedOn_ = false;
    if (key == u'\b') {
        // A digit at a time, then on to the part before.
        if (!fresh_ && parts_[current_].isEmpty() && current_ > 0) {
            MoveTo(current_ - 1);
        } else {
            if (fresh_)
                parts_[current_].clear();
            else
                parts_[current_].chop(1);
            fresh_ = false;
        }
        return false;
    }
    if (IsAsciiDigit(key))
        return TypeDigit(key);
    // A separator, except the one right after a part that moved on by itself.
    if (!movedOn)
        TypeSeparator();
    return false;
}

bool TDateEdit::Retype(const Layout& layout) {
    // Restores the layout and parts from when the recording began, lays them out anew, and replays
    // every recorded key, including the separator that caused the replay. With a month/day/year
    // machine layout, typing "1", "5", "." replays as day "15", which fills and moves on, and the
    // point is then swallowed, leaving the month current.
    layout_ = recordedLayout_;
    std::copy(std::begin(before_), std::end(before_), std::begin(parts_));
    Relayout(layout);
    current_ = 0;
    fresh_ = true;
    movedOn_ = false;
    bool whole = false;
    for (QChar key : typed_)
        whole = TypeKey(key);
    return whole;
}

void TDateEdit::FinishEditing() {
    movedOn_ = false;
    recording_ = false;
    // On a refused date the parts stay as typed so they can be corrected. On a valid one,
    // ShowValue redraws them padded in the machine layout.
    const std::optional<QDate> typed = PartsDate(true);
    if (!typed) {
        ShowParts();
        MarkRefused(true);
        return;
    }
    const bool changed = Take(*typed);
    ShowValue();
    if (changed)
        emit dateChanged(*typed);
}

void TDateEdit::TakeTyped() {
    // Takes the date mid-typing without redrawing, so the parts and layout stay as typed. An
    // incomplete or impossible date is left for FinishEditing.
    const std::optional<QDate> typed = PartsDate(false);
    if (typed && Take(*typed))
        emit dateChanged(*typed);
}

bool TDateEdit::TypeDigit(QChar digit) {
    MarkRefused(false);
    QString& part = parts_[current_];
    if (fresh_)
        part.clear();
    fresh_ = false;
    part += digit;
    if (!Full(current_))
        return false;
    fresh_ = true;
    // Returns true only when the digit fills the last part; the part stays fresh, so a further
    // digit starts that part anew.
    if (current_ == 2)
        return true;
    ++current_;
    // Lets the separator the user types next be swallowed: "4" then "." in the day part moves on
    // once, not twice.
    movedOn_ = true;
    return false;
}

void TDateEdit::TypeSeparator() {
    if (current_ < 2) {
        ++current_;
        fresh_ = true;
    }
}

void TDateEdit::MoveTo(int part) {
    current_ = std::clamp(part, 0, 2);
    fresh_ = true;
}

void TDateEdit::Step(int direction) {
    // Read as if typing had ended, so a short year still steps. Qt's addMonths and addYears clamp
    // the day, so 31 January plus one month gives the last day of February.
    const std::optional<QDate> shown = PartsDate(true);
    if (!shown) {
        QApplication::beep();
        return;
    }
    const char key = layout_.keys[current_];
    const QDate next = key == 'd'   ? shown->addDays(direction)
                       : key == 'M' ? shown->addMonths(direction)
                                    : shown->addYears(direction);
    if (!next.isValid() || next < kFirstDate || next > kLastDate) {
        QApplication::beep();
        return;
    }
    const int part = current_;
    setDate(next);
    // Keeps the same part selected, so that repeated Up or Down goes on stepping it.
    current_ = part;
    fresh_ = true;
    ShowParts();
}

bool TDateEdit::PasteText(const QString& text) {
    if (isReadOnly())
        return false;
    recording_ = false;
    if (TakeWhole(text))
        return true;
    const QString t = text.trimmed();
    // After a whole date, only a run of digits is accepted, typed from the current part as if
    // keyed. "05032024" pasted over a selected first part in day/month/year fills all three parts
    // and takes the date. A false result makes dropEvent refuse the drop.
    if (t.isEmpty() || !std::all_of(t.begin(), t.end(), IsAsciiDigit)) {
        QApplication::beep();
        return false;
    }
    ReplaceSelection();
    MarkRefused(false);
    bool whole = false;
    for (QChar c : t)
        whole = TypeDigit(c);
    movedOn_ = false;
    ShowParts();
    if (whole)
        TakeTyped();
    return true;
}

void TDateEdit::ShowCalendar() {
    if (isReadOnly())
        return;
    // Takes or refuses the typing first, so the calendar opens on the typed date, or on the last
    // value when the typing is refused.
    FinishEditing();
    auto* calendar = new QCalendarWidget(this);
    calendar->setWindowFlags(Qt::Popup);
    // Deleted when it closes, whether by a choice, by Escape or by a click outside the popup.
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    calendar->setDateRange(kFirstDate, kLastDate);
    calendar->setSelectedDate(date());
    auto* close = new QAction(calendar);
    close->setShortcut(Qt::Key_Escape);
    calendar->addAction(close);
    connect(close, &QAction::triggered, calendar, &QWidget::close);
    // The date is set only if the edit still exists when the choice arrives.
    const QPointer<TDateEdit> self(this);
    const auto choose = [self, calendar](QDate day) {
        calendar->close();
        if (self)
            self->setDate(day);
    };
    connect(calendar, &QCalendarWidget::clicked, calendar, choose);
    connect(calendar, &QCalendarWidget::activated, calendar, choose);
    calendar->adjustSize();
    // Opens below the edit's lower-left corner.
    calendar->move(mapToGlobal(rect().bottomLeft()));
    calendar->show();
    calendar->setFocus(Qt::PopupFocusReason);
}

void TDateEdit::keyPressEvent(QKeyEvent* event) {
    // Copying and selecting all change no text, so QLineEdit handles them.
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) {
        extending_ = false;
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        // Copies what is selected, then empties it as Delete does.
        if (hasSelectedText())
            copy();
        if (!isReadOnly())
            Erase(Qt::Key_Delete);
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        PasteText(QApplication::clipboard()->text());
        return;
    }
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Enter and Esc belong to the window: Enter once the typing is taken.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        if (key != Qt::Key_Escape)
            FinishEditing();
        event->ignore();
        return;
    }
    // Checked before the modifier test below, so Alt+Down is not passed on to the window.
    if (key == Qt::Key_F4 || (key == Qt::Key_Down && (modifiers & Qt::AltModifier))) {
        ShowCalendar();
        return;
    }
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        event->ignore(); // the window's shortcuts
        return;
    }
    const QString typed = event->text();
    // Shift with an arrow, Home or End extends the selection by whole parts; other shifted keys
    // fall through as typing.
    if (modifiers & Qt::ShiftModifier) {
        switch (key) {
        case Qt::Key_Left: SelectTo(current_ - 1); return;
        case Qt::Key_Right: SelectTo(current_ + 1); return;
        case Qt::Key_Home: SelectTo(0); return;
        case Qt::Key_End: SelectTo(2); return;
        default: break;
        }
    }
    switch (key) {
    case Qt::Key_Left: MoveTo(current_ - 1); break;
    case Qt::Key_Right: MoveTo(current_ + 1); break;
    case Qt::Key_Home: MoveTo(0); break;
    case Qt::Key_End: MoveTo(2); break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        movedOn_ = false;
        recording_ = false;
        if (!isReadOnly())
            Step(key == Qt::Key_Up ? 1 : -1);
        return;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (isReadOnly())
            break;
        Erase(key);
        return;
    default:
        // Keys that type nothing are ignored, so they reach the parent widget.
        if (typed.size() != 1 || !typed.front().isPrint()) {
            event->ignore();
            return;
        }
        if (isReadOnly() || typed.front().isLetter())
            return; // a letter is nothing
        TypeTyped(typed.front());
        return;
    }
    // Moves between parts, and Backspace or Delete in a read-only edit, end here: they end any
    // swallow or recording and redraw the selection.
    movedOn_ = false;
    recording_ = false;
    ShowParts();
}

void TDateEdit::Erase(int key) {
    MarkRefused(false);
    // Over a wider selection both empty the parts selected; else Backspace
    // takes back a digit at a time, then goes to the part before, and
    // Delete empties the part.
    if (ReplaceSelection()) {
        recording_ = false;
    } else if (key == Qt::Key_Backspace) {
        // Recorded so that a replay in the other layout repeats the erasure; Delete ends the
        // recording instead.
        if (recording_)
            typed_ += u'\b';
        TypeKey(u'\b');
    } else {
        recording_ = false;
        movedOn_ = false;
        parts_[current_].clear();
        fresh_ = false;
    }
    ShowParts();
}

void TDateEdit::SelectTo(int part) {
    // The anchor is set at the first of a run of Shift moves. ShowParts clears extending_, so any
    // other action starts a new anchor.
    if (!extending_)
        anchor_ = current_;
    current_ = std::clamp(part, 0, 2);
    fresh_ = true;
    movedOn_ = false;
    recording_ = false;
    const int first = std::min(anchor_, current_), last = std::max(anchor_, current_);
    // From anchor 0, Shift+End selects from the start of part 0 to the end of part 2. From part 2,
    // Shift+Home selects the same span backwards, leaving the cursor at its start.
    const int start = PartStart(first), end = PartStart(last) + int(parts_[last].size());
    // The cursor stands at the end the key moved.
    if (current_ >= anchor_)
        setSelection(start, end - start);
    else
        setSelection(end, start - end);
    extending_ = true;
}

void TDateEdit::TypeTyped(QChar key) {
    const bool replaced = ReplaceSelection();
    // Recording starts after ReplaceSelection, so before_ holds parts that are already emptied and
    // a replay starts from them.
    if (current_ == 0 && (fresh_ || replaced || parts_[0].isEmpty())) {
        // A typing begun at the first part, selected, typed over or emptied
        // (however it was emptied): kept, to be read again in the other
        // layout should its separator show it is meant so.
        recording_ = true;
        typed_.clear();
        recordedLayout_ = layout_;
        std::copy(std::begin(parts_), std::end(parts_), std::begin(before_));
    } else if (replaced) {
        recording_ = false;
    }
    if (recording_)
        typed_ += key;
    MarkRefused(false);
    // Where the machine's separator is not a point, a point typed means
    // day.month.year and the machine's separator means the machine's order.
    const bool twoLayouts = machine_.separator != u'.';
    bool whole = false;
    // Each replay can fire once per separator style. After Retype, layout_ carries that separator,
    // so typing it again is an ordinary separator.
    if (recording_ && twoLayouts && key == u'.' && layout_.separator != u'.')
        whole = Retype(Layout());
    else if (recording_ && twoLayouts && key == machine_.separator && layout_.separator != machine_.separator)
        whole = Retype(machine_);
    else
        whole = TypeKey(key);
    ShowParts();
    if (whole)
        TakeTyped();
}

void TDateEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    movedOn_ = false;
    if (event->reason() == Qt::MouseFocusReason)
        return; // the click chooses the part
    // Backtab selects the last part; Tab and other non-mouse reasons select the first.
    current_ = event->reason() == Qt::BacktabFocusReason ? 2 : 0;
    fresh_ = true;
    ShowParts();
}

void TDateEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Leaving the editor takes or refuses whatever was typed.
    FinishEditing();
}

void TDateEdit::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    // QLineEdit places the cursor; the part under it is then selected whole.
    MoveTo(PartAt(cursorPosition()));
    movedOn_ = false;
    recording_ = false;
    ShowParts();
}

// Drag-selecting is swallowed, so a selection always covers whole parts.
void TDateEdit::mouseMoveEvent(QMouseEvent* event) { event->accept(); }

void TDateEdit::mouseReleaseEvent(QMouseEvent* event) {
    // The middle button pastes X's selection; the part a click selects is
    // none of the user's, so it does not become X's selection.
    event->accept();
    QClipboard* clipboard = QApplication::clipboard();
    if (event->button() == Qt::MiddleButton && clipboard->supportsSelection() && rect().contains(event->position().toPoint()))
        PasteText(clipboard->text(QClipboard::Selection));
}

// A double click acts as a press, selecting the part rather than a word.
void TDateEdit::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void TDateEdit::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void TDateEdit::dragMoveEvent(QDragMoveEvent* event) {
    // Only the presence of text is checked here; PasteText judges the text itself at the drop.
    if (!isReadOnly() && event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TDateEdit::dropEvent(QDropEvent* event) {
    // A drop is a paste; the text dropped stays where it came from.
    if (!PasteText(event->mimeData()->text())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TDateEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    // Only Copy, Paste and the calendar are offered, so no menu entry edits the text outside the
    // parts.
    QAction* copy = menu.addAction(QStringLiteral("Копировать"), this, &QLineEdit::copy);
    copy->setEnabled(hasSelectedText());
    QAction* paste = menu.addAction(QStringLiteral("Вставить"), this,
                                    [this] { PasteText(QApplication::clipboard()->text()); });
    // Enabled whenever the clipboard has text; PasteText decides whether the text is taken.
    paste->setEnabled(!isReadOnly() && !QApplication::clipboard()->text().isEmpty());
    menu.addAction(QStringLiteral("Календарь"), this, &TDateEdit::ShowCalendar)->setEnabled(!isReadOnly());
    menu.exec(event->globalPos());
}

} // namespace tamsel::widgets
