// Message boxes: the routines through the recording seam, the unattended
// answers, and the real dialog under the offscreen platform.
#include "data/languagesettings.h"
#include "data/messagebox.h"
#include "data/messageboxui.h"
#include "data/messagefm.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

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

TEST(MessageBoxLayout, MemoLinesRoundHalfToEvenAndStopAtTen) {
    EXPECT_EQ(MessageMemoLines(1000), 3); // 2.5 -> 2, plus one
    EXPECT_EQ(MessageMemoLines(1400), 5); // 3.5 -> 4
    EXPECT_EQ(MessageMemoLines(401), 2);
    EXPECT_EQ(MessageMemoLines(5000), 10);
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
    EXPECT_EQ(fm.Panel1->y(), std::max(32, fm.Label1->y() + fm.Label1->height()) + 8);
    EXPECT_EQ(fm.width(), fm.Panel1->width() + 16);
    EXPECT_EQ(fm.Panel1->x(), 8);
    EXPECT_FALSE(fm.Memo1->isVisibleTo(&fm));
    EXPECT_EQ(fm.escapeResult(), 0);
}

TEST_F(MessageBoxFixture, LongTextGoesIntoTheMemo) {
    TMessageFm fm;
    fm.SetKind(msInformation);
    const QString text = QString("слово ").repeated(400);
    fm.SetText(text);
    fm.SetButtons(btOK, btNone, btNone, btOK, btOK);
    fm.ArrangeControls();
    EXPECT_TRUE(fm.Memo1->isVisibleTo(&fm));
    EXPECT_FALSE(fm.Label1->isVisibleTo(&fm));
    EXPECT_EQ(fm.Memo1->width(), 400);
    EXPECT_EQ(fm.Memo1->toPlainText(), text);
    EXPECT_EQ(fm.width(), 40 + 400 + 8);
    EXPECT_GT(fm.Panel1->y(), fm.Memo1->geometry().bottom());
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
