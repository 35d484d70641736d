// Breaking a label's text into the lines of its cell, in time that grows
// with the length of the text.
//
// The text is broken at blanks into lines narrower than the width; a word
// too wide for any line is broken between characters (never inside a
// surrogate pair); when not even one character fits, wrapping stops and the
// lines made so far are the result. Blanks at the start and end of a line
// are left out, and the blanks after a blank are skipped.
//
// A long word costs as much as its lines: each line cut out of it measures
// prefixes about as long as the line (found from the last line's length
// outwards), never the rest of the word, and the text is walked by
// position, never copied. Widths are taken to grow with the prefix, as text
// widths do.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

namespace tamsel::olap {

// The width of a text in the units of the line width (pixels of a font).
using TTextWidth = std::function<int(const QString& text)>;

QStringList WrapTextLines(QStringView text, int width, const TTextWidth& widthOf);

}  // namespace tamsel::olap
