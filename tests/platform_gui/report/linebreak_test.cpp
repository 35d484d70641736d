// The lines a stretched memo's text is broken into: exactly those one
// QTextLayout over each whole paragraph gives (the way the engine has always
// broken them), for texts of words of normal length in several fonts and
// widths, and for texts holding words wider than a line, which the engine
// now lays out a window at a time.
#include "platform/report/reprender.h"
#include "platform/report/repviews.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QRandomGenerator>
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
        for (const QString& text : texts) {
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
    }
}

} // namespace
