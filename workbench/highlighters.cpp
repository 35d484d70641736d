/*
 * Builds the editors' highlighters. Ready-made QScintilla lexers get their colours style by style
 * through paint. FoxPro and VBScript go through TBuiltInLexer, which answers the control's
 * questions about keywords, style names and colours from tables given to its constructor.
 * NewHighlighter maps an index to one builder and then sets the shared font. HighlighterNames
 * lists the same indexes in the same order, so the two must change together.
 */
#include "workbench/highlighters.h"

#include <Qsci/qscilexercpp.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerjava.h>
#include <Qsci/qscilexerpascal.h>
#include <Qsci/qscilexerperl.h>
#include <Qsci/qscilexerproperties.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qscilexerxml.h>
#include <initializer_list>

namespace tamsel::workbench {

namespace {

// The three colours shared by the builders below and by the FoxPro and VBScript tables.
const QColor kGreen(0, 128, 0);
const QColor kNavy(0, 0, 128);
const QColor kBlue(0, 0, 255);

// Gives each listed style number the same colour; the numbers must come from the style enumeration
// of the lexer passed in, since another lexer's numbers would colour unrelated styles.
void paint(QsciLexer* lexer, const QColor& colour, std::initializer_list<int> styles) {
    for (int style : styles)
        lexer->setColor(colour, style);
}

QsciLexer* pascal(QObject* parent) {
    auto* l = new QsciLexerPascal(parent);
    paint(l, kGreen, {QsciLexerPascal::Comment, QsciLexerPascal::CommentParenthesis, QsciLexerPascal::CommentLine});
    paint(l, kNavy, {QsciLexerPascal::Identifier});
    paint(l, kBlue,
          {QsciLexerPascal::Number, QsciLexerPascal::HexNumber, QsciLexerPascal::SingleQuotedString,
           QsciLexerPascal::UnclosedString, QsciLexerPascal::Character});
    return l;
}

QsciLexer* sql(QObject* parent) {
    auto* l = new QsciLexerSQL(parent);
    paint(l, kGreen,
          {QsciLexerSQL::Comment, QsciLexerSQL::CommentLine, QsciLexerSQL::CommentDoc, QsciLexerSQL::CommentLineHash,
           QsciLexerSQL::CommentDocKeyword});
    paint(l, kNavy, {QsciLexerSQL::Identifier, QsciLexerSQL::QuotedIdentifier});
    paint(l, kBlue, {QsciLexerSQL::Number, QsciLexerSQL::SingleQuotedString, QsciLexerSQL::DoubleQuotedString});
    return l;
}

QsciLexer* ini(QObject* parent) {
    auto* l = new QsciLexerProperties(parent);
    // Ini files get no green or blue here: plain text, keys, the equals sign and default values
    // are all navy, and every other style keeps the lexer's default.
    paint(l, kNavy,
          {QsciLexerProperties::Default, QsciLexerProperties::Key, QsciLexerProperties::Assignment,
           QsciLexerProperties::DefaultValue});
    return l;
}

// Shared by C++ and Java: QsciLexerJava derives from QsciLexerCPP, so the QsciLexerCPP style
// numbers fit both. Java passes numbersBlue false and keeps the lexer's own colours for numbers
// and strings.
template <class Lexer> QsciLexer* cFamily(QObject* parent, bool numbersBlue) {
    auto* l = new Lexer(parent);
    paint(l, kGreen, {QsciLexerCPP::Comment, QsciLexerCPP::CommentLine, QsciLexerCPP::CommentDoc,
                      QsciLexerCPP::CommentLineDoc});
    paint(l, kNavy, {QsciLexerCPP::Identifier});
    if (numbersBlue)
        paint(l, kBlue, {QsciLexerCPP::Number, QsciLexerCPP::DoubleQuotedString, QsciLexerCPP::SingleQuotedString});
    return l;
}

QsciLexer* perl(QObject* parent) {
    auto* l = new QsciLexerPerl(parent);
    paint(l, kGreen, {QsciLexerPerl::Comment, QsciLexerPerl::POD});
    paint(l, kNavy, {QsciLexerPerl::Identifier});
    return l;
}

// Used for HTML and XML: QsciLexerXML derives from QsciLexerHTML, so the HTML comment styles apply
// to both, and only comments are recoloured.
template <class Lexer> QsciLexer* markup(QObject* parent) {
    auto* l = new Lexer(parent);
    paint(l, kGreen, {QsciLexerHTML::HTMLComment, QsciLexerHTML::SGMLComment});
    return l;
}

} // namespace

// Each name's position is its highlighter index and matches the cases of NewHighlighter: "FoxPro"
// at 4 is case 4, and "Pascal" at 0 is the default case.
const QStringList& HighlighterNames() {
    static const QStringList names = {QStringLiteral("Pascal"),   QStringLiteral("SQL"),    QStringLiteral("Ini-file"),
                                      QStringLiteral("C++"),      QStringLiteral("FoxPro"), QStringLiteral("VBScript"),
                                      QStringLiteral("Java"),     QStringLiteral("Perl"),   QStringLiteral("HTML"),
                                      QStringLiteral("XML")};
    return names;
}

QFont EditorFont() {
    QFont font(QStringLiteral("Courier New"));
    // If Courier New is not installed, the TypeWriter hint lets font matching fall back to a
    // monospace face.
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // 13 pixels at 96 dots per inch; the control takes sizes in points.
    font.setPointSizeF(9.75);
    return font;
}

// Index 0 and every index outside 1 to 9 reach the default case, so the result is never null:
// NewHighlighter(-1, p) and NewHighlighter(10, p) both give a Pascal lexer owned by p.
QsciLexer* NewHighlighter(int index, QObject* parent) {
    QsciLexer* lexer = nullptr;
    switch (index) {
    case 1: lexer = sql(parent); break;
    case 2: lexer = ini(parent); break;
    case 3: lexer = cFamily<QsciLexerCPP>(parent, true); break;
    case 4: lexer = new TFoxProLexer(parent); break;
    case 5: lexer = new TVBScriptLexer(parent); break;
    case 6: lexer = cFamily<QsciLexerJava>(parent, false); break;
    case 7: lexer = perl(parent); break;
    case 8: lexer = markup<QsciLexerHTML>(parent); break;
    case 9: lexer = markup<QsciLexerXML>(parent); break;
    default: lexer = pascal(parent); break;
    }
    // Style -1 applies the font to every style, so comments, keywords and text share one size and
    // line height.
    lexer->setFont(EditorFont(), -1);
    return lexer;
}

// ------------------------------------------------- built-in lexers by table

TBuiltInLexer::TBuiltInLexer(const char* language, const char* lexerName, QList<const char*> keywordSets,
                             QList<TStyleInfo> styles, QObject* parent)
    : QsciLexer(parent), language_(language), lexerName_(lexerName), keywordSets_(std::move(keywordSets)),
      styles_(std::move(styles)) {}

// The control numbers keyword sets from 1. For FoxPro, set 1 gives the commands, set 2 (list index
// 1) gives the functions, and set 0 or 3 gives nullptr, meaning no list.
const char* TBuiltInLexer::keywords(int set) const {
    return set >= 1 && set <= keywordSets_.size() ? keywordSets_.at(set - 1) : nullptr;
}

// Finds the style by its number, not by its position in the table; a style missing from the table
// gets an empty description.
QString TBuiltInLexer::description(int style) const {
    for (const TStyleInfo& s : styles_)
        if (s.style == style)
            return QString::fromLatin1(s.description);
    return QString();
}

// A table entry with an invalid colour, such as VBScript's Number, falls through to the base
// class's default, as does any style not in the table.
QColor TBuiltInLexer::defaultColor(int style) const {
    for (const TStyleInfo& s : styles_)
        if (s.style == style && s.colour.isValid())
            return s.colour;
    return QsciLexer::defaultColor(style);
}

// "flagship" selects the control's xBase lexer. The command words are set 1, coloured as Keyword,
// and the function words are set 2, coloured as Keyword2. Words are lower case because
// caseSensitive() is false.
TFoxProLexer::TFoxProLexer(QObject* parent)
    : TBuiltInLexer(
          "FoxPro", "flagship",
          {"accept activate alias all and append array as average between blank browse build calculate "
           "call cancel case cd chdir class clear close compile continue copy count create cursor declare "
           "define delete dimension dir display do each edit else endcase enddo enddefine endfor endfunc "
           "endif endproc endscan endtext endwith erase exit export external for from function gather go "
           "goto help hide if import in index input insert into join keyboard label list local locate loop "
           "lparameters menu modify move next note on or otherwise pack parameters pop private procedure "
           "public push quit read recall reindex release rename replace report restore resume retry return "
           "run save scan scatter seek select set show skip sort store sum suspend text to top total type "
           "unlock update use wait where while with zap",
           "abs alltrim asc at bof cdow chr cmonth ctod date day deleted dow dtoc dtos empty eof exp "
           "fcount field found iif int isnull len lower ltrim max min mod month occurs padl padr padc "
           "recno reccount replicate round rtrim seconds space sqrt str strtran stuff substr time transform "
           "trim type upper val year"},
          {{Default, "Default", QColor()},
           {Comment, "Comment", kGreen},
           {CommentLine, "Comment line", kGreen},
           {CommentDoc, "Documentation comment", kGreen},
           {CommentLineDoc, "Documentation comment line", kGreen},
           {Keyword, "Command", Qt::black},
           {Keyword2, "Function", Qt::black},
           {Keyword3, "Keyword 3", QColor()},
           {Keyword4, "Keyword 4", QColor()},
           {Number, "Number", kBlue},
           {String, "String", kBlue},
           {Preprocessor, "Preprocessor", QColor()},
           {Operator, "Operator", QColor()},
           {Identifier, "Identifier", kNavy},
           {Date, "Date", kBlue},
           {StringEol, "Unclosed string", kBlue},
           {Constant, "Constant", QColor()},
           {WordOperator, "Word operator", Qt::black}},
          parent) {}

// "vbscript" selects the control's Visual Basic lexer with a single keyword set; numbers and
// strings keep that lexer's default colours because their entries carry an invalid colour.
TVBScriptLexer::TVBScriptLexer(QObject* parent)
    : TBuiltInLexer("VBScript", "vbscript",
                    {"and as byref byval call case class const dim do each else elseif empty end eqv erase error "
                     "execute exit explicit false for function get goto if imp in is let loop me mod new next not "
                     "nothing null on option or preserve private property public randomize redim rem resume select "
                     "set step stop sub then to true until wend while with xor"},
                    {{Default, "Default", QColor()},
                     {Comment, "Comment", kGreen},
                     {Number, "Number", QColor()},
                     {Keyword, "Keyword", Qt::black},
                     {String, "String", QColor()},
                     {Preprocessor, "Preprocessor", QColor()},
                     {Operator, "Operator", QColor()},
                     {Identifier, "Identifier", kNavy},
                     {Date, "Date", QColor()},
                     {StringEol, "Unclosed string", QColor()},
                     {Keyword2, "Keyword 2", QColor()},
                     {Keyword3, "Keyword 3", QColor()},
                     {Keyword4, "Keyword 4", QColor()}},
                    parent) {}

} // namespace tamsel::workbench
