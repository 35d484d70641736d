// Breaking one paragraph of a memo's text into lines of a width, in time
// linear in the paragraph.
//
// The lines are those QTextLayout makes with WrapAtWordBoundaryOrAnywhere
// over the whole paragraph, and one QTextLayout over the whole paragraph
// makes them, so its shaping, bidi levels and break opportunities (Thai
// ones found by dictionary) are always the paragraph's own. What changes is
// only how a line is asked for when it starts inside a piece that no break
// opportunity divides and that is wider than the line: QTextLayout would
// measure all the rest of the piece, find that it does not fit, and lay the
// line out again breaking anywhere; for every line cut from a long piece
// that takes time growing with the square of the piece. Such a line is laid
// out breaking anywhere straight away, which is the line QTextLayout ends
// with, and laid out again at word boundaries whenever the rest of the piece
// turns out to fit. A paragraph without long pieces is laid out exactly as
// a plain QTextLayout does it.
#pragma once

#include <QStringView>
#include <utility>
#include <vector>

class QFont;
class QPaintDevice;

namespace tamsel::report {

// Appends the lines of paragraph (which holds no line feed) as start and
// length, counted from the paragraph's start, to lines.
void RepBreakParagraph(QStringView paragraph, const QFont& font, const QPaintDevice* device, double width,
                       std::vector<std::pair<int, int>>& lines);

} // namespace tamsel::report
