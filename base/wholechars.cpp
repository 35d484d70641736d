/*
 * Finds grapheme-cluster boundaries with QTextBoundaryFinder: CharacterStarts lists every boundary
 * from 0 to the text's size, and LeftWholeCharacters moves a cut back to the nearest boundary at
 * or before it.
 */
#include "base/wholechars.h"

#include <QTextBoundaryFinder>

namespace tamsel::base {

std::vector<qsizetype> CharacterStarts(QStringView text) {
    std::vector<qsizetype> starts{0};
    if (text.isEmpty())
        return starts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        starts.push_back(at);
    // The finder ends at the text's end; a text it could not read still
    // ends there.
    if (starts.back() != text.size())
        starts.push_back(text.size());
    return starts;
}

QStringView LeftWholeCharacters(QStringView text, qsizetype units) {
    if (units >= text.size())
        return text;
    if (units <= 0)
        return text.first(0);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(units);
    // A cut inside a cluster falls back to the previous boundary: in "e", U+0301, "x" the
    // boundaries are 0, 2 and 3, so units 1 gives 0; the max turns a finder answer of -1 into an
    // empty start.
    const qsizetype cut = finder.isAtBoundary() ? units : finder.toPreviousBoundary();
    return text.first(std::max<qsizetype>(cut, 0));
}

} // namespace tamsel::base
