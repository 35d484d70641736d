#include "olap/grid/wraptext.h"

#include <algorithm>

namespace tamsel::olap {

namespace {

// The prefixes of one word measured against the width.
class TPrefixFit {
public:
    TPrefixFit(QStringView word, int width, const TTextWidth& widthOf)
        : word_(word), width_(width), widthOf_(widthOf) {}

    // The length of the longest prefix narrower than the width, starting
    // the search at guess: the guess and its neighbours first, then steps
    // that double until the boundary is passed, then halving between the
    // last prefix that fits and the first that does not. A surrogate pair
    // cut by the boundary is left whole to the next line.
    qsizetype Longest(qsizetype guess) const {
        const qsizetype n = word_.size();
        if (n == 0)
            return 0;
        qsizetype fitting = 0;  // the empty prefix always fits (width > 0)
        qsizetype tooWide = n + 1;
        const qsizetype start = std::clamp<qsizetype>(guess, 1, n);
        if (fits(start)) {
            fitting = start;
            for (qsizetype step = 1; fitting < n; step *= 2) {
                const qsizetype next = std::min(n, fitting + step);
                if (!fits(next)) {
                    tooWide = next;
                    break;
                }
                fitting = next;
            }
            if (fitting == n)
                return n;
        } else {
            tooWide = start;
            for (qsizetype step = 1; tooWide > 1; step *= 2) {
                const qsizetype next = std::max<qsizetype>(0, tooWide - step);
                if (next == 0 || fits(next)) {
                    fitting = next;
                    break;
                }
                tooWide = next;
            }
        }
        while (tooWide - fitting > 1) {
            const qsizetype middle = fitting + (tooWide - fitting) / 2;
            if (fits(middle))
                fitting = middle;
            else
                tooWide = middle;
        }
        if (fitting > 0 && fitting < n && word_[fitting - 1].isHighSurrogate() && word_[fitting].isLowSurrogate())
            --fitting;
        return fitting;
    }

private:
    bool fits(qsizetype length) const { return widthOf_(word_.left(length).toString()) < width_; }

    QStringView word_;
    int width_;
    const TTextWidth& widthOf_;
};

}  // namespace

QStringList WrapTextLines(QStringView text, int width, const TTextWidth& widthOf) {
    QStringList lines;
    if (width <= 0)
        return lines;  // nothing is narrower than that
    const auto fits = [&](const QString& s) { return widthOf(s) < width; };
    // The text still to place is [at, end); a blank of it is at nextBlank
    // (or none when nextBlank is end), found once per word.
    qsizetype at = 0, end = text.size();
    qsizetype nextBlank = -1;
    qsizetype guess = 16;  // characters of a line, from the last one cut
    QString line;
    while (at < end) {
        if (nextBlank < at) {
            nextBlank = text.indexOf(u' ', at);
            if (nextBlank < 0 || nextBlank > end)
                nextBlank = end;
        }
        const QStringView word = text.mid(at, nextBlank - at);
        const qsizetype fitting = TPrefixFit(word, width, widthOf).Longest(guess);
        if (fitting == word.size()) {
            QString joined = line;
            joined += u' ';
            joined += word;
            joined = joined.trimmed();
            if (fits(joined)) {
                line = joined;
            } else {
                lines << line;
                line = word.trimmed().toString();
            }
            // Past the word and its blank; blanks after it, and those at the
            // end of the text, are no part of any line.
            if (nextBlank == end) {
                at = end;
            } else {
                at = nextBlank + 1;
                while (at < end && text[at].isSpace())
                    ++at;
                while (end > at && text[end - 1].isSpace())
                    --end;
            }
            continue;
        }
        if (!line.isEmpty()) {
            lines << line;
            line.clear();
        }
        if (fitting == 0)
            break;
        lines << word.left(fitting).toString();
        at += fitting;
        guess = fitting;
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

}  // namespace tamsel::olap
