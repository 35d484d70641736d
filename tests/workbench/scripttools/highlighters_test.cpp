// The editors' highlighters by index (FoxPro and VBScript over the editor's
// own lexers of those languages) and the RTF export of styled text.
#include "workbench/highlighters.h"
#include "workbench/rtfexporter.h"

#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>
#include <memory>

using namespace tamsel::workbench;

namespace {

// The style of the first character of `word` in the editor's text.
int StyleOf(QsciScintilla& e, const QString& word) {
    // Colours the whole text (0 to -1) first so every position has a style, and looks the word up
    // as UTF-8 bytes because Scintilla positions count bytes.
    e.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0L, -1L);
    const long at = long(e.text().toUtf8().indexOf(word.toUtf8()));
    return int(e.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, (unsigned long)at));
}

} // namespace

TEST(Highlighters, EveryIndexHasItsLanguageAndOthersArePascal) {
    // Names indexed in the order of the highlighter indexes 0 to 9.
    const char* languages[] = {"Pascal", "SQL", "Properties", "C++", "FoxPro", "VBScript", "Java", "Perl", "HTML", "XML"};
    ASSERT_EQ(HighlighterNames().size(), HighlighterCount);
    QObject owner;
    for (int i = 0; i < HighlighterCount; ++i)
        EXPECT_STREQ(NewHighlighter(i, &owner)->language(), languages[i]) << i;
    // Indexes outside 0..HighlighterCount-1, such as -1 and 10, fall back to Pascal.
    EXPECT_STREQ(NewHighlighter(-1, &owner)->language(), "Pascal");
    EXPECT_STREQ(NewHighlighter(10, &owner)->language(), "Pascal");
}

TEST(Highlighters, FoxProAndVBScriptColourCommentsKeywordsNumbersAndStrings) {
    const QColor green(0, 128, 0), blue(0, 0, 255);
    {
        QsciScintilla e;
        QsciLexer* fox = NewHighlighter(4, &e);
        e.setLexer(fox);
        // Both FoxPro comment forms are covered: a line starting with '*' and a trailing "&&"
        // comment.
        e.setText(QStringLiteral("* note\nSELECT 1 FROM t && tail\nx = \"text\"\n"));
        EXPECT_EQ(fox->color(StyleOf(e, "note")), green);
        EXPECT_EQ(fox->color(StyleOf(e, "tail")), green);
        // Numbers keep their own style but share blue with strings.
        EXPECT_EQ(StyleOf(e, "SELECT"), TFoxProLexer::Keyword);
        EXPECT_EQ(StyleOf(e, "1"), TFoxProLexer::Number);
        EXPECT_EQ(fox->color(StyleOf(e, "1")), blue);
        EXPECT_EQ(fox->color(StyleOf(e, "text")), blue);
    }
    {
        QsciScintilla e;
        QsciLexer* vb = NewHighlighter(5, &e);
        e.setLexer(vb);
        e.setText(QStringLiteral("' note\nDim x\nx = \"text\"\n"));
        EXPECT_EQ(StyleOf(e, "note"), TVBScriptLexer::Comment);
        EXPECT_EQ(vb->color(TVBScriptLexer::Comment), green);
        EXPECT_EQ(StyleOf(e, "Dim"), TVBScriptLexer::Keyword);
        EXPECT_EQ(StyleOf(e, "text"), TVBScriptLexer::String);
    }
}

TEST(RtfExport, EscapesControlCharactersAndEveryNonAsciiUnit) {
    struct Case {
        const char16_t* text;
        const char* rtf;
    };
    const Case cases[] = {
        {u"a\\b{c}", "a\\\\b\\{c\\}"},
        {u"x\ty", "x\\tab y"},
        {u"1\r\n2\n3\r4", "1\\par\n2\\par\n3\\par\n4"},
        {u"Жё", "\\u1046?\\u1105?"},
        {u"€\uFFFD", "\\u8364?\\u-3?"},
        {u"\U0001F600", "\\u-10179?\\u-8704?"},
        {u"\x01", "\\'01"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TRtfExporter::Escape(QString::fromUtf16(c.text)), QByteArray(c.rtf)) << c.rtf;
}

TEST(RtfExport, RunsOfOneStyleCarryTheirColourAndTheHeaderTheFontAndTitle) {
    QsciScintilla e;
    e.setUtf8(true);
    e.setLexer(NewHighlighter(0, &e));
    // "{ Да }" is a Pascal comment whose braces and Cyrillic must both be escaped in the run.
    e.setText(QStringLiteral("begin { Да }\nend."));
    TRtfExporter exporter;
    exporter.Title = QStringLiteral("Заголовок");
    exporter.ExportAll(&e);
    const QByteArray rtf = exporter.Rtf();
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi"));
    EXPECT_TRUE(rtf.contains("{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 Courier New;}}"));
    EXPECT_TRUE(rtf.contains("{\\info{\\title \\u1047?\\u1072?"));
    // RTF sizes are in half points: 13 pixels times 0.75 give 9.75 points, 19.5 half points,
    // written as 20.
    EXPECT_TRUE(rtf.contains("\\fs20")); // 13 pixels are 9.75 points
    // The comment is one run in green (the colour table's second entry after black).
    const int table = int(rtf.indexOf("{\\colortbl;"));
    ASSERT_GE(table, 0);
    // Splitting on ';' leaves "{\colortbl" at index 0, which matches RTF's empty first entry, so
    // each split index equals its \cf number.
    const QByteArray colours = rtf.mid(table, rtf.indexOf('}', table) - table);
    const int greenIndex = int(colours.split(';').indexOf("\\red0\\green128\\blue0"));
    ASSERT_GT(greenIndex, 0);
    EXPECT_TRUE(rtf.contains("{\\cf" + QByteArray::number(greenIndex) + " \\{ \\u1044?\\u1072? \\}}"))
        << rtf.toStdString();
    EXPECT_TRUE(rtf.endsWith("}\n"));
    // The exporter's plain text is the editor's text unchanged.
    EXPECT_EQ(exporter.PlainText(), e.text());
}
