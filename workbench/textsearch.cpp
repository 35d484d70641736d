#include "workbench/textsearch.h"

#include "data/toolbarutils.h"
#include "workbench/searchdialogs.h"

#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QRect>
#include <memory>

namespace tamsel::workbench {

namespace {

using Sci = QsciScintillaBase;

std::function<void()>& beepHook() {
    static std::function<void()> hook;
    return hook;
}

long send(QsciScintilla* e, unsigned int msg, unsigned long w = 0, long l = 0) { return e->SendScintilla(msg, w, l); }

QString textRange(QsciScintilla* e, long from, long to) {
    QByteArray bytes(int(to - from + 1), '\0');
    e->SendScintilla(Sci::SCI_GETTEXTRANGE, from, to, bytes.data());
    bytes.truncate(int(to - from));
    return QString::fromUtf8(bytes);
}

// Searches [from, to) of the target (backwards when from > to); the hit's
// byte range, or false.
bool findInTarget(QsciScintilla* e, const QByteArray& what, long from, long to, long& hitStart, long& hitEnd) {
    send(e, Sci::SCI_SETTARGETSTART, from);
    send(e, Sci::SCI_SETTARGETEND, to);
    if (e->SendScintilla(Sci::SCI_SEARCHINTARGET, uintptr_t(what.size()), what.constData()) < 0)
        return false;
    hitStart = send(e, Sci::SCI_GETTARGETSTART);
    hitEnd = send(e, Sci::SCI_GETTARGETEND);
    return true;
}

void showHit(QsciScintilla* e, long start, long end, bool backward) {
    // The caret goes to the far end in the search's direction, where the
    // next repeated search starts.
    if (backward)
        send(e, Sci::SCI_SETSEL, end, start);
    else
        send(e, Sci::SCI_SETSEL, start, end);
    send(e, Sci::SCI_SCROLLCARET);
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
    dialog.reset();
    searchFromCaret = o.FromCaret;
    if (o.SearchText.isEmpty())
        return 0;
    const int hits = ExecuteSearch(window, editor, searchFromCaret, replace, o.Backward);
    searchFromCaret = true;
    return hits;
}

int ExecuteSearch(QWidget* window, QsciScintilla* editor, bool searchFromCaret, bool replace, bool backward) {
    const data::TTextSearchOptions o = data::TextSearchOptions();
    const long selStart = send(editor, Sci::SCI_GETSELECTIONSTART);
    const long selEnd = send(editor, Sci::SCI_GETSELECTIONEND);
    // The scope: the selection or the whole text. Within a selection the
    // search always starts at its edge.
    const bool inSelection = o.SelectedOnly && selStart != selEnd;
    long scopeStart = inSelection ? selStart : 0;
    long scopeEnd = inSelection ? selEnd : send(editor, Sci::SCI_GETLENGTH);
    const bool entireScope = !searchFromCaret || inSelection;
    // A find from the caret passes over the hit selected now; a replace
    // starts with it.
    long pos;
    if (backward)
        pos = entireScope ? scopeEnd : (replace ? selEnd : selStart);
    else
        pos = entireScope ? scopeStart : (replace ? selStart : selEnd);

    send(editor, Sci::SCI_SETSEARCHFLAGS,
         (o.CaseSensitive ? Sci::SCFIND_MATCHCASE : 0) | (o.WholeWords ? Sci::SCFIND_WHOLEWORD : 0));
    const QByteArray what = o.SearchText.toUtf8();
    const QByteArray replacement = o.ReplaceText.toUtf8();
    int hits = 0;
    bool replaceAll = false;
    bool undoGroup = false;
    long hitStart = 0, hitEnd = 0;
    while (!what.isEmpty() && findInTarget(editor, what, pos, backward ? scopeStart : scopeEnd, hitStart, hitEnd)) {
        ++hits;
        showHit(editor, hitStart, hitEnd, backward);
        if (!replace)
            break;
        int answer = caYes;
        if (!replaceAll) {
            if (textRange(editor, hitStart, hitEnd) == o.ReplaceText)
                answer = caNo;
            else
                answer = ConfirmReplace(window, editor, o.SearchText, hitStart);
        }
        if (answer == caYesToAll)
            replaceAll = true;
        if (answer == caYes || answer == caYesToAll) {
            if (!undoGroup) {
                send(editor, Sci::SCI_BEGINUNDOACTION);
                undoGroup = true;
            }
            send(editor, Sci::SCI_SETTARGETSTART, hitStart);
            send(editor, Sci::SCI_SETTARGETEND, hitEnd);
            const long written =
                editor->SendScintilla(Sci::SCI_REPLACETARGET, uintptr_t(replacement.size()), replacement.constData());
            scopeEnd += written - (hitEnd - hitStart);
            showHit(editor, hitStart, hitStart + written, backward);
            pos = backward ? hitStart : hitStart + written;
        } else if (answer == caNo) {
            pos = backward ? hitStart : hitEnd;
        } else {
            break;
        }
    }
    if (undoGroup)
        send(editor, Sci::SCI_ENDUNDOACTION);
    if (hits == 0) {
        SearchBeep();
        send(editor, Sci::SCI_SETEMPTYSELECTION, backward ? selStart : selEnd);
    }
    delete ConfirmReplaceDialog();
    return hits;
}

int ConfirmReplace(QWidget* window, QsciScintilla* editor, const QString& searchText, long hitStart) {
    QWidget* viewport = editor->viewport();
    const QPoint hit(int(send(editor, Sci::SCI_POINTXFROMPOSITION, 0, hitStart)),
                     int(send(editor, Sci::SCI_POINTYFROMPOSITION, 0, hitStart)));
    const QPoint screen = viewport->mapToGlobal(hit);
    const int lineHeight = int(send(editor, Sci::SCI_TEXTHEIGHT, send(editor, Sci::SCI_LINEFROMPOSITION, hitStart)));
    QWidget* frame = window ? window : editor->window();
    const QRect editorRect(frame->mapToGlobal(QPoint(0, 0)), frame->size());
    TConfirmReplaceDialog* dialog = EnsureConfirmReplaceDialog();
    dialog->PlaceNear(editorRect, screen.x(), screen.y(), screen.y() + lineHeight, searchText);
    switch (RunTextToolDialog(*dialog)) {
    case caYes: return caYes;
    case caNo: return caNo;
    case caYesToAll: return caYesToAll;
    default: return caCancel;
    }
}

} // namespace tamsel::workbench
