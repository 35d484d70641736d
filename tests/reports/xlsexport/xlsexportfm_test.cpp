// The Excel export's options dialog, driven with the keyboard and mouse as
// a user would, offscreen.
#include "support/deadline.h"
#include "data/messagebox.h"
#include "data/messageboxui.h"
#include "reports/xls/xlsexport.h"
#include "platform/os/process.h"
#include "platform/widgets/reppreview.h"
#include "reports/xlsexportfm.h"
#include "support/boxtexts.h"
#include "support/fakeopener.h"
#include "support/widgets/modal.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tamsel;
using reports::TfrXLSExportForm;
using reports::xls::TfrXLSExport;

namespace {

// Clicks a check box on its box (a wide one's middle may lie past its
// caption, where clicks do nothing).
void click(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }

// Runs body once the dialog of RunXLSExportForm is up, and answers its
// result.
int runWith(TfrXLSExport& filter, const std::function<void(TfrXLSExportForm&)>& body) {
    int result = 0;
    EXPECT_TRUE(test::WhileModalOf<TfrXLSExportForm>([&] { result = reports::RunXLSExportForm(filter); }, body))
        << "the options dialog is not shown";
    return result;
}

TEST(XlsExportForm, ShowsTheOptionsAndWritesThemBackOnOk) {
    TfrXLSExport filter;
    filter.ExportPages = "2-";
    filter.RowFormat = false;
    filter.OpenAfterExport = false;
    const int result = runWith(filter, [](TfrXLSExportForm& form) {
        EXPECT_EQ(form.windowTitle(), "Экспорт в Excel.");
        EXPECT_EQ(form.ePage->text(), "2-");
        EXPECT_EQ(form.focusWidget(), form.ePage);
        EXPECT_FALSE(form.chkOpen->isChecked());
        EXPECT_TRUE(form.chkBreakPage->isChecked());
        EXPECT_TRUE(form.chkFormat->isChecked()); // some format option is on
        EXPECT_FALSE(form.chkHeight->isChecked());
        EXPECT_TRUE(form.chkFont->isEnabled());
        // Only digits, "," and "-" reach the field.
        form.ePage->clear();
        QTest::keyClicks(form.ePage, "1a,b3-x5 ;");
        EXPECT_EQ(form.ePage->text(), "1,3-5");
        QTest::keyClick(form.ePage, Qt::Key_Backspace);
        QTest::keyClicks(form.ePage, "6");
        click(form.chkBreakPage);
        QTest::keyClick(form.ePage, Qt::Key_Return); // the default button
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(filter.ExportPages, "1,3-6");
    EXPECT_FALSE(filter.BreakPage);
    EXPECT_FALSE(filter.RowFormat);
    EXPECT_TRUE(filter.FontFormat);
}

TEST(XlsExportForm, FormattingSwitchesTheSixOptions) {
    TfrXLSExport filter;
    filter.FontFormat = filter.ColorFormat = filter.AlignFormat = false;
    filter.RowFormat = filter.ColFormat = filter.BorderFormat = false;
    const int result = runWith(filter, [](TfrXLSExportForm& form) {
        const QList<QCheckBox*> six = {form.chkFont, form.chkHeight, form.chkColor,
                                       form.chkWidth, form.chkAlign, form.chkBorder};
        EXPECT_FALSE(form.chkFormat->isChecked());
        for (QCheckBox* b : six)
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        click(form.chkFormat);
        for (QCheckBox* b : six)
            EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        click(form.chkFont);
        click(form.chkBorder);
        QTest::mouseClick(form.Button1, Qt::LeftButton);
    });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(filter.FontFormat);
    EXPECT_TRUE(filter.BorderFormat);
    EXPECT_FALSE(filter.RowFormat);

    // Unchecking "Форматирование" unchecks all six; Cancel (Escape) still
    // writes the boxes back, and answers 2.
    const int cancelled = runWith(filter, [](TfrXLSExportForm& form) {
        click(form.chkFormat);
        EXPECT_FALSE(form.chkFont->isChecked());
        EXPECT_FALSE(form.chkFont->isEnabled());
        QTest::keyClick(&form, Qt::Key_Escape);
    });
    EXPECT_EQ(cancelled, 2);
    EXPECT_FALSE(filter.FontFormat);
    EXPECT_FALSE(filter.BorderFormat);
}

TEST(XlsExportForm, AMalformedPageListIsRefusedOnOk) {
    data::RecordingMessageBoxUi boxes;
    data::ScopedMessageBoxUi scoped(boxes);
    TfrXLSExport filter;
    const int result = runWith(filter, [&boxes](TfrXLSExportForm& form) {
        // Pasted text passes the key filter; OK refuses it.
        form.ePage->setText("1,,3");
        QTest::keyClick(form.ePage, Qt::Key_Return);
        EXPECT_TRUE(form.isVisible());
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_TRUE(boxes.shown[0].request.text.contains("Неверный список страниц"))
            << boxes.shown[0].request.text.toStdString();
        EXPECT_EQ(form.focusWidget(), form.ePage);
        form.ePage->setText("1,3");
        QTest::keyClick(form.ePage, Qt::Key_Return);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(filter.ExportPages, "1,3");
    EXPECT_EQ(boxes.shown.size(), 1u);
}

// The preview saved as an Excel file: "Открыть Excel" is checked, and OK
// writes the file and hands it to the desktop's opener. Where no program
// opens such files (xdg-open: "no method available"), a box says the file
// was written and why it could not be opened; an opener that opens it
// leaves no box.
TEST(XlsExportForm, TheWrittenFileOpensOrABoxSaysWhyNot) {
    data::RecordingMessageBoxUi boxes;
    data::ScopedMessageBoxUi scoped(boxes);
    const reports::xls::TXLSExportDialog previous = reports::xls::SetXLSExportDialog(&reports::RunXLSExportForm);
    TfrXLSExport filter;
    auto pages = std::make_shared<report::TRepPreparedReport>();
    pages->Pages.push_back(std::make_unique<report::TRepPreparedPage>());
    report::TRepPreview preview;
    preview.SetReport(pages);
    QTemporaryDir dir;
    for (int status : {3, 0}) {
        SCOPED_TRACE(status);
        test::FakeOpener opener(status);
        const QString path = dir.filePath(QStringLiteral("счёт %1.xls").arg(status));
        bool saved = false;
        EXPECT_TRUE(test::WhileModalOf<TfrXLSExportForm>(
            [&] { saved = preview.SaveAs(path, report::TRepPreview::SaveFilterOfExtension(QStringLiteral("xls"))); },
            [](TfrXLSExportForm& form) {
                EXPECT_TRUE(form.chkOpen->isChecked());
                QTest::keyClick(form.ePage, Qt::Key_Return);
            }));
        EXPECT_TRUE(saved);
        EXPECT_TRUE(QTest::qWaitFor([] { return tamsel::os::OpenersRunning() == 0; }, tamsel::test::kDeadlineMs));
        QCoreApplication::processEvents();
        EXPECT_EQ(opener.Opened(), path + QLatin1Char('\n'));
        EXPECT_EQ(test::BoxTexts(boxes),
                  status == 0 ? QStringList()
                              : QStringList{QStringLiteral("Файл записан: ") + path + QChar(13) +
                                            QStringLiteral("Открыть его не удалось: нет программы, открывающей файлы "
                                                           "такого типа (xdg-open: 3)")});
        boxes.shown.clear();
    }
    reports::xls::SetXLSExportDialog(previous);
}

} // namespace
