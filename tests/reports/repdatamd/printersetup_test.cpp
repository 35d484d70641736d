// The printer set-up of the report module: the dialog answered by the test
// over a printer list of the test's own.
#include "data/languagesettings.h"
#include "data/localsettings.h"
#include "data/messagebox.h"
#include "data/messageboxui.h"
#include "reports/printerselect.h"
#include "reports/repdatamd.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace tamsel::reports;
using namespace tamsel::data;

namespace {

class ThreePrinters : public PrinterList {
public:
    QStringList printerNames() const override { return names; }
    // Index 2 of these names is "Ink", the value the tests expect after a stored choice.
    QStringList names{"PDF", "Laser", "Ink"};
};

class PrinterSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetLocalSettings();
        SetLanguageLoaded(true);
        previousList = SetPrinterList(&printers);
    }
    void TearDown() override {
        // The dialog kept by answer goes back before the printer list.
        SetPrinterSetupDialog(previousDialog);
        SetPrinterList(previousList);
        SetLanguageLoaded(false);
        ResetLocalSettings();
    }
    // Only the first replacement keeps what it displaced, so a second call in the same test cannot
    // make TearDown restore a test lambda instead of the original dialog.
    void answer(std::function<int(const QStringList&)> dialog) {
        const TPrinterSetupDialog previous = SetPrinterSetupDialog(std::move(dialog));
        if (!replaced) {
            previousDialog = previous;
            replaced = true;
        }
    }
    TRepDataMd module;
    ThreePrinters printers;
    PrinterList* previousList = nullptr;
    TPrinterSetupDialog previousDialog;
    bool replaced = false;
    RecordingMessageBoxUi boxes;
    ScopedMessageBoxUi scoped{boxes};
};

} // namespace

// The dialog returns the chosen index and -1 for cancel; false offers the list but keeps index 0,
// true stores 2.
TEST_F(PrinterSetupTest, AConfirmedChoiceIsStoredOnlyWhenAsked) {
    LocalSettings().ProgramPrinterIndex = 0;
    QStringList offered;
    answer([&](const QStringList& list) {
        offered = list;
        return 2;
    });
    module.PrinterSetup(false);
    EXPECT_EQ(offered, printers.names);
    EXPECT_EQ(LocalSettings().ProgramPrinterIndex, 0);

    module.PrinterSetup(true);
    EXPECT_EQ(LocalSettings().ProgramPrinterIndex, 2);
    EXPECT_EQ(ProgramPrinterName(), "Ink");
    EXPECT_TRUE(boxes.shown.empty());

    // Cancelled: nothing changes.
    answer([](const QStringList&) { return -1; });
    module.PrinterSetup(true);
    EXPECT_EQ(LocalSettings().ProgramPrinterIndex, 2);
}

// A throwing dialog leads to the missing-printer box, and the stored index 1 stays.
TEST_F(PrinterSetupTest, AFailingDialogShowsTheMissingPrinterBox) {
    LocalSettings().ProgramPrinterIndex = 1;
    answer([](const QStringList&) -> int { throw std::runtime_error("no printer"); });
    module.PrinterSetup(true);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown.back().request.text,
              QStringLiteral("Не установлен принтер по умолчанию в системе.") + QChar(13) +
                  QStringLiteral("Для корректной работы программы необходимо его установить."));
    EXPECT_EQ(LocalSettings().ProgramPrinterIndex, 1);
}
