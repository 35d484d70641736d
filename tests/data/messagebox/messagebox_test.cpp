// Message boxes: the routines through the recording seam, the unattended
// answers, and the real dialog under the offscreen platform.
#include "data/languagesettings.h"
#include "data/messagebox.h"
#include "data/messageboxui.h"
#include "data/messagefm.h"
#include "support/deadline.h"
#include "support/widgets/modal.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QWindow>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>
#include <unistd.h>

using namespace tamsel::data;

namespace {

class MessageBoxFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ResetLanguageSettings();
        SetLanguageLoaded(true);
        SetProgressHideHook([this] { ++progressHides; });
    }
    void TearDown() override {
        SetProgressHideHook(nullptr);
        ResetLanguageSettings();
    }
    RecordingMessageBoxUi boxes;
    ScopedMessageBoxUi scoped{boxes};
    int progressHides = 0;
};

} // namespace

TEST(MessageBoxButtons, ModalResultsAndCaptions) {
    const int results[] = {6, 7, 1, 2, 7, 3, 4, 5, 8, 9, 10, 7};
    for (int b = btYes; b <= btNone; ++b)
        EXPECT_EQ(ButtonModalResult(b), results[b]) << b;
    EXPECT_EQ(ButtonModalResult(42), mrNo);
    ResetLanguageSettings();
    EXPECT_EQ(ButtonCaption(btYesToAll), "Yes to All");
    EXPECT_EQ(ButtonCaption(btNone), "");
    EXPECT_EQ(ButtonCaption(-1), "");
}

TEST(MessageBoxButtons, UnattendedAnswerIsTheDefaultButton) {
    MessageBoxRequest r;
    r.buttons[0] = btYes;
    r.buttons[1] = btNo;
    r.buttons[2] = btCancel;
    r.defaultButton = btCancel;
    r.escapeButton = btNo;
    EXPECT_EQ(UnattendedAnswer(r), mrCancel);
    r.defaultButton = btAll; // not shown: the escape button
    EXPECT_EQ(UnattendedAnswer(r), mrNo);
    r.escapeButton = btNone; // neither: the first shown
    EXPECT_EQ(UnattendedAnswer(r), mrYes);
    r.buttons[0] = r.buttons[1] = r.buttons[2] = btNone;
    EXPECT_EQ(UnattendedAnswer(r), mrNone);
}

TEST_F(MessageBoxFixture, BeforeTheLanguageFileEveryBoxIsThePlainErrorDialog) {
    SetLanguageLoaded(false);
    EXPECT_EQ(AskYesNo("Удалить?"), mrOk); // neither Yes nor No
    ShowInfo("info");
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_TRUE(boxes.shown[0].plain);
    EXPECT_EQ(boxes.shown[0].request.text, "Удалить?");
    EXPECT_TRUE(boxes.shown[1].plain);
}

// A failed allocation is told as what it is, not by the library's name for it.
TEST_F(MessageBoxFixture, AnExceptionsMessageFollowsTheText) {
    ShowErrorWithException("Ошибка подключения.", std::bad_alloc());
    ShowErrorWithException("Ошибка подключения.", std::runtime_error("нет ответа"));
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].request.text, "Ошибка подключения. out of memory");
    EXPECT_EQ(boxes.shown[1].request.text, "Ошибка подключения. нет ответа");
}

TEST_F(MessageBoxFixture, ShortFormsAndTheProgressWindow) {
    LanguageSettings().TitleError = "Ошибка";
    LanguageSettings().ButtonCaptions[btOK] = "Хорошо";
    ShowError("bad");
    ShowErrorWithException("Ошибка подключения.", std::runtime_error("timeout"));
    ShowInfo("fine");
    EXPECT_EQ(progressHides, 3);
    boxes.answers = {mrNo, mrCancel};
    EXPECT_EQ(AskYesNo("q1"), mrNo);
    EXPECT_EQ(AskYesNoCancel("q2"), mrCancel);
    EXPECT_EQ(AskYesNo("q3"), mrYes); // no answer left: the default button
    EXPECT_EQ(progressHides, 3);      // questions leave the progress window alone
    ASSERT_EQ(boxes.shown.size(), 6u);
    const MessageBoxRequest& e = boxes.shown[0].request;
    EXPECT_EQ(e.style, msError);
    EXPECT_EQ(e.caption, "Ошибка");
    EXPECT_EQ(e.buttonCaptions, QStringList{"Хорошо"});
    EXPECT_EQ(boxes.shown[1].request.text, "Ошибка подключения. timeout");
    EXPECT_EQ(boxes.shown[2].request.style, msInformation);
    const MessageBoxRequest& q = boxes.shown[4].request;
    EXPECT_EQ(q.style, msConfirm);
    EXPECT_EQ(q.defaultButton, btYes);
    EXPECT_EQ(q.escapeButton, btNo);
    EXPECT_EQ(q.buttonCaptions, QStringList({"Yes", "No", "Cancel"}));
    SetProgressHideHook(nullptr); // no progress window: nothing to hide
    EXPECT_NO_THROW(ShowError("x"));
}

TEST_F(MessageBoxFixture, GeneralBoxSkipsNoneButtons) {
    EXPECT_EQ(MessageBox("t", msWarning, btNo, btNo, btNone, btYes, btNo), mrNo);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].request.buttonCaptions, QStringList({"Yes", "No"}));
    EXPECT_EQ(boxes.shown[0].request.caption, "Warning");
}

TEST(MessageBoxLayout, MemoLinesFollowTheWrappedTextAndStopAtTen) {
    const QFont font = QApplication::font();
    const QFontMetrics fm(font);
    const QString word = QStringLiteral("слово ");
    const int wordsPerLine = 392 / fm.horizontalAdvance(word);
    EXPECT_EQ(MessageMemoLines(word.repeated(wordsPerLine * 2 + 1), font, 392), 3);
    EXPECT_EQ(MessageMemoLines("one\ntwo\n\nfour", font, 392), 4); // an empty line counts
    EXPECT_EQ(MessageMemoLines(word.repeated(wordsPerLine * 40), font, 392), 10);
    EXPECT_EQ(MessageMemoLines(QString(), font, 392), 1);
    EXPECT_EQ(MessageDisplayText("a\r\nb\rc\nd"), "a\nb\nc\nd");
}

TEST_F(MessageBoxFixture, DialogPlacesButtonsByTheRules) {
    LanguageSettings().TitleConfirm = "Вопрос";
    LanguageSettings().ButtonCaptions[btYes] = "Да";
    LanguageSettings().ButtonCaptions[btAll] = QString(80, QChar('W'));
    TMessageFm fm;
    fm.SetKind(msConfirm);
    fm.SetText("Продолжить?");
    fm.SetButtons(btNone, btYes, btAll, btYes, btNone);
    fm.ArrangeControls();
    EXPECT_EQ(fm.windowTitle(), "Вопрос");
    EXPECT_FALSE(fm.Image1->pixmap().isNull());
    EXPECT_TRUE(fm.Button1->isVisibleTo(&fm));
    EXPECT_TRUE(fm.Button2->isVisibleTo(&fm));
    EXPECT_FALSE(fm.Button3->isVisibleTo(&fm));
    EXPECT_EQ(fm.Button1->text(), "Да");
    EXPECT_EQ(fm.Button1->geometry(), QRect(8, 8, 75, 25));
    EXPECT_TRUE(fm.Button1->isDefault());
    EXPECT_EQ(fm.Button2->width(), 250); // widened, capped
    EXPECT_EQ(fm.Button2->x(), 8 + 75 + 16);
    EXPECT_EQ(fm.Panel1->width(), 75 + 250 + 32);
    // Margins of 12 around the icon, the text and the buttons.
    EXPECT_EQ(fm.Image1->geometry(), QRect(12, 12, 32, 32));
    EXPECT_EQ(fm.Label1->pos(), QPoint(56, 12));
    EXPECT_EQ(fm.Panel1->y(), std::max(44, fm.Label1->y() + fm.Label1->height()) + 8);
    EXPECT_EQ(fm.width(), fm.Panel1->width() + 24);
    EXPECT_EQ(fm.Panel1->x(), 12);
    EXPECT_EQ(fm.height(), fm.Panel1->y() + 8 + 25 + 12);
    EXPECT_FALSE(fm.Memo1->isVisibleTo(&fm));
    EXPECT_EQ(fm.escapeResult(), 0);
}

TEST_F(MessageBoxFixture, LongTextGoesIntoAMemoAsHighAsItsLinesUpToTen) {
    struct Case {
        QString text;
        bool scrolls;
    };
    // Sentences of two or three wrapped lines each.
    const QString word = QStringLiteral("слово ");
    const QString sentence = word.repeated(2 * (392 / QFontMetrics(QApplication::font()).horizontalAdvance(word)));
    const Case cases[] = {
        {sentence, false},                                  // a few wrapped lines
        {sentence + "\r\n" + sentence + "\r" + sentence, false}, // CR breaks start lines
        {word.repeated(1000), true},                        // more than ten lines
    };
    for (const Case& c : cases) {
        TMessageFm fm;
        fm.SetKind(msInformation);
        fm.SetText(c.text);
        fm.SetButtons(btOK, btNone, btNone, btOK, btOK);
        fm.ArrangeControls();
        fm.show();
        QApplication::processEvents();
        EXPECT_TRUE(fm.Memo1->isVisible());
        EXPECT_FALSE(fm.Label1->isVisible());
        EXPECT_EQ(fm.Memo1->width(), 400);
        EXPECT_EQ(fm.Memo1->toPlainText(), MessageDisplayText(c.text));
        EXPECT_EQ(fm.width(), 56 + 400 + 12);
        EXPECT_GT(fm.Panel1->y(), fm.Memo1->geometry().bottom());
        // The height of a line as the memo laid it out.
        const int lineHeight = int(std::ceil(fm.Memo1->document()->firstBlock().layout()->lineAt(0).height()));
        if (c.scrolls) {
            EXPECT_GT(fm.Memo1->verticalScrollBar()->maximum(), 0);
            EXPECT_LE(fm.Memo1->height(), 10 * lineHeight + 12);
        } else {
            // The whole text shows: no scroll bar, at least two lines high.
            EXPECT_EQ(fm.Memo1->verticalScrollBar()->maximum(), 0) << c.text.size();
            EXPECT_FALSE(fm.Memo1->verticalScrollBar()->isVisible());
            EXPECT_GE(fm.Memo1->height(), 2 * lineHeight);
        }
    }
}

// Tab moves the focus from button to button; Enter and Space press the
// focused button, whichever is the default.
TEST_F(MessageBoxFixture, EnterAndSpacePressTheFocusedButton) {
    struct Case {
        int buttons[3];
        int answers[3];
    };
    const Case cases[] = {{{btYes, btNo, btNone}, {mrYes, mrNo, 0}},
                          {{btYes, btNo, btCancel}, {mrYes, mrNo, mrCancel}}};
    for (const Case& c : cases) {
        const int count = c.buttons[2] == btNone ? 2 : 3;
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
            for (int target = 0; target < count; ++target) {
                TMessageFm fm;
                fm.SetKind(msConfirm);
                fm.SetText("Удалить скрипт: HELLO ?");
                fm.SetButtons(c.buttons[0], c.buttons[1], c.buttons[2], btYes, btNo);
                fm.ArrangeControls();
                PrepareBoxWindow(&fm);
                fm.open();
                QApplication::processEvents();
                ASSERT_TRUE(QTest::qWaitForWindowActive(&fm, tamsel::test::kDeadlineMs));
                QPushButton* places[3] = {fm.Button1, fm.Button2, fm.Button3};
                EXPECT_EQ(QApplication::focusWidget(), fm.Button1); // the default button
                for (int i = 0; i < target; ++i)
                    QTest::keyClick(fm.windowHandle(), Qt::Key_Tab);
                ASSERT_EQ(QApplication::focusWidget(), places[target]) << target;
                QTest::keyClick(fm.windowHandle(), key);
                EXPECT_FALSE(fm.isVisible());
                EXPECT_EQ(fm.result(), c.answers[target]) << count << " buttons, key " << key << ", button " << target;
                EXPECT_EQ(fm.clickedButton(), target + 1);
            }
        }
    }
}

// Answers the next box with Enter once it has taken the keyboard by itself,
// after check has looked at it; a box that Enter did not close is closed, so
// a failing test never waits, and one that never showed fails in
// EndModalDrivers.
static void AnswerNextBoxWithEnter(std::function<void(QWidget* box)> check) {
    tamsel::test::WhenModal(
        [check](QWidget* box) {
            EXPECT_TRUE(tamsel::test::BecomesActive(box));
            check(box);
            tamsel::test::AnswerWithEnter(box);
        },
        tamsel::test::Activation::LeaveToProgram);
}

// A box raised while the start-up splash is on the screen: above the splash
// (its transient, on top) and active, so the keyboard answers it at once.
// Both kinds of box: the plain one before the language file, the program's
// own after it.
TEST_F(MessageBoxFixture, BoxUnderTheSplashComesAboveItAndTakesTheKeyboard) {
    QtMessageBoxUi qt;
    ScopedMessageBoxUi useQt(qt);
    QWidget splash(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    splash.resize(400, 300);
    splash.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash, tamsel::test::kDeadlineMs));
    for (bool languageLoaded : {false, true}) {
        SetLanguageLoaded(languageLoaded);
        bool checked = false;
        AnswerNextBoxWithEnter([&](QWidget* box) {
            ASSERT_NE(box->windowHandle(), nullptr);
            EXPECT_EQ(box->windowHandle()->transientParent(), splash.windowHandle());
            EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            EXPECT_EQ(QApplication::focusWidget()->window(), box);
            checked = true;
        });
        ShowError("В системе не найдено ни одного принтера!\rДля корректной работы программы необходимо");
        tamsel::test::EndModalDrivers();
        EXPECT_TRUE(checked) << languageLoaded;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << languageLoaded;
    }
    // Without a splash a box is nobody's transient.
    splash.hide();
    AnswerNextBoxWithEnter([](QWidget* box) {
        ASSERT_NE(box->windowHandle(), nullptr);
        EXPECT_EQ(box->windowHandle()->transientParent(), nullptr);
    });
    EXPECT_EQ(AskYesNo("?"), mrYes);
    tamsel::test::EndModalDrivers();
}

TEST_F(MessageBoxFixture, EscapeAndCloseBoxAnswerTheEscapeButton) {
    {
        TMessageFm fm;
        fm.SetKind(msConfirm);
        fm.SetText("?");
        fm.SetButtons(btYes, btNo, btCancel, btYes, btNo);
        fm.ArrangeControls();
        fm.open();
        QTest::keyClick(&fm, Qt::Key_Escape);
        EXPECT_FALSE(fm.isVisible());
        EXPECT_EQ(fm.result(), mrNo);
        EXPECT_EQ(fm.clickedButton(), 2);
    }
    {
        TMessageFm fm;
        fm.SetButtons(btYes, btNo, btCancel, btYes, btNo);
        fm.ArrangeControls();
        fm.open();
        fm.close(); // the title bar's close box
        EXPECT_FALSE(fm.isVisible());
        EXPECT_EQ(fm.result(), mrNo);
        EXPECT_EQ(fm.clickedButton(), 0);
    }
    {
        TMessageFm fm;
        fm.SetButtons(btYes, btCancel, btHelp, btYes, btNone);
        fm.ArrangeControls();
        fm.open();
        fm.close(); // no escape button: the box stays open
        QTest::keyClick(&fm, Qt::Key_Escape);
        EXPECT_TRUE(fm.isVisible());
        fm.Button3->click(); // Help answers No
        EXPECT_EQ(fm.result(), mrNo);
        EXPECT_EQ(fm.clickedButton(), 3);
    }
    {
        TMessageFm fm;
        fm.SetButtons(btYes, btNo, btCancel, btYes, btNo);
        fm.ArrangeControls();
        fm.open();
        fm.Button3->click();
        EXPECT_EQ(fm.result(), mrCancel);
    }
}

TEST_F(MessageBoxFixture, TheQtSeamShowsTheDialogModally) {
    QtMessageBoxUi qt;
    ScopedMessageBoxUi useQt(qt);
    // Answer the box with Enter once it runs: the default button.
    QTimer::singleShot(0, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            QTest::keyClick(w, Qt::Key_Return);
    });
    EXPECT_EQ(AskYesNoCancel("Сохранить?"), mrYes);
}

TEST_F(MessageBoxFixture, UnattendedBoxesAnswerAtOnceAndOffscreenNeverWaits) {
    // Under the offscreen platform the built-in seam must not be the dialog,
    // or an unattended run would wait for a click that never comes.
    SetMessageBoxUi(nullptr);
    EXPECT_EQ(dynamic_cast<QtMessageBoxUi*>(&CurrentMessageBoxUi()), nullptr);
    SetMessageBoxUi(&boxes);
    UnattendedMessageBoxUi unattended;
    ScopedMessageBoxUi useUnattended(unattended);
    EXPECT_EQ(AskYesNoCancel("Сохранить изменения?"), mrYes);
    EXPECT_EQ(MessageBox("Повторить?", msWarning, btRetry, btAbort, btAbort, btRetry, btNone), mrRetry);
    SetLanguageLoaded(false);
    EXPECT_EQ(AskYesNo("?"), mrOk);
}

namespace {

// What `print` writes on standard error.
template <typename Print>
QString capturedStderr(Print print) {
    QTemporaryFile file;
    if (!file.open())
        return QStringLiteral("(no temporary file)");
    std::fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(file.handle(), 2);
    print();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    file.seek(0);
    return QString::fromUtf8(file.readAll());
}

// The box shown before the language file (the printer box at start-up)
// prints what the dialog shows: the program's name as the caption, its text
// and its one button, in the shape of every other unattended box.
TEST_F(MessageBoxFixture, TheUnattendedPlainBoxPrintsTheDialogsCaption) {
    UnattendedMessageBoxUi unattended;
    ScopedMessageBoxUi useUnattended(unattended);
    const QString name = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("Tamsel"));
    SetLanguageLoaded(false);
    EXPECT_EQ(capturedStderr([] { ShowError("В системе не найдено ни одного принтера!\rНужен принтер!"); }),
              QStringLiteral("Tamsel: В системе не найдено ни одного принтера!\nНужен принтер! [OK] -> OK\n"));
    SetLanguageLoaded(true);
    LanguageSettings().TitleError = "Ошибка";
    EXPECT_EQ(capturedStderr([] { ShowError("bad"); }), QStringLiteral("Ошибка: bad [OK] -> OK\n"));
    QCoreApplication::setApplicationName(name);
}

} // namespace
