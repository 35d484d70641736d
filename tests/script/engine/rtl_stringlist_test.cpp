/*
 * Tests StringListCore, a list of lines that can be read and written as comma text, as delimited
 * text with its own delimiter and quote characters, or as line-broken text. A sorted list inserts
 * new lines in order and returns the index of a line that is already present; by default, matching
 * ignores case. Out-of-range indexes give kErrFreeText and leave the list as it was. Lines of the
 * form name=value are reached by name.
 */
#include "script/engine/rtl_stringlist.h"

#include <gtest/gtest.h>

using namespace tamsel::engine::rtl;

namespace {

// Builds the expected QStringList from UTF-16 literals.
QStringList linesOf(std::initializer_list<const char16_t *> items)
{
    QStringList out;
    for (const char16_t *s : items)
        out << QString::fromUtf16(s);
    return out;
}

TEST(RtlStringListCore, CommaTextRoundTrips)
{
    StringListCore list;
    // The item with a space is quoted; commaText quotes only the items that need it.
    list.setCommaText(u"a,\"b c\",d"_qs);
    EXPECT_EQ(list.lines(), linesOf({u"a", u"b c", u"d"}));
    EXPECT_EQ(list.commaText(), u"a,\"b c\",d"_qs);

    struct Case { const char16_t *text; std::initializer_list<const char16_t *> lines; };
    // Cases: an empty or blank text gives no lines; an unquoted space separates items like a
    // comma; ",," gives an empty item; a trailing comma gives an empty last item; spaces around
    // items are trimmed; a doubled quote inside quotes is one quote; "" is one empty line; an
    // unclosed quote takes the rest of the text.
    const Case cases[] = {
        {u"", {}},
        {u"   ", {}},
        {u"a b", {u"a", u"b"}},
        {u"a,,b", {u"a", u"", u"b"}},
        {u"a,", {u"a", u""}},
        {u" a , b ", {u"a", u"b"}},
        {u"\"say \"\"hi\"\"\",x", {u"say \"hi\"", u"x"}},
        {u"\"\"", {u""}},
        {u"\"open", {u"open"}},
    };
    for (const Case &c : cases) {
        list.setCommaText(QString::fromUtf16(c.text));
        EXPECT_EQ(list.lines(), linesOf(c.lines)) << QString::fromUtf16(c.text).toStdString();
    }

    // Whatever the lines, the comma text reads back to the same lines.
    const QStringList tricky = linesOf({u"", u" lead", u"tab\there", u"q\"uote", u"com,ma", u"plain", u"Юникод"});
    // The list is not cleared, so these lines join the "open" line left by the last case and go
    // through the same round trip.
    for (const QString &line : tricky)
        list.add(line);
    const QStringList before = list.lines();
    const QString text = list.commaText();
    list.setCommaText(text);
    EXPECT_EQ(list.lines(), before) << text.toStdString();
}

TEST(RtlStringListCore, DelimitedTextUsesTheListsCharacters)
{
    StringListCore list;
    EXPECT_EQ(list.delimiter(), u',');
    EXPECT_EQ(list.quoteChar(), u'"');
    // Only the first character of ";x" becomes the delimiter, as the check of delimiter below
    // shows.
    ASSERT_TRUE(list.setDelimiter(u";x"_qs).ok());
    ASSERT_TRUE(list.setQuoteChar(u"'"_qs).ok());
    list.setDelimitedText(u"a;'b;c';d,e"_qs);
    EXPECT_EQ(list.lines(), linesOf({u"a", u"b;c", u"d,e"}));
    EXPECT_EQ(list.delimitedText(), u"a;'b;c';d,e"_qs);
    // delimitedText quotes "b;c", which holds the list's delimiter, while commaText uses a comma
    // and double quotes and quotes "d,e" instead.
    EXPECT_EQ(list.commaText(), u"a,b;c,\"d,e\""_qs);

    // An empty text is refused, and the previous characters stay.
    EXPECT_EQ(list.setDelimiter(u""_qs).error, kErrFreeText);
    EXPECT_EQ(list.setQuoteChar(u""_qs).error, kErrFreeText);
    EXPECT_EQ(list.delimiter(), u';');
    EXPECT_EQ(list.quoteChar(), u'\'');
}

TEST(RtlStringListCore, TextSplitsAtEveryLineBreak)
{
    StringListCore list;
    // \r\n, \n and \r each end a line, and a final break adds no empty line. text() writes \r\n
    // after every line.
    list.setText(u"one\r\ntwo\nthree\rfour\r\n"_qs);
    EXPECT_EQ(list.lines(), linesOf({u"one", u"two", u"three", u"four"}));
    EXPECT_EQ(list.text(), u"one\r\ntwo\r\nthree\r\nfour\r\n"_qs);
    // An empty line between two breaks is kept.
    list.setText(u"a\n\nb"_qs);
    EXPECT_EQ(list.lines(), linesOf({u"a", u"", u"b"}));
    list.setText(u""_qs);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.text(), u""_qs);
}

TEST(RtlStringListCore, SortedListsKeepOrderAndRefuseDuplicates)
{
    StringListCore list;
    for (const char16_t *s : {u"pear", u"Apple", u"fig", u"apple"})
        list.add(QString::fromUtf16(s));
    // add returns the new line's index; an unsorted list appends at the end, so the index is 4.
    EXPECT_EQ(list.add(u"kiwi"_qs), 4);

    list.setSorted(true);  // sorting keeps every line, the equal ones too
    EXPECT_EQ(list.lines(), linesOf({u"Apple", u"apple", u"fig", u"kiwi", u"pear"}));
    // Index 1 held "apple", so "banana" then goes in at index 1.
    list.remove(1);
    EXPECT_EQ(list.add(u"banana"_qs), 1);
    // "FIG" matches "fig" without regard to case, so add returns the existing index 2 and the
    // count stays 5.
    EXPECT_EQ(list.add(u"FIG"_qs), 2);  // case-insensitive: already there
    EXPECT_EQ(list.count(), 5);
    EXPECT_EQ(list.find(u"PEAR"_qs), 4);
    EXPECT_EQ(list.find(u"plum"_qs), -1);
    // While the list is sorted, insert and set at an explicit position are refused and leave it
    // unchanged.
    EXPECT_EQ(list.insert(0, u"zz"_qs).error, kErrFreeText);
    EXPECT_EQ(list.set(0, u"zz"_qs).error, kErrFreeText);
    EXPECT_EQ(list.count(), 5);

    // The list now holds Apple, banana, fig, kiwi and pear; removing index 0 lets the two
    // differently cased apples both go in, in order.
    list.setCaseSensitive(true);  // re-sorts: upper case first
    ASSERT_TRUE(list.remove(0).ok());
    list.add(u"Apple"_qs);
    list.add(u"apple"_qs);
    EXPECT_EQ(list.lines(), linesOf({u"Apple", u"apple", u"banana", u"fig", u"kiwi", u"pear"}));
    // Lookups now match case, so "APPLE" is not found.
    EXPECT_EQ(list.indexOf(u"APPLE"_qs), -1);

    list.setSorted(false);
    ASSERT_TRUE(list.insert(0, u"zz"_qs).ok());
    EXPECT_EQ(list.get(0).value, u"zz"_qs);
}

TEST(RtlStringListCore, IndexesOutsideTheListFail)
{
    StringListCore list;
    list.setCommaText(u"a,b"_qs);
    // Valid indexes are 0..count-1, and the message names the bad index.
    EXPECT_EQ(list.get(2).error, kErrFreeText);
    EXPECT_EQ(list.get(-1).error, kErrFreeText);
    EXPECT_EQ(list.get(2).errorText, u"List index out of bounds (2)"_qs);
    EXPECT_EQ(list.set(5, u"x"_qs).error, kErrFreeText);
    EXPECT_EQ(list.remove(2).error, kErrFreeText);
    // insert at 3 fails, but insert at 2, equal to the count, works below and appends.
    EXPECT_EQ(list.insert(3, u"x"_qs).error, kErrFreeText);
    EXPECT_EQ(list.exchange(0, 2).error, kErrFreeText);
    EXPECT_EQ(list.name(9).error, kErrFreeText);
    // The failed calls left the list unchanged.
    EXPECT_EQ(list.lines(), linesOf({u"a", u"b"}));

    ASSERT_TRUE(list.insert(2, u"c"_qs).ok());
    ASSERT_TRUE(list.exchange(0, 2).ok());
    ASSERT_TRUE(list.remove(1).ok());
    EXPECT_EQ(list.lines(), linesOf({u"c", u"a"}));
}

TEST(RtlStringListCore, NamesAndValues)
{
    StringListCore list;
    // setValue on a missing name appends name=value.
    list.setValue(u"KEY"_qs, u"1"_qs);
    EXPECT_EQ(list.lines(), linesOf({u"KEY=1"}));
    EXPECT_EQ(list.value(u"key"_qs), u"1"_qs);
    list.setText(u"plain\nA=x=y\nB=2\n=empty name"_qs);
    // A line without '=' has an empty name. The line is split at the first '=', so A's value is
    // x=y.
    EXPECT_EQ(list.name(0).value, u""_qs);
    EXPECT_EQ(list.name(1).value, u"A"_qs);
    EXPECT_EQ(list.value(u"a"_qs), u"x=y"_qs);
    EXPECT_EQ(list.value(u"plain"_qs), u""_qs);
    EXPECT_EQ(list.indexOfName(u"b"_qs), 2);
    EXPECT_EQ(list.indexOfName(u"plain"_qs), -1);

    list.setValue(u"b"_qs, u"3"_qs);
    // The line is rebuilt with the name as passed to setValue, here "b".
    EXPECT_EQ(list.get(2).value, u"b=3"_qs);  // replaced in place
    list.setValue(u"A"_qs, u""_qs);            // an empty value deletes the line
    EXPECT_EQ(list.lines(), linesOf({u"plain", u"b=3", u"=empty name"}));

    list.setCaseSensitive(true);
    // Now that matching is case-sensitive, "B" no longer finds "b".
    EXPECT_EQ(list.value(u"B"_qs), u""_qs);
    list.setSorted(true);
    list.setValue(u"a"_qs, u"1"_qs);
    list.setValue(u"b"_qs, u"0"_qs);
    // Sorted and case-sensitive: '=' sorts before letters, and new values go in at their sorted
    // places.
    EXPECT_EQ(list.lines(), linesOf({u"=empty name", u"a=1", u"b=0", u"plain"}));
}

}  // namespace
