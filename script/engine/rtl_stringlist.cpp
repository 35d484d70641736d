/*
 * Keeps the lines of a script string list in a QStringList, with every stored line charged to
 * held_. Lines enter only through append() and insertAt(), leave through removeAt() or clear(),
 * and are overwritten with held_.Replace(), so the account follows the list. In sorted mode
 * lowerBound() gives each line's place: add() inserts there and skips a line that compares equal,
 * and sort() reorders the lines after the mode or the comparison changes. The comma, delimited and
 * CR LF texts are built by joined() and text() and read back by assignDelimited() and setText();
 * each of these clears the list and feeds every item through add().
 */
#include "script/engine/rtl_stringlist.h"

#include <algorithm>

namespace tamsel::engine::rtl {

namespace {

Status failed(const QString &message)
{
    return Status::failure(kErrFreeText, message);
}

Status indexError(qsizetype index)
{
    return failed(QStringLiteral("List index out of bounds (%1)").arg(index));
}

// One shared success status, returned by each operation once its checks have passed.
const Status kDone = Status::success(true);

QString namePart(const QString &line)
{
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.left(eq);
}

bool isBlank(QChar c)
{
    return c.unicode() <= u' ';
}

}  // namespace

void StringListCore::append(const QString &line)
{
    // Both account calls come before the list changes, so a throw from either one leaves lines_ as
    // it was.
    held_.Reserve(lines_, 1);
    held_.Add(line);
    lines_.append(line);
}

void StringListCore::insertAt(qsizetype index, const QString &line)
{
    held_.Reserve(lines_, 1);
    held_.Add(line);
    lines_.insert(index, line);
}

void StringListCore::removeAt(qsizetype index)
{
    // The line is released while it is still in the list; removing it first would make
    // lines_.at(index) the following line.
    held_.Remove(lines_.at(index));
    lines_.removeAt(index);
}

int StringListCore::compare(const QString &a, const QString &b) const
{
    return QString::compare(a, b, caseSensitive_ ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

Outcome<QString> StringListCore::get(qsizetype index) const
{
    if (!validIndex(index))
        return Outcome<QString>::failure(kErrFreeText, indexError(index).errorText);
    return Outcome<QString>::success(lines_.at(index));
}

Status StringListCore::set(qsizetype index, const QString &line)
{
    if (sorted_)
        return failed(QStringLiteral("Operation not allowed on sorted list"));
    if (!validIndex(index))
        return indexError(index);
    held_.Replace(lines_.at(index), line);
    lines_[index] = line;
    return kDone;
}

// For lines a, c, e and the line d: middle 1 (c < d) sets low to 2, then middle 2 (e is not less)
// sets high to 2, giving 2. Among equal lines the index of the first is returned.
qsizetype StringListCore::lowerBound(const QString &line) const
{
    qsizetype low = 0, high = lines_.size();
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        if (compare(lines_.at(middle), line) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

qsizetype StringListCore::add(const QString &line)
{
    if (!sorted_) {
        append(line);
        return lines_.size() - 1;
    }
    const qsizetype at = lowerBound(line);
    // Under case-insensitive comparison "ABC" counts as already held when the list has "abc", so
    // the list keeps the spelling it already has.
    if (at < lines_.size() && compare(lines_.at(at), line) == 0)
        return at;
    insertAt(at, line);
    return at;
}

Status StringListCore::insert(qsizetype index, const QString &line)
{
    if (sorted_)
        return failed(QStringLiteral("Operation not allowed on sorted list"));
    // The index may equal the count, which appends the line.
    if (index < 0 || index > lines_.size())
        return indexError(index);
    insertAt(index, line);
    return kDone;
}

Status StringListCore::remove(qsizetype index)
{
    if (!validIndex(index))
        return indexError(index);
    removeAt(index);
    return kDone;
}

Status StringListCore::exchange(qsizetype first, qsizetype second)
{
    if (!validIndex(first))
        return indexError(first);
    if (!validIndex(second))
        return indexError(second);
    lines_.swapItemsAt(first, second);
    return kDone;
}

void StringListCore::sort()
{
    // stable_sort keeps equal lines, duplicates included, in their present order.
    std::stable_sort(lines_.begin(), lines_.end(),
                     [this](const QString &a, const QString &b) { return compare(a, b) < 0; });
}

void StringListCore::setSorted(bool on)
{
    if (on && !sorted_)
        sort();
    sorted_ = on;
}

void StringListCore::setCaseSensitive(bool on)
{
    caseSensitive_ = on;
    // The order depends on the comparison: case-insensitively "a" comes before "B", but ordinally
    // "B" (66) comes before "a" (97).
    if (sorted_)
        sort();
}

qsizetype StringListCore::find(const QString &line) const
{
    const qsizetype at = lowerBound(line);
    return at < lines_.size() && compare(lines_.at(at), line) == 0 ? at : -1;
}

qsizetype StringListCore::indexOf(const QString &line) const
{
    // Unlike find(), this is a linear scan, so it works whatever the order of the lines.
    for (qsizetype i = 0; i < lines_.size(); ++i)
        if (compare(lines_.at(i), line) == 0)
            return i;
    return -1;
}

qsizetype StringListCore::indexOfName(const QString &name) const
{
    // The contains() test keeps a line without "=", whose name part is empty, from matching an
    // empty name. A line "=x" does match it.
    for (qsizetype i = 0; i < lines_.size(); ++i)
        if (lines_.at(i).contains(u'=') && compare(namePart(lines_.at(i)), name) == 0)
            return i;
    return -1;
}

Outcome<QString> StringListCore::name(qsizetype index) const
{
    const auto line = get(index);
    return line.ok() ? Outcome<QString>::success(namePart(line.value)) : line;
}

QString StringListCore::value(const QString &name) const
{
    const qsizetype i = indexOfName(name);
    // Everything after the first "=" is the value, so "a=b=c" gives "b=c". A name that is not
    // found gives an empty text.
    return i < 0 ? QString() : lines_.at(i).mid(lines_.at(i).indexOf(u'=') + 1);
}

void StringListCore::setValue(const QString &name, const QString &value)
{
    const qsizetype i = indexOfName(name);
    if (value.isEmpty()) {
        if (i >= 0)
            removeAt(i);
        return;
    }
    const QString line = name + u'=' + value;
    // In an unsorted list the line is replaced where it stands. In a sorted one it is removed and
    // added again, so that it lands at its sorted place.
    if (i >= 0 && !sorted_) {
        held_.Replace(lines_.at(i), line);
        lines_[i] = line;
        return;
    }
    // A refused line must not cost the one it replaces.
    if (!memory::THeldTexts::Fits(line))
        memory::ThrowOutOfMemory();
    if (i >= 0)
        removeAt(i);
    add(line);
}

Status StringListCore::setDelimiter(const QString &text)
{
    if (text.isEmpty())
        return failed(QStringLiteral("The delimiter must be one character"));
    // Only the first character is kept: "ab" sets 'a'.
    delimiter_ = text.at(0);
    return kDone;
}

Status StringListCore::setQuoteChar(const QString &text)
{
    if (text.isEmpty())
        return failed(QStringLiteral("The quote character must be one character"));
    quoteChar_ = text.at(0);
    return kDone;
}

QString StringListCore::joined(QChar delimiter, QChar quote) const
{
    QString out;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const QString &line = lines_.at(i);
        if (i > 0)
            out += delimiter;
        // With ',' and '"', the lines a b and x give "a b",x. A line say "hi" gives "say ""hi""",
        // and an empty line gives "".
        const bool quoted = line.isEmpty() || std::any_of(line.begin(), line.end(), [&](QChar c) {
                                return isBlank(c) || c == delimiter || c == quote;
                            });
        if (!quoted) {
            out += line;
            continue;
        }
        out += quote;
        for (QChar c : line) {
            out += c;
            if (c == quote)
                out += c;
        }
        out += quote;
    }
    return out;
}

// text  := blank* [item (separator item)*]
// separator := blank* delimiter blank* | blank+
// item  := quote (char | quote quote)* quote | run of non-blank, non-delimiter characters
// A delimiter at the very end gives a last, empty item.
void StringListCore::assignDelimited(const QString &text, QChar delimiter, QChar quote)
{
    // clear() goes through held_, so the old lines leave the account before the new ones are
    // charged.
    clear();
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && isBlank(text.at(i)))
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString item;
        // A quoted item with no closing quote runs to the end of the text. A doubled quote inside
        // it yields one quote character.
        if (text.at(i) == quote) {
            ++i;
            while (i < n) {
                if (text.at(i) == quote) {
                    if (i + 1 < n && text.at(i + 1) == quote) {
                        item += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
        } else {
            const qsizetype start = i;
            while (i < n && !isBlank(text.at(i)) && text.at(i) != delimiter)
                ++i;
            item = text.mid(start, i - start);
        }
        // In a sorted list add() orders the items and drops repeats, so the list can end up with
        // fewer lines than the text has items.
        add(item);
        skipBlanks();
        // Tracing a, "b c" , gives a (stopped at the comma) and then b c (read up to its quote).
        // The last delimiter is followed only by blanks, so it adds a final empty item.
        if (i < n && text.at(i) == delimiter) {
            ++i;
            skipBlanks();
            if (i == n)
                add(QString());
        }
    }
}

QString StringListCore::commaText() const
{
    return joined(u',', u'"');
}

QString StringListCore::delimitedText() const
{
    return joined(delimiter_, quoteChar_);
}

void StringListCore::setCommaText(const QString &text)
{
    assignDelimited(text, u',', u'"');
}

void StringListCore::setDelimitedText(const QString &text)
{
    assignDelimited(text, delimiter_, quoteChar_);
}

QString StringListCore::text() const
{
    QString out;
    for (const QString &line : lines_)
        out += line + QStringLiteral("\r\n");
    return out;
}

void StringListCore::setText(const QString &text)
{
    clear();
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        add(text.mid(start, i - start));
        // A CR directly followed by LF is one break, so a CR LF b LF CR c gives a, b, an empty
        // line and c.
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    // A text that ends in a break adds no empty last line, so setText(text()) gives back an
    // unsorted list's lines.
    if (start < n)
        add(text.mid(start));
}

}  // namespace tamsel::engine::rtl
