/*
 * Text search and replace for the QScintilla editors. OpenSearchDialog loads the shared search
 * options into a find or replace dialog, stores the user's choices back and runs ExecuteSearch.
 * ExecuteSearch searches a QString copy of the editor's text in characters and converts positions
 * to the control's byte positions for selection and replacement. Replacement asks through
 * ConfirmReplace at each hit until the user answers yes to all, and all changes of one run form a
 * single undo step. When nothing is found, SearchBeep sounds, and a hook set by SetSearchBeep can
 * take its place.
 */
#include "workbench/textsearch.h"

#include "data/toolbarutils.h"
#include "workbench/editorpositions.h"
#include "workbench/searchdialogs.h"

#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QRect>
#include <memory>

namespace tamsel::workbench {

namespace {

using Sci = QsciScintillaBase;

// A function-local static created on first use; while it is empty, the system beep is used.
std::function<void()>& beepHook() {
    static std::function<void()> hook;
    return hook;
}

long sciSend(QsciScintilla* e, unsigned int msg, unsigned long w = 0, long l = 0) { return e->SendScintilla(msg, w, l); }

// Word characters for whole-word matching are letters and digits of any script, plus the
// underscore.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// The next hit of what in text within [scopeStart, scopeEnd) (characters):
// forward the first one starting at pos or later, backward the last one
// ending at pos or earlier. Case folding and word boundaries follow the
// Unicode rules of QString, so Cyrillic letters match without regard to case.
qsizetype findHit(const QString& text, const QString& what, qsizetype pos, qsizetype scopeStart, qsizetype scopeEnd,
                  bool backward, Qt::CaseSensitivity cs, bool wholeWords) {
    const qsizetype n = what.size();
    // A hit is a whole word when neither the character before it nor the one after it, where there
    // is one, is a word character.
    const auto wholeWordAt = [&](qsizetype at) {
        return (at == 0 || !isWordChar(text.at(at - 1))) && (at + n >= text.size() || !isWordChar(text.at(at + n)));
    };
    if (!backward) {
        // Forward, indexOf starts at the later of pos and scopeStart. A hit that would cross
        // scopeEnd ends the search, and a hit failing the word test moves the search on by one
        // character.
        for (qsizetype at = text.indexOf(what, std::max(pos, scopeStart), cs); at >= 0 && at + n <= scopeEnd;
             at = text.indexOf(what, at + 1, cs))
            if (!wholeWords || wholeWordAt(at))
                return at;
        return -1;
    }
    // Backward, the search looks for the latest start whose hit still ends by pos. With pos 10,
    // scopeEnd 20 and a 3-character pattern, lastIndexOf searches from 7, so a hit at 7..10 is
    // found but one at 8 is not.
    qsizetype from = std::min(pos, scopeEnd) - n;
    while (from >= scopeStart) {
        const qsizetype at = text.lastIndexOf(what, from, cs);
        if (at < scopeStart)
            return -1;
        if (!wholeWords || wholeWordAt(at))
            return at;
        // A hit rejected as part of a word makes the search go on from one character before it.
        from = at - 1;
    }
    return -1;
}

void showHit(QsciScintilla* e, long start, long end, bool backward) {
    // The caret goes to the far end in the search's direction, where the
    // next repeated search starts.
    if (backward)
        sciSend(e, Sci::SCI_SETSEL, end, start);
    else
        sciSend(e, Sci::SCI_SETSEL, start, end);
    sciSend(e, Sci::SCI_SCROLLCARET);
}

} // namespace

void SearchBeep() {
    if (beepHook())
        beepHook()();
    else
        QApplication::beep();
}

void SetSearchBeep(std::function<void()> beep) { beepHook() = std::move(beep); }

int OpenSearchDialog(QWidget* window, QsciScintilla* editor, bool& searchFromCaret, bool replace) {
    data::TTextSearchOptions& o = data::TextSearchOptions();
    // The replace dialog derives from the search dialog, so one pointer serves both; replaceDialog
    // is null for a plain find.
    std::unique_ptr<TTextSearchDialog> dialog(replace ? new TTextReplaceDialog(window) : new TTextSearchDialog(window));
    auto* replaceDialog = replace ? static_cast<TTextReplaceDialog*>(dialog.get()) : nullptr;
    dialog->SetBackward(o.Backward);
    dialog->SetCaseSensitive(o.CaseSensitive);
    dialog->SetFromCursor(o.FromCaret);
    dialog->SetSelectedOnly(o.SelectedOnly);
    dialog->SetSearchText(o.SearchText);
    dialog->SetSearchHistory(o.SearchHistory);
    if (replaceDialog) {
        replaceDialog->SetReplaceText(o.ReplaceText);
        replaceDialog->SetReplaceHistory(o.ReplaceHistory);
    }
    dialog->SetWholeWords(o.WholeWords);
    // A cancelled dialog leaves the stored options unchanged and searches nothing.
    if (RunTextToolDialog(*dialog) != QDialog::Accepted)
        return 0;
    o.Backward = dialog->GetBackward();
    o.CaseSensitive = dialog->GetCaseSensitive();
    o.FromCaret = dialog->GetFromCursor();
    o.SelectedOnly = dialog->GetSelectedOnly();
    o.WholeWords = dialog->GetWholeWords();
    o.SearchText = dialog->GetSearchText();
    o.SearchHistory = dialog->GetSearchHistory();
    if (replaceDialog) {
        o.ReplaceText = replaceDialog->GetReplaceText();
        o.ReplaceHistory = replaceDialog->GetReplaceHistory();
    }
    // The dialog is destroyed before the search starts; replacements are confirmed through a
    // separate dialog.
    dialog.reset();
    searchFromCaret = o.FromCaret;
    if (o.SearchText.isEmpty())
        return 0;
    const int hits = ExecuteSearch(window, editor, searchFromCaret, replace, o.Backward);
    // After the first search, later searches driven by the caller's flag go on from the caret.
    searchFromCaret = true;
    return hits;
}

int ExecuteSearch(QWidget* window, QsciScintilla* editor, bool searchFromCaret, bool replace, bool backward) {
    const data::TTextSearchOptions o = data::TextSearchOptions();
    // The search works on the text in characters; the control is told byte
    // positions.
    QString text = editor->text();
    const auto charOf = [editor](long byte) { return qsizetype(CharPosFromByte(editor, byte)); };
    const qsizetype selStart = charOf(sciSend(editor, Sci::SCI_GETSELECTIONSTART));
    const qsizetype selEnd = charOf(sciSend(editor, Sci::SCI_GETSELECTIONEND));
    // The scope: the selection or the whole text. Within a selection the
    // search always starts at its edge.
    const bool inSelection = o.SelectedOnly && selStart != selEnd;
    const qsizetype scopeStart = inSelection ? selStart : 0;
    qsizetype scopeEnd = inSelection ? selEnd : text.size();
    // With a selection scope, or when the caller asks for the whole scope, the search starts at
    // the scope's edge instead of the caret.
    const bool entireScope = !searchFromCaret || inSelection;
    // A find from the caret passes over the hit selected now; a replace
    // starts with it.
    qsizetype pos;
    // Forward, with a from-caret search and a selection of 5..8, a find starts at 8 and a replace
    // starts at 5, so the selected hit itself is offered first.
    if (backward)
        pos = entireScope ? scopeEnd : (replace ? selEnd : selStart);
    else
        pos = entireScope ? scopeStart : (replace ? selStart : selEnd);

    const Qt::CaseSensitivity cs = o.CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const qsizetype length = o.SearchText.size();
    int hits = 0;
    bool replaceAll = false;
    bool undoGroup = false;
    // An empty search text never enters the loop.
    while (length > 0) {
        const qsizetype at = findHit(text, o.SearchText, pos, scopeStart, scopeEnd, backward, cs, o.WholeWords);
        if (at < 0)
            break;
        ++hits;
        showHit(editor, BytePosFromChar(editor, int(at)), BytePosFromChar(editor, int(at + length)), backward);
        if (!replace)
            break;
        int answer = caYes;
        if (!replaceAll) {
            // A hit that already equals the replacement is skipped without asking.
            if (text.mid(at, length) == o.ReplaceText)
                answer = caNo;
            else
                answer = ConfirmReplace(window, editor, o.SearchText, BytePosFromChar(editor, int(at)));
        }
        if (answer == caYesToAll)
            replaceAll = true;
        if (answer == caYes || answer == caYesToAll) {
            if (!undoGroup) {
                // One undo group spans all replacements of this run, so a single undo takes them
                // all back.
                sciSend(editor, Sci::SCI_BEGINUNDOACTION);
                undoGroup = true;
            }
            const long from = BytePosFromChar(editor, int(at));
            sciSend(editor, Sci::SCI_SETTARGETSTART, from);
            sciSend(editor, Sci::SCI_SETTARGETEND, BytePosFromChar(editor, int(at + length)));
            const QByteArray replacement = o.ReplaceText.toUtf8();
            // SCI_REPLACETARGET takes the UTF-8 byte length and returns the length written, which
            // sizes the new selection.
            const long written =
                editor->SendScintilla(Sci::SCI_REPLACETARGET, uintptr_t(replacement.size()), replacement.constData());
            // The character copy and the scope end follow each edit, so later hits and the scope
            // limit stay correct: replacing 3 characters with 5 moves scopeEnd 2 further on.
            text.replace(at, length, o.ReplaceText);
            scopeEnd += o.ReplaceText.size() - length;
            showHit(editor, from, from + written, backward);
            // Forward, the search goes on after the inserted text, so a replacement that contains
            // the search text is not found again.
            pos = backward ? at : at + o.ReplaceText.size();
        } else if (answer == caNo) {
            pos = backward ? at : at + length;
        } else {
            // Any other answer, cancel included, ends the run.
            break;
        }
    }
    if (undoGroup)
        sciSend(editor, Sci::SCI_ENDUNDOACTION);
    if (hits == 0) {
        SearchBeep();
        // With no hit, the selection collapses to its end when searching forward or to its start
        // when searching backward.
        sciSend(editor, Sci::SCI_SETEMPTYSELECTION, BytePosFromChar(editor, int(backward ? selStart : selEnd)));
    }
    // The confirm dialog is deleted at the end of every run, whether or not anything was found.
    delete ConfirmReplaceDialog();
    return hits;
}

int ConfirmReplace(QWidget* window, QsciScintilla* editor, const QString& searchText, long hitStart) {
    QWidget* viewport = editor->viewport();
    // The hit's viewport position, mapped to the screen, and its line height let PlaceNear keep
    // the dialog near the hit. The dialog stays within the frame of window or, when window is
    // null, the editor's top-level window.
    const QPoint hit(int(sciSend(editor, Sci::SCI_POINTXFROMPOSITION, 0, hitStart)),
                     int(sciSend(editor, Sci::SCI_POINTYFROMPOSITION, 0, hitStart)));
    const QPoint screen = viewport->mapToGlobal(hit);
    const int lineHeight = int(sciSend(editor, Sci::SCI_TEXTHEIGHT, sciSend(editor, Sci::SCI_LINEFROMPOSITION, hitStart)));
    QWidget* frame = window ? window : editor->window();
    const QRect editorRect(frame->mapToGlobal(QPoint(0, 0)), frame->size());
    TConfirmReplaceDialog* dialog = EnsureConfirmReplaceDialog();
    dialog->PlaceNear(editorRect, screen.x(), screen.y(), screen.y() + lineHeight, searchText);
    // Results other than the three known answers, such as closing the dialog, count as cancel.
    switch (RunTextToolDialog(*dialog)) {
    case caYes: return caYes;
    case caNo: return caNo;
    case caYesToAll: return caYesToAll;
    default: return caCancel;
    }
}

} // namespace tamsel::workbench
