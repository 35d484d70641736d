// Items: names checked before anything is made, the engine reference that
// lets go, controls freed safely from their own signals, the seam for the
// picker kinds, and edit masks.
#include "userdlgfixture.h"

#include "script/engine/rtl_datetime.h"
#include "script/host/lib_system.h"
#include "script/host/unitrequest.h"
#include "workbench/enterpickers.h"
#include "workbench/maskedit.h"

#include <QLineEdit>
#include <cmath>
#include <QPushButton>

using namespace tamsel;
using tamsel::test::UserDlgTest;
using tamsel::test::WhileShown;

namespace {

// One valid item is added first, so each refused name must leave the item count at 1 and the
// scroll content's child widget count unchanged; a label or control made before the name check
// fails would raise that count.
TEST_F(UserDlgTest, AFailedNameLeavesNoLabelOrControlBehind) {
    dialog->AddString("Client", 100, "Клиент", "");
    const int widgets = int(dialog->ScrollContent->findChildren<QWidget*>().size());
    // Each pair is a refused name and the exact error text. The texts show the name trimmed and
    // upper-cased, so " client " collides with "Client" added above.
    const std::pair<const char*, const char*> bad[] = {
        {"2nd", "'2ND' is not a valid component name"},
        {"a-b", "'A-B' is not a valid component name"},
        {"Имя", "'ИМЯ' is not a valid component name"},
        {" client ", "A component named CLIENT already exists"},
    };
    for (const auto& [name, message] : bad) {
        SCOPED_TRACE(name);
        try {
            dialog->AddDate(name, 0, "Дата");
            // Reaching this line means AddDate accepted the name instead of throwing EDataError.
            ADD_FAILURE() << "no error";
        } catch (const data::EDataError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(message));
        }
        EXPECT_EQ(dialog->GetCount(), 1);
        EXPECT_EQ(dialog->ScrollContent->findChildren<QWidget*>().size(), widgets);
    }
    // A picker kind without its module fails the same way.
    workbench::RegisterEnterItemKind(7, nullptr);
    EXPECT_THROW(dialog->AddPicker(7, "Pick", 100, 0, "Выбор"), data::EDataError);
    workbench::RegisterEnterPickerKinds();
    EXPECT_EQ(dialog->ScrollContent->findChildren<QWidget*>().size(), widgets);
    // After all the refusals, the next valid item still gets index 1, so the failed attempts took
    // no index.
    EXPECT_EQ(dialog->AddDate("_day2", 0, "Дата"), 1);
}

// A date item under the machine's own locale (tests/CMakeLists.txt runs this
// under de_DE, uk_UA and en_US too): EnterGetValue writes the machine's order
// with a four-digit year, and EnterSetValue reads that and the program's own
// day.month.year form.
using UserDlgDateTexts = UserDlgTest;

// The day is set three ways: in the program's day.month.year form, in the machine's form made by
// DateToStr, and as the short '1.3.24'. Each EnterGetValue is logged in the machine's form, and
// the last is expected to be 1 March 2024.
TEST_F(UserDlgDateTexts, EnterSetValueReadsEitherFormAndEnterGetValueWritesTheWholeYear) {
    run("uses ENTERDLG, LOG;\nvar d: integer;\nbegin\n  EnterInit;\n  d := EnterAddDate('Day', 100, 'Дата');\n"
        "  EnterSetValue(d, '15.06.1950');\n  WriteLog(EnterGetValue(d));\n"
        "  EnterSetValue(d, DateToStr(EncodeDate(2024, 2, 29)));\n  WriteLog(EnterGetValue(d));\n"
        "  if StrToDate(EnterGetValue(d)) = EncodeDate(2024, 2, 29) then WriteLog('read back');\n"
        "  EnterSetValue(d, '1.3.24');\n  WriteLog(EnterGetValue(d));\nend.");
    // The expected texts come from the same DateToStr the script uses, so they follow whatever
    // locale the test runs under. An empty string stands for a failed conversion.
    const auto written = [](int y, int m, int d) {
        return engine::rtl::dateToStr(engine::rtl::encodeDate(y, m, d).value).valueOr(QString());
    };
    // On a mismatch the texts of any message boxes the dialog raised are printed with it.
    EXPECT_EQ(output(), QStringList({written(1950, 6, 15), written(2024, 2, 29), "read back", written(2024, 3, 1)}))
        << boxTexts().join('\n').toStdString();
    ASSERT_FALSE(output().isEmpty());
    // The matching above would hold even with a two-digit year, so the whole year is checked here:
    // 15.06.1950 must come back containing "1950".
    EXPECT_TRUE(output()[0].contains("1950")) << output()[0].toStdString();
}

TEST_F(UserDlgTest, ProceduresAreNotCalledInAnEngineThatIsGone) {
    auto engine = std::make_unique<engine::TScriptEngine>();
    engine->OnUnitRequest = host::HostUnitRequestHandler;
    ASSERT_EQ(engine->LoadSource("uses LOG;\nprocedure EnterOnChange;\nbegin\n  WriteLog('change');\nend;\nbegin\nend."), 0);
    // Init binds the dialog to this engine, so SetValue calls the script's EnterOnChange; the
    // single "change" shows it ran once for "a".
    dialog->Init(engine.get());
    dialog->AddString("Client", 100, "Клиент", "");
    dialog->SetValue(0, "a");
    EXPECT_EQ(log.Lines, QStringList{"change"});
    // A reset ends the reference, and so does the engine's end.
    engine->ResetRuntime();
    EXPECT_EQ(dialog->Script(), nullptr);
    dialog->SetValue(0, "b");
    dialog->Init(engine.get());
    dialog->AddString("Client", 100, "Клиент", "");
    // Destroying the engine while the dialog is bound to it clears Script() as well. Neither "c"
    // nor Close(true) may call into the freed engine.
    engine.reset();
    EXPECT_EQ(dialog->Script(), nullptr);
    dialog->SetValue(0, "c");
    dialog->Close(true);
    EXPECT_EQ(log.Lines, QStringList{"change"});

    // The host's own engine lets go when its run ends.
    run("uses ENTERDLG, LOG;\nprocedure EnterOnChange;\nbegin\n  WriteLog('host change');\nend;\n"
        "begin\n  EnterInit;\n  EnterAddString('A', 100, 'A', '');\n  EnterSetValue(0, 'x');\nend.");
    EXPECT_EQ(output(), QStringList{"host change"});
    // Once run() returns, the dialog no longer holds the host's engine, so setting "y" logs
    // nothing.
    EXPECT_EQ(dialog->Script(), nullptr);
    log.Lines.clear();
    dialog->SetValue(0, "y");
    EXPECT_TRUE(log.Lines.isEmpty());
}

// A procedure run by a control's own signal empties the dialog: the control
// must outlive the signal (the sanitizer build catches a use after free).
TEST_F(UserDlgTest, EnterInitFromAControlsOwnSignalFreesItLater) {
    // Typing into the edit fires EnterOnChange, which calls EnterInit while the edit's own signal
    // is still running, then adds a button. Clicking that button runs Again, which empties the
    // dialog once more and adds a check box. Escape then cancels with that one item left, hence
    // "cancel 1".
    const QString script = R"(
uses ENTERDLG, LOG;
procedure EnterOnChange;
begin
  WriteLog('change ' + EnterGetValue(EnterChOb));
  EnterInit;
  EnterAddButton('Again', 80, 'Ещё', 'Ещё', 'Again');
end;
procedure Again;
begin
  WriteLog('again');
  EnterInit;
  EnterAddBoolean('Flag', 'Флаг');
end;
begin
  EnterInit;
  EnterAddString('Client', 100, 'Клиент', '');
  if not EnterStart(0) then WriteLog('cancel ' + IntToStr(EnterGetObjCount));
end.)";
    // A QPointer turns null when its widget is deleted, which shows exactly when each freed
    // control is destroyed.
    QPointer<QWidget> edit, button;
    WhileShown user(dialog.get(),
                    {[&] {
                         edit = control(0);
                         QTest::keyClick(edit, Qt::Key_A);
                         // Still there after its signal, hidden; gone once deletions run.
                         EXPECT_FALSE(edit.isNull());
                         EXPECT_TRUE(edit->isHidden());
                     },
                     [&] {
                         // Between steps the pending deletions have run, so the edit is gone and
                         // control(0) is now the button EnterOnChange added.
                         EXPECT_TRUE(edit.isNull());
                         button = control(0);
                         QTest::mouseClick(button, Qt::LeftButton);
                         EXPECT_FALSE(button.isNull());
                     },
                     [&] {
                         EXPECT_TRUE(button.isNull());
                         QTest::keyClick(dialog.get(), Qt::Key_Escape);
                     }});
    run(script);
    EXPECT_EQ(user.Ran(), 3u);
    EXPECT_EQ(output(), (QStringList{"change a", "again", "cancel 1"}));
}

// The picker kinds plug in through a factory: this stand-in shows the seam.
class TFakePicker : public workbench::TMxEnter {
public:
    // The control is a QLineEdit of the requested width and 40 pixels high, created under the
    // parent the dialog passes in and kept as Obj.
    TFakePicker(const workbench::TEnterItemRequest& request, QWidget* parent) : TMxEnter(request.Kind, request.Name) {
        auto* edit = new QLineEdit(parent);
        edit->resize(request.Width, 40);
        Obj = edit;
    }
    // Passing context as the receiver ends the connection when context is destroyed.
    void WatchChanges(QObject* context, std::function<void()> notify) override {
        QObject::connect(static_cast<QLineEdit*>(Obj.data()), &QLineEdit::textChanged, context,
                         [notify](const QString&) { notify(); });
    }
    QString Value() const override { return static_cast<QLineEdit*>(Obj.data())->text(); }
    // Writing the four arguments into the text fires textChanged, and so EnterOnChange. That is
    // where the first expected log line comes from.
    void SetSQLProp(int connection, const QString& sql, const QString& nameField, const QString& idField) override {
        static_cast<QLineEdit*>(Obj.data())->setText(QStringLiteral("%1 %2 %3 %4").arg(connection).arg(sql, nameField, idField));
    }
};

TEST_F(UserDlgTest, PickerKindsComeFromTheirFactory) {
    // With this factory registered for kind 7, the test expects EnterAddSQLList to build a
    // TFakePicker.
    workbench::RegisterEnterItemKind(7, [](const workbench::TEnterItemRequest& request, QWidget* parent) {
        return std::make_unique<TFakePicker>(request, parent);
    });
    run(R"(
uses ENTERDLG, LOG;
var p: integer;
procedure EnterOnChange;
begin
  WriteLog('change ' + IntToStr(EnterChOb) + ' ' + EnterGetValue(EnterChOb));
end;
begin
  EnterInit;
  EnterAddString('Client', 100, 'Клиент', '');
  p := EnterAddSQLList('Store', 180, 'Склад');
  EnterSetSQLProp(p, 0, 'select * from STORES', 'NAME', 'ID');
  WriteLog(IntToStr(p) + ' ' + EnterGetObjCaption(p) + ' ' + IntToStr(EnterFindObj('store')));
end.)");
    workbench::RegisterEnterPickerKinds();
    // The change line comes first because EnterSetSQLProp fires it before the WriteLog.
    // EnterFindObj finds 'store' although the item was named 'Store'.
    EXPECT_EQ(output(), (QStringList{"change 1 0 select * from STORES NAME ID", "1 Склад 1"}));
    const workbench::TMxEnter* item = dialog->Item(1);
    ASSERT_NE(item, nullptr);
    // As with the other rows, the control sits at x 120, its Tag property holds its index, and its
    // object name is upper-cased.
    EXPECT_EQ(item->Obj->x(), 120);
    EXPECT_EQ(item->Obj->property("Tag").toInt(), 1);
    EXPECT_EQ(item->Obj->objectName(), "STORE");
    // Centred on the label, halves rounded to even.
    EXPECT_EQ(item->Obj->y() + 20, item->Lb->y() + int(std::nearbyint(item->Lb->height() / 2.0)));
}

// A mask's third field decides whether literals are kept: ";0" gives false, while ";1" or no field
// gives true. The blank character comes from the next field and is "_" when none is given. For
// example, "!99/99/0000" becomes "00.00.9999;_", with '/' replaced by the '.' passed in.
TEST(EditMask, TranslatesCodesFieldsAndFixedCharacters) {
    struct Case {
        const char* mask;
        const char* qt;
        bool keep;
    };
    const Case cases[] = {
        {"", "", true},
        {"(000) 000-00-00;0;_", "(999) 999-99-99;_", false},
        {">LL-99;1;*", ">AA-00;*", true},
        {"!99/99/0000", "00.00.9999;_", true},
        {"<>aA cC#", "!nN xX#;_", true},
        {"\\L0_N", "L9 \\N;_", true},
        {"00;;#", "99;#", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        // u'.' is the date separator that '/' turns into.
        const workbench::TEditMask m = workbench::TranslateEditMask(QString::fromUtf8(c.mask), u'.');
        EXPECT_EQ(m.QtMask, QString::fromUtf8(c.qt));
        EXPECT_EQ(m.KeepLiterals, c.keep);
    }
}

TEST(EditMask, TextKeepsOrDropsTheFixedCharactersAndTakesLetters) {
    workbench::TMaskEdit edit;
    // With ";0" the display shows the literals and the blank "_", as in "(123) 45_", but Text()
    // returns only the typed digits. With ";1" Text() keeps the literals and drops the trailing
    // blanks.
    edit.SetEditMask("(000) 000;0;_");
    edit.setText("12345");
    EXPECT_EQ(edit.displayText(), "(123) 45_");
    EXPECT_EQ(edit.Text(), "12345");
    edit.SetEditMask("(000) 000;1;_");
    edit.setText("12345");
    EXPECT_EQ(edit.Text(), "(123) 45");
    // Letters of any alphabet, made upper case.
    edit.SetEditMask(">LLL;0");
    // "L" accepts Cyrillic letters and '>' upper-cases them. In "a1b" the digit cannot fill a
    // letter position and is dropped.
    edit.setText("абв");
    EXPECT_EQ(edit.Text(), "АБВ");
    edit.setText("a1b");
    EXPECT_EQ(edit.Text(), "AB");
    // "/" is the date separator of the short date format.
    const QString saved = engine::rtl::dateFormat();
    // The date format is changed here and restored afterwards so later tests see the previous one;
    // with "dd-MM-yyyy", '/' becomes '-'.
    engine::rtl::setDateFormat("dd-MM-yyyy");
    edit.SetEditMask("99/99;1");
    edit.setText("1203");
    EXPECT_EQ(edit.Text(), "12-03");
    engine::rtl::setDateFormat(saved);
}

// SYSTEM's FormatMaskText and the mask edit read a mask alike: the text a
// user types shows as the script formats it.
TEST(EditMask, FormatMaskTextShowsWhatTheMaskEditShows) {
    struct Case {
        const char* mask;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {"(000) 000-00-00;0;_", "1234567", "(123) 456-7_-__"},
        {">LL-99;1;*", "ab12", "AB-12"},
        {">LL-99;1;*", "ab-1", "AB-1*"},
        {"!99/99/0000;1;_", "01022024", "01-02-2024"},
        {"<>aA cC#", "x1yz5", "x1 yz5"},
        {"\\L0_N", "7", "L7 N"},
        {">lll<LL;0;_", "abCDe", "ABCde"},
        {"00:00", "12", "12:__"},
        {"000;;#", "1", "1##"},
    };
    const QString saved = engine::rtl::dateFormat();
    engine::rtl::setDateFormat("dd-MM-yyyy");
    workbench::TMaskEdit edit;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        const QString mask = QString::fromUtf8(c.mask);
        edit.SetEditMask(mask);
        edit.setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(edit.displayText(), QString::fromUtf8(c.shown));
        EXPECT_EQ(host::FormatMaskText(mask, QString::fromUtf8(c.typed)), QString::fromUtf8(c.shown));
    }
    engine::rtl::setDateFormat(saved);
}

} // namespace
