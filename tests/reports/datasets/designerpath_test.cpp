// A template with dataset components made in the designer as a user makes
// it, with the mouse and the keyboard only: a dbExpress query on the named
// connection SHOP whose parameter comes from a report variable (the SQL and
// parameter editors), a detail query bound to it (its DataSource), bands over
// both with memos; saved with Ctrl+S into MX_REP, closed, and previewed: the
// pages hold the rows of the SQL join. A detail table without an index is
// linked to its master in the field-link editor, on a field that is not its
// first, and follows the master; links cleared, changed and made again
// store exactly the rows chosen, and after the master's SQL changes the
// editor offers its fields as the SQL now stands. A preview (Ctrl+P) changes nothing in the
// template: its document is the same before and after, and a save stores
// what a save without the preview stores, its queries closed.
#include "dsfixture.h"
#include "../scriptededitors.h"

#include "data/messagebox.h"
#include "platform/reportdesign/repdataseteditors.h"
#include "platform/reportdesign/repdesigner.h"
#include "platform/reportdesign/repexprbuilder.h"
#include "platform/reportdesign/repobjecteditors.h"
#include "platform/reportdesign/reppropgrid.h"
#include "platform/widgets/reppreview.h"
#include "reports/reppreviewfm.h"
#include "support/deadline.h"
#include "support/widgets/find.h"
#include "support/qtprint.h"
#include "support/widgets/keys.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <QTimer>
#include <Qsci/qsciscintilla.h>

using namespace tamsel;
using namespace tamsel::test;
using namespace tamsel::reports;

namespace {

// Steps a user takes, one after the other, each when what it needs is on
// the screen (a step answers false to be tried again a moment later). The
// steps run from a timer, so they go on inside the modal dialogs they open;
// a step that opens one does it after it has returned.
class TUserScript {
public:
    using TStep = std::function<bool()>;
    void add(const QString& what, TStep step) { steps_.push_back({what, std::move(step)}); }
    // A step done once done() holds; until then act() is tried now and again
    // (a click on a control the window was still rebuilding is lost).
    void addUntil(const QString& what, std::function<bool()> done, std::function<bool()> act) {
        auto last = std::make_shared<QElapsedTimer>();
        add(what, [done, act, last] {
            if (done())
                return true;
            if ((!last->isValid() || last->elapsed() > 300) && act())
                last->start();
            return false;
        });
    }
    void start() {
        clock_.start();
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start(10);
    }
    bool finished() const { return next_ >= steps_.size(); }
    QString waitingFor() const { return finished() ? QString() : steps_[next_].first; }

private:
    void tick() {
        if (finished() || busy_)
            return;
        if (clock_.elapsed() > tamsel::test::kDeadlineMs) {
            ADD_FAILURE() << "the user waited in vain for: " << steps_[next_].first.toStdString();
            timer_.stop();
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
            return;
        }
        busy_ = true;
        const bool done = steps_[next_].second();
        busy_ = false;
        if (done) {
            ++next_;
            clock_.restart();
        }
    }
    std::vector<std::pair<QString, TStep>> steps_;
    size_t next_ = 0;
    bool busy_ = false;
    QTimer timer_;
    QElapsedTimer clock_;
};

// The modal window of the class once it shows, laid out.
template <class T> T* modal() {
    T* w = qobject_cast<T*>(QApplication::activeModalWidget());
    return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed() ? w : nullptr;
}

// A click that may open a modal window: made once the step has returned.
void clickLater(QWidget* w, const QPoint& at = QPoint()) {
    QPointer<QWidget> target(w);
    QTimer::singleShot(0, [target, at] {
        if (target)
            QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at.isNull() ? target->rect().center() : at);
    });
}

// An inspector value typed over the old one, taken with Enter.
void typeIntoCombo(QComboBox* combo, const QString& text) {
    QTest::mouseClick(combo->lineEdit(), Qt::LeftButton);
    QTest::keyClick(combo->lineEdit(), Qt::Key_A, Qt::ControlModifier);
    TypeText(combo->lineEdit(), text);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
}

class DesignerPathTest : public DataSetComponentTest {
protected:
    void SetUp() override {
        DataSetComponentTest::SetUp();
        shopConnection(2, "SHOP");
        storeTemplate(5, "Заказы клиентов", QByteArray());
        reports->SetVar("MINID", 2);
    }
    void TearDown() override {
        reports->FreeAllPreviews();
        DataSetComponentTest::TearDown();
    }

    report::TRepDesignerFm* designer() { return modal<report::TRepDesignerFm>(); }
    QWidget* prop(const QString& name) {
        return designer() ? designer()->Inspector->findChild<QWidget*>(QStringLiteral("prop_") + name) : nullptr;
    }
    TMxRepDataSet* query(const QString& name) {
        return dynamic_cast<TMxRepDataSet*>(reports->frDesReport.FindDialogObject(name));
    }
    report::TRepBand* bandOf(report::TRepBandType type) {
        for (const auto& p : reports->frDesReport.Pages)
            for (const auto& b : p->Bands)
                if (b->Type == type)
                    return b.get();
        return nullptr;
    }

    // Once ready() holds: the designer made active (the shortcuts act in
    // the active window), Ctrl+S answered Yes, then Alt+X.
    void saveAndClose(TUserScript& user, std::function<bool()> ready) {
        user.add("the designer active", [this, ready] {
            report::TRepDesignerFm* fm = designer();
            if (!fm || !ready())
                return false;
            if (fm->isActiveWindow())
                return true;
            fm->activateWindow();
            return false;
        });
        user.add("Ctrl+S, then Alt+X", [this] {
            report::TRepDesignerFm* fm = designer();
            ui.answers = {data::mrYes};
            QTest::keyClick(fm->Canvas, Qt::Key_S, Qt::ControlModifier);
            EXPECT_FALSE(fm->IsModified());
            QTimer::singleShot(0, [fm] { QTest::keyClick(fm->Canvas, Qt::Key_X, Qt::AltModifier); });
            return true;
        });
    }

    // A dbExpress query Cust over the SQL and the table ORDERS as its detail
    // (Orders), both on SHOP.
    std::pair<TfrMXDBXQuery*, TfrMXDBXTable*> custAndOrders(report::TRepReport& rep, const QString& custSql) {
        auto* cust = add<TfrMXDBXQuery>(rep, "Cust");
        cust->SetProp("Database", "SHOP");
        cust->SetProp("SQL", custSql);
        auto* orders = add<TfrMXDBXTable>(rep, "Orders");
        orders->SetProp("Database", "SHOP");
        orders->SetProp("TableName", "ORDERS");
        orders->SetProp("MasterSource", "Cust");
        return {cust, orders};
    }

    // The template opened in the designer (its question answered Yes) while
    // the user takes the steps, until the designer is closed; whether the
    // user took every step.
    bool designAsUser(TUserScript& user, int id, const QString& name) {
        reports->CurrentReportId = id;
        reports->CurrentReportName = name;
        ui.answers = {data::mrYes};
        user.start();
        reports->DesignReport();
        EXPECT_TRUE(user.finished()) << "waiting for " << user.waitingFor().toStdString() << "\n"
                                     << boxTexts().join('\n').toStdString();
        return user.finished();
    }

    // The dialog page's tab clicked.
    void showDialogPage(TUserScript& user) {
        user.addUntil(
            "the dialog page",
            [this] { return designer() && designer()->Canvas->PageIndex() == report::TRepDesignCanvas::kDialogPage; },
            [this] {
                if (!designer())
                    return false;
                QTabBar* tabs = designer()->PageTabs;
                QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(tabs->count() - 1).center());
                return true;
            });
    }
    // The component clicked on the dialog page (the designer made active
    // again first, after a dialog of its own).
    void selectObject(TUserScript& user, const QString& name) {
        user.addUntil(
            name + " selected",
            [this, name] { return designer() && designer()->Canvas->Selection().Object == query(name); },
            [this, name] {
                if (!designer() || QApplication::activeModalWidget() != designer()) {
                    if (designer())
                        designer()->activateWindow();
                    return false;
                }
                report::TRepDesignCanvas* canvas = designer()->Canvas;
                QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier,
                                  canvas->ObjectRect(query(name)).center().toPoint());
                return true;
            });
    }
    // The inspector's MasterFields button, until the field-link editor shows.
    void openFieldLinks(TUserScript& user) {
        user.addUntil(
            "the field-link editor", [] { return modal<report::TRepFieldsLinkFm>() != nullptr; },
            [this] {
                if (!prop("MasterFields"))
                    return false;
                clickLater(prop("MasterFields")->findChild<QToolButton*>());
                return true;
            });
    }

    // The steps that make a query: the palette's button, the connection
    // typed into the inspector, the SQL typed into the SQL editor.
    void makeQuery(TUserScript& user, const QString& name, const QString& sql) {
        user.add("the palette's query button", [=, this] {
            report::TRepDesignerFm* fm = designer();
            if (!fm)
                return false;
            QAction* insert = fm->findChild<QAction*>(QStringLiteral("InsertTfrMXDBXQueryA"));
            QTest::mouseClick(fm->Palette->widgetForAction(insert), Qt::LeftButton);
            return true;
        });
        user.addUntil(
            "the connection of " + name,
            [=, this] { return query(name) && query(name)->ConnectionName() == QLatin1String("SHOP"); },
            [=, this] {
                auto* combo = qobject_cast<QComboBox*>(prop(QStringLiteral("Database")));
                if (!query(name) || !combo || !combo->lineEdit() ||
                    designer()->Inspector->Value(QStringLiteral("Name")) != name)
                    return false;
                typeIntoCombo(combo, QStringLiteral("SHOP"));
                return true;
            });
        user.addUntil(
            "the SQL editor of " + name, [] { return modal<report::TRepSqlEditorFm>() != nullptr; },
            [=, this] {
                auto* edit = prop(QStringLiteral("SQL")) ? prop(QStringLiteral("SQL"))->findChild<QToolButton*>() : nullptr;
                if (!edit || query(name)->ConnectionName() != QLatin1String("SHOP"))
                    return false;
                clickLater(edit);
                return true;
            });
        user.add("the SQL typed for " + name, [=] {
            auto* editor = modal<report::TRepSqlEditorFm>();
            if (!editor)
                return false;
            editor->Editor->setFocus();
            TypeText(editor->Editor, sql);
            QTest::mouseClick(ButtonWithText(editor, QStringLiteral("ОК")), Qt::LeftButton);
            return true;
        });
    }
};

TEST_F(DesignerPathTest, AQueryWithAVariableParameterAndItsDetailQueryAreMadeWithKeysAndMouseSavedAndPreviewed) {
    TUserScript user;
    makeQuery(user, "MxDBXQuery1", "select ID, NAME from CUST where ID >= :MINID order by ID");
    user.addUntil(
        "the parameter editor", [] { return modal<report::TRepParamsEditorFm>() != nullptr; },
        [this] {
            if (!query("MxDBXQuery1") || query("MxDBXQuery1")->QuerySql()->ParamCount() != 1 || !prop("Params"))
                return false;
            clickLater(prop("Params")->findChild<QToolButton*>());
            return true;
        });
    user.add("MINID an integer from the variable MINID", [] {
        auto* params = modal<report::TRepParamsEditorFm>();
        if (!params)
            return false;
        EXPECT_EQ(params->windowTitle(), QStringLiteral("MxDBXQuery1 параметры"));
        EXPECT_EQ(params->ParamList->currentItem()->text(), QStringLiteral("MINID"));
        params->TypeCombo->setFocus();
        TypeText(params->TypeCombo, QStringLiteral("I"));
        // On the button's circle, where a user clicks.
        QTest::mouseClick(params->ValueRb, Qt::LeftButton, Qt::NoModifier, QPoint(6, params->ValueRb->height() / 2));
        QTest::mouseClick(params->ValueEdit, Qt::LeftButton);
        TypeText(params->ValueEdit, QStringLiteral("[MINID]"));
        QTest::mouseClick(params->OkButton, Qt::LeftButton);
        return true;
    });
    makeQuery(user, "MxDBXQuery2", "select ID, AMOUNT from ORDERS where CUSTID = :ID order by ID");
    user.addUntil(
        "the detail's master",
        [this] { return query("MxDBXQuery2")->GetProp("DataSource").toString() == QLatin1String("MxDBXQuery1"); },
        [this] {
            auto* combo = qobject_cast<QComboBox*>(prop(QStringLiteral("DataSource")));
            if (query("MxDBXQuery2")->QuerySql()->ParamCount() != 1 || !combo || !combo->lineEdit())
                return false;
            typeIntoCombo(combo, QStringLiteral("MxDBXQuery1"));
            return true;
        });
    // The bands, from the page's tab and the palette's band menu.
    auto addBand = [&](report::TRepBandType type, int menuRow, const QString& dataSet) {
        user.addUntil(
            "the band menu", [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; },
            [this] {
                if (!designer())
                    return false;
                QTabBar* tabs = designer()->PageTabs;
                QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(0).center());
                for (QToolButton* b : designer()->Palette->findChildren<QToolButton*>())
                    if (b->text() == QStringLiteral("Бэнд"))
                        clickLater(b);
                return true;
            });
        user.add("a band chosen in the menu", [=] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return false;
            for (int i = 0; i <= menuRow; ++i)
                QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
            return true;
        });
        user.addUntil(
            "the band's dataset", [=, this] { return bandOf(type) && bandOf(type)->DataSet == dataSet; },
            [=, this] {
                auto* combo = qobject_cast<QComboBox*>(prop(QStringLiteral("DataSet")));
                if (!bandOf(type) || !combo || !combo->lineEdit())
                    return false;
                typeIntoCombo(combo, dataSet);
                return true;
            });
        user.add("the memo button", [=, this] {
            QTest::mouseClick(designer()->Palette->widgetForAction(
                                  designer()->findChild<QAction*>(QStringLiteral("InsertMemoA"))),
                              Qt::LeftButton);
            return true;
        });
        user.add("the memo placed on the band", [=, this] {
            report::TRepDesignCanvas* canvas = designer()->Canvas;
            const QRectF r = canvas->BandRect(bandOf(type));
            QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, (r.topLeft() + QPointF(6, 4)).toPoint());
            return true;
        });
    };
    auto writeMemo = [&](report::TRepBandType type, const QString& text) {
        user.addUntil(
            "the memo's text editor", [] { return modal<report::TRepMemoEditorFm>() != nullptr; },
            [=, this] {
                if (!bandOf(type) || bandOf(type)->Objects.empty() || !prop(QStringLiteral("Text")))
                    return false;
                clickLater(prop(QStringLiteral("Text"))->findChild<QToolButton*>());
                return true;
            });
        user.add("the memo's text typed", [=] {
            auto* editor = modal<report::TRepMemoEditorFm>();
            if (!editor)
                return false;
            editor->Text->setFocus();
            TypeText(editor->Text, text);
            QTest::mouseClick(ButtonWithText(editor, QStringLiteral("ОК")), Qt::LeftButton);
            return true;
        });
    };
    // "Данные 1 уровня" and "Данные 2 уровня" are the sixth and ninth entries.
    addBand(report::TRepBandType::MasterData, 5, QStringLiteral("DialogForm._MxDBXQuery1"));
    writeMemo(report::TRepBandType::MasterData, QStringLiteral("Клиент [MxDBXQuery1.\"NAME\"]"));
    addBand(report::TRepBandType::DetailData, 8, QStringLiteral("DialogForm._MxDBXQuery2"));
    writeMemo(report::TRepBandType::DetailData,
              QStringLiteral("[MxDBXQuery1.\"NAME\"]|[MxDBXQuery2.\"ID\"]|[MxDBXQuery2.\"AMOUNT\"]"));
    saveAndClose(user, [this] {
        return bandOf(report::TRepBandType::DetailData) && !bandOf(report::TRepBandType::DetailData)->Objects.empty();
    });

    ASSERT_TRUE(designAsUser(user, 5, QStringLiteral("Заказы клиентов")));
    EXPECT_EQ(boxTexts(), (QStringList{QStringLiteral("Загрузить  печатную форму Заказы клиентов в редактор?"),
                                       QStringLiteral("Сохранить  печатную форму \"Заказы клиентов\"?")}));

    // What was stored holds both queries; the preview shows the join's rows.
    const QString stored = value("select REPDATA from MX_REP where ID=5").toString();
    EXPECT_TRUE(stored.contains("TfrMXDBXQuery")) << stored.toStdString();
    reports->CurrentReportId = 5;
    reports->PreviewReport(false);
    ASSERT_TRUE(reports->CurrentPreview);
    QStringList printed;
    for (const auto& page : reports->CurrentPreview->frPreview1->Report()->Pages)
        for (const auto& v : page->Objects)
            printed << static_cast<const report::TRepMemoView&>(*v).Text;
    EXPECT_EQ(printed, (QStringList{"Клиент Борис", "Борис|10|5,5", "Борис|12|1", "Борис|15|3", "Клиент Clara",
                                    "Clara|13|2", "Клиент Denis"}));
}

// The dialog page's tab, the table clicked on the canvas, the MasterFields
// button of the inspector; in the link editor ORDERS.CUSTID (its second
// field, the table has no index) gets the query's ID from the list. The
// link is kept (the linked field becomes the table's key), stored with
// Ctrl+S, and the stored table follows its master.
TEST_F(DesignerPathTest, ALinkOnAFieldThatIsNotTheFirstIsKeptAndTheDetailFollowsItsMaster) {
    {
        report::TRepReport rep;
        custAndOrders(rep, "select ID, NAME from CUST order by ID");
        storeTemplate(6, QStringLiteral("Заказы по клиентам"), rep.SaveToXml());
    }
    TUserScript user;
    showDialogPage(user);
    selectObject(user, "Orders");
    openFieldLinks(user);
    QStringList offered;
    user.addUntil(
        "the list of CUSTID's row", [] { return qobject_cast<QListView*>(QApplication::activePopupWidget()) ||
                                                 (QApplication::activePopupWidget() &&
                                                  QApplication::activePopupWidget()->findChild<QListView*>()); },
        [&offered] {
            auto* link = modal<report::TRepFieldsLinkFm>();
            if (!link)
                return false;
            offered.clear();
            for (int row = 0; row < link->Table->rowCount(); ++row)
                offered << link->Table->item(row, 0)->text();
            auto* combo = link->findChild<QComboBox*>(QStringLiteral("link_CUSTID"));
            if (!combo)
                return false;
            link->Table->scrollToItem(link->Table->item(1, 0));
            QTest::mouseClick(combo, Qt::LeftButton);
            return true;
        });
    user.add("ID chosen with the keys", [] {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup)
            return false;
        QWidget* list = popup->findChild<QListView*>() ? popup->findChild<QListView*>() : popup;
        QTest::keyClick(list, Qt::Key_Down); // from the empty entry to ID
        QTest::keyClick(list, Qt::Key_Return);
        return true;
    });
    user.add("OK", [] {
        auto* link = modal<report::TRepFieldsLinkFm>();
        if (!link || QApplication::activePopupWidget())
            return false;
        EXPECT_EQ(link->findChild<QComboBox*>(QStringLiteral("link_CUSTID"))->currentText(), QStringLiteral("ID"));
        QTest::mouseClick(ButtonWithText(link, QStringLiteral("ОК")), Qt::LeftButton);
        return true;
    });
    saveAndClose(user, [] { return modal<report::TRepFieldsLinkFm>() == nullptr; });

    ASSERT_TRUE(designAsUser(user, 6, QStringLiteral("Заказы по клиентам")));
    EXPECT_EQ(offered, QStringList({"ID", "CUSTID", "AMOUNT", "ODATE"}));

    // The stored template: the orders of each customer, in the query's order.
    report::TRepReport stored;
    stored.LoadFromXml(value("select REPDATA from MX_REP where ID=6").toByteArray());
    auto* cust = dynamic_cast<TMxRepDataSet*>(stored.FindDialogObject("Cust"));
    auto* orders = dynamic_cast<TMxRepDataSet*>(stored.FindDialogObject("Orders"));
    ASSERT_TRUE(cust && orders);
    EXPECT_EQ(orders->GetProp("IndexFieldNames").toString(), QStringLiteral("CUSTID"));
    cust->SetProp("Active", true);
    orders->SetProp("Active", true);
    EXPECT_EQ(idsPerMaster(*cust, *orders), QStringList({"11,14", "10,12,15", "13", ""}));
}

// A template of a master query and its detail table, both closed, bands over
// both: opened in the designer and saved (Ctrl+S); opened again, previewed
// with Ctrl+P (the preview shows the rows, Escape closes it) and saved. The
// document is the same before and after the preview, byte for byte, the
// second save stores what the first stored, and the stored components stay
// closed when the template is loaded.
TEST_F(DesignerPathTest, APreviewChangesNothingInTheTemplate) {
    {
        report::TRepReport rep;
        auto [cust, orders] = custAndOrders(rep, "select ID, NAME from CUST where ID >= :MINID order by ID");
        cust->QuerySql()->SetParamBound(0, true);
        cust->QuerySql()->SetParamExpression(0, "[MINID]");
        TScriptedEditors editors;
        editors.FieldsLink = [](const QString&, const QStringList&, const QStringList&,
                                QList<report::TRepFieldLink>& links) {
            links = {{"CUSTID", "ID"}};
            return true;
        };
        EXPECT_TRUE(orders->EditProperty("MasterFields"));
        auto page = std::make_unique<report::TRepPage>();
        addBand(*page, report::TRepBandType::MasterData, 0, "DialogForm._Cust", "Клиент [Cust.\"NAME\"]", "CustName");
        addBand(*page, report::TRepBandType::DetailData, 30, "DialogForm._Orders", "[Orders.\"ID\"]", "OrderId");
        rep.Pages.push_back(std::move(page));
        EXPECT_FALSE(cust->DataSet().active() || orders->DataSet().active());
        storeTemplate(7, QStringLiteral("Клиенты и заказы"), rep.SaveToXml());
    }
    auto design = [this](bool preview) {
        TUserScript user;
        QByteArray before, after;
        QStringList shown;
        user.add("the designer open", [this, &before] {
            if (!designer() || !designer()->isActiveWindow())
                return false;
            before = reports->frDesReport.SaveToXml();
            return true;
        });
        if (preview) {
            user.add("Ctrl+P", [this] {
                QPointer<QWidget> canvas = designer()->Canvas;
                QTimer::singleShot(0, [canvas] {
                    if (canvas)
                        QTest::keyClick(canvas, Qt::Key_P, Qt::ControlModifier);
                });
                return true;
            });
            user.add("the preview, closed with Escape", [&shown] {
                QWidget* fm = QApplication::activeModalWidget();
                if (!fm || fm->objectName() != QLatin1String("DesignPreviewFm") || !fm->isActiveWindow())
                    return false;
                for (const auto& p : fm->findChild<report::TRepPreview*>()->Report()->Pages)
                    for (const auto& v : p->Objects)
                        shown << static_cast<const report::TRepMemoView&>(*v).Text;
                QTest::keyClick(fm, Qt::Key_Escape);
                return true;
            });
        }
        user.add("the document after", [this, &after] {
            if (!designer())
                return false;
            if (!designer()->isActiveWindow()) {
                designer()->activateWindow();
                return false;
            }
            after = reports->frDesReport.SaveToXml();
            return true;
        });
        saveAndClose(user, [] { return true; });
        designAsUser(user, 7, QStringLiteral("Клиенты и заказы"));
        EXPECT_EQ(after.toStdString(), before.toStdString()) << (preview ? "previewed" : "not previewed");
        return shown;
    };
    design(false);
    const QByteArray saved = value("select REPDATA from MX_REP where ID=7").toByteArray();
    EXPECT_EQ(design(true), (QStringList{"Клиент Борис", "10", "12", "15", "Клиент Clara", "13", "Клиент Denis"}));
    const QByteArray savedAfterPreview = value("select REPDATA from MX_REP where ID=7").toByteArray();
    EXPECT_EQ(savedAfterPreview.toStdString(), saved.toStdString());

    report::TRepReport loaded;
    loaded.LoadFromXml(savedAfterPreview);
    for (const char* name : {"Cust", "Orders"}) {
        auto* c = dynamic_cast<TMxRepDataSet*>(loaded.FindDialogObject(name));
        ASSERT_TRUE(c) << name;
        EXPECT_FALSE(c->DataSet().active()) << name << " opens when the template is loaded";
    }
}

// The field-link editor of a detail table linked by two rows (CUSTID to the
// master's ID, AMOUNT to its K), as a user drives it with the mouse and the
// keys on the open table: one row cleared leaves the key with the other
// field only; linked again, then both cleared and ODATE linked to NAME, the
// table takes exactly that link (no "Field 'K' not found", the old links
// not kept); the master's SQL changed in its editor, the link editor offers
// the fields of the new SQL (CID, NAME) before the master is opened again,
// and the link made of them is stored with Ctrl+S and followed.
TEST_F(DesignerPathTest, TheLinkEditorStoresExactlyTheRowsChosenOverTheMastersFieldsAsItsSqlStands) {
    {
        report::TRepReport rep;
        auto [cust, orders] = custAndOrders(rep, "select ID, ID * 10 as K, NAME from CUST order by ID");
        TScriptedEditors editors;
        editors.FieldsLink = [](const QString&, const QStringList&, const QStringList&,
                                QList<report::TRepFieldLink>& links) {
            links = {{"CUSTID", "ID"}, {"AMOUNT", "K"}};
            return true;
        };
        EXPECT_TRUE(orders->EditProperty("MasterFields"));
        EXPECT_EQ(orders->GetProp("IndexFieldNames").toString(), QStringLiteral("CUSTID;AMOUNT"));
        orders->Left = 60; // beside the query on the dialog page
        cust->SetProp("Active", true);
        orders->SetProp("Active", true);
        storeTemplate(8, QStringLiteral("Связи"), rep.SaveToXml());
    }
    TUserScript user;
    showDialogPage(user);
    // Opens the link editor of Orders and notes what it offers and shows.
    QStringList masterFields, shown;
    auto openLinks = [&] {
        selectObject(user, "Orders");
        openFieldLinks(user);
        user.add("the master's fields offered and the links shown", [&masterFields, &shown] {
            auto* link = modal<report::TRepFieldsLinkFm>();
            auto* combo = link->findChild<QComboBox*>(QStringLiteral("link_CUSTID"));
            masterFields.clear();
            for (int i = 0; i < combo->count(); ++i)
                masterFields << combo->itemText(i);
            QStringList links;
            for (int row = 0; row < link->Table->rowCount(); ++row) {
                const QString detail = link->Table->item(row, 0)->text();
                const QString master = link->findChild<QComboBox*>("link_" + detail)->currentText();
                if (!master.isEmpty())
                    links << detail + "=" + master;
            }
            shown << links.join(",");
            return true;
        });
    };
    // A row's master field chosen from its list: the entry at that place
    // (0: none), with Home, Down and Return.
    auto choose = [&](const QString& detail, int entry) {
        user.addUntil(
            "the list of " + detail, [] { return QApplication::activePopupWidget() != nullptr; },
            [detail] {
                auto* link = modal<report::TRepFieldsLinkFm>();
                auto* combo = link ? link->findChild<QComboBox*>("link_" + detail) : nullptr;
                if (!combo)
                    return false;
                for (int row = 0; row < link->Table->rowCount(); ++row)
                    if (link->Table->item(row, 0)->text() == detail)
                        link->Table->scrollToItem(link->Table->item(row, 0));
                QTest::mouseClick(combo, Qt::LeftButton);
                return true;
            });
        user.add(QStringLiteral("entry %1 for %2").arg(entry).arg(detail), [entry] {
            QWidget* popup = QApplication::activePopupWidget();
            if (!popup)
                return false;
            QWidget* list = popup->findChild<QListView*>() ? popup->findChild<QListView*>() : popup;
            QTest::keyClick(list, Qt::Key_Home);
            for (int i = 0; i < entry; ++i)
                QTest::keyClick(list, Qt::Key_Down);
            QTest::keyClick(list, Qt::Key_Return);
            return true;
        });
    };
    QStringList keys; // IndexFieldNames after each OK, and the errors shown

    auto ok = [&] {
        user.add("OK", [] {
            auto* link = modal<report::TRepFieldsLinkFm>();
            if (!link || QApplication::activePopupWidget())
                return false;
            QTest::mouseClick(ButtonWithText(link, QStringLiteral("ОК")), Qt::LeftButton);
            return true;
        });
        user.add("the links stored", [&, this] {
            if (modal<report::TRepFieldsLinkFm>() || !designer())
                return false;
            keys << query("Orders")->GetProp("IndexFieldNames").toString() + boxTexts().filter("Field").join("|");
            return true;
        });
    };
    // The master's entries: none, ID, K, NAME.
    openLinks();
    choose("AMOUNT", 0);
    ok();
    openLinks();
    choose("AMOUNT", 2);
    ok();
    openLinks();
    choose("CUSTID", 0);
    choose("AMOUNT", 0);
    choose("ODATE", 3);
    ok();
    // The master's SQL changed in its editor: the query closes.
    selectObject(user, "Cust");
    user.addUntil(
        "the SQL editor of Cust", [] { return modal<report::TRepSqlEditorFm>() != nullptr; },
        [this] {
            auto* edit = prop(QStringLiteral("SQL")) ? prop(QStringLiteral("SQL"))->findChild<QToolButton*>() : nullptr;
            if (!edit)
                return false;
            clickLater(edit);
            return true;
        });
    user.add("the new SQL typed", [] {
        auto* editor = modal<report::TRepSqlEditorFm>();
        if (!editor)
            return false;
        editor->Editor->setFocus();
        QTest::keyClick(editor->Editor, Qt::Key_A, Qt::ControlModifier);
        TypeText(editor->Editor, QStringLiteral("select ID as CID, NAME from CUST order by ID"));
        QTest::mouseClick(ButtonWithText(editor, QStringLiteral("ОК")), Qt::LeftButton);
        return true;
    });
    QStringList offeredBefore;
    user.add("the master closed", [&, this] {
        if (modal<report::TRepSqlEditorFm>())
            return false;
        EXPECT_FALSE(query("Cust")->DataSet().active());
        offeredBefore = masterFields;
        return true;
    });
    // The master's entries now: none, CID, NAME.
    openLinks();
    choose("ODATE", 0);
    choose("CUSTID", 1);
    ok();
    saveAndClose(user, [] { return modal<report::TRepFieldsLinkFm>() == nullptr; });

    ASSERT_TRUE(designAsUser(user, 8, QStringLiteral("Связи")));
    EXPECT_EQ(offeredBefore, QStringList({"", "ID", "K", "NAME"}));
    EXPECT_EQ(masterFields, QStringList({"", "CID", "NAME"}));
    EXPECT_EQ(shown, QStringList({"CUSTID=ID,AMOUNT=K", "CUSTID=ID", "CUSTID=ID,AMOUNT=K", "ODATE=NAME"}));
    EXPECT_EQ(keys, QStringList({"CUSTID", "CUSTID;AMOUNT", "ODATE", "CUSTID"}));

    report::TRepReport stored;
    stored.LoadFromXml(value("select REPDATA from MX_REP where ID=8").toByteArray());
    auto* cust = dynamic_cast<TMxRepDataSet*>(stored.FindDialogObject("Cust"));
    auto* orders = dynamic_cast<TMxRepDataSet*>(stored.FindDialogObject("Orders"));
    ASSERT_TRUE(cust && orders);
    EXPECT_EQ(orders->GetProp("IndexFieldNames").toString(), QStringLiteral("CUSTID"));
    TScriptedEditors editors;
    editors.FieldsLink = [](const QString&, const QStringList&, const QStringList&, QList<report::TRepFieldLink>& links) {
        EXPECT_EQ(links, (QList<report::TRepFieldLink>{{"CUSTID", "CID"}}));
        return false;
    };
    EXPECT_TRUE(orders->EditProperty("MasterFields"));
    cust->SetProp("Active", true);
    orders->SetProp("Active", true);
    EXPECT_EQ(idsPerMaster(*cust, *orders), QStringList({"11,14", "10,12,15", "13", ""}));
}

} // namespace
