/*
 * Converts between the control's UTF-8 byte positions and UTF-16 character positions by asking
 * Scintilla to count code units. The selection, caret and line/column helpers are built on those
 * two conversions.
 */
#include "workbench/editorpositions.h"

#include <Qsci/qsciscintilla.h>
#include <algorithm>

namespace tamsel::workbench {

namespace {

// Sends a message through a const editor with zero defaults for both parameters.
long send(const QsciScintilla* editor, unsigned int msg, unsigned long w = 0, long l = 0) {
    return editor->SendScintilla(msg, w, l);
}

} // namespace

int CharPosFromByte(const QsciScintilla* editor, long bytePos) {
    const long length = send(editor, QsciScintillaBase::SCI_GETLENGTH);
    // Clipping first keeps the count inside the text; a byte position of 50 in 30 bytes of text
    // counts up to byte 30.
    bytePos = std::clamp(bytePos, 0L, length);
    return int(send(editor, QsciScintillaBase::SCI_COUNTCODEUNITS, 0, bytePos));
}

long BytePosFromChar(const QsciScintilla* editor, int charPos) {
    if (charPos <= 0)
        return 0;
    const long length = send(editor, QsciScintillaBase::SCI_GETLENGTH);
    // A position at or past the total character count maps straight to the end.
    if (charPos >= send(editor, QsciScintillaBase::SCI_COUNTCODEUNITS, 0, length))
        return length;
    // Steps charPos code units forward from byte 0; for the text "Яa", character 1 gives byte 2.
    return send(editor, QsciScintillaBase::SCI_POSITIONRELATIVECODEUNITS, 0, charPos);
}

int SelectionStartChar(const QsciScintilla* editor) {
    return CharPosFromByte(editor, send(editor, QsciScintillaBase::SCI_GETSELECTIONSTART));
}

void SetCaretChar(QsciScintilla* editor, int charPos) {
    const long pos = BytePosFromChar(editor, charPos);
    // Puts both the anchor and the caret at pos, so nothing stays selected.
    editor->SendScintilla(QsciScintillaBase::SCI_SETEMPTYSELECTION, pos);
    editor->SendScintilla(QsciScintillaBase::SCI_SCROLLCARET);
}

TCaretPlace CaretPlace(const QsciScintilla* editor) {
    const long caret = send(editor, QsciScintillaBase::SCI_GETCURRENTPOS);
    const long line = send(editor, QsciScintillaBase::SCI_LINEFROMPOSITION, caret);
    const long lineStart = send(editor, QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    TCaretPlace place;
    place.Line = int(line) + 1;
    // Counts code units from the line's first byte to the caret, then adds 1. A caret after "Яa"
    // gives column 3, although it is 3 bytes in.
    place.Column = int(send(editor, QsciScintillaBase::SCI_COUNTCODEUNITS, lineStart, caret)) + 1;
    return place;
}

} // namespace tamsel::workbench
