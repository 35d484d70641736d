#include "platform/widgets/dateedit.h"

#include "base/datetext.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace tamsel::widgets {

namespace {

const QDate kFirstDate(1, 1, 1);
const QDate kLastDate(9999, 12, 31);

bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The arrow of the calendar button, drawn as the style draws a drop-down's.
QIcon ArrowIcon(const QWidget* widget) {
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
        separator_ = layout->separator;
        for (int i = 0; i < 3; ++i) {
            keys_[i] = layout->order[i];
            widths_[i] = keys_[i] == 'y' ? 4 : int(format.count(QChar::fromLatin1(keys_[i])));
        }
    }
    // Every change of the text goes through the parts: no dropping, no input
    // method composing outside them.
    setAcceptDrops(false);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    QAction* calendar = addAction(ArrowIcon(this), QLineEdit::TrailingPosition);
    calendar->setToolTip(QStringLiteral("Календарь (F4)"));
    connect(calendar, &QAction::triggered, this, &TDateEdit::ShowCalendar);
    setDateTime(QDateTime::currentDateTime());
}

void TDateEdit::setDate(const QDate& date) {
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
    const bool changed = value.date() != value_.date();
    value_ = value;
    ShowValue();
    if (changed)
        emit dateChanged(value.date());
}

bool TDateEdit::Take(const QDate& date) {
    if (date == value_.date() && value_.isValid())
        return false;
    value_ = QDateTime(date, value_.isValid() ? value_.time() : QTime(0, 0));
    return true;
}

void TDateEdit::ShowValue() {
    const QDate d = value_.date();
    for (int i = 0; i < 3; ++i) {
        const int n = keys_[i] == 'd' ? d.day() : keys_[i] == 'M' ? d.month() : d.year();
        parts_[i] = QString::number(n).rightJustified(widths_[i], u'0');
    }
    fresh_ = true;
    MarkRefused(false);
    ShowParts();
}

void TDateEdit::ShowParts() {
    const QString shown = parts_[0] + separator_ + parts_[1] + separator_ + parts_[2];
    if (text() != shown)
        setText(shown);
    if (!hasFocus())
        return;
    const int start = PartStart(current_);
    if (fresh_)
        setSelection(start, int(parts_[current_].size()));
    else
        setCursorPosition(start + int(parts_[current_].size()));
}

void TDateEdit::MarkRefused(bool on) {
    setToolTip(on ? Refusal() : QString());
    if (on == refused_)
        return;
    refused_ = on;
    QPalette p = palette();
    p.setColor(QPalette::Text, on ? QColor(Qt::red) : QApplication::palette(this).color(QPalette::Text));
    setPalette(p);
}

int TDateEdit::PartStart(int part) const {
    int start = 0;
    for (int i = 0; i < part; ++i)
        start += int(parts_[i].size()) + 1;
    return start;
}

int TDateEdit::PartAt(int position) const {
    for (int i = 0; i < 2; ++i)
        if (position <= PartStart(i) + parts_[i].size())
            return i;
    return 2;
}

bool TDateEdit::Full(int part) const {
    const QString& p = parts_[part];
    if (keys_[part] == 'y')
        return p.size() >= 4;
    // The first digit after which no second one makes a day or a month.
    const QChar last = keys_[part] == 'd' ? u'3' : u'1';
    return p.size() >= 2 || (p.size() == 1 && p.at(0) > last);
}

std::optional<QDate> TDateEdit::PartsDate(bool typingEnded) const {
    base::DateFields fields;
    for (int i = 0; i < 3; ++i) {
        const QString& p = parts_[i];
        if (p.isEmpty() || (keys_[i] == 'y' && !typingEnded && p.size() < 4))
            return std::nullopt;
        const int n = p.toInt();
        if (keys_[i] == 'd') {
            fields.day = n;
        } else if (keys_[i] == 'M') {
            fields.month = n;
        } else {
            fields.year = n;
            fields.yearDigits = int(p.size());
        }
    }
    return base::DateOf(fields);
}

QString TDateEdit::Refusal() const {
    for (const QString& p : parts_)
        if (p.isEmpty())
            return QStringLiteral("дата введена не полностью (%1)").arg(text());
    if (!PartsDate(true))
        return QStringLiteral("такой даты нет (%1)").arg(text());
    return QString();
}

void TDateEdit::FinishEditing() {
    movedOn_ = false;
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
    if (current_ == 2)
        return true;
    ++current_;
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
    const std::optional<QDate> shown = PartsDate(true);
    if (!shown) {
        QApplication::beep();
        return;
    }
    const char key = keys_[current_];
    const QDate next = key == 'd'   ? shown->addDays(direction)
                       : key == 'M' ? shown->addMonths(direction)
                                    : shown->addYears(direction);
    if (!next.isValid() || next < kFirstDate || next > kLastDate) {
        QApplication::beep();
        return;
    }
    const int part = current_;
    setDate(next);
    current_ = part;
    fresh_ = true;
    ShowParts();
}

void TDateEdit::PasteText(const QString& text) {
    if (isReadOnly())
        return;
    const QString t = text.trimmed();
    if (const std::optional<base::DateFields> fields = base::ReadDateFields(t, base::DateFormat())) {
        // A whole date: its parts as written, then taken as when typing ends.
        for (int i = 0; i < 3; ++i) {
            const int n = keys_[i] == 'd' ? fields->day : keys_[i] == 'M' ? fields->month : fields->year;
            parts_[i] = QString::number(n).rightJustified(keys_[i] == 'y' ? fields->yearDigits : widths_[i], u'0');
        }
        fresh_ = true;
        FinishEditing();
        return;
    }
    if (t.isEmpty() || !std::all_of(t.begin(), t.end(), IsAsciiDigit)) {
        QApplication::beep();
        return;
    }
    bool whole = false;
    for (QChar c : t)
        whole = TypeDigit(c);
    movedOn_ = false;
    ShowParts();
    if (whole)
        TakeTyped();
}

void TDateEdit::ShowCalendar() {
    if (isReadOnly())
        return;
    FinishEditing();
    auto* calendar = new QCalendarWidget(this);
    calendar->setWindowFlags(Qt::Popup);
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    calendar->setDateRange(kFirstDate, kLastDate);
    calendar->setSelectedDate(date());
    auto* close = new QAction(calendar);
    close->setShortcut(Qt::Key_Escape);
    calendar->addAction(close);
    connect(close, &QAction::triggered, calendar, &QWidget::close);
    const QPointer<TDateEdit> self(this);
    const auto choose = [self, calendar](QDate day) {
        calendar->close();
        if (self)
            self->setDate(day);
    };
    connect(calendar, &QCalendarWidget::clicked, calendar, choose);
    connect(calendar, &QCalendarWidget::activated, calendar, choose);
    calendar->adjustSize();
    calendar->move(mapToGlobal(rect().bottomLeft()));
    calendar->show();
    calendar->setFocus(Qt::PopupFocusReason);
}

void TDateEdit::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) {
        QLineEdit::keyPressEvent(event);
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
    if (key == Qt::Key_F4 || (key == Qt::Key_Down && (modifiers & Qt::AltModifier))) {
        ShowCalendar();
        return;
    }
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        event->ignore(); // the window's shortcuts
        return;
    }
    const bool movedOn = movedOn_;
    movedOn_ = false;
    const QString typed = event->text();
    switch (key) {
    case Qt::Key_Left: MoveTo(current_ - 1); break;
    case Qt::Key_Right: MoveTo(current_ + 1); break;
    case Qt::Key_Home: MoveTo(0); break;
    case Qt::Key_End: MoveTo(2); break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (!isReadOnly())
            Step(key == Qt::Key_Up ? 1 : -1);
        return;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (isReadOnly())
            break;
        // Backspace takes back a digit at a time, then goes to the part
        // before; Delete empties the part.
        MarkRefused(false);
        if (key == Qt::Key_Backspace && !fresh_ && parts_[current_].isEmpty() && current_ > 0) {
            MoveTo(current_ - 1);
        } else {
            if (key == Qt::Key_Delete || fresh_)
                parts_[current_].clear();
            else
                parts_[current_].chop(1);
            fresh_ = false;
        }
        ShowParts();
        return;
    default:
        if (typed.size() != 1 || !typed.front().isPrint()) {
            event->ignore();
            return;
        }
        if (isReadOnly())
            return;
        if (IsAsciiDigit(typed.front())) {
            const bool whole = TypeDigit(typed.front());
            ShowParts();
            if (whole)
                TakeTyped();
        } else if (!typed.front().isLetter() && !movedOn) {
            TypeSeparator();
            ShowParts();
        }
        return; // a letter, or the separator after a part that moved on, is nothing
    }
    ShowParts();
}

void TDateEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    movedOn_ = false;
    if (event->reason() == Qt::MouseFocusReason)
        return; // the click chooses the part
    current_ = event->reason() == Qt::BacktabFocusReason ? 2 : 0;
    fresh_ = true;
    ShowParts();
}

void TDateEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    FinishEditing();
}

void TDateEdit::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    MoveTo(PartAt(cursorPosition()));
    movedOn_ = false;
    ShowParts();
}

void TDateEdit::mouseMoveEvent(QMouseEvent* event) { event->accept(); }

void TDateEdit::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void TDateEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copy = menu.addAction(QStringLiteral("Копировать"), this, &QLineEdit::copy);
    copy->setEnabled(hasSelectedText());
    QAction* paste = menu.addAction(QStringLiteral("Вставить"), this,
                                    [this] { PasteText(QApplication::clipboard()->text()); });
    paste->setEnabled(!isReadOnly() && !QApplication::clipboard()->text().isEmpty());
    menu.addAction(QStringLiteral("Календарь"), this, &TDateEdit::ShowCalendar)->setEnabled(!isReadOnly());
    menu.exec(event->globalPos());
}

} // namespace tamsel::widgets
