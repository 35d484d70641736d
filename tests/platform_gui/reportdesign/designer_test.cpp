// The report designer driven with the mouse and the keys: placing, moving
// and resizing objects, bands and non-visual objects, the inspector, the
// XML view, saving, opening, closing with changes and previewing.
#include "../report/reptestsupport.h"

#include "platform/report/repcommon.h"
#include "platform/report/repfunctions.h"
#include "platform/reportdesign/repdataseteditors.h"
#include "platform/reportdesign/repdesigner.h"
#include "platform/reportdesign/repdesignerui.h"
#include "platform/reportdesign/repdictionary.h"
#include "platform/reportdesign/repexprbuilder.h"
#include "platform/reportdesign/reppropgrid.h"
#include "platform/reportdesign/repobjecteditors.h"
#include "platform/widgets/reppreview.h"
#include "support/testfiles.h"
#include "support/widgets/keys.h"
#include "support/widgets/modal.h"

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QRadioButton>
#include <QTableWidget>
#include <QApplication>
#include <QLineEdit>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::report;

namespace {

// Stands in for the designer's dialogs. It records every question, error and information text, and
// answers questions from a queue, with Cancel once the queue is empty.
class TRecordingDesignerUi : public TRepDesignerUi {
public:
    TAnswer AskSaveChanges(QWidget*, const QString& text) override {
        questions << text;
        // Answers are consumed one per question, so a test sets exactly as many as the number of
        // times it expects to be asked.
        return answers.isEmpty() ? TAnswer::Cancel : answers.takeFirst();
    }
    void ShowError(QWidget*, const QString& text) override { errors << text; }
    void ShowInfo(QWidget*, const QString& text) override { infos << text; }
    // Returns the preset name, and an empty name counts as the user cancelling the file chooser.
    bool ChooseOpenFile(QWidget*, const QStringList&, QString& fileName) override {
        fileName = openName;
        return !openName.isEmpty();
    }
    bool ChooseImageFile(QWidget*, QString& fileName) override {
        fileName = imageName;
        return !imageName.isEmpty();
    }
    QStringList questions, errors, infos;
    QList<TAnswer> answers;
    QString openName, imageName;
};

// A registered class with one property of every kind.
class TProbeObject : public TRepNonVisualObject {
public:
    QString ClassName() const override { return QStringLiteral("TProbeObject"); }
    // With outOfMemory set, the setter throws before anything changes. Otherwise the base object
    // takes the value first, then the call is logged as NAME=value:type, so tests can see which
    // type the inspector passed.
    void SetProp(const QString& name, const QVariant& value) override {
        if (outOfMemory)
            throw std::bad_alloc();
        TRepNonVisualObject::SetProp(name, value);
        writes << name.toUpper() + QLatin1Char('=') + value.toString() + QLatin1Char(':') + value.typeName();
        if (name.toUpper() == QLatin1String("FLAG")) flag = value.toBool();
        if (name.toUpper() == QLatin1String("CAPTION")) caption = value.toString();
        if (name.toUpper() == QLatin1String("MODE")) mode = value.toString();
        if (name.toUpper() == QLatin1String("LEVEL")) level = value.toInt();
    }
    // The base object answers first, which covers Name and Restrictions. Only a null result falls
    // through to the probe's own fields. COUNT always reads 42 and has no setter.
    QVariant GetProp(const QString& name) override {
        QVariant v = TRepNonVisualObject::GetProp(name);
        if (!v.isNull()) return v;
        const QString n = name.toUpper();
        if (n == QLatin1String("FLAG")) return flag;
        if (n == QLatin1String("CAPTION")) return caption;
        if (n == QLatin1String("MODE")) return mode;
        if (n == QLatin1String("LEVEL")) return level;
        if (n == QLatin1String("COUNT")) return 42;
        return v;
    }
    void DeclareProps(QList<TRepPropDecl>& props) const override {
        TRepNonVisualObject::DeclareProps(props);
        // The inspector shows these after the base properties, in this order. Level maps the names
        // low and high to the values 1 and 5, so "high" is written as the int 5.
        props << TRepPropDecl{QStringLiteral("Flag"), TRepPropKind::Boolean, {}, false, {}}
              << TRepPropDecl{QStringLiteral("Caption"), TRepPropKind::String, {}, false, {}}
              << TRepPropDecl{QStringLiteral("Mode"), TRepPropKind::Enumeration, {"A", "B"}, false, {}}
              << TRepPropDecl{QStringLiteral("Level"), TRepPropKind::Enumeration, {"low", "high"}, false, {1, 5}}
              << TRepPropDecl{QStringLiteral("Items"), TRepPropKind::Editor, {}, true, {}}
              << TRepPropDecl{QStringLiteral("Notes"), TRepPropKind::Editor, {}, true, {}}
              << TRepPropDecl{QStringLiteral("Count"), TRepPropKind::Untyped, {}, false, {}};
    }
    // Only Items has a property editor here. Returning false for Notes makes the designer fall
    // back to DesignerEdit, which is why edits then logs "double-click".
    bool EditProperty(const QString& name) override {
        if (name != QLatin1String("Items"))
            return false;
        if (outOfMemory)
            throw std::bad_alloc();
        edits << name;
        return true;
    }
    void DesignerEdit() override {
        if (outOfMemory)
            throw std::bad_alloc();
        edits << QStringLiteral("double-click");
    }
    bool outOfMemory = false; // every edit fails as an allocation does
    bool flag = false;
    int level = 1;
    QString caption, mode;
    QStringList writes, edits;
};

// Press and release report the left button as the one changed, while a move reports none. The
// held-button state comes from buttons, and the global position is mapped from the widget.
void sendMouse(QWidget* w, QEvent::Type type, const QPointF& at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, w->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Presses at from, moves to to in steps, releases there.
void drag(QWidget* w, const QPointF& from, const QPointF& to) {
    sendMouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= 4; ++i)
        sendMouse(w, QEvent::MouseMove, from + (to - from) * i / 4.0, Qt::LeftButton);
    sendMouse(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

void click(QWidget* w, const QPointF& at) {
    sendMouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton);
    sendMouse(w, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

class DesignerTest : public ::testing::Test {
protected:
    // The recording UI is installed and the previous one kept for TearDown. The template is one
    // page with MasterData1 at top 20, height 40.
    void SetUp() override {
        previousUi = SetRepDesignerUi(&ui);
        RegisterNonVisualClass({QStringLiteral("TProbeObject"), QStringLiteral("Probe"), {}, {}, QStringLiteral("55472"),
                                [] { return std::make_unique<TProbeObject>(); }});
        report.Title = QStringLiteral("Заказы");
        report.FileName = QStringLiteral("Заказы");
        auto page = std::make_unique<TRepPage>();
        page->Name = QStringLiteral("Page1");
        auto band = std::make_unique<TRepBand>();
        band->Name = QStringLiteral("MasterData1");
        band->Type = TRepBandType::MasterData;
        band->Top = 20;
        band->Height = 40;
        page->Bands.push_back(std::move(band));
        report.Pages.push_back(std::move(page));
        // The save callback logs "save:" or "as:" with the name. It reports success only for a
        // plain Save while saveAnswer holds, so Save As never clears the modified state, and a
        // plain Save may rename the template through renameTo.
        designer = std::make_unique<TRepDesignerFm>(report, [this](QString& name, bool saveAs, bool& saved) {
            saves << (saveAs ? QStringLiteral("as:") : QStringLiteral("save:")) + name;
            saved = !saveAs && saveAnswer;
            if (!saveAs && renameTo.size())
                name = renameTo;
        });
        designer->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        // The designer is destroyed first, while the class and the UI it was built with are still
        // in place.
        designer.reset();
        UnregisterNonVisualClass(QStringLiteral("TProbeObject"));
        SetRepDesignerUi(previousUi);
    }
    // Returns the first band of the first page. It is only meaningful while the template still has
    // that page and band.
    TRepBand* band() { return report.Pages.front()->Bands.front().get(); }
    QAction* action(const QString& name) { return designer->findChild<QAction*>(name); }

    TRepReport report;
    TRecordingDesignerUi ui;
    TRepDesignerUi* previousUi = nullptr;
    std::unique_ptr<TRepDesignerFm> designer;
    QStringList saves;
    bool saveAnswer = true;
    QString renameTo;
};

TEST_F(DesignerTest, PlacesMovesAndResizesObjectsWithTheMouse) {
    TRepDesignCanvas* canvas = designer->Canvas;
    EXPECT_FALSE(designer->IsModified());
    const QRectF b = canvas->BandRect(band());
    action(QStringLiteral("InsertMemoA"))->trigger();
    EXPECT_TRUE(canvas->HasInsertTool());
    // The click is 30,10 past the band's top-left corner and the memo lands at Left 30, Top 10, so
    // the canvas draws one unit per pixel in this test.
    click(canvas, b.topLeft() + QPointF(30, 10));
    ASSERT_EQ(band()->Objects.size(), 1u);
    TRepView* memo = band()->Objects.front().get();
    EXPECT_EQ(memo->Name, QStringLiteral("Memo1"));
    EXPECT_EQ(memo->Kind(), TRepViewKind::Memo);
    EXPECT_EQ(QPointF(memo->Left, memo->Top), QPointF(30, 10));
    EXPECT_FALSE(canvas->HasInsertTool());
    EXPECT_TRUE(designer->IsModified());
    EXPECT_EQ(designer->Inspector->Value(QStringLiteral("Name")), QStringLiteral("Memo1"));

    // Moving by its middle, resizing by its bottom-right handle.
    const QRectF r = canvas->ViewRect(band(), memo);
    drag(canvas, r.center(), r.center() + QPointF(40, 6));
    // Dragging the middle by (40,6) moves the memo from 30,10 to 70,16.
    EXPECT_EQ(QPointF(memo->Left, memo->Top), QPointF(70, 16));
    EXPECT_EQ(designer->Inspector->Value(QStringLiteral("Left")), QStringLiteral("70"));
    const QRectF moved = canvas->ViewRect(band(), memo);
    drag(canvas, moved.bottomRight(), moved.bottomRight() + QPointF(20, 4));
    // The bottom-right handle dragged by (20,4) gives 140 by 24, so the memo was placed at 120 by
    // 20.
    EXPECT_EQ(QSizeF(memo->Width, memo->Height), QSizeF(140, 24));
    // Keys: an arrow moves by one unit, Shift+arrow resizes, Delete removes.
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_Right);
    QTest::keyClick(canvas, Qt::Key_Down, Qt::ShiftModifier);
    // Right moves Left from 70 to 71, and Shift+Down grows Height from 24 to 25.
    EXPECT_EQ(memo->Left, 71);
    EXPECT_EQ(memo->Height, 25);
    // A click outside every band places nothing.
    action(QStringLiteral("InsertRectangleA"))->trigger();
    // The point near the page's bottom-right corner lies below the only band, so the rectangle
    // tool places nothing and stays active until Escape.
    click(canvas, QPointF(canvas->PageRect().right() - 5, canvas->PageRect().bottom() - 5));
    EXPECT_EQ(band()->Objects.size(), 1u);
    QTest::keyClick(canvas, Qt::Key_Escape);
    EXPECT_FALSE(canvas->HasInsertTool());
    // From the keyboard: Enter places the chosen kind on the selected band.
    canvas->Select({TRepDesignSelection::TKind::Band, band(), nullptr, nullptr});
    action(QStringLiteral("InsertLineA"))->trigger();
    // With a band selected and a tool chosen, Return inserts a line there. The new line becomes
    // the selection, so the Delete that follows removes it.
    QTest::keyClick(canvas, Qt::Key_Return);
    ASSERT_EQ(band()->Objects.size(), 2u);
    EXPECT_EQ(band()->Objects.back()->Kind(), TRepViewKind::Line);
    EXPECT_EQ(band()->Objects.back()->Name, QStringLiteral("Line1"));
    QTest::keyClick(canvas, Qt::Key_Delete);
    canvas->Select({TRepDesignSelection::TKind::View, band(), memo, nullptr});
    QTest::keyClick(canvas, Qt::Key_Delete);
    EXPECT_TRUE(band()->Objects.empty());
}

// The page tabs as a user sees them: laid out at their full height in the
// design view, one per page and "Диалог"; a click on the last one shows the
// dialog page, and the first one is shown again.
void expectPageTabs(TRepDesignerFm& fm, const QStringList& tabs) {
    // Pending events are processed first, so the tab bar is laid out before its size and visible
    // region are measured.
    QCoreApplication::processEvents();
    QStringList texts;
    for (int i = 0; i < fm.PageTabs->count(); ++i)
        texts << fm.PageTabs->tabText(i);
    EXPECT_EQ(texts, tabs);
    ASSERT_FALSE(tabs.isEmpty());
    const QRect last = fm.PageTabs->tabRect(int(tabs.size()) - 1);
    EXPECT_TRUE(fm.PageTabs->isVisible());
    EXPECT_GE(fm.PageTabs->height(), last.height());
    // The whole last tab must be visible, not just part of it, and the bar must be at least as
    // tall as that tab.
    EXPECT_TRUE(fm.PageTabs->visibleRegion().contains(last))
        << "the tab bar is " << fm.PageTabs->width() << "x" << fm.PageTabs->height();
    QTest::mouseClick(fm.PageTabs, Qt::LeftButton, Qt::NoModifier, last.center());
    EXPECT_EQ(fm.Canvas->PageIndex(), TRepDesignCanvas::kDialogPage);
    QTest::mouseClick(fm.PageTabs, Qt::LeftButton, Qt::NoModifier, fm.PageTabs->tabRect(0).center());
    EXPECT_EQ(fm.Canvas->PageIndex(), 0);
}

// Whatever template the designer shows, its page tabs are there: the one it
// was given, a new one (which gets its first page), the demo's invoice, a
// file opened while it is up; Ctrl+Tab and Ctrl+PgDn go to the next page
// and on round to the first, Ctrl+Shift+Tab and Ctrl+PgUp back, wherever
// the focus is in the design view.
TEST_F(DesignerTest, PageTabsAreShownForEveryTemplateAndKeysGoFromPageToPage) {
    expectPageTabs(*designer, {QStringLiteral("Page1"), QStringLiteral("Диалог")});
    {
        TRepReport empty;
        // The empty template is given a first page, Page1, so it shows the same tabs as the
        // fixture.
        TRepDesignerFm fm(empty, {});
        fm.show();
        expectPageTabs(fm, {QStringLiteral("Page1"), QStringLiteral("Диалог")});
    }
    {
        TRepReport invoice;
        invoice.LoadFromFile(test::sourceDir() + QStringLiteral("/tools/demodb/reports/invoice.xml"));
        TRepDesignerFm fm(invoice, {});
        fm.show();
        expectPageTabs(fm, {QStringLiteral("Page1"), QStringLiteral("Диалог")});
    }
    QTemporaryDir dir;
    TRepReport two;
    for (const QString& name : {QStringLiteral("Счёт"), QStringLiteral("Акт")}) {
        two.Pages.push_back(std::make_unique<TRepPage>());
        two.Pages.back()->Name = name;
    }
    two.SaveToFile(dir.filePath(QStringLiteral("two.frf")));
    // Opening a file into the running designer must rebuild the tabs from the new template's
    // pages.
    ASSERT_TRUE(designer->OpenFile(dir.filePath(QStringLiteral("two.frf"))));
    expectPageTabs(*designer, {QStringLiteral("Счёт"), QStringLiteral("Акт"), QStringLiteral("Диалог")});

    struct Step {
        QWidget* focus;
        QKeyCombination key;
        int tab;
    };
    // With two pages, index 2 is the dialog tab. Ctrl+Tab from 2 wraps round to 0 and Backtab from
    // 0 to 2, with the focus moved between the canvas, the inspector, the tab bar and the
    // dictionary.
    const QList<Step> steps = {
        {designer->Canvas, Qt::CTRL | Qt::Key_Tab, 1},
        {designer->Canvas, Qt::CTRL | Qt::Key_PageDown, 2},
        {designer->Inspector, Qt::CTRL | Qt::Key_Tab, 0},
        {designer->PageTabs, Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, 2}, // Ctrl+Shift+Tab as the keyboard sends it
        {designer->Dictionary, Qt::CTRL | Qt::Key_PageUp, 1},
        {designer->Canvas, Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, 0},
    };
    for (const Step& step : steps) {
        test::PressKey(step.focus, step.key);
        EXPECT_EQ(designer->PageTabs->currentIndex(), step.tab) << QKeySequence(step.key).toString().toStdString();
        EXPECT_EQ(designer->Canvas->PageIndex(), step.tab == 2 ? TRepDesignCanvas::kDialogPage : step.tab);
    }
    // In the XML view the keys are the editor's: the page stays.
    designer->Views->setCurrentIndex(1);
    test::PressKey(designer->XmlEditor, Qt::CTRL | Qt::Key_PageDown);
    EXPECT_EQ(designer->PageTabs->currentIndex(), 0);
}

TEST_F(DesignerTest, BandsAreInsertedBelowMovedAndResized) {
    TRepDesignCanvas* canvas = designer->Canvas;
    action(QStringLiteral("InsertPageFooterA"))->trigger();
    ASSERT_EQ(report.Pages.front()->Bands.size(), 2u);
    TRepBand* footer = report.Pages.front()->Bands.back().get();
    EXPECT_EQ(footer->Name, QStringLiteral("PageFooter1"));
    // The master band ends at 20 + 40 = 60, and the footer starts 8 units below it, at 68.
    EXPECT_EQ(footer->Top, 68); // below the master band and a gap
    const QRectF r = canvas->BandRect(footer);
    drag(canvas, r.center(), r.center() + QPointF(0, 30));
    EXPECT_EQ(footer->Top, 98);
    const QRectF moved = canvas->BandRect(footer);
    // The drag takes the bottom edge one unit inside the band and moves it 20 down, so the height
    // goes from 40 to 60.
    drag(canvas, QPointF(moved.center().x(), moved.bottom() - 1), QPointF(moved.center().x(), moved.bottom() + 19));
    EXPECT_EQ(footer->Height, 60);
    // The inspector edits the band; a bad value is refused and reported.
    EXPECT_TRUE(designer->Inspector->SetValue(QStringLiteral("DataSet"), QStringLiteral("TEST.ORDERS")));
    EXPECT_EQ(footer->DataSet, QStringLiteral("TEST.ORDERS"));
    EXPECT_FALSE(designer->Inspector->SetValue(QStringLiteral("Height"), QStringLiteral("lots")));
    EXPECT_EQ(footer->Height, 60);
    EXPECT_FALSE(designer->Inspector->SetValue(QStringLiteral("Name"), QStringLiteral("MasterData1")));
    // Each refused value is reported once, with the property name in front, and the band keeps its
    // old height and name.
    EXPECT_EQ(ui.errors, (QStringList{"Height: \"lots\" не число от 0 до 100000",
                                      "Name: Имя MasterData1 уже занято в отчете"}));
}

TEST_F(DesignerTest, NonVisualObjectsComeFromTheClassRegistryAndTheirDeclarations) {
    // The designer names each class's insert action Insert, then the class name, then A. The
    // tooltip checked below is the text it shows for the probe.
    QAction* insert = action(QStringLiteral("InsertTProbeObjectA"));
    ASSERT_TRUE(insert);
    EXPECT_EQ(insert->toolTip(), QStringLiteral("Вставить компонент 'Запрос'"));
    insert->trigger();
    ASSERT_EQ(report.DialogObjects().size(), 1u);
    auto* probe = static_cast<TProbeObject*>(report.DialogObjects().front().get());
    EXPECT_EQ(probe->Name, QStringLiteral("Probe1"));
    // Inserting a non-visual object switches the canvas to the dialog page, where such objects are
    // placed.
    EXPECT_EQ(designer->Canvas->PageIndex(), TRepDesignCanvas::kDialogPage);
    TRepPropGrid* inspector = designer->Inspector;
    QStringList shown;
    for (const TRepDesignProp& p : inspector->Props())
        shown << p.Name;
    EXPECT_EQ(shown, (QStringList{"Name", "Restrictions", "Flag", "Caption", "Mode", "Level", "Items", "Notes",
                                  "Count"}));
    EXPECT_EQ(inspector->Value(QStringLiteral("Count")), QStringLiteral("42"));
    // Level holds 1, which the declaration maps to the name low.
    EXPECT_EQ(inspector->Value(QStringLiteral("Level")), QStringLiteral("low"));
    EXPECT_TRUE(inspector->SetValue(QStringLiteral("Flag"), QStringLiteral("True")));
    EXPECT_TRUE(inspector->SetValue(QStringLiteral("Caption"), QStringLiteral("Итого")));
    EXPECT_TRUE(inspector->SetValue(QStringLiteral("Mode"), QStringLiteral("B")));
    EXPECT_TRUE(inspector->SetValue(QStringLiteral("Level"), QStringLiteral("high")));
    // "medium" is not one of Level's names, and Count is Untyped, so both are refused. Neither
    // refusal reaches SetProp, and writes holds only the four accepted values.
    EXPECT_FALSE(inspector->SetValue(QStringLiteral("Level"), QStringLiteral("medium")));
    EXPECT_FALSE(inspector->SetValue(QStringLiteral("Count"), QStringLiteral("1"))) << "untyped is read-only";
    EXPECT_EQ(probe->writes,
              (QStringList{"FLAG=true:bool", "CAPTION=Итого:QString", "MODE=B:QString", "LEVEL=5:int"}));
    EXPECT_EQ(inspector->Value(QStringLiteral("Level")), QStringLiteral("high"));
    // The class's editor for a property, else its double-click editor.
    EXPECT_TRUE(inspector->Edit(QStringLiteral("Items")));
    EXPECT_TRUE(inspector->Edit(QStringLiteral("Notes")));
    designer->EditSelection();
    // Items reaches EditProperty. Notes falls back to the double-click editor, and EditSelection
    // calls that editor directly.
    EXPECT_EQ(probe->edits, (QStringList{"Items", "double-click", "double-click"}));
    // Moved with the mouse; an object that may not move or go stays.
    const QRectF r = designer->Canvas->ObjectRect(probe);
    drag(designer->Canvas, r.center(), r.center() + QPointF(50, 20));
    // A drag of (50,20) that ends at 66,36 means the probe was placed at 16,16.
    EXPECT_EQ(QPointF(probe->Left, probe->Top), QPointF(66, 36));
    // With rrDontMove and rrDontDelete set, neither the drag nor Delete has any effect.
    probe->Restrictions = rrDontMove | rrDontDelete;
    const QRectF r2 = designer->Canvas->ObjectRect(probe);
    drag(designer->Canvas, r2.center(), r2.center() + QPointF(50, 20));
    QTest::keyClick(designer->Canvas, Qt::Key_Delete);
    EXPECT_EQ(QPointF(probe->Left, probe->Top), QPointF(66, 36));
    EXPECT_EQ(report.DialogObjects().size(), 1u);
}

// A failed allocation in an editor or a property's setter is said as
// scripts say it, "out of memory", and the designer goes on.
TEST_F(DesignerTest, AnEditThatRunsOutOfMemorySaysSo) {
    action(QStringLiteral("InsertTProbeObjectA"))->trigger();
    ASSERT_EQ(report.DialogObjects().size(), 1u);
    auto* probe = static_cast<TProbeObject*>(report.DialogObjects().front().get());
    probe->outOfMemory = true;
    // Each of the three routes catches std::bad_alloc and reports "out of memory". The setter and
    // the property editor put the property name in front of it.
    designer->EditSelection();
    EXPECT_FALSE(designer->Inspector->SetValue(QStringLiteral("Caption"), QStringLiteral("Итого")));
    EXPECT_FALSE(designer->Inspector->Edit(QStringLiteral("Items")));
    EXPECT_EQ(ui.errors, (QStringList{"out of memory", "Caption: out of memory", "Items: out of memory"}));
    probe->outOfMemory = false;
    // Once the flag is cleared, the same setter succeeds, showing the designer still works after
    // the failures.
    EXPECT_TRUE(designer->Inspector->SetValue(QStringLiteral("Caption"), QStringLiteral("Итого")));
    EXPECT_EQ(probe->caption, QStringLiteral("Итого"));
}

TEST_F(DesignerTest, TheXmlViewShowsAndEditsTheDocument) {
    designer->Views->setCurrentIndex(1);
    const QString xml = designer->XmlEditor->text();
    EXPECT_TRUE(xml.contains(QStringLiteral("name=\"MasterData1\""))) << xml.toStdString();
    // XmlChanged stays false while the shown document has not been edited.
    EXPECT_FALSE(designer->XmlChanged());
    // A document that does not read keeps the user in the XML view.
    designer->XmlEditor->setText(QStringLiteral("<tamsel-report version=\"1\"><page><oops/></page></tamsel-report>"));
    // A document that does not read makes the switch back to the design view fail. The view stays
    // on the XML and one error is reported, while the template is left as it was.
    designer->Views->setCurrentIndex(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(designer->Views->currentIndex(), 1);
    ASSERT_EQ(ui.errors.size(), 1);
    EXPECT_TRUE(ui.errors.at(0).startsWith(QStringLiteral("Документ XML не прочитан: Файл отчета поврежден")));
    EXPECT_EQ(band()->Name, QStringLiteral("MasterData1"));
    // An edited document becomes the template.
    QString renamed = xml;
    renamed.replace(QStringLiteral("MasterData1"), QStringLiteral("Rows"));
    designer->XmlEditor->setText(renamed);
    designer->Views->setCurrentIndex(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(designer->Views->currentIndex(), 0);
    EXPECT_EQ(band()->Name, QStringLiteral("Rows"));
    // Applying the edited XML replaces the template, but it keeps the file name and marks the
    // design as modified.
    EXPECT_EQ(report.FileName, QStringLiteral("Заказы"));
    EXPECT_TRUE(designer->IsModified());
}

TEST_F(DesignerTest, SavingOpeningAndClosingWithChanges) {
    // Save asks the save event; a stored template is no longer changed.
    designer->Canvas->InsertBand(TRepBandType::ReportTitle);
    EXPECT_TRUE(designer->IsModified());
    // Save passes the template's FileName to the callback, and a successful save clears the
    // modified state.
    action(QStringLiteral("SaveA"))->trigger();
    EXPECT_EQ(saves, QStringList{QStringLiteral("save:Заказы")});
    EXPECT_FALSE(designer->IsModified());
    // Save As makes a copy: the template is still unsaved.
    designer->Canvas->InsertBand(TRepBandType::ReportSummary);
    // The fixture's callback reports Save As as not saved, so the template stays modified.
    designer->SaveAs();
    EXPECT_EQ(saves.last(), QStringLiteral("as:Заказы"));
    EXPECT_TRUE(designer->IsModified());

    // Closing: Cancel stays, a failed save stays, No closes unsaved.
    ui.answers = {TRepDesignerUi::TAnswer::Cancel};
    // Cancel keeps the window open. Yes with a failing save also keeps it open, still modified.
    designer->close();
    EXPECT_TRUE(designer->isVisible());
    EXPECT_EQ(ui.questions.last(), QStringLiteral("Отчет \"Заказы\" изменен. Сохранить изменения?"));
    saveAnswer = false;
    ui.answers = {TRepDesignerUi::TAnswer::Yes};
    designer->close();
    EXPECT_TRUE(designer->isVisible());
    EXPECT_EQ(saves.last(), QStringLiteral("save:Заказы"));
    EXPECT_TRUE(designer->IsModified());

    // A template file replaces the design; the save event may rename it.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("other.frf"));
    TRepReport other;
    other.Title = QStringLiteral("Другой");
    other.Pages.push_back(std::make_unique<TRepPage>());
    other.SaveToFile(file);
    ui.openName = file;
    // The chooser returns the file, which replaces the template: the title, no bands, and FileName
    // set to the path.
    action(QStringLiteral("OpenA"))->trigger();
    EXPECT_EQ(report.FileName, file);
    EXPECT_EQ(report.Title, QStringLiteral("Другой"));
    EXPECT_TRUE(report.Pages.front()->Bands.empty());
    ui.openName = dir.filePath(QStringLiteral("missing.frf"));
    EXPECT_FALSE(designer->OpenFile(ui.openName));
    EXPECT_EQ(report.Title, QStringLiteral("Другой")) << "a file that does not read changes nothing";
    saveAnswer = true;
    renameTo = QStringLiteral("Заказы");
    // The callback renames the template during Save, and FileName takes the new name.
    EXPECT_TRUE(designer->Save());
    EXPECT_EQ(saves.last(), QStringLiteral("save:") + file);
    EXPECT_EQ(report.FileName, QStringLiteral("Заказы"));

    designer->Canvas->InsertBand(TRepBandType::PageHeader);
    const int savesBefore = int(saves.size());
    // No closes the window without calling the save callback.
    ui.answers = {TRepDesignerUi::TAnswer::No};
    designer->close();
    EXPECT_FALSE(designer->isVisible());
    EXPECT_EQ(saves.size(), savesBefore);
}

TEST_F(DesignerTest, PreviewShowsTheTemplateWithItsDataAndDrillsDown) {
    // The returned data sets are kept in a local for the rest of the test. ORDERS has two rows,
    // Первый and Второй.
    const auto sets = test::LoadTestDataSets(QStringLiteral("# dataset ORDERS\nNAME\nПервый\nВторой\n"));
    band()->DataSet = QStringLiteral("TEST.ORDERS");
    auto memo = std::make_unique<TRepMemoView>();
    memo->Name = QStringLiteral("Row");
    memo->Width = 200;
    memo->Height = 20;
    memo->Text = QStringLiteral("[NAME]");
    band()->Objects.push_back(std::move(memo));
    QStringList clicked;
    // The click handler records the prepared text of the view it is given, so a click on the first
    // row records Первый.
    report.OnObjectClick = [&](TRepPreparedReport&, int, TRepView& v) {
        clicked << static_cast<TRepMemoView&>(v).Text;
    };
    const auto pages = designer->PreparePreview();
    ASSERT_TRUE(pages);
    EXPECT_TRUE(test::DumpPrepared(*pages).contains(QStringLiteral("Второй")));

    // The preview window: a click on a row reaches the report's click event.
    bool shown = false;
    EXPECT_TRUE(test::WhileModal([&] { designer->Preview(); }, [&](QWidget* modal) {
        EXPECT_EQ(modal->objectName(), QStringLiteral("DesignPreviewFm"));
        auto* preview = modal->findChild<TRepPreview*>();
        ASSERT_TRUE(preview);
        preview->SetZoom(100);
        shown = preview->PageCount() == 1;
        const TRepView* row = nullptr;
        for (const auto& v : preview->Report()->Pages.front()->Objects)
            if (v->Name == QLatin1String("Row") && !row)
                row = v.get();
        ASSERT_TRUE(row);
        const QRect page = preview->PageRect(0);
        // The scale is the page's width in pixels divided by its width in units. The click lands 5
        // units inside the first Row object.
        const double scale = page.width() / preview->Report()->Pages.front()->Width;
        const QPoint at = page.topLeft() + QPoint(int((row->Left + 5) * scale), int((row->Top + 5) * scale));
        QTest::mouseClick(preview->viewport(), Qt::LeftButton, {}, at);
        modal->close();
    }));
    EXPECT_TRUE(shown);
    EXPECT_EQ(clicked, QStringList{QStringLiteral("Первый")});

    // A template that does not prepare: the error, no window.
    band()->DataSet = QStringLiteral("TEST.NOTHERE");
    // A band bound to a data set that is not there fails to prepare. PreparePreview returns null
    // and reports one error naming the data set.
    EXPECT_EQ(designer->PreparePreview(), nullptr);
    ASSERT_EQ(ui.errors.size(), 1);
    EXPECT_TRUE(ui.errors.at(0).contains(QStringLiteral("NOTHERE"))) << ui.errors.at(0).toStdString();
}

TEST_F(DesignerTest, MemoTextsComeFromTheEditorTheDictionaryAndTheExpressionBuilder) {
    const auto sets = test::LoadTestDataSets(QStringLiteral("# dataset ORDERS\nNAME;SUM\nA;1\n"));
    // The leading space makes Итоги a category, and Total is listed under it in the dictionary.
    report.Variables.Set(QStringLiteral(" Итоги"), QString());
    report.Variables.Set(QStringLiteral("Total"), QStringLiteral("2+2"));
    designer->Dictionary->Refresh();
    TRepView* memo = designer->Canvas->InsertView(band(), TRepViewKind::Memo, QPointF(0, 0));
    // The dictionary: a field of a visible dataset and a variable by category.
    QTreeWidgetItem* field = nullptr;
    QTreeWidgetItem* variable = nullptr;
    for (QTreeWidgetItemIterator it(designer->Dictionary); *it; ++it) {
        if ((*it)->text(0) == QLatin1String("SUM") && (*it)->parent()->text(0) == QLatin1String("TEST.ORDERS"))
            field = *it;
        if ((*it)->text(0) == QLatin1String("Total") && (*it)->parent()->text(0) == QStringLiteral("Итоги"))
            variable = *it;
    }
    ASSERT_TRUE(field);
    ASSERT_TRUE(variable);
    emit designer->Dictionary->itemDoubleClicked(field, 0);
    emit designer->Dictionary->itemDoubleClicked(variable, 0);
    // Double-clicking appends to the selected memo's text: a field as [TEST.ORDERS."SUM"] and a
    // variable as [Total].
    EXPECT_EQ(static_cast<TRepMemoView*>(memo)->Text, QStringLiteral("[TEST.ORDERS.\"SUM\"][Total]"));

    // The memo editor with the expression builder.
    EXPECT_TRUE(test::WhileModalOf<TRepMemoEditorFm>([&] { designer->EditSelection(); }, [](TRepMemoEditorFm& editor) {
        editor.Text->setPlainText(QStringLiteral("Итого: "));
        editor.Text->moveCursor(QTextCursor::End);
        EXPECT_TRUE(test::WhileModalOf<TRepExprBuilderFm>([&] { editor.InsertExpression(); }, [](TRepExprBuilderFm& form) {
            TRepExprBuilderFm* builder = &form;
            QTreeWidgetItem* iif = nullptr;
            for (QTreeWidgetItemIterator it(builder->Items); *it; ++it)
                if ((*it)->text(0) == QLatin1String("IIF"))
                    iif = *it;
            ASSERT_TRUE(iif);
            builder->InsertItem(iif);
            // Inserting IIF leaves an incomplete expression, which Check reports. accept is then
            // refused, the dialog stays open and the one error counted below is raised.
            EXPECT_FALSE(builder->Check().isEmpty()) << "IIF( alone does not parse";
            builder->accept(); // refused
            EXPECT_TRUE(builder->isVisible());
            builder->Expression->setText(QStringLiteral("IIF(Total > 3, 'да', 'нет')"));
            EXPECT_EQ(builder->Check(), QString());
            builder->accept();
        }));
        editor.accept();
    }));
    EXPECT_EQ(static_cast<TRepMemoView*>(memo)->Text, QStringLiteral("Итого: [IIF(Total > 3, 'да', 'нет')]"));
    EXPECT_EQ(ui.errors.size(), 1) << "the refused expression was reported";
    const auto pages = designer->PreparePreview();
    ASSERT_TRUE(pages);
    // Total is 2+2 = 4, which is greater than 3, so the IIF in the prepared memo gives да.
    EXPECT_TRUE(test::DumpPrepared(*pages).contains(QStringLiteral("Итого: да")));
}

TEST(ReportObjectEditors, FieldEditorAddsNewAndDeletesFields) {
    const QList<TRepFieldInfo> fields = {{"ID", 3, 0, false, {}, {}, {}, {}}};
    const QList<TRepFieldInfo> available = {{"ID", 3, 0, false, {}, {}, {}, {}}, {"NAME", 1, 40, false, {}, {}, {}, {}}};
    TRepFieldsEditorFm editor(QStringLiteral("Q1"), fields, available, {QStringLiteral("DialogForm._Q2")}, false);
    // Of the available ID and NAME, only NAME is not yet in the list. AddFields therefore adds
    // NAME alone, giving two fields.
    EXPECT_EQ(editor.Addable().size(), 1);
    editor.AddFields(available);
    EXPECT_EQ(editor.Fields.size(), 2);
    // " name " is trimmed and clashes with NAME regardless of case, and a blank name is refused
    // outright.
    EXPECT_FALSE(editor.AddNewField({" name ", 1, 10, false, {}, {}, {}, {}})) << "a name in use";
    EXPECT_FALSE(editor.AddNewField({"  ", 1, 10, false, {}, {}, {}, {}}));
    EXPECT_TRUE(editor.AddNewField({"CITY", 1, 30, true, "CITYID", "DialogForm._Q2", "ID", "NAME"}));
    EXPECT_EQ(editor.Table->rowCount(), 3);
    EXPECT_EQ(editor.Table->item(2, 1)->text(), QStringLiteral("String"));
    // The lookup column shows the key field, then the lookup data set with its result field, then
    // the lookup key field in parentheses.
    EXPECT_EQ(editor.Table->item(2, 3)->text(), QStringLiteral("CITYID → DialogForm._Q2.NAME (ID)"));
    editor.DeleteRow(0);
    EXPECT_EQ(editor.Fields.front().Name, QStringLiteral("NAME"));

    // Built with true as the last argument, the editor disables adding and deleting.
    TRepFieldsEditorFm shown(QStringLiteral("T1"), fields, fields, {}, true);
    EXPECT_FALSE(shown.AddButton->isEnabled());
    EXPECT_FALSE(shown.DeleteButton->isEnabled());
}

// The dataset components' own editors, driven with keys on their controls.
TEST(ReportObjectEditors, ParameterFieldLinkAndVariableEditorsGiveBackWhatWasChosen) {
    TRepReport report;
    QList<TRepParamInfo> params = {{"FROM", 3, true, "[D1]"}, {"ID", -1, false, {}}};
    TRepParamsEditorFm editor(QStringLiteral("Q1 параметры"), &report, params,
                              {"BCD", "Boolean", "Currency", "Date", "DateTime", "Integer"});
    // FROM has type 3, which is Date in the given type list, and its value row holds [D1].
    EXPECT_EQ(editor.TypeCombo->currentText(), QStringLiteral("Date"));
    EXPECT_TRUE(editor.ValueRb->isChecked());
    EXPECT_EQ(editor.ValueEdit->text(), QStringLiteral("[D1]"));
    QTest::keyClick(editor.ParamList, Qt::Key_Down); // ID: no type yet, from the master
    EXPECT_EQ(editor.TypeCombo->currentIndex(), -1);
    EXPECT_TRUE(editor.MasterRb->isChecked());
    EXPECT_FALSE(editor.ValueEdit->isEnabled());
    QTest::keyClick(editor.TypeCombo, Qt::Key_I); // Integer
    editor.ValueRb->setChecked(true);
    QTest::keyClicks(editor.ValueEdit, "[N] + 1");
    QTest::keyClick(editor.ParamList, Qt::Key_Up); // back to FROM: the master gives it now
    editor.MasterRb->setChecked(true);
    EXPECT_EQ(editor.ValueEdit->text(), QString());
    EXPECT_EQ(editor.Params(), (QList<TRepParamInfo>{{"FROM", 3, false, {}}, {"ID", 5, true, "[N] + 1"}}));

    // Every row given a master's field is a link, wherever it stands.
    TRepFieldsLinkFm link(QStringLiteral("Orders"), {"ID", "CUSTID", "ODATE"}, {"ID", "NAME", "CREATED"},
                          {{"custid", "id"}});
    auto combo = [&link](int row) { return qobject_cast<QComboBox*>(link.Table->cellWidget(row, 1)); };
    ASSERT_NE(combo(2), nullptr);
    EXPECT_EQ(combo(0)->currentText(), QString());
    // The stored custid/id link matches the CUSTID and ID rows regardless of case, and Links
    // returns the listed names.
    EXPECT_EQ(link.Links(), (QList<TRepFieldLink>{{"CUSTID", "ID"}}));
    QTest::keyClick(combo(2), Qt::Key_C); // CREATED
    EXPECT_EQ(link.Links(), (QList<TRepFieldLink>{{"CUSTID", "ID"}, {"ODATE", "CREATED"}}));
    // Home picks the first entry, which is empty, so row 1 is no longer a link.
    QTest::keyClick(combo(1), Qt::Key_Home); // none: the row is no link
    EXPECT_EQ(link.Links(), (QList<TRepFieldLink>{{"ODATE", "CREATED"}}));

    TRepVariablesEditorFm vars(QStringLiteral("Q"), {{"A", 5, "x"}},
                               {{QStringLiteral("Integer"), 3}, {QStringLiteral("String"), 5}});
    QTest::mouseClick(vars.AddButton, Qt::LeftButton);
    ASSERT_EQ(vars.Table->rowCount(), 2);
    vars.Table->item(1, 0)->setText(QStringLiteral("B"));
    QTest::keyClick(qobject_cast<QComboBox*>(vars.Table->cellWidget(1, 1)), Qt::Key_I);
    vars.Table->item(1, 2)->setText(QStringLiteral("7"));
    vars.AddRow({QStringLiteral("a"), 5, QStringLiteral("dup")}); // a name that is there already
    EXPECT_EQ(vars.Variables(), (QList<TRepVariableInfo>{{"A", 5, "x"}, {"B", 3, "7"}}));
    vars.Table->setCurrentCell(0, 0);
    QTest::mouseClick(vars.DeleteButton, Qt::LeftButton);
    // Deleting A leaves B and "a", and "a" no longer repeats any name, so both are returned.
    EXPECT_EQ(vars.Variables().size(), 2) << "B, then the a that no longer repeats A";
}

TEST(ReportObjectEditors, TextEditorsGiveBackLines) {
    TRepSqlEditorFm sql(QStringLiteral("Q1"), {QStringLiteral("select *"), QStringLiteral("from T")});
    EXPECT_EQ(sql.Editor->text(), QStringLiteral("select *\nfrom T"));
    sql.Editor->setText(QStringLiteral("select 1\r\n\r\nwhere x = 'а'"));
    // CRLF line breaks are split and the blank line between them is kept.
    EXPECT_EQ(sql.Lines(), (QStringList{"select 1", "", QStringLiteral("where x = 'а'")}));
    sql.Editor->setText(QString());
    // Empty text gives an empty list, not one empty line.
    EXPECT_EQ(sql.Lines(), QStringList());

    TRepStringsEditorFm strings(QStringLiteral("SL"), QStringLiteral("a=1\nb=2"));
    EXPECT_EQ(strings.Count->text(), QStringLiteral("Строк: 2"));
    strings.Lines->setPlainText(QString());
    // The count label follows the text as it is edited, and shows 0 once the text is empty.
    EXPECT_EQ(strings.Count->text(), QStringLiteral("Строк: 0"));
    EXPECT_EQ(strings.Text(), QString());
}

} // namespace
