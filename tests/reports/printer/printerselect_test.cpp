// Selecting the program printer against a printer list of the test's own.
#include "data/languagesettings.h"
#include "data/localsettings.h"
#include "data/messagebox.h"
#include "data/messageboxui.h"
#include "reports/printerselect.h"

#include "support/testfiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tamsel::reports;
using namespace tamsel::data;

namespace {

// printerNames returns whatever the test stores in names, so each test sets the list the selector
// sees; left empty, as in NoPrinterAtAllIsAnErrorAndKeepsTheIndex, it stands for a system without
// printers.
class FakePrinters : public PrinterList {
public:
    QStringList printerNames() const override { return names; }
    QStringList names;
};

class ProgramPrinter : public ::testing::Test {
protected:
    // Settings and language state are reset before each test, and the language counts as loaded,
    // so message texts come out in the program's language; the fake list goes in and the old one
    // is kept for TearDown.
    void SetUp() override {
        ResetLocalSettings();
        ResetLanguageSettings();
        SetLanguageLoaded(true);
        previous = SetPrinterList(&printers);
    }
    // The previous printer list goes back first, so later tests see the list that was there before
    // this fixture.
    void TearDown() override {
        SetPrinterList(previous);
        ResetLocalSettings();
        ResetLanguageSettings();
    }
    FakePrinters printers;
    PrinterList* previous = nullptr;
    // Every box the selector shows lands in boxes.shown; scoped installs boxes and, being declared
    // after it, is destroyed before it.
    RecordingMessageBoxUi boxes;
    ScopedMessageBoxUi scoped{boxes};
};

// Message lines are joined by a carriage return, not a newline.
const QString kCR(QChar(13));

} // namespace

// Index 1 of three names names "Laser": the stored index stays as it is and no box appears.
TEST_F(ProgramPrinter, AValidIndexSelectsThatPrinterQuietly) {
    printers.names = {"PDF", "Laser", "Ink"};
    LocalSettings().ProgramPrinterIndex = 1;
    EXPECT_TRUE(SelectProgramPrinter(true));
    EXPECT_EQ(ProgramPrinterName(), "Laser");
    EXPECT_EQ(LocalSettings().ProgramPrinterIndex, 1);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ProgramPrinter, NeverChosenOrRemovedFallsBackToTheFirstPrinter) {
    printers.names = {"PDF", "Laser"};
    struct Case {
        int index;
        const char* first;
    };
    // -1 means no printer was ever chosen; 2 and 7 lie at or past the end of the two-name list, so
    // that printer counts as removed; each case ends on index 0, "PDF", with its own first line.
    const Case cases[] = {
        {-1, "В системе не был установлен принтер по умолчанию для программы."},
        {2, "В был удален принтер по умолчанию для программы."},
        {7, "В был удален принтер по умолчанию для программы."},
    };
    for (const Case& c : cases) {
        boxes.shown.clear();
        LocalSettings().ProgramPrinterIndex = c.index;
        EXPECT_TRUE(SelectProgramPrinter(true)) << c.index;
        EXPECT_EQ(LocalSettings().ProgramPrinterIndex, 0) << c.index;
        EXPECT_EQ(ProgramPrinterName(), "PDF");
        ASSERT_EQ(boxes.shown.size(), 1u) << c.index;
        EXPECT_EQ(boxes.shown[0].request.style, msInformation);
        EXPECT_EQ(boxes.shown[0].request.text,
                  QString::fromUtf8(c.first) + kCR + "Программа будет использовать принтер \"PDF\"." + kCR +
                      "Для указания другого принтера по умолчанию  воспользуйтесь" + kCR +
                      "пунктом \"Файл->Настройка принтера\" главного меню программы.");
    }
    // Passing false makes the same fallback happen with no box.
    boxes.shown.clear();
    LocalSettings().ProgramPrinterIndex = -1;
    EXPECT_TRUE(SelectProgramPrinter(false));
    EXPECT_TRUE(boxes.shown.empty());
}

// With an empty list, selection fails, the stored index 3 survives and the name is empty; only a
// true argument shows the error box.
TEST_F(ProgramPrinter, NoPrinterAtAllIsAnErrorAndKeepsTheIndex) {
    LocalSettings().ProgramPrinterIndex = 3;
    EXPECT_FALSE(SelectProgramPrinter(true));
    EXPECT_EQ(LocalSettings().ProgramPrinterIndex, 3);
    EXPECT_EQ(ProgramPrinterName(), "");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].request.style, msError);
    EXPECT_EQ(boxes.shown[0].request.text, "В системе не найдено ни одного принтера!" + kCR +
                                               "Для корректной работы программы необходимо" + kCR +
                                               "установить хотя бы один принтер!");
    boxes.shown.clear();
    EXPECT_FALSE(SelectProgramPrinter(false));
    EXPECT_TRUE(boxes.shown.empty());
}

// Printer=-1 in the ini makes ReadLocalSettings run the installed selector; with the language not
// yet loaded the one box is shown plain.
TEST_F(ProgramPrinter, TheSettingsReaderSelectsItWithThePlainErrorDialog) {
    QTemporaryDir dir;
    ASSERT_TRUE(tamsel::test::writeTextFile(dir.filePath("tamselW.ini"),
                                            "[Path]\nConnectFile=connect.ini\n[Programm]\nPrinter=-1\n"));
    SetLanguageLoaded(false); // start-up: the language file comes later
    printers.names = {"PDF"};
    InstallProgramPrinterSelector();
    InitLocalIniName(dir.filePath("tamsel"));
    ReadLocalSettings();
    // The selector is cleared straight after the read, so it acts only for this ReadLocalSettings
    // call.
    SetProgramPrinterSelector(nullptr);
    EXPECT_EQ(LocalSettings().ProgramPrinterIndex, 0);
    EXPECT_EQ(ProgramPrinterName(), "PDF");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].plain);
    EXPECT_TRUE(boxes.shown[0].request.text.contains("\"PDF\""));
}
