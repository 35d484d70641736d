// StringListCore: the ordered list of text lines behind the script string
// lists (sorting, name=value pairs, comma and delimited texts).
//
// Invariant: while sorted() is on, lines are in ascending order by compare();
// add() inserts at the line's place and ignores a line the list already
// holds, and the operations that would put a line at a chosen place (insert,
// set) are refused. Switching sorting on sorts the lines and keeps them all,
// equal ones included.
//
// Comparisons are ordinal over UTF-16 units, with or without regard to case
// per caseSensitive(). A failing operation changes nothing and answers the
// free-text error 0x8009 with a message.
//
// The lines are charged to the script memory account as the allocator holds
// them (heldtexts.h): a line that would take the account past the run's
// budget is refused with std::bad_alloc before it is stored.
#pragma once

#include "script/engine/heldtexts.h"
#include "script/engine/rtl_outcome.h"

#include <QChar>
#include <QString>
#include <QStringList>

namespace tamsel::engine::rtl {

using Status = Outcome<bool>;

class StringListCore {
public:
    qsizetype count() const { return lines_.size(); }
    const QStringList &lines() const { return lines_; }

    Outcome<QString> get(qsizetype index) const;
    Status set(qsizetype index, const QString &line);
    // The index the line now has (in a sorted list that already holds it,
    // the index of the line it holds).
    qsizetype add(const QString &line);
    Status insert(qsizetype index, const QString &line);
    Status remove(qsizetype index);
    Status exchange(qsizetype first, qsizetype second);
    void clear() { held_.Clear(lines_); }

    bool sorted() const { return sorted_; }
    void setSorted(bool on);
    bool caseSensitive() const { return caseSensitive_; }
    void setCaseSensitive(bool on);
    void sort();

    // Binary search for line (its index or -1); meaningful while sorted.
    qsizetype find(const QString &line) const;
    qsizetype indexOf(const QString &line) const;
    qsizetype indexOfName(const QString &name) const;

    // The text before the first "=" of a line (empty when it has none).
    Outcome<QString> name(qsizetype index) const;
    // The text after the first "=" of the first line named name.
    QString value(const QString &name) const;
    // Sets the value of the first line named name, adds name=value when there
    // is none; an empty value deletes the line.
    void setValue(const QString &name, const QString &value);

    QChar delimiter() const { return delimiter_; }
    Status setDelimiter(const QString &text);  // its first character
    QChar quoteChar() const { return quoteChar_; }
    Status setQuoteChar(const QString &text);  // its first character

    // Lines joined with "," (delimitedText: with delimiter()); a line that is
    // empty or holds a character up to the space, the delimiter or the quote
    // character is quoted with '"' (quoteChar()), the quote doubled inside.
    QString commaText() const;
    QString delimitedText() const;
    // Replaces the lines by those of such a text. Items are separated by the
    // delimiter or by white space; a quoted item runs to its closing quote.
    void setCommaText(const QString &text);
    void setDelimitedText(const QString &text);

    // Every line followed by CR LF; setText splits at CR LF, LF or CR.
    QString text() const;
    void setText(const QString &text);

    int compare(const QString &a, const QString &b) const;

private:
    bool validIndex(qsizetype index) const { return index >= 0 && index < lines_.size(); }
    QString joined(QChar delimiter, QChar quote) const;
    void assignDelimited(const QString &text, QChar delimiter, QChar quote);
    // The index where line is or would be inserted in the sorted list.
    qsizetype lowerBound(const QString &line) const;

    // Lines are stored and dropped through these, which keep held_ right.
    void append(const QString &line);
    void insertAt(qsizetype index, const QString &line);
    void removeAt(qsizetype index);

    QStringList lines_;
    memory::THeldTexts held_;
    bool sorted_ = false;
    bool caseSensitive_ = false;
    QChar delimiter_ = u',';
    QChar quoteChar_ = u'"';
};

}  // namespace tamsel::engine::rtl
