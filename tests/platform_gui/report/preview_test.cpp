// The preview control: fitting modes, paging, finding, the object events
// with their cursor, printing, saving and loading through the dialog seam.
#include "reptestsupport.h"

#include "platform/report/repexportfilters.h"
#include "platform/report/reptemplate.h"
#include "platform/widgets/reppreview.h"
#include "support/addresslimit.h"
#include "support/deadline.h"
#include "support/devicefiles.h"
#include "support/testfiles.h"
#include "support/widgets/find.h"
#include "support/widgets/keys.h"
#include "support/widgets/modal.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <unistd.h>

using namespace tamsel::report;
using namespace tamsel::test;

namespace {

class TScriptedUi : public TRepPreviewUi {
public:
    bool AskFindText(QWidget*, QString& text, bool& cs) override {
        text = findText;
        cs = false;
        return !findText.isEmpty();
    }
    bool ChooseSaveFile(QWidget*, const QStringList& filters, QString& fileName, int& filter) override {
        offered = filters;
        fileName = saveName;
        filter = saveFilter;
        return true;
    }
    bool ChooseOpenFile(QWidget*, const QStringList&, QString& fileName) override {
        fileName = openName;
        return true;
    }
    bool RunPrintDialog(QWidget*, QPrinter& printer, int pages) override {
        printedPages = pages;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printName);
        printer.setCopyCount(2);
        printer.setCollateCopies(false);
        return true;
    }
    void ShowError(QWidget*, const QString& text) override { errors << text; }
    void ShowInfo(QWidget*, const QString& text) override { infos << text; }

    QString findText, saveName, openName, printName;
    int saveFilter = 0, printedPages = 0;
    QStringList offered, errors, infos;
};

// Three pages, each with one memo "Page N" and, on page 2, a memo "<NEWREPORT>".
std::shared_ptr<TRepPreparedReport> threePages() {
    auto r = std::make_shared<TRepPreparedReport>();
    for (int i = 1; i <= 3; ++i) {
        auto page = std::make_unique<TRepPreparedPage>();
        page->Width = 400;
        page->Height = 300;
        auto memo = std::make_unique<TRepMemoView>();
        memo->Name = QStringLiteral("M%1").arg(i);
        memo->Left = 50;
        memo->Top = 100;
        memo->Width = 200;
        memo->Height = 20;
        memo->Text = i == 2 ? QStringLiteral("Страница 2\n<NEWREPORT>") : QStringLiteral("Страница %1").arg(i);
        page->Objects.push_back(std::move(memo));
        r->Pages.push_back(std::move(page));
    }
    return r;
}

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous = SetRepPreviewUi(&ui);
        preview.resize(500, 400);
        preview.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview, tamsel::test::kDeadlineMs));
        report = threePages();
        preview.SetReport(report);
    }
    void TearDown() override { SetRepPreviewUi(previous); }
    QPoint centerOf(int page, const TRepView& v) {
        const QRect r = preview.PageRect(page);
        const double s = r.width() / 400.0;
        return QPoint(r.left() + int((v.Left + v.Width / 2) * s), r.top() + int((v.Top + v.Height / 2) * s));
    }

    TScriptedUi ui;
    TRepPreviewUi* previous = nullptr;
    TRepPreview preview;
    std::shared_ptr<TRepPreparedReport> report;
    QTemporaryDir dir;
};

TEST_F(PreviewTest, ZoomModesFitTheWindow) {
    preview.SetZoom(100);
    EXPECT_EQ(preview.PageRect(0).width(), int(400 * preview.logicalDpiX() / 96.0 + 0.5));
    preview.SetZoomMode(TRepPreview::TZoomMode::PageWidth);
    EXPECT_NEAR(preview.PageRect(0).width(), preview.viewport()->width() - 20, 1);
    preview.SetZoomMode(TRepPreview::TZoomMode::WholePage);
    EXPECT_LE(preview.PageRect(0).height(), preview.viewport()->height() - 19);
    EXPECT_LE(preview.PageRect(0).width(), preview.viewport()->width() - 19);
    preview.SetZoomMode(TRepPreview::TZoomMode::TwoPages);
    EXPECT_EQ(preview.PageRect(0).top(), preview.PageRect(1).top()) << "two pages side by side";
    const double z = preview.Zoom();
    preview.SetZoom(z + 2);
    EXPECT_EQ(preview.ZoomMode(), TRepPreview::TZoomMode::Percent);
    EXPECT_DOUBLE_EQ(preview.Zoom(), z + 2);
}

TEST_F(PreviewTest, PagesAndFind) {
    preview.SetZoom(100);
    EXPECT_EQ(preview.PageCount(), 3);
    EXPECT_EQ(preview.CurrentPage(), 1);
    preview.Last();
    EXPECT_EQ(preview.CurrentPage(), 3);
    preview.Prior();
    EXPECT_EQ(preview.CurrentPage(), 2);
    preview.First();
    ui.findText = QStringLiteral("страница 2");
    preview.Find();
    EXPECT_EQ(preview.FoundPage(), 2);
    EXPECT_EQ(preview.FoundObject(), report->Pages[1]->Objects[0].get());
    EXPECT_FALSE(preview.FindNext());
    ui.findText = QStringLiteral("nowhere");
    preview.Find();
    EXPECT_EQ(ui.infos, QStringList({QStringLiteral("Текст \"nowhere\" не найден.")}));
}

TEST_F(PreviewTest, ClickAndMouseOverReachTheReportWithTheObject) {
    preview.SetZoom(100);
    QStringList clicked;
    report->OnObjectClick = [&](TRepPreparedReport& r, int page, TRepView& v) {
        EXPECT_EQ(&r, report.get());
        clicked << QStringLiteral("%1 on %2").arg(v.Name).arg(page);
        static_cast<TRepMemoView&>(v).Text = QStringLiteral("changed");
    };
    report->OnMouseOverObject = [](TRepPreparedReport&, int, TRepView& v, Qt::CursorShape& cursor) {
        if (static_cast<TRepMemoView&>(v).Text.contains(QStringLiteral("<NEWREPORT>")))
            cursor = Qt::PointingHandCursor;
    };
    preview.GotoPage(2);
    const QPoint at = centerOf(1, *report->Pages[1]->Objects[0]);
    QTest::mouseMove(preview.viewport(), at);
    EXPECT_EQ(preview.viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(preview.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(clicked, QStringList({QStringLiteral("M2 on 1")}));
    EXPECT_EQ(static_cast<TRepMemoView&>(*report->Pages[1]->Objects[0]).Text, QStringLiteral("changed"));
    QTest::mouseMove(preview.viewport(), QPoint(2, 2));
    EXPECT_EQ(preview.viewport()->cursor().shape(), Qt::ArrowCursor);
    // A click on empty paper does nothing.
    QTest::mouseClick(preview.viewport(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(clicked.size(), 1);
}

TEST_F(PreviewTest, SaveLoadAndPrint) {
    TRepPdfExport pdf;
    ui.saveName = dir.filePath(QStringLiteral("saved"));
    ui.saveFilter = 0;
    preview.SaveToFile();
    EXPECT_EQ(ui.offered.first(), QStringLiteral("Подготовленный отчет (*.frp)"));
    EXPECT_TRUE(ui.offered.contains(QStringLiteral("Файл PDF (*.pdf)")));
    ASSERT_TRUE(QFile::exists(dir.filePath(QStringLiteral("saved.frp"))));
    ui.saveFilter = int(ui.offered.indexOf(QStringLiteral("Файл PDF (*.pdf)")));
    preview.SaveToFile();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("saved.pdf"))));
    // A file that cannot take the report: the box names it and says why, and
    // a device stays a device.
    const QString full = dir.filePath(QStringLiteral("full.pdf"));
    ASSERT_TRUE(QFile::link(fullDevice(dir.path()), full));
    ui.saveName = full;
    preview.SaveToFile();
    ASSERT_EQ(ui.errors.size(), 1);
    EXPECT_EQ(ui.errors[0], "Не удалось записать файл " + full + ": На диске не осталось места");
    EXPECT_TRUE(isCharDevice(full));
    ui.errors.clear();
    // A device typed without an extension is written as typed, not to a new
    // file beside it with the format's extension.
    const QString bare = dir.filePath(QStringLiteral("bare"));
    ASSERT_TRUE(QFile::link(fullDevice(dir.path()), bare));
    for (int format : {0, int(ui.offered.indexOf(QStringLiteral("Файл PDF (*.pdf)")))}) {
        ui.saveName = bare;
        ui.saveFilter = format;
        preview.SaveToFile();
        ASSERT_EQ(ui.errors.size(), 1);
        EXPECT_EQ(ui.errors[0], "Не удалось записать файл " + bare + ": На диске не осталось места");
        EXPECT_FALSE(QFileInfo::exists(bare + ".frp"));
        EXPECT_FALSE(QFileInfo::exists(bare + ".pdf"));
        ui.errors.clear();
    }

    // A file that is not a prepared report: an error, the pages stay.
    writeTextFile(dir.filePath(QStringLiteral("bad.frp")), QStringLiteral("<tamsel-report version=\"1\"/>"));
    EXPECT_FALSE(preview.LoadFromFile(dir.filePath(QStringLiteral("bad.frp"))));
    EXPECT_EQ(ui.errors.size(), 1);
    EXPECT_EQ(preview.Report(), report);
    EXPECT_FALSE(preview.LoadFromFile(dir.filePath(QStringLiteral("missing.frp"))));
    EXPECT_EQ(preview.Report(), report);
    bool clicked = false;
    report->OnObjectClick = [&](TRepPreparedReport&, int, TRepView&) { clicked = true; };
    ASSERT_TRUE(preview.LoadFromFile(dir.filePath(QStringLiteral("saved.frp"))));
    EXPECT_NE(preview.Report(), report);
    EXPECT_EQ(preview.PageCount(), 3);
    EXPECT_TRUE(bool(preview.Report()->OnObjectClick)) << "the loaded pages keep the events";

    ui.printName = dir.filePath(QStringLiteral("printed.pdf"));
    preview.Print();
    EXPECT_EQ(ui.printedPages, 3);
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {ui.printName});
    info.waitForFinished();
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+6"))));
}

// An export whose allocation fails at the first object it is given.
class TOutOfMemoryExport : public TRepExportFilter {
public:
    TOutOfMemoryExport() : TRepExportFilter(QStringLiteral("Без памяти (*.oom)"), QStringLiteral("*.oom")) {}
    void AddObject(double, double, const TRepView&) override { throw std::bad_alloc(); }
};

// Saves the preview's report, whose one memo holds a text of 64 MB, as a
// prepared report with 32 MB of address space left to the process; prints
// what the box said and ends the process.
void saveWithLittleMemory(TRepPreview& preview, TScriptedUi& ui, const QString& file) {
    auto huge = threePages();
    static_cast<TRepMemoView&>(*huge->Pages[0]->Objects[0]).Text = QString(64 << 20, QLatin1Char('a'));
    preview.SetReport(huge);
    ui.errors.clear();
    LeaveAddressSpace(qint64(32) << 20);
    const bool saved = preview.SaveAs(file, 0);
    std::fprintf(stderr, "%s; told: %s\n", saved ? "saved" : "not saved", ui.errors.join('|').toUtf8().constData());
    std::fflush(stderr);
    _exit(0);
}

// A save or an export that runs out of memory says so as the designer does,
// "out of memory", never "std::bad_alloc", and writes no file.
TEST_F(PreviewTest, ASaveOrAnExportThatRunsOutOfMemorySaysSo) {
    TOutOfMemoryExport outOfMemory;
    ui.saveName = dir.filePath(QStringLiteral("exported"));
    ui.saveFilter = int(TRepPreview::SaveFilters().indexOf(QStringLiteral("Без памяти (*.oom)")));
    ASSERT_GT(ui.saveFilter, 0);
    preview.SaveToFile();
    EXPECT_EQ(ui.errors, QStringList{"out of memory"});
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("exported.oom"))));

#ifndef TAMSEL_SANITIZED
    // The prepared report itself, with too little memory to write its text.
    // Run in a process of its own, which the limit does not outlive.
    const QString file = dir.filePath(QStringLiteral("large.frp"));
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(saveWithLittleMemory(preview, ui, file), ::testing::ExitedWithCode(0),
                "not saved; told: out of memory\n");
    GTEST_FLAG_SET(death_test_style, style);
    EXPECT_FALSE(QFile::exists(file));
#endif
}

// The real save dialog, driven with keys as a user does: with the type
// left at "Подготовленный отчет", a name typed with ".pdf" saves a PDF; a
// name with an extension no format has is refused and nothing is written.
class TRealDialogsUi : public TRepQtPreviewUi {
public:
    void ShowError(QWidget*, const QString& text) override { errors << text; }
    QStringList errors;
};

// Types name into the file dialog once it shows, in folder, and presses
// Enter.
void typeIntoFileDialog(const QString& folder, const QString& name, bool& typed) {
    WhenModal([folder, name, &typed](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << "no file dialog";
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!edit || !ButtonWithText(dialog, QStringLiteral("Сохранить"))) {
            ADD_FAILURE() << "the dialog has no file name edit or no Russian save button";
            return;
        }
        EXPECT_EQ(dialog->labelText(QFileDialog::FileName), QStringLiteral("Имя файла:"));
        dialog->setDirectory(folder); // where the user has gone
        edit->setFocus();
        TypeText(edit, name);
        // The name's completions, if the dialog offers some, are put away first.
        if (QWidget* popup = QApplication::activePopupWidget())
            QTest::keyClick(popup, Qt::Key_Escape);
        QTest::keyClick(edit, Qt::Key_Return);
        typed = true;
    });
}

TEST_F(PreviewTest, TheTypedExtensionChoosesTheFormatInTheRealSaveDialog) {
    TRepPdfExport pdf;
    TRealDialogsUi real;
    SetRepPreviewUi(&real);
    bool typed = false;
    typeIntoFileDialog(dir.path(), QStringLiteral("typed.pdf"), typed);
    preview.SaveToFile();
    EndModalDrivers();
    ASSERT_TRUE(typed);
    QFile saved(dir.filePath(QStringLiteral("typed.pdf")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.read(5) == "%PDF-") << "a prepared report was written instead of a PDF";
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("typed.pdf.frp"))));
    EXPECT_TRUE(real.errors.isEmpty()) << real.errors.join('\n').toStdString();

    typed = false;
    typeIntoFileDialog(dir.path(), QStringLiteral("typed.xyz"), typed);
    preview.SaveToFile();
    EndModalDrivers();
    ASSERT_TRUE(typed);
    ASSERT_EQ(real.errors.size(), 1);
    EXPECT_TRUE(real.errors[0].contains(QStringLiteral("\".xyz\""))) << real.errors[0].toStdString();
    EXPECT_TRUE(real.errors[0].contains(QStringLiteral("Файл PDF (*.pdf)")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("typed.xyz"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("typed.xyz.frp"))));
    SetRepPreviewUi(&ui);
}

// The find dialog: its label's "&" marks Alt+Т, the buttons are Russian, and
// the text typed there is found.
TEST_F(PreviewTest, TheFindDialogSpeaksRussianAndFindsTheTypedText) {
    TRealDialogsUi real;
    SetRepPreviewUi(&real);
    bool checked = false;
    EXPECT_TRUE(WhileModalOf<QDialog>([&] { preview.Find(); }, [&](QDialog& box) {
        QDialog* dialog = &box;
        QStringList buttons;
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            buttons << b->text();
        EXPECT_TRUE(buttons.contains(QStringLiteral("Отмена"))) << buttons.join('|').toStdString();
        EXPECT_TRUE(buttons.contains(QStringLiteral("ОК")));
        auto* label = dialog->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        EXPECT_NE(label->buddy(), nullptr) << "\"&Текст:\" shows its ampersand";
        TypeText(dialog->findChild<QLineEdit*>(QStringLiteral("FindEdit")), QStringLiteral("Страница 3"));
        QTest::keyClick(dialog, Qt::Key_Return);
        checked = true;
    }));
    EXPECT_TRUE(checked);
    EXPECT_EQ(preview.FoundPage(), 3);
    SetRepPreviewUi(&ui);
}

} // namespace
