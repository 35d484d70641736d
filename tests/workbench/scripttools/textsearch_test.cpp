// Find and replace in an editor control: scopes, directions, options, the
// confirmation's answers and placement, the dialogs' histories and shared
// options, and the go-to dialog's rules.
#include "data/messageboxui.h"
#include "data/toolbarutils.h"
#include "platform/widgets/numedit.h"
#include "workbench/editorcontrol.h"
#include "workbench/editorpositions.h"
#include "workbench/searchdialogs.h"
#include "workbench/textsearch.h"

#include <Qsci/qsciscintilla.h>
#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>
#include <deque>
#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::workbench;

namespace {

// A window with an editor control, the search options at their start
// values, and seams that count beeps and answer the dialogs.
class TextSearchTest : public ::testing::Test {
protected:
    // Runs before each test: it resets the shared search options, puts the editor into a laid-out
    // window, and routes beeps and modal dialogs through the fixture, so no dialog waits for a
    // user.
    void SetUp() override {
        // The options are one shared object reached by reference; without this reset, choices made
        // by an earlier test would become the next test's defaults.
        data::TextSearchOptions() = data::TTextSearchOptions();
        window.resize(600, 400);
        auto* layout = new QVBoxLayout(&window);
        editor = NewEditorControl(&window, "SynEditor");
        layout->addWidget(editor);
        SetSearchBeep([this] { ++beeps; });
        SetTextToolDialogRunner([this](QDialog& dialog) { return answer(dialog); });
    }
    void TearDown() override {
        // The lambdas installed in SetUp capture this, so they are cleared before the fixture is
        // destroyed and cannot be called through a dangling pointer.
        SetSearchBeep(nullptr);
        SetTextToolDialogRunner(nullptr);
        data::TextSearchOptions() = data::TTextSearchOptions();
    }

    // Stands in for running a dialog modally. A confirmation records its question and top edge and
    // returns the next queued answer. A search or replace dialog is recorded, optionally filled,
    // then accepted or rejected according to acceptDialog. Any other dialog is rejected.
    int answer(QDialog& dialog) {
        if (auto* confirm = qobject_cast<TConfirmReplaceDialog*>(&dialog)) {
            questions << confirm->lblConfirmation->text();
            confirmTops << confirm->y();
            // With the queue {caNo, caYesToAll}, the first question gets caNo, the second gets
            // caYesToAll, and any further one gets caCancel, so a run that asks too often ends
            // rather than loops.
            const int a = confirmAnswers.empty() ? int(caCancel) : confirmAnswers.front();
            if (!confirmAnswers.empty())
                confirmAnswers.pop_front();
            return a;
        }
        if (auto* search = qobject_cast<TTextSearchDialog*>(&dialog)) {
            opened << search;
            if (fillDialog)
                fillDialog(*search);
            // done() sets the result without an event loop; returning result() gives the caller
            // what a modal run would have returned.
            search->done(acceptDialog ? QDialog::Accepted : QDialog::Rejected);
            return search->result();
        }
        return QDialog::Rejected;
    }

    void setText(const QString& text) { editor->setText(text); }
    void select(int from, int to) {
        // Scintilla positions count UTF-8 bytes, while the tests count characters, so both ends
        // are converted; otherwise offsets behind Cyrillic letters would point into the middle of
        // a letter.
        editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, BytePosFromChar(editor, from), BytePosFromChar(editor, to));
    }
    // The selection in characters.
    std::pair<int, int> selection() const {
        return {CharPosFromByte(editor, editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART)),
                CharPosFromByte(editor, editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND))};
    }
    int caret() const { return CharPosFromByte(editor, editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS)); }

    QWidget window;
    QsciScintilla* editor = nullptr;
    int beeps = 0;
    // Answers for successive confirmations, consumed from the front.
    std::deque<int> confirmAnswers;
    QStringList questions;
    // The confirmation's y() at each question, read by the placement test.
    QList<int> confirmTops;
    QList<TTextSearchDialog*> opened;
    // Called on each search dialog before it is closed, to set or read its fields.
    std::function<void(TTextSearchDialog&)> fillDialog;
    bool acceptDialog = true;
};

// Character offsets: "Begin" 0–5, "begin" 6–11, "BEGIN" 12–17, ";" at 17, "beginning" 19–28,
// newline at 28, "слово" 29–34 and "Слово" 35–40; the case table's numbers refer to these.
const QString kSearchedText = QStringLiteral("Begin begin BEGIN; beginning\nслово Слово");

} // namespace

TEST_F(TextSearchTest, FindHonoursScopeDirectionCaseAndWholeWords) {
    struct Case {
        const char* what;
        bool caseSensitive, wholeWords, backward, fromCaret, selectedOnly;
        int selFrom, selTo;
        int hitFrom, hitTo; // -1: no hit
    };
    // Traced examples: with whole words from caret 11, "BEGIN" at 12–17 matches because ";" ends a
    // word; "beginning" from caret 20 misses because its only occurrence starts at 19; "слов" as a
    // whole word misses because it only occurs inside "слово".
    const Case cases[] = {
        {"begin", false, false, false, false, false, 20, 20, 0, 5},   // whole text from its start
        {"begin", true, false, false, false, false, 0, 0, 6, 11},
        {"begin", false, true, false, true, false, 11, 11, 12, 17},   // from the caret, whole words
        {"begin", false, false, false, true, false, 18, 18, 19, 24},  // a word's beginning
        {"begin", false, false, false, true, false, 0, 5, 6, 11},     // find next passes the hit selected now
        {"begin", false, false, true, true, false, 18, 18, 12, 17},   // backwards from the caret
        {"begin", false, false, true, false, false, 0, 0, 19, 24},    // backwards from the end
        {"begin", false, false, false, true, true, 6, 18, 6, 11},     // in the selection, from its start
        {"begin", false, false, true, true, true, 6, 18, 12, 17},
        {"СЛОВО", false, false, false, false, false, 0, 0, 29, 34},   // Cyrillic without case
        {"СЛОВО", true, false, false, false, false, 0, 0, -1, -1},
        {"слов", false, true, false, false, false, 0, 0, -1, -1},
        {"beginning", false, false, false, true, false, 20, 20, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " from " + std::to_string(c.selFrom));
        setText(kSearchedText);
        select(c.selFrom, c.selTo);
        // Every field a case varies is written on each pass, because the shared object keeps the
        // previous case's values.
        data::TTextSearchOptions& o = data::TextSearchOptions();
        o.SearchText = QString::fromUtf8(c.what);
        o.CaseSensitive = c.caseSensitive;
        o.WholeWords = c.wholeWords;
        o.SelectedOnly = c.selectedOnly;
        const int before = beeps;
        // The fourth argument false asks for a find rather than a replace; the returned count is
        // the number of hits found.
        const int hits = ExecuteSearch(&window, editor, c.fromCaret, false, c.backward);
        if (c.hitFrom < 0) {
            EXPECT_EQ(hits, 0);
            EXPECT_EQ(beeps, before + 1);
            // The selection collapses towards the search's direction.
            const int at = c.backward ? c.selFrom : c.selTo;
            EXPECT_EQ(selection(), std::make_pair(at, at));
        } else {
            EXPECT_EQ(hits, 1);
            EXPECT_EQ(beeps, before);
            EXPECT_EQ(selection(), std::make_pair(c.hitFrom, c.hitTo));
            // The caret stays on the side the search moves towards, so repeating the search goes
            // past this hit instead of finding it again.
            EXPECT_EQ(caret(), c.backward ? c.hitFrom : c.hitTo);
        }
    }
}

TEST_F(TextSearchTest, ReplaceAsksForEachHitAndFollowsTheAnswers) {
    struct Case {
        std::deque<int> answers;
        const char* result;
        int hits, questions;
    };
    // Hits count every occurrence reached, replaced or declined. Yes, No, Yes changes the first
    // and third "a". After No, YesToAll replaces the rest unasked, giving three hits but only two
    // questions; a Cancel on the first question ends the run at one hit.
    const Case cases[] = {
        {{caYes, caNo, caYes}, "b x a x b", 3, 3},
        {{caNo, caYesToAll}, "a x b x b", 3, 2},
        {{caYes, caCancel}, "b x a x a", 2, 2}, // replacements made before Cancel stay
        {{caCancel}, "a x a x a", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        setText(QStringLiteral("a x a x a"));
        data::TTextSearchOptions& o = data::TextSearchOptions();
        o.SearchText = QStringLiteral("a");
        o.ReplaceText = QStringLiteral("b");
        confirmAnswers = c.answers;
        questions.clear();
        EXPECT_EQ(ExecuteSearch(&window, editor, false, true, false), c.hits);
        EXPECT_EQ(editor->text(), QString::fromUtf8(c.result));
        ASSERT_EQ(questions.size(), c.questions);
        EXPECT_EQ(questions.first(), QStringLiteral("Заменить этот текст \"a\"?"));
        // ConfirmReplaceDialog() gives the live confirmation instance; null here shows each run
        // removes its own.
        EXPECT_EQ(ConfirmReplaceDialog(), nullptr); // freed after every run
    }
    // One undo takes back the whole run.
    setText(QStringLiteral("a x a x a"));
    confirmAnswers = {caYesToAll};
    // YesToAll on the first question changes all three occurrences in one run, so the undo below
    // shows the run as a single step.
    ExecuteSearch(&window, editor, false, true, false);
    EXPECT_EQ(editor->text(), QStringLiteral("b x b x b"));
    editor->undo();
    EXPECT_EQ(editor->text(), QStringLiteral("a x a x a"));
}

TEST_F(TextSearchTest, ReplaceEdgeCases) {
    data::TTextSearchOptions& o = data::TextSearchOptions();
    // A hit equal to the replacement is left alone unasked.
    setText(QStringLiteral("a x A"));
    o.SearchText = QStringLiteral("a");
    o.ReplaceText = QStringLiteral("a");
    confirmAnswers = {caYesToAll};
    // The default search ignores case, so both letters are hits, but only "A" differs from the
    // replacement and is asked about.
    EXPECT_EQ(ExecuteSearch(&window, editor, false, true, false), 2);
    EXPECT_EQ(questions, QStringList{"Заменить этот текст \"a\"?"}); // only "A" differs
    EXPECT_EQ(editor->text(), QStringLiteral("a x a"));
    questions.clear();
    setText(QStringLiteral("a x a"));
    // Hits that equal the replacement are still counted and raise no beep, even though nothing
    // changes and no question is asked.
    EXPECT_EQ(ExecuteSearch(&window, editor, false, true, false), 2);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(beeps, 0);

    // Backwards, longer replacements, Cyrillic.
    setText(QStringLiteral("ж1 ж2"));
    o.SearchText = QStringLiteral("ж");
    o.ReplaceText = QStringLiteral("щщ");
    confirmAnswers = {caYesToAll};
    EXPECT_EQ(ExecuteSearch(&window, editor, false, true, true), 2);
    EXPECT_EQ(editor->text(), QStringLiteral("щщ1 щщ2"));

    // Only in the selection, whose end moves with the replacements.
    setText(QStringLiteral("aa x aa x aa"));
    // Characters 0–7 cover "aa x aa". After both become "b", the selection must end at 5 rather
    // than 7; otherwise the third "aa", which now starts at 5, would fall inside it and be
    // replaced too.
    select(0, 7);
    o.SearchText = QStringLiteral("aa");
    o.ReplaceText = QStringLiteral("b");
    o.SelectedOnly = true;
    confirmAnswers = {caYesToAll};
    ExecuteSearch(&window, editor, true, true, false);
    EXPECT_EQ(editor->text(), QStringLiteral("b x b x aa"));

    // Nothing to replace: the beep.
    o.SelectedOnly = false;
    o.SearchText = QStringLiteral("zzz");
    // SelectedOnly was cleared above, so the search covers the whole text; beeps was 0 until now,
    // so exactly this miss beeps.
    EXPECT_EQ(ExecuteSearch(&window, editor, false, true, false), 0);
    EXPECT_EQ(beeps, 1);
}

TEST_F(TextSearchTest, DialogsFillFromAndStoreTheSharedOptionsAndHistories) {
    setText(kSearchedText);
    bool fromCaretA = false, fromCaretB = false;
    // Twelve searches, then an old text again: newest first, ten kept.
    for (int i = 1; i <= 12; ++i) {
        fillDialog = [i](TTextSearchDialog& d) { d.SetSearchText(QStringLiteral("t%1").arg(i)); };
        // fromCaretA is passed by reference, and the dialog code sets it as well as the shared
        // options.
        OpenSearchDialog(&window, editor, fromCaretA, false);
    }
    fillDialog = [](TTextSearchDialog& d) { d.SetSearchText(QStringLiteral("t5")); };
    OpenSearchDialog(&window, editor, fromCaretA, false);
    // Twelve distinct texts followed by t5 again: t5 moves to the front without a duplicate, and
    // the list is cut to ten, so t2 and t1 drop out.
    EXPECT_EQ(data::TextSearchOptions().SearchHistory.split("\r\n"),
              (QStringList{"t5", "t12", "t11", "t10", "t9", "t8", "t7", "t6", "t4", "t3"}));
    EXPECT_EQ(beeps, 13); // no text was found
    EXPECT_TRUE(fromCaretA);

    // Options chosen in one window's dialog are the next dialog's defaults
    // in another window; the replace dialog keeps its own history.
    fillDialog = [](TTextSearchDialog& d) {
        d.SetSearchText(QStringLiteral("begin"));
        d.SetWholeWords(true);
        d.SetBackward(true);
        d.SetFromCursor(false);
        static_cast<TTextReplaceDialog&>(d).SetReplaceText(QStringLiteral("end"));
    };
    // Three questions are expected, and answering No to each leaves the text unchanged for the
    // later checks.
    confirmAnswers = {caNo, caNo, caNo};
    OpenSearchDialog(&window, editor, fromCaretA, true);
    EXPECT_EQ(questions.size(), 3); // "BEGIN", "begin", "Begin": backwards, whole words, "beginning" left out
    EXPECT_TRUE(fromCaretA);        // a search with a text always turns the flag on
    EXPECT_FALSE(data::TextSearchOptions().FromCaret);
    EXPECT_EQ(data::TextSearchOptions().ReplaceHistory, QStringLiteral("end"));

    QWidget other;
    // A second window and editor with their own flag, fromCaretB, show that the options are shared
    // across windows while each window's flag is separate.
    QsciScintilla* second = NewEditorControl(&other, "SynEditor");
    bool wholeWords = false, backward = false, fromCursor = true;
    QString history;
    fillDialog = [&](TTextSearchDialog& d) {
        wholeWords = d.GetWholeWords();
        backward = d.GetBackward();
        fromCursor = d.GetFromCursor();
        history = d.GetSearchHistory();
    };
    acceptDialog = false; // Cancel changes nothing
    OpenSearchDialog(&other, second, fromCaretB, false);
    EXPECT_TRUE(wholeWords);
    EXPECT_TRUE(backward);
    EXPECT_FALSE(fromCursor);
    // The newest entry, "begin", stands before t5 in the history the next dialog shows.
    EXPECT_TRUE(history.startsWith(QStringLiteral("begin\r\nt5\r\n")));
    EXPECT_FALSE(fromCaretB);
    EXPECT_EQ(data::TextSearchOptions().SearchText, QStringLiteral("begin"));
}

TEST_F(TextSearchTest, RepeatingBeforeAnyDialogSearchCoversTheWholeText) {
    setText(kSearchedText);
    data::TextSearchOptions().SearchText = QStringLiteral("слово");
    select(40, 40); // the caret after the only lower-case hit
    data::TextSearchOptions().CaseSensitive = true;
    // With the flag off, the search starts at the top of the text even though the caret is at its
    // end (40), so the case-sensitive "слово" is found at 29–34.
    EXPECT_EQ(ExecuteSearch(&window, editor, /*searchFromCaret=*/false, false, false), 1);
    EXPECT_EQ(selection(), std::make_pair(29, 34));
    // With the flag on, the search goes on from the caret and finds no more.
    EXPECT_EQ(ExecuteSearch(&window, editor, true, false, false), 0);
}

TEST(TextSearchPlacement, ConfirmationGoesAboveHitsInTheLowerThird) {
    // Message boxes are recorded rather than shown for as long as the scoped object lives.
    data::RecordingMessageBoxUi boxes;
    data::ScopedMessageBoxUi scoped(boxes);
    TConfirmReplaceDialog dialog;
    EXPECT_EQ(ConfirmReplaceDialog(), &dialog);
    const QRect editor(100, 100, 800, 600); // two thirds down: y 500
    // The editor spans y 100–700. The hit ends at 495, above the line at 500, so the dialog goes 4
    // pixels below it, at 499. A hit ending at 505 reaches the lower third, so the next call puts
    // the dialog 4 pixels above the hit's top.
    dialog.PlaceNear(editor, 300, 480, 495, QStringLiteral("x"));
    EXPECT_EQ(dialog.pos(), QPoint(300, 499));
    dialog.PlaceNear(editor, 300, 490, 505, QStringLiteral("x"));
    EXPECT_EQ(dialog.pos(), QPoint(300, 490 - dialog.height() - 4));
    EXPECT_EQ(dialog.lblConfirmation->text(), QStringLiteral("Заменить этот текст \"x\"?"));
    // Kept inside a wide editor; centred on a narrow one.
    dialog.PlaceNear(editor, 850, 200, 215, QStringLiteral("x"));
    EXPECT_EQ(dialog.x(), 900 - dialog.width());
    dialog.PlaceNear(QRect(100, 100, 100, 600), 150, 200, 215, QStringLiteral("x"));
    EXPECT_EQ(dialog.x(), 100 - (dialog.width() - 100) / 2);

    // The pairs show that MulDiv rounds to the nearest integer and rounds halves away from zero:
    // 10·2/3 = 6.67 gives 7, 11·2/3 = 7.33 gives 7, 5/2 = 2.5 gives 3 and −5/2 gives −3.
    for (const auto& [a, b, c, r] : {std::tuple{600, 2, 3, 400}, std::tuple{10, 2, 3, 7}, std::tuple{11, 2, 3, 7},
                                     std::tuple{-10, 2, 3, -7}, std::tuple{5, 1, 2, 3}, std::tuple{-5, 1, 2, -3}})
        EXPECT_EQ(MulDiv(a, b, c), r) << a << "*" << b << "/" << c;
}

TEST_F(TextSearchTest, ConfirmationOfALowHitStandsAboveIt) {
    QStringList lines;
    for (int i = 0; i < 60; ++i)
        lines << QStringLiteral("line %1").arg(i);
    setText(lines.join('\n') + QStringLiteral("\nmark"));
    window.show();
    editor->SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, 40UL);
    data::TextSearchOptions().SearchText = QStringLiteral("mark");
    data::TextSearchOptions().ReplaceText = QStringLiteral("MARK");
    confirmAnswers = {caNo};
    ExecuteSearch(&window, editor, false, true, false);
    ASSERT_EQ(confirmTops.size(), 1);
    const long hit = BytePosFromChar(editor, int(editor->text().indexOf(QStringLiteral("mark"))));
    // The hit's top is mapped to screen coordinates so it can be compared with the confirmation's
    // y(), which the dialog seam records.
    const int hitY = editor->viewport()
                         ->mapToGlobal(QPoint(0, int(editor->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION,
                                                                           0UL, hit))))
                         .y();
    EXPECT_GT(hitY, window.mapToGlobal(QPoint(0, 0)).y() + MulDiv(window.height(), 2, 3));
    EXPECT_LT(confirmTops.first(), hitY);
}

TEST(GoToPosition, OkTakesAnIntegerAndOtherwiseStaysOpen) {
    data::RecordingMessageBoxUi boxes;
    data::ScopedMessageBoxUi scoped(boxes);
    // The first call creates the dialog; later calls return the same instance until it is deleted.
    TGoToPositionFm* dialog = GoToPositionFm();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GoToPositionFm(), dialog); // one shared instance
    dialog->show();
    dialog->MaskEdit1->clear();
    // An empty field makes Accept fail: the dialog stays visible and shows exactly one message.
    dialog->done(QDialog::Accepted);
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].request.text, QStringLiteral("'' не является целым числом."));
    // Surrounding spaces are tolerated, and the value is parsed into Position.
    dialog->MaskEdit1->setText(QStringLiteral(" 42 "));
    dialog->done(QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->Position, 42);
    dialog->show();
    dialog->done(7); // any other result is a Cancel
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(dialog->MaskEdit1->text().trimmed(), QStringLiteral("42")); // it keeps the last text
    delete dialog;
    // Deleting the instance clears the shared pointer, so no dangling dialog is handed out.
    EXPECT_EQ(ExistingGoToPositionFm(), nullptr);
}
