// Breaking one paragraph of a memo's text into lines of a width, in time
// linear in the paragraph.
//
// The lines are those QTextLayout makes with WrapAtWordBoundaryOrAnywhere
// over the whole paragraph: at word boundaries, a word wider than the line
// broken where it must. QTextLayout takes time that grows with the square
// of such a word, though (each line it cuts from the word measures all the
// rest of the word first), so a paragraph holding one is laid out a window
// of text at a time instead: each window starts where a line starts and
// gives the lines that the text beyond it cannot change (all but its last
// two). A paragraph without such a word is laid out whole, as before, so
// its lines are exactly what they were.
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
