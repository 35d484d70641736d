// Values typed into the shown dialog as people type them, then Ok: what the
// script reads and what EnterWriteObjIni stores in the local ini file. A date
// typed with its separators stays in the date field and is stored as typed,
// whatever the field showed before, or refused with a box when there is no
// such day; a pasted date is taken whole; a number typed with the locale's
// group separators is read whole. Typed texts and expected texts come from
// the locale the test runs under (tests/CMakeLists.txt runs the date tests
// under de_DE, uk_UA and en_US too). A date typed with points is
// day.month.year on every machine, however the field was emptied first.
#include "userdlgfixture.h"

#include "base/datetext.h"
#include "data/localsettings.h"
#include "platform/ini/inifile.h"
#include "platform/widgets/dateedit.h"
#include "platform/widgets/numedit.h"
#include "script/engine/rtl_datetime.h"
#include "script/host/inidates.h"
#include "support/widgets/keys.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>

using namespace tamsel;
using tamsel::test::UserDlgTest;
using tamsel::test::WhileShown;

namespace {

const char* const kScript = R"(
uses ENTERDLG, LOG;
begin
  EnterInit;
  EnterAddString('Client', 100, 'Клиент', '');
  EnterAddNum('Amount', 100, 'Сумма', 1000000, 2);
  EnterAddDate('Day', 100, 'Дата');
  if EnterStart(0) then
  begin
    WriteLog(EnterGetValue(0));
    WriteLog(EnterGetValue(1));
    WriteLog(EnterGetValue(2));
    EnterWriteObjIni('Typed');
  end
  else
    WriteLog('cancel');
end.)";

// The group separator a user types: a plain space where the locale groups
// with a blank.
QString TypedGroupSeparator() {
    const QString group = QLocale().groupSeparator();
    return group == QStringLiteral("\u00A0") || group == QStringLiteral("\u202F") ? QStringLiteral(" ") : group;
}

// Types key by key into whichever widget has the focus, as a keyboard does.
void TypeIntoFocus(const QString& text) {
    for (QChar c : text)
        test::TypeText(QApplication::focusWidget(), QString(c));
}

class UserDlgTyping : public test::UserDlgLocalIniTest {
protected:
    // Runs the script; the user types into the string field, then into the
    // number and the date field (reached with Tab), then clicks Ok.
    void RunTyping(const QString& number, const QString& date) {
        WhileShown user(dialog.get(), {[&] {
                                           QApplication::setActiveWindow(dialog.get());
                                           QWidget* client = control(0);
                                           ASSERT_EQ(QApplication::focusWidget(), client);
                                           QTest::keyClicks(client, "Client");
                                           QTest::keyClick(client, Qt::Key_Tab);
                                           ASSERT_EQ(QApplication::focusWidget(), control(1));
                                           TypeIntoFocus(number);
                                           QTest::keyClick(control(1), Qt::Key_Tab);
                                           QWidget* day = QApplication::focusWidget();
                                           ASSERT_TRUE(day == control(2) || day->parentWidget() == control(2));
                                           TypeIntoFocus(date);
                                       },
                                       [&] {
                                           typedClient = control<QLineEdit>(0)->text();
                                           QTest::mouseClick(dialog->OkBt, Qt::LeftButton);
                                       }});
        run(QString::fromUtf8(kScript));
        EXPECT_EQ(user.Ran(), 2u);
    }
    ini::IniFile Stored() const { return ini::IniFile(data::LocalIni()); }

    QString typedClient;
};

} // namespace

TEST_F(UserDlgTyping, ADateTypedWithItsSeparatorsStaysInTheDateField) {
    // The layouts from the date field's own ("dd.MM.yyyy"): as shown, with
    // one-digit parts, and digits alone.
    QString full = engine::rtl::dateFormat();
    full.replace(QRegularExpression(QStringLiteral("d+")), QStringLiteral("dd"));
    full.replace(QRegularExpression(QStringLiteral("M+")), QStringLiteral("MM"));
    QString shortParts = full;
    shortParts.replace(QStringLiteral("dd"), QStringLiteral("d")).replace(QStringLiteral("MM"), QStringLiteral("M"));
    const QString digitsOnly = QString(full).remove(QRegularExpression(QStringLiteral("[^dMy]")));
    const struct {
        QDate day;
        QString layout;
    } cases[] = {{QDate(2024, 3, 10), full}, {QDate(2024, 3, 1), shortParts}, {QDate(2024, 11, 10), digitsOnly}};
    for (const auto& c : cases) {
        const QString typed = c.day.toString(c.layout);
        SCOPED_TRACE(typed.toStdString());
        RunTyping(QStringLiteral("7"), typed);
        EXPECT_EQ(typedClient, QStringLiteral("Client"));
        ASSERT_EQ(output().size(), 3) << output().join('\n').toStdString();
        EXPECT_EQ(output()[0], QStringLiteral("Client"));
        EXPECT_EQ(output()[2], engine::rtl::dateToStr(engine::rtl::toDateTime(c.day)).valueOr(QString()));
        EXPECT_EQ(control<widgets::TDateEdit>(2)->date(), c.day);

        const ini::IniFile ini = Stored();
        EXPECT_EQ(ini.readString("Typed_EnterDlg", "CLIENT"), QStringLiteral("Client"));
        double stored = 0;
        ASSERT_TRUE(host::ParseIniDateTime(ini.readString("Typed_EnterDlg", "DAY"), stored));
        EXPECT_EQ(engine::rtl::fromDateTime(stored).date(), c.day);
    }
}

TEST_F(UserDlgTyping, ANumberTypedWithGroupSeparatorsIsReadWhole) {
    const QString point = QLocale().decimalPoint();
    const QString group = TypedGroupSeparator();
    const QString today = QDate::currentDate().toString(engine::rtl::dateFormat());
    for (const QString& typed : {QStringLiteral("1") + group + QStringLiteral("000") + point + QStringLiteral("5"),
                                 QStringLiteral("1000") + point + QStringLiteral("5")}) {
        SCOPED_TRACE(typed.toStdString());
        RunTyping(typed, today);
        ASSERT_EQ(output().size(), 3) << output().join('\n').toStdString();
        // The field shows the number with the locale's separator; the script
        // gets it with a point, the form every reader takes.
        auto* amount = control<widgets::TPBNumEdit>(1);
        EXPECT_EQ(amount->text(), QStringLiteral("1000") + point + QStringLiteral("50"));
        EXPECT_EQ(output()[1], QStringLiteral("1000.50"));
        EXPECT_DOUBLE_EQ(amount->Value(), 1000.5);
        EXPECT_DOUBLE_EQ(Stored().readFloat("Typed_EnterDlg", "AMOUNT", 0), 1000.5);
    }
}

namespace {

const char* const kDateScript = R"(
uses ENTERDLG, LOG;
var d: integer;
begin
  EnterInit;
  EnterAddString('Client', 100, 'Клиент', '');
  d := EnterAddDate('Day', 100, 'Дата');
  EnterSetValue(d, '%1');
  if EnterStart(d) then
    WriteLog(EnterGetValue(d))
  else
    WriteLog('cancel');
end.)";

// How a date is typed in the program's date format: as shown, with one-digit
// day and month, and as digits alone.
enum class TTyped { Shown, ShortParts, Digits };

QString TypedDate(const QDate& day, TTyped how) {
    QString full = engine::rtl::dateFormat();
    full.replace(QRegularExpression(QStringLiteral("d+")), QStringLiteral("dd"));
    full.replace(QRegularExpression(QStringLiteral("M+")), QStringLiteral("MM"));
    QString layout = full;
    if (how == TTyped::ShortParts)
        layout.replace(QStringLiteral("dd"), QStringLiteral("d")).replace(QStringLiteral("MM"), QStringLiteral("M"));
    else if (how == TTyped::Digits)
        layout.remove(QRegularExpression(QStringLiteral("[^dMy]")));
    return day.toString(layout);
}

QString Written(const QDate& day) {
    return engine::rtl::dateToStr(engine::rtl::toDateTime(day)).valueOr(QString());
}

// The script's dialog with its date field showing a given day first (set in
// the program's own form, "15.11.2026", which every machine reads); the
// user's steps run while it is shown.
class UserDlgDateTyping : public UserDlgTest {
protected:
    void Run(const QDate& shown, std::vector<std::function<void()>> steps) {
        steps.insert(steps.begin(), [this] {
            QApplication::setActiveWindow(dialog.get());
            ASSERT_EQ(QApplication::focusWidget(), field());
        });
        WhileShown user(dialog.get(), std::move(steps));
        run(QString::fromUtf8(kDateScript).arg(shown.toString(QStringLiteral("dd.MM.yyyy"))));
        ran = user.Ran();
    }
    widgets::TDateEdit* field() const { return control<widgets::TDateEdit>(1); }
    static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

    size_t ran = 0;
};

TEST_F(UserDlgDateTyping, ATypedDateIsStoredAsTypedWhateverTheFieldShowedBefore) {
    // A day the month shown has not, typed before the month and the year; the
    // typing ends with Enter, or with Tab and then Enter in the next field.
    const struct {
        QDate shown, typed;
        TTyped how;
        bool tab;
    } cases[] = {
        {QDate(2026, 11, 15), QDate(2025, 1, 31), TTyped::Shown, false},
        {QDate(2026, 11, 15), QDate(2025, 1, 31), TTyped::Digits, true},
        {QDate(2026, 11, 15), QDate(2025, 1, 31), TTyped::ShortParts, false},
        {QDate(2026, 12, 15), QDate(2024, 2, 29), TTyped::Shown, true},
        {QDate(2026, 2, 10), QDate(2024, 12, 31), TTyped::Digits, false},
    };
    for (const auto& c : cases) {
        const QString typed = TypedDate(c.typed, c.how);
        SCOPED_TRACE(typed.toStdString() + (c.tab ? " Tab" : " Enter"));
        Run(c.shown, {[&] {
                 TypeIntoFocus(typed);
                 if (c.tab) {
                     Press(Qt::Key_Tab);
                     ASSERT_EQ(QApplication::focusWidget(), control(0));
                 }
                 Press(Qt::Key_Return);
             }});
        EXPECT_EQ(output(), QStringList{Written(c.typed)});
        EXPECT_EQ(field()->date(), c.typed);
        EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('\n').toStdString();
    }
}

TEST_F(UserDlgDateTyping, ADayThatDoesNotExistIsRefusedWithABoxUntilItIsCorrected) {
    const QDate shown(2026, 11, 15);
    const QString impossible = TypedDate(QDate(2023, 2, 28), TTyped::Shown).replace(QStringLiteral("28"),
                                                                                    QStringLiteral("29"));
    QString boxAfterEnter, boxAfterTab;
    Run(shown, {[&] {
                    // Enter in the field: no closing, a box, the field keeps its date.
                    TypeIntoFocus(impossible);
                    Press(Qt::Key_Return);
                    ASSERT_TRUE(dialog->isVisible());
                    boxAfterEnter = boxTexts().join('\n');
                    EXPECT_EQ(field()->date(), shown);
                    EXPECT_EQ(field()->text(), impossible);
                    // Tab leaves the day shown in red; Enter in the next field
                    // brings the focus back with the box.
                    Press(Qt::Key_Tab);
                    EXPECT_EQ(field()->palette().color(QPalette::Text), QColor(Qt::red));
                    EXPECT_FALSE(field()->toolTip().isEmpty());
                    Press(Qt::Key_Return);
                    ASSERT_TRUE(dialog->isVisible());
                    EXPECT_EQ(QApplication::focusWidget(), field());
                    boxAfterTab = boxTexts().join('\n');
                },
                [&] {
                    // Typed again from the first part, as a person corrects it.
                    Press(Qt::Key_Home);
                    TypeIntoFocus(TypedDate(QDate(2023, 2, 28), TTyped::Shown));
                    EXPECT_NE(field()->palette().color(QPalette::Text), QColor(Qt::red));
                    Press(Qt::Key_Return);
                }});
    EXPECT_EQ(ran, 3u);
    EXPECT_TRUE(boxAfterEnter.contains(QStringLiteral("Дата: такой даты нет (%1)").arg(impossible)))
        << boxAfterEnter.toStdString();
    EXPECT_EQ(boxAfterTab.count(QStringLiteral("такой даты нет")), 2) << boxAfterTab.toStdString();
    EXPECT_EQ(output(), QStringList{Written(QDate(2023, 2, 28))});
}

TEST_F(UserDlgDateTyping, AWholePastedDateIsTaken) {
    // Pasted while the first part is selected: in the machine's form and in
    // the program's own.
    const QDate day(2024, 1, 31);
    for (const QString& pasted : {Written(day), QStringLiteral("31.01.2024")}) {
        SCOPED_TRACE(pasted.toStdString());
        QGuiApplication::clipboard()->setText(pasted);
        Run(QDate(2026, 11, 15), {[&] {
                ASSERT_EQ(field()->selectedText(), field()->text().left(field()->selectedText().size()));
                ASSERT_FALSE(field()->selectedText().isEmpty());
                Press(Qt::Key_V, Qt::ControlModifier);
                Press(Qt::Key_Return);
            }});
        EXPECT_EQ(output(), QStringList{Written(day)});
    }
}

// Where the machine writes dates with another separator (en_US month first,
// ja_JP year first), a date typed with points is day.month.year however the
// field was emptied or reached before: typed over all of it selected, after
// Delete or Backspace over all of it or part by part, after Ctrl+X, or over
// whole parts selected with Shift and Home or End. Where the machine's own
// separator is a point (ru_RU) it is typed in the machine's order anyway.
TEST_F(UserDlgDateTyping, ADateTypedWithPointsIsDayMonthYearHoweverTheFieldWasEmptied) {
    const QString saved = base::DateFormat();
    const struct {
        const char* keys;
        std::function<void()> press;
        bool emptiesAll;
    } ways[] = {
        {"Ctrl+A", [] { Press(Qt::Key_A, Qt::ControlModifier); }, false},
        {"Ctrl+A Delete", [] { Press(Qt::Key_A, Qt::ControlModifier); Press(Qt::Key_Delete); }, true},
        {"Ctrl+A Backspace", [] { Press(Qt::Key_A, Qt::ControlModifier); Press(Qt::Key_Backspace); }, true},
        {"Ctrl+A Ctrl+X", [] { Press(Qt::Key_A, Qt::ControlModifier); Press(Qt::Key_X, Qt::ControlModifier); }, true},
        {"Home Delete", [] { Press(Qt::Key_Home); Press(Qt::Key_Delete); }, false},
        {"End Backspace...",
         [] {
             Press(Qt::Key_End);
             for (int i = 0; i < 12; ++i)
                 Press(Qt::Key_Backspace);
         },
         true},
        {"Delete Right Delete Right Delete Home",
         [] {
             for (Qt::Key key : {Qt::Key_Delete, Qt::Key_Right, Qt::Key_Delete, Qt::Key_Right, Qt::Key_Delete, Qt::Key_Home})
                 Press(key);
         },
         true},
        {"Home Shift+End Delete", [] { Press(Qt::Key_Home); Press(Qt::Key_End, Qt::ShiftModifier); Press(Qt::Key_Delete); },
         true},
        {"End Shift+Home", [] { Press(Qt::Key_End); Press(Qt::Key_Home, Qt::ShiftModifier); }, false},
        {"Shift+Right Shift+Right Ctrl+X",
         [] {
             Press(Qt::Key_Right, Qt::ShiftModifier);
             Press(Qt::Key_Right, Qt::ShiftModifier);
             Press(Qt::Key_X, Qt::ControlModifier);
         },
         true},
    };
    const QDate shown(2026, 11, 15);
    for (const char* format : {"M/d/yyyy", "yyyy/MM/dd", "dd.MM.yyyy"}) {
        ASSERT_TRUE(base::SetDateFormat(QString::fromLatin1(format)));
        for (const auto& way : ways) {
            for (const QDate& day : {QDate(2027, 2, 1), QDate(2027, 2, 13)}) {
                const QString typed = day.toString(QStringLiteral("d.M.yyyy"));
                SCOPED_TRACE(std::string(format) + ": " + way.keys + " " + typed.toStdString());
                QGuiApplication::clipboard()->clear();
                QString left, cut;
                const QStringList boxesBefore = boxTexts();
                Run(shown, {[&] {
                        const QString before = field()->text();
                        way.press();
                        left = field()->text();
                        cut = QGuiApplication::clipboard()->text();
                        if (QString::fromLatin1(way.keys).contains(QStringLiteral("Ctrl+X"))) {
                            EXPECT_TRUE(before.contains(cut) && !cut.isEmpty()) << cut.toStdString();
                        }
                        TypeIntoFocus(typed);
                        Press(Qt::Key_Return);
                    },
                    // Refused: the dialog stays, with a box; given up.
                    [&] { QTest::keyClick(dialog.get(), Qt::Key_Escape); }});
                if (way.emptiesAll) {
                    EXPECT_FALSE(left.contains(QRegularExpression(QStringLiteral("[0-9]")))) << left.toStdString();
                }
                EXPECT_EQ(output(), QStringList{Written(day)});
                EXPECT_EQ(field()->date(), day);
                EXPECT_EQ(boxTexts(), boxesBefore) << boxTexts().join('\n').toStdString();
            }
        }
    }
    base::SetDateFormat(saved);
}

} // namespace
