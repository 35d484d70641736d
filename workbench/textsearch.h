// Find and replace in an editor control, shared by the script editor and
// the tracer.
//
// The options live in data::TextSearchOptions() for the whole program run
// (the dialogs' defaults in every window); each window keeps its own
// search-from-caret flag, False until its first dialog search, so its first
// repeated search covers the whole text.
//
// Matching works on the text as characters, with Unicode case folding and
// word boundaries (Cyrillic letters match without regard to case, which the
// control's own byte search does not do); positions are handed to the
// control as bytes.
//
// A search covers the whole text, or the selection with "selected only",
// from its start (its end backwards) or, with the window's flag on, from
// the caret. A find selects the next hit. A replace walks every hit and
// asks for each one (replace, skip, replace all the rest, cancel) unless
// the hit already equals the replacement, in which case it is left alone
// unasked; one undo takes back the whole run. A search without any hit
// beeps and collapses the selection.
#pragma once

#include <QString>
#include <functional>

class QsciScintilla;
class QWidget;

namespace tamsel::workbench {

// The find dialog (replace off) or the replace dialog for the window's
// editor; on OK the options are stored and, with a search text, the search
// runs and the window's flag turns on. Returns the hits (0 after Cancel).
int OpenSearchDialog(QWidget* window, QsciScintilla* editor, bool& searchFromCaret, bool replace);

// One search run with the stored options; returns the number of hits.
int ExecuteSearch(QWidget* window, QsciScintilla* editor, bool searchFromCaret, bool replace, bool backward);

// The confirmation of one hit (byte positions of the editor): places the
// shared dialog beside the hit and asks. Returns a TConfirmAnswer.
int ConfirmReplace(QWidget* window, QsciScintilla* editor, const QString& searchText, long hitStart);

// The sound of a search without hits (QApplication::beep unless replaced).
void SearchBeep();
void SetSearchBeep(std::function<void()> beep);

} // namespace tamsel::workbench
