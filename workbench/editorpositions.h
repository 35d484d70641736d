// Positions in an editor control.
//
// The editor control counts positions in bytes of its UTF-8 text, while the
// script engine, the status bar and the go-to dialog count UTF-16
// characters from 0 (a Cyrillic letter is two bytes and one character).
// Every position that passes between the two goes through these routines.
#pragma once

class QsciScintilla;

namespace tamsel::workbench {

// The character position of a byte position (clipped to the text).
int CharPosFromByte(const QsciScintilla* editor, long bytePos);
// The byte position of a character position; positions past the end give
// the end, negative ones 0.
long BytePosFromChar(const QsciScintilla* editor, int charPos);

// The start of the selection (the caret when nothing is selected), in characters.
int SelectionStartChar(const QsciScintilla* editor);
// Moves the caret to a character position with nothing selected, and
// scrolls it into view.
void SetCaretChar(QsciScintilla* editor, int charPos);

// The caret's line and column, both from 1; the column counts characters.
struct TCaretPlace {
    int Line = 1;
    int Column = 1;
};
TCaretPlace CaretPlace(const QsciScintilla* editor);

} // namespace tamsel::workbench
