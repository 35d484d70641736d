// The standard dialogs of the cube windows speak the program's Russian:
// the view-name prompt of the grid, the colour and font dialogs of the
// display settings.
#include "cubewindowfixture.h"

#include "olap/grid/hiercubegrid.h"
#include "olap/grid/xpcontrols.h"
#include "olap/window/cubefm.h"
#include "olap/window/settingsform.h"
#include "support/deadline.h"
#include "support/qtprint.h"
#include "support/widgets/find.h"
#include "support/widgets/modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::olap;

namespace {

// The toolkit's English texts of these dialogs, without their "&".
const QStringList kEnglish{"OK",   "Cancel",      "Basic colors", "Custom colors", "Add to Custom Colors",
                           "Pick Screen Color",   "Hue:",         "Sat:",          "Val:",
                           "Red:", "Green:",      "Blue:",        "Alpha channel:", "Select Color",
                           "Select Font",         "Font",         "Font style",    "Size",
                           "Effects",             "Strikeout",    "Underline",     "Sample",
                           "Writing System"};

// Every caption a dialog shows: title, labels, buttons, group boxes.
QStringList Captions(QWidget* dialog) {
    // The title comes first; captions of hidden widgets are skipped, since the dialog does not
    // show them.
    QStringList out{dialog->windowTitle()};
    for (QLabel* l : dialog->findChildren<QLabel*>())
        if (l->isVisible())
            out << l->text();
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
        if (b->isVisible())
            out << b->text();
    for (QGroupBox* g : dialog->findChildren<QGroupBox*>())
        if (g->isVisible())
            out << g->title();
    // Mnemonic markers are stripped so that "&Cancel" compares equal to "Cancel" in kEnglish.
    for (QString& s : out)
        s.remove(QLatin1Char('&'));
    // Labels that show only an image, or an empty title, give empty strings, which are dropped.
    out.removeAll(QString());
    return out;
}

// The English captions among them ("OK" is the program's own too).
QStringList English(const QStringList& captions) {
    QStringList out;
    for (const QString& c : captions)
        if (kEnglish.contains(c) && c != QLatin1String("OK"))
            out << c;
    return out;
}

// Runs open() (which shows a modal dialog and waits for it); meanwhile
// look(dialog) reads the dialog, which is then closed with its "Отмена".
void WhileShown(const std::function<void()>& open, const std::function<void(QWidget*)>& look) {
    bool seen = false;
    // The driver must be registered before open(), because open() blocks in the dialog's modal
    // loop until the driver closes it.
    test::WhenModal([&](QWidget* dialog) {
        seen = true;
        look(dialog);
        // Without an "Отмена" button the dialog is rejected directly, so open() still returns.
        if (QAbstractButton* cancel = test::ButtonWithText(dialog, QStringLiteral("Отмена")))
            QTest::mouseClick(cancel, Qt::LeftButton);
        else
            static_cast<QDialog*>(dialog)->reject();
    });
    open();
    test::EndModalDrivers();
    // seen stays false if open() returned without any modal dialog appearing.
    EXPECT_TRUE(seen) << "no dialog was shown";
}

TEST(DialogTexts, TheViewNamePromptIsRussian) {
    cubewindowtest::SalesObjects objects;
    TCubeFm fm;
    fm.HierCube1.Options.ShowProgressBar = false;
    fm.OpenCube(7, QStringLiteral("Продажи"), 1, false, cubewindowtest::SalesDefinition());
    WhileShown([&] { QTest::mouseClick(fm.Grid->SaveViewButton(), Qt::LeftButton); },
               [](QWidget* prompt) {
                   const QStringList captions = Captions(prompt);
                   EXPECT_TRUE(captions.contains(QStringLiteral("Сохранение вида Куба")));
                   EXPECT_TRUE(captions.contains(QStringLiteral("Отмена"))) << captions.join("|").toStdString();
                   EXPECT_EQ(English(captions), QStringList()) << captions.join("|").toStdString();
               });
    // An empty list of saved view names shows the prompt was cancelled, not accepted.
    EXPECT_TRUE(fm.Grid->GridInfo()->PivotStates().Names.isEmpty()) << "cancelled";
}

TEST(DialogTexts, TheColourAndFontDialogsOfTheSettingsAreRussian) {
    cubewindowtest::SalesObjects objects;
    TCubeFm fm;
    fm.HierCube1.Options.ShowProgressBar = false;
    fm.OpenCube(7, QStringLiteral("Продажи"), 1, false, cubewindowtest::SalesDefinition());
    TSettingsFRM settings(&fm);
    settings.show();
    // The settings window must be on screen before clicks are sent to its tab bar.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings, tamsel::test::kDeadlineMs));
    QTabBar* tabs = settings.Pages->tabBar();
    // Clicks the centre of the second tab (index 1), so it is opened the way a user opens it.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    // Only the first colour panel and the first font panel are tried.
    for (const auto& [name, button] : {*settings.ColorPanels.begin(), *settings.FontPanels.begin()}) {
        // Structured bindings cannot be captured by a lambda in C++17, so button is copied to
        // panel here and name is captured through an initializer below.
        QPushButton* panel = button;
        WhileShown([panel] { QTest::mouseClick(panel, Qt::LeftButton); },
                   [name = name](QWidget* dialog) {
                       const QStringList captions = Captions(dialog);
                       EXPECT_TRUE(captions.contains(QStringLiteral("Отмена"))) << name.toStdString();
                       EXPECT_EQ(English(captions), QStringList()) << captions.join("|").toStdString();
                   });
    }
}

}  // namespace
