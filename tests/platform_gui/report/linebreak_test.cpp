// The lines a stretched memo's text is broken into: exactly those one
// QTextLayout over each whole paragraph gives (the way the engine has always
// broken them), for texts of words of normal length in several fonts and
// widths, for texts holding words wider than a line (which the engine lays
// out without measuring the rest of such a word for every line), and for a
// table of scripts: Latin with combining marks, Cyrillic, Chinese and
// Japanese, Thai written without spaces, Arabic, Hebrew, mixed directions,
// Korean, emoji and surrogate pairs, tabs and soft hyphens.
#include "platform/report/reprender.h"
#include "platform/report/repviews.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QRandomGenerator>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <gtest/gtest.h>

using namespace tamsel::report;

namespace {

using TLines = std::vector<std::pair<int, int>>;

// The lines as the engine has always broken them: a paragraph that fits is
// one line, any other is laid out whole by one QTextLayout.
TLines wholeParagraphLines(const TRepMemoView& memo, const QString& text) {
    const QFont& font = RepMeasureFont(memo.Font);
    QImage* device = const_cast<QImage*>(&RepUnitDevice());
    const QFontMetricsF fm(font, device);
    const double width = std::max(1.0, memo.Width - 2 * kRepMemoGapX);
    TLines out;
    qsizetype start = 0;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        if (paragraph.isEmpty() || fm.horizontalAdvance(paragraph) <= width) {
            out.push_back({int(start), int(paragraph.size())});
        } else {
            QTextLayout layout(paragraph, font, device);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
                l.setLineWidth(width);
                out.push_back({int(start) + l.textStart(), l.textLength()});
            }
            layout.endLayout();
        }
        start += paragraph.size() + 1;
    }
    return out;
}

struct TFontCase {
    const char* family;
    double size;
    bool bold, italic;
    double width; // the memo's
};

const TFontCase kFonts[] = {
    {"DejaVu Sans", 10, false, false, 300}, {"DejaVu Serif", 8, false, true, 120},
    {"Liberation Sans", 12, true, true, 66}, {"Liberation Serif", 14, true, false, 520},
    {"DejaVu Sans Mono", 9, false, false, 200}, {"Liberation Sans", 7, false, false, 710},
};

// Words of 1 to 12 letters (now and then up to 20), Latin or Cyrillic,
// with punctuation, numbers, double blanks and line feeds between them.
QString normalText(QRandomGenerator& rng, int length) {
    static const QString latin = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    static const QString cyrillic = QStringLiteral("абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЭЮЯ");
    static const QStringList marks = {",", ".", ";", ":", "!", "?", " -", " —", "\"", "»", "%", ")"};
    QString s;
    while (s.size() < length) {
        const QString& letters = rng.bounded(2) ? latin : cyrillic;
        const int n = 1 + int(rng.bounded(rng.bounded(6) == 0 ? 20 : 12));
        for (int i = 0; i < n; ++i)
            s += letters.at(rng.bounded(int(letters.size())));
        if (rng.bounded(5) == 0)
            s += marks.at(rng.bounded(int(marks.size())));
        if (rng.bounded(25) == 0)
            s += QString::number(rng.bounded(100000));
        s += rng.bounded(200) == 0 ? QStringLiteral("\n") : rng.bounded(30) == 0 ? QStringLiteral("  ") : QStringLiteral(" ");
    }
    return s;
}

TRepMemoView memoFor(const TFontCase& f) {
    TRepMemoView memo;
    memo.Font.Family = QString::fromLatin1(f.family);
    memo.Font.Size = f.size;
    memo.Font.Bold = f.bold;
    memo.Font.Italic = f.italic;
    memo.Width = f.width;
    memo.Stretch = true;
    return memo;
}

// The text's lines are those of the whole-paragraph layout, and every
// character is in exactly one line.
void expectWholeParagraphLines(const TRepMemoView& memo, const QString& text) {
    const TLines lines = RepLayoutText(memo, text).Lines;
    EXPECT_EQ(lines, wholeParagraphLines(memo, text)) << text.size() << " characters";
    int next = 0;
    for (const auto& [start, length] : lines) {
        if (start == next + 1 && text.at(next) == QLatin1Char('\n'))
            ++next;
        ASSERT_EQ(start, next);
        next = start + length;
    }
    EXPECT_EQ(next, text.size());
}

TEST(LineBreaks, TextsOfNormalWordsBreakAsAWholeParagraphLayoutBreaksThem) {
    QRandomGenerator rng(20240611);
    for (const TFontCase& f : kFonts) {
        SCOPED_TRACE(std::string(f.family) + " " + std::to_string(f.size) + " width " + std::to_string(f.width));
        const TRepMemoView memo = memoFor(f);
        for (const int length : {40, 900, 6000, 24000}) {
            const QString text = normalText(rng, length);
            EXPECT_EQ(RepLayoutText(memo, text).Lines, wholeParagraphLines(memo, text)) << length << " characters";
        }
    }
}

// Words wider than a line: a text of no blank at all, long words among
// short ones, a word ending its paragraph, and narrow letters that fit
// many to a line. Their lines are also those of the whole-paragraph
// layout, and every character is in exactly one line.
TEST(LineBreaks, WordsWiderThanALineBreakAsAWholeParagraphLayoutBreaksThem) {
    QRandomGenerator rng(7);
    const QString alphabet = QStringLiteral("абвгдежзийклмнопрстуфхцчшщabcdefghijklmnopqrstuvwxyz0123456789");
    auto run = [&](int n, const QString& letters) {
        QString s;
        for (int i = 0; i < n; ++i)
            s += letters.at(rng.bounded(int(letters.size())));
        return s;
    };
    for (const TFontCase& f : kFonts) {
        SCOPED_TRACE(std::string(f.family) + " " + std::to_string(f.size) + " width " + std::to_string(f.width));
        const TRepMemoView memo = memoFor(f);
        const QString texts[] = {
            run(5000, alphabet),
            normalText(rng, 700) + run(3000, alphabet) + QLatin1Char(' ') + normalText(rng, 2000),
            normalText(rng, 1500) + QLatin1Char(' ') + run(2500, alphabet),
            QStringLiteral("http://example.org/") + run(1200, alphabet) + QStringLiteral("?a=1&b=") + run(900, alphabet) +
                QLatin1Char('\n') + run(3000, QStringLiteral("il.")),
        };
        for (const QString& text : texts)
            expectWholeParagraphLines(memo, text);
    }
}

// A script as the texts below use it: the graphemes its words are made of
// (letters with their marks, syllables, whole words now and then, surrogate
// pairs), what stands between words ("" where the script is written
// without spaces), and a font. The machine has fonts for Latin, Cyrillic,
// Greek, Arabic and Hebrew (DejaVu); for Thai, Chinese, Japanese, Korean
// and emoji it has none, and what Qt does with its fallback is compared.
struct TScriptCase {
    const char* name;
    const char* family;
    QStringList letters;
    QString space;
};

QStringList graphemes(const QString& text) {
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype at = finder.toNextBoundary(); at >= 0; at = finder.toNextBoundary()) {
        out << text.mid(start, at - start);
        start = at;
    }
    return out;
}

const std::vector<TScriptCase>& scriptCases() {
    static const std::vector<TScriptCase> cases = {
        {"Latin with combining marks", "DejaVu Serif",
         graphemes(QStringLiteral("abcdefghijklmnoprstuvwyz")) +
             QStringList{QStringLiteral("e\u0301"), QStringLiteral("a\u0300"), QStringLiteral("o\u0308\u0304"),
                         QStringLiteral("u\u031B\u0323"), QStringLiteral("c\u0327"), QStringLiteral("n\u0303"),
                         QStringLiteral("fi"), QStringLiteral("ffl"), QStringLiteral("AV"), QStringLiteral("To")},
         QStringLiteral(" ")},
        {"Cyrillic and Greek", "DejaVu Sans",
         graphemes(QStringLiteral("абвгдежзийклмнопрстуфхцчшщъыьэюяЖШЩЮαβγδεζηθικλμνξπρστυφχψωΩ")) +
             QStringList{QStringLiteral("й"), QStringLiteral("ё"), QStringLiteral("и\u0306")},
         QStringLiteral(" ")},
        {"Chinese and Japanese", "DejaVu Sans",
         graphemes(QStringLiteral("中文字体排版测试報告書類日本語のテキストをかなカナ漢字で書く。、「」")),
         QString()},
        {"Thai without spaces", "DejaVu Sans",
         graphemes(QStringLiteral("กขคงจฉชซญดตถทนบปผพฟภมยรลวศษสหอฮะาำเแโใไ")) +
             QStringList{QStringLiteral("กิ"), QStringLiteral("ที่"), QStringLiteral("น้ำ"), QStringLiteral("สุ"),
                         QStringLiteral("ภาษา"), QStringLiteral("ไทย"), QStringLiteral("สวัสดี"),
                         QStringLiteral("โรงเรียน"), QStringLiteral("มหาวิทยาลัย"), QStringLiteral("ประเทศ")},
         QString()},
        {"Arabic", "DejaVu Sans",
         graphemes(QStringLiteral("ابتثجحخدذرزسشصضطظعغفقكلمنهوي")) +
             QStringList{QStringLiteral("لا"), QStringLiteral("بَ"), QStringLiteral("سِّ"), QStringLiteral("ة"),
                         QStringLiteral("ى"), QStringLiteral("ء"), QStringLiteral("٣")},
         QStringLiteral(" ")},
        {"Hebrew", "DejaVu Sans",
         graphemes(QStringLiteral("אבגדהוזחטיכלמנסעפצקרשתךםןףץ")) +
             QStringList{QStringLiteral("שָׁ"), QStringLiteral("בּ"), QStringLiteral("לֹ"), QStringLiteral("׳")},
         QStringLiteral(" ")},
        {"Mixed directions", "DejaVu Sans",
         graphemes(QStringLiteral("abcxyzABCабвжابتسلمنאבגשת0123456789()[]-.,:")), QStringLiteral(" ")},
        {"Korean", "DejaVu Sans", graphemes(QStringLiteral("한국어로쓴보고서의문단을나누는시험입니다가나다라마바사")),
         QStringLiteral(" ")},
        {"Emoji and surrogate pairs", "DejaVu Sans",
         graphemes(QStringLiteral("😀👍🏽👨‍👩‍👧🇩🇪🇫🇷❤️𝐀𝐁𝑥𝑦𝟘𝟙𐐷𐐸ab")), QStringLiteral(" ")},
        {"Tabs and soft hyphens", "DejaVu Sans Mono",
         graphemes(QStringLiteral("abcdefghijklmnopqrstuvwxyzабвгдежзийклмнопрстуфхцчшщ")) +
             QStringList{QStringLiteral("\u00AD")},
         QStringLiteral("\t")},
    };
    return cases;
}

// Graphemes of the script until the text is n characters long.
QString run(QRandomGenerator& rng, const QStringList& letters, int n) {
    QString s;
    while (s.size() < n)
        s += letters.at(rng.bounded(int(letters.size())));
    return s;
}

// Words of 1 to 12 graphemes with the script's space between them.
QString words(QRandomGenerator& rng, const TScriptCase& script, int n) {
    QString s;
    while (s.size() < n) {
        s += run(rng, script.letters, 1 + int(rng.bounded(12)));
        s += script.space;
    }
    return s;
}

// Each script in words, with a piece longer than many lines among them (for
// Chinese, Japanese and Thai: a run without spaces, broken where their
// rules allow), a paragraph that is one piece longer than the 4,096
// characters QTextLayout shapes at a time, and words after a line feed.
TEST(LineBreaks, EveryScriptBreaksAsAWholeParagraphLayoutBreaksIt) {
    QRandomGenerator rng(31);
    for (const TScriptCase& script : scriptCases()) {
        for (const double width : {66.0, 300.0, 700.0}) {
            SCOPED_TRACE(std::string(script.name) + " width " + std::to_string(width));
            const TRepMemoView memo = memoFor({script.family, 10, false, false, width});
            const QString texts[] = {
                words(rng, script, 700) + run(rng, script.letters, 2500) + script.space + words(rng, script, 1200),
                run(rng, script.letters, 5000) + QLatin1Char('\n') + words(rng, script, 400),
            };
            for (const QString& text : texts)
                expectWholeParagraphLines(memo, text);
        }
    }
}

} // namespace
