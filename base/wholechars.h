// Cutting texts between whole characters: never inside a surrogate pair,
// never between a letter and its combining marks, nor inside any other
// cluster that a reader sees as one character (Unicode's grapheme
// clusters, as QTextBoundaryFinder finds them). What a file writer cuts
// to a width or a length is cut here, so that no half of a character
// reaches a file.
//
// This header sits below every component: it needs Qt Core only.
#pragma once

#include <QStringView>

#include <vector>

namespace tamsel::base {

// Where the text's characters start, followed by its size: 0, ...,
// text.size(); an empty text gives {0}. Character i is [at[i], at[i + 1]).
std::vector<qsizetype> CharacterStarts(QStringView text);

// The longest start of text that holds at most units 16-bit units and ends
// between two whole characters (empty when even the first is longer).
QStringView LeftWholeCharacters(QStringView text, qsizetype units);

} // namespace tamsel::base
