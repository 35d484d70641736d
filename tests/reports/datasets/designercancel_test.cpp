// Every editor the report designer opens, cancelled as a user cancels it:
// Esc pressed on the open dialog, or a click on "Отмена", after something was
// typed or chosen in it. The template stays as it was and is not marked
// changed, and closing the designer afterwards asks nothing; confirmed with
// a change, an editor marks it. The editors: a query's SQL, parameters (and
// the expression builder from there) and fields, a detail table's master
// fields, a query's Oracle variables, a string list, a memo's text (and the
// expression builder from there), a picture's file.
#include "dsfixture.h"

#include "data/messagebox.h"
#include "platform/reportdesign/repdataseteditors.h"
#include "platform/reportdesign/repdesigner.h"
#include "platform/reportdesign/repexprbuilder.h"
#include "platform/reportdesign/repobjecteditors.h"
#include "platform/reportdesign/reppropgrid.h"
#include "reports/mxstringlist.h"
#include "support/deadline.h"
#include "support/widgets/find.h"
#include "support/widgets/keys.h"
#include "support/widgets/modal.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <Qsci/qsciscintilla.h>

using namespace tamsel;
using namespace tamsel::test;
using namespace tamsel::reports;

namespace {

enum class TCancel { Escape, Button };

// Cancels the open dialog: Esc pressed where its focus is, or "Отмена".
void cancel(QWidget* dialog, TCancel how) {
    if (how == TCancel::Escape)
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
    else if (QAbstractButton* button = ButtonWithText(dialog, QStringLiteral("Отмена")))
        QTest::mouseClick(button, Qt::LeftButton);
    else
        ADD_FAILURE() << dialog->metaObject()->className() << " has no button Отмена";
}

// An editor as the user meets it: what they select, the inspector's button
// (or Ctrl+E when there is none) that opens it, what they do in it before
// they cancel; for a builder opened from the editor, the button that opens
// it and what is typed there.
struct TEditorCase {
    QString name;
    QString select;   // a dialog object's name, or "Memo1" or "Picture1"
    QString property; // the inspector's button; empty: Ctrl+E
    std::function<void(QWidget*)> touch;
    std::function<QAbstractButton*(QWidget*)> builderButton;
};

class DesignerCancelTest : public DataSetComponentTest {
protected:
    void SetUp() override {
        DataSetComponentTest::SetUp();
        shopConnection(2, "SHOP");
        auto* cust = add<TfrMXDBXQuery>(report, "Cust");
        cust->SetProp("Database", "SHOP");
        cust->SetProp("SQL", "select ID, NAME from CUST where ID >= :MINID order by ID");
        cust->QuerySql()->SetParamBound(0, true);
        cust->QuerySql()->SetParamExpression(0, "[MINID]");
        auto* orders = add<TfrMXDBXTable>(report, "Orders");
        orders->SetProp("Database", "SHOP");
        orders->SetProp("TableName", "ORDERS");
        orders->SetProp("MasterSource", "Cust");
        add<TfrMxDOAQuery>(report, "Oracle");
        add<TfrMXStringList>(report, "Words")->List.setText(QStringLiteral("один\nдва"));
        int at = 0;
        for (const auto& o : report.DialogObjects()) {
            o->Left = 16 + 96 * at++;
            o->Top = 16;
        }
        auto page = std::make_unique<report::TRepPage>();
        page->Name = "Page1";
        addBand(*page, report::TRepBandType::MasterData, 20, "DialogForm._Cust", "Клиент [Cust.\"NAME\"]", "Memo1");
        auto picture = std::make_unique<report::TRepPictureView>();
        picture->Name = "Picture1";
        picture->Left = 620;
        picture->Width = 40;
        picture->Height = 18;
        page->Bands.back()->Objects.push_back(std::move(picture));
        report.Pages.push_back(std::move(page));

        designer = std::make_unique<report::TRepDesignerFm>(report, [](QString&, bool, bool& saved) { saved = true; });
        designer->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(designer.get(), tamsel::test::kDeadlineMs));
        original = report.SaveToXml();
    }
    void TearDown() override {
        EndModalDrivers();
        designer.reset();
        DataSetComponentTest::TearDown();
    }

    // The object clicked on its page of the design view.
    void select(const QString& name) {
        report::TRepDesignCanvas* canvas = designer->Canvas;
        QTabBar* tabs = designer->PageTabs;
        report::TRepNonVisualObject* object = report.FindDialogObject(name);
        const int tab = object ? tabs->count() - 1 : 0;
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(tab).center());
        QRectF r;
        if (object) {
            r = canvas->ObjectRect(object);
        } else {
            report::TRepBand* band = report.Pages.front()->Bands.front().get();
            for (const auto& v : band->Objects)
                if (v->Name == name)
                    r = canvas->ViewRect(band, v.get());
        }
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, r.center().toPoint());
        ASSERT_EQ(designer->Inspector->Value(QStringLiteral("Name")), name);
    }

    // Opens the case's editor, does what the user does in it (and cancels
    // the builder opened from it the way given), then closes it with
    // finish; true once every dialog has closed.
    bool useEditor(const TEditorCase& c, TCancel how, const std::function<void(QWidget*)>& finish) {
        select(c.select);
        bool done = false;
        WhenModal([&](QWidget* editor) {
            if (c.touch)
                c.touch(editor);
            if (c.builderButton) {
                WhenModalOf<report::TRepExprBuilderFm>([how](report::TRepExprBuilderFm& builder) {
                    builder.Expression->setFocus();
                    TypeText(builder.Expression, QStringLiteral("1 + 2"));
                    cancel(&builder, how);
                });
                QAbstractButton* button = c.builderButton(editor);
                EXPECT_TRUE(button && button->isEnabled()) << "no expression builder button";
                if (button)
                    QTest::mouseClick(button, Qt::LeftButton);
            }
            finish(editor);
            done = true;
        });
        if (c.property.isEmpty()) {
            PressKey(designer->Canvas, QKeyCombination(Qt::ControlModifier, Qt::Key_E));
        } else {
            QWidget* prop = designer->Inspector->findChild<QWidget*>(QStringLiteral("prop_") + c.property);
            EXPECT_TRUE(prop) << "no inspector button " << c.property.toStdString();
            if (prop)
                QTest::mouseClick(prop->findChild<QToolButton*>(), Qt::LeftButton);
        }
        return QTest::qWaitFor([&] { return done && !QApplication::activeModalWidget(); }, tamsel::test::kDeadlineMs);
    }

    report::TRepReport report;
    std::unique_ptr<report::TRepDesignerFm> designer;
    QByteArray original;
};

// Types text into the dialog's control of class T.
template <class T> std::function<void(QWidget*)> typeInto(const QString& text) {
    return [text](QWidget* dialog) {
        T* control = dialog->findChild<T*>();
        ASSERT_TRUE(control);
        control->setFocus();
        TypeText(control, text);
    };
}

TEST_F(DesignerCancelTest, CancellingAnyEditorChangesNothingAndClosingAsksNothing) {
    const QList<TEditorCase> cases = {
        {"SQL editor", "Cust", "SQL", typeInto<QsciScintilla>(" and NAME <> ''"), {}},
        {"parameter editor", "Cust", "Params", typeInto<QLineEdit>(" + 1"), {}},
        {"expression builder of the parameter editor", "Cust", "Params", {},
         [](QWidget* d) { return static_cast<report::TRepParamsEditorFm*>(d)->ExprButton; }},
        {"field editor", "Cust", "Fields", {}, {}},
        {"master-field editor", "Orders", "MasterFields",
         [](QWidget* d) {
             auto* combo = d->findChild<QComboBox*>(QStringLiteral("link_CUSTID"));
             ASSERT_TRUE(combo);
             combo->setFocus();
             QTest::keyClick(combo, Qt::Key_Down);
             EXPECT_EQ(combo->currentText(), QStringLiteral("ID"));
         },
         {}},
        {"Oracle variables editor", "Oracle", "Params", {}, {}},
        {"string list editor", "Words", "", typeInto<QPlainTextEdit>("\nтри"), {}},
        {"memo text editor", "Memo1", "Text", typeInto<QPlainTextEdit>(" и адрес"), {}},
        {"expression builder of the memo editor", "Memo1", "", {},
         [](QWidget* d) { return ButtonWithText(d, QStringLiteral("Выражение...")); }},
        {"picture file dialog", "Picture1", "Picture", {}, {}},
    };
    for (const TCancel how : {TCancel::Escape, TCancel::Button}) {
        for (const TEditorCase& c : cases) {
            SCOPED_TRACE(c.name.toStdString() + (how == TCancel::Escape ? " (Esc)" : " (Отмена)"));
            designer->SetModified(false); // each editor on its own, as after a save
            ASSERT_TRUE(useEditor(c, how, [how](QWidget* editor) { cancel(editor, how); }));
            EXPECT_FALSE(designer->IsModified());
            EXPECT_EQ(report.SaveToXml().toStdString(), original.toStdString());
        }
    }
    EXPECT_FALSE(designer->windowTitle().endsWith(QLatin1String(" *")));
    designer->close();
    EXPECT_FALSE(designer->isVisible());
    EXPECT_EQ(boxTexts(), QStringList());
}

// The same editors confirmed with a change (an object's SQL, a memo's
// text) mark the template, and closing asks whether to save it.
TEST_F(DesignerCancelTest, AnEditorConfirmedWithAChangeMarksTheTemplate) {
    const QList<TEditorCase> cases = {
        {"SQL editor", "Cust", "SQL", typeInto<QsciScintilla>(" and NAME <> ''"), {}},
        {"memo text editor", "Memo1", "Text", typeInto<QPlainTextEdit>(" и адрес"), {}},
    };
    auto ok = [](QWidget* editor) { QTest::mouseClick(ButtonWithText(editor, QStringLiteral("ОК")), Qt::LeftButton); };
    for (const TEditorCase& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        designer->SetModified(false);
        const QByteArray before = report.SaveToXml();
        ASSERT_TRUE(useEditor(c, TCancel::Button, ok));
        EXPECT_TRUE(designer->IsModified());
        EXPECT_NE(report.SaveToXml(), before);
    }
    EXPECT_TRUE(report.FindDialogObject("Cust")->GetProp("SQL").toString().contains("NAME <> ''"));
    ui.answers = {data::mrNo};
    designer->close();
    EXPECT_FALSE(designer->isVisible());
    EXPECT_EQ(boxTexts().size(), 1);
}

} // namespace
