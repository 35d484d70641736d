#include "platform/report/replinebreak.h"

#include <QTextBoundaryFinder>
#include <QTextLayout>

namespace tamsel::report {

namespace {

// A line that starts at most this many characters before the end of its
// piece is asked for the plain way: measuring the rest of so short a piece
// costs little.
constexpr qsizetype kLongPiece = 64;

// How many characters that take room of their own must follow the point
// where a line cut anywhere stopped before the rest of the piece certainly
// does not fit either: more than any glyph's overhang past its advance.
constexpr int kSpacingAfterCut = 4;

bool isHangul(QChar c) { return c.script() == QChar::Script_Hangul; }

// Whether some run of the paragraph without white space is longer than
// kLongPiece, so that the paragraph may hold a long piece at all.
bool mayHoldLongPiece(QStringView paragraph) {
    qsizetype run = 0;
    for (const QChar c : paragraph) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > kLongPiece)
            return true;
    }
    return false;
}

// Where QTextLayout may end a word before trying whether it fits: at every
// line break opportunity and before every white space character, in
// ascending order. Places where it does not are harmless (they only make a
// piece look shorter); a place it does and this list lacked would be wrong.
// QTextLayout keeps Korean syllables together (Korean breaks at spaces),
// where the boundary finder offers a break between any two: those are left
// out, so that a long run of them is a long piece as it is for the layout.
std::vector<qsizetype> wordEnds(QStringView paragraph) {
    std::vector<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, paragraph);
    qsizetype space = 0;
    for (qsizetype at = finder.toNextBoundary(); at >= 0; at = finder.toNextBoundary()) {
        for (; space < at; ++space)
            if (paragraph.at(space).isSpace() && (ends.empty() || ends.back() < space))
                ends.push_back(space);
        if (at < paragraph.size() && isHangul(paragraph.at(at - 1)) && isHangul(paragraph.at(at)))
            continue;
        if (ends.empty() || ends.back() < at)
            ends.push_back(at);
    }
    return ends;
}

// Whether [from, to) holds kSpacingAfterCut characters that take room of
// their own (marks, format characters and the second halves of surrogate
// pairs may take none), looking no further than a few dozen characters.
bool goesOnPast(QStringView paragraph, qsizetype from, qsizetype to) {
    int spacing = 0;
    for (qsizetype at = from; at < to && at < from + 8 * kSpacingAfterCut; ++at) {
        const QChar c = paragraph.at(at);
        if (c.isLowSurrogate())
            continue;
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && at + 1 < paragraph.size() && paragraph.at(at + 1).isLowSurrogate())
            code = QChar::surrogateToUcs4(c, paragraph.at(at + 1));
        switch (QChar::category(code)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
        case QChar::Other_Format:
            break;
        default:
            if (++spacing >= kSpacingAfterCut)
                return true;
        }
    }
    return false;
}

} // namespace

void RepBreakParagraph(QStringView paragraph, const QFont& font, const QPaintDevice* device, double width,
                       std::vector<std::pair<int, int>>& lines) {
    QTextOption atWords;
    atWords.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextOption anywhere = atWords;
    anywhere.setWrapMode(QTextOption::WrapAnywhere);
    const bool pieces = mayHoldLongPiece(paragraph);
    const std::vector<qsizetype> ends = pieces ? wordEnds(paragraph) : std::vector<qsizetype>();
    size_t next = 0;

    QTextLayout layout(paragraph.toString(), font, const_cast<QPaintDevice*>(device));
    layout.setTextOption(atWords);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        const qsizetype start = line.textStart();
        while (next < ends.size() && ends[next] <= start)
            ++next;
        const qsizetype pieceEnd = next < ends.size() ? ends[next] : paragraph.size();
        if (pieces && pieceEnd - start > kLongPiece) {
            // Asked for this line at word boundaries, QTextLayout would
            // measure all the rest of the piece, find it too wide and lay
            // the line out again breaking anywhere: that line, directly.
            layout.setTextOption(anywhere);
            line.setLineWidth(width);
            layout.setTextOption(atWords);
            // Cut close to the piece's end, or past it: the rest of the
            // piece may fit after all, and the line is then the one made at
            // word boundaries (measuring that short rest costs little).
            if (!goesOnPast(paragraph, start + line.textLength(), pieceEnd))
                line.setLineWidth(width);
        } else {
            line.setLineWidth(width);
        }
        lines.push_back({int(start), line.textLength()});
    }
    layout.endLayout();
}

} // namespace tamsel::report
