// Wrapping a label's text: the same lines as the straightforward wrap that
// measures every candidate line whole, with work that grows with the text
// only, never with its square.
#include "olap/grid/internalgrid.h"
#include "olap/grid/wraptext.h"

#include <QFont>
#include <QFontMetrics>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace tamsel::olap;

namespace {

// The straightforward wrap: each word measured whole, a word too wide cut
// by trying ever longer prefixes, the rest copied after every line.
QStringList ReferenceWrap(const QString& text, int width, const TTextWidth& widthOf) {
    QStringList lines;
    auto fits = [&](const QString& s) { return widthOf(s) < width; };
    QString line;
    QString rest = text;
    while (!rest.isEmpty()) {
        const qsizetype space = rest.indexOf(QLatin1Char(' '));
        const QString word = space < 0 ? rest : rest.left(space);
        if (fits(word)) {
            const QString joined = (line + QLatin1Char(' ') + word).trimmed();
            if (fits(joined)) {
                line = joined;
                rest = space < 0 ? QString() : rest.mid(space + 1).trimmed();
            } else {
                lines << line;
                line.clear();
            }
            continue;
        }
        if (!line.isEmpty()) {
            lines << line;
            line.clear();
        }
        qsizetype k = 0;
        while (k < word.size() && fits(word.left(k + 1)))
            ++k;
        if (k == 0)
            break;
        lines << word.left(k);
        rest = rest.mid(k);
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

QString Letters(int length, int wordLength) {
    QString s;
    for (int i = 0; i < length; ++i)
        s += wordLength > 0 && i % wordLength == wordLength - 1 ? QChar(u' ') : QChar(u'а' + i % 32);
    return s;
}

}  // namespace

TEST(WrapText, GivesTheLinesOfTheStraightforwardWrap) {
    QFont font;
    font.setPixelSize(12);
    const QFontMetrics fm(font);
    const TTextWidth widthOf = [&fm](const QString& s) { return fm.horizontalAdvance(s); };
    QStringList texts{
        QString(),
        QStringLiteral("   "),
        QStringLiteral("aaa bbb ccc"),
        QStringLiteral("  leading and trailing blanks  "),
        QStringLiteral("blanks   between \t\ttabs after a blank\tand inside"),
        QStringLiteral("Итого по группе товаров «Электроника» за квартал"),
        QStringLiteral("short averyveryveryverylongwordthatneverfitsanywhere short again"),
        QStringLiteral("W") + QString(300, QChar(u'i')) + QStringLiteral(" iii ") + QString(200, QChar(u'W')),
        Letters(600, 0),
        Letters(600, 9),
    };
    // Random texts of letters of different widths, blanks and tabs.
    QRandomGenerator random(59);
    const QString alphabet = QStringLiteral("iIlWmMшЖщ.,-1     \t");
    for (int i = 0; i < 200; ++i) {
        QString s;
        const int length = int(random.bounded(120));
        for (int k = 0; k < length; ++k)
            s += alphabet[int(random.bounded(int(alphabet.size())))];
        texts << s;
    }
    for (const QString& text : texts)
        for (const int width : {1, 4, 9, 30, 61, 150, 400}) {
            const QStringList lines = TInternalGrid::WrapText(text, width, fm);
            EXPECT_EQ(lines, ReferenceWrap(text, width, widthOf)) << width << " «" << text.toStdString() << "»";
            for (const QString& line : lines)
                EXPECT_LT(fm.horizontalAdvance(line), width) << line.toStdString();
        }
}

TEST(WrapText, NeverCutsACharacterInHalf) {
    QFont font;
    font.setPixelSize(12);
    const QFontMetrics fm(font);
    QString rockets;
    for (int i = 0; i < 40; ++i)
        rockets += QStringLiteral("🚀");
    const QStringList lines = TInternalGrid::WrapText(rockets, fm.horizontalAdvance(QStringLiteral("🚀🚀🚀")) + 1, fm);
    EXPECT_GT(lines.size(), 1);
    EXPECT_EQ(lines.join(QString()), rockets);
    for (const QString& line : lines)
        EXPECT_FALSE(line.front().isLowSurrogate() || line.back().isHighSurrogate()) << line.toStdString();
}

// The characters measured for each character of a text stay the same when
// the text grows tenfold: a long name without blanks (each line cut out of
// one word) and a long name of words.
TEST(WrapText, MeasuresAboutTheSameForEachCharacterOfAnyLength) {
    qint64 measured = 0;
    const TTextWidth widthOf = [&measured](const QString& s) {
        measured += s.size();
        return 7 * int(s.size());
    };
    for (const int wordLength : {0, 8}) {
        double perCharacter[2] = {0, 0};
        int i = 0;
        for (const int length : {4000, 40000}) {
            const QString text = Letters(length, wordLength);
            measured = 0;
            const QStringList lines = WrapTextLines(text, 100, widthOf);
            EXPECT_EQ(lines.join(wordLength ? QStringLiteral(" ") : QString()), text.trimmed());
            perCharacter[i++] = double(measured) / length;
        }
        EXPECT_LT(perCharacter[1], 1.5 * perCharacter[0]) << "words of " << wordLength << ": " << perCharacter[0]
                                                           << " and " << perCharacter[1] << " per character";
    }
}
