// Syntax highlighters of the text editors.
//
// The editors choose a highlighter by index: 0 Pascal (the script
// language), 1 SQL, 2 ini files, 3 C++, 4 FoxPro, 5 VBScript, 6 Java,
// 7 Perl, 8 HTML, 9 XML; any other index means Pascal. The index is stored
// with a text (column HL of the program tables).
//
// A highlighter belongs to one editor control at a time, so every editor
// makes its own with NewHighlighter; all are coloured alike: comments
// green, identifiers navy, numbers and strings blue (ini files: text, keys
// and values navy).
//
// FoxPro and VBScript have no ready-made highlighter class: TFoxProLexer
// and TVBScriptLexer name the editor's built-in lexers of the xBase family
// (which FoxPro belongs to) and of Visual Basic, with the languages' words
// and the style numbers those lexers use.
#pragma once

#include <Qsci/qscilexer.h>
#include <QFont>
#include <QStringList>

namespace tamsel::workbench {

constexpr int HighlighterCount = 10;

// "Pascal", "SQL", "Ini-file", "C++", "FoxPro", "VBScript", "Java", "Perl",
// "HTML", "XML": the editor's highlighter list, by index.
const QStringList& HighlighterNames();
// A new highlighter of that index (others: Pascal), owned by parent.
QsciLexer* NewHighlighter(int index, QObject* parent);
// The editors' font: Courier New (or the system's fixed-pitch face) of 13
// pixels' height.
QFont EditorFont();

// A highlighter over one of the control's built-in lexers, described by
// tables: its keyword lists (set 1 first) and, per style, a description and
// a colour (an invalid colour keeps the control's default).
class TBuiltInLexer : public QsciLexer {
    Q_OBJECT
public:
    struct TStyleInfo {
        int style;
        const char* description;
        QColor colour;
    };
    TBuiltInLexer(const char* language, const char* lexerName, QList<const char*> keywordSets,
                  QList<TStyleInfo> styles, QObject* parent);
    const char* language() const override { return language_; }
    const char* lexer() const override { return lexerName_; }
    bool caseSensitive() const override { return false; }
    const char* keywords(int set) const override;
    QString description(int style) const override;
    QColor defaultColor(int style) const override;

private:
    const char* language_;
    const char* lexerName_;
    QList<const char*> keywordSets_;
    QList<TStyleInfo> styles_;
};

// FoxPro over the xBase lexer.
class TFoxProLexer : public TBuiltInLexer {
    Q_OBJECT
public:
    // Style numbers of the xBase lexer.
    enum {
        Default = 0, Comment = 1, CommentLine = 2, CommentDoc = 3, CommentLineDoc = 4, Keyword = 7,
        Keyword2 = 8, Keyword3 = 9, Keyword4 = 10, Number = 11, String = 12, Preprocessor = 13,
        Operator = 14, Identifier = 15, Date = 16, StringEol = 17, Constant = 18, WordOperator = 19
    };
    explicit TFoxProLexer(QObject* parent = nullptr);
};

// VBScript over the Visual Basic lexer.
class TVBScriptLexer : public TBuiltInLexer {
    Q_OBJECT
public:
    // Style numbers of the Visual Basic lexer.
    enum {
        Default = 0, Comment = 1, Number = 2, Keyword = 3, String = 4, Preprocessor = 5, Operator = 6,
        Identifier = 7, Date = 8, StringEol = 9, Keyword2 = 10, Keyword3 = 11, Keyword4 = 12
    };
    explicit TVBScriptLexer(QObject* parent = nullptr);
};

} // namespace tamsel::workbench
