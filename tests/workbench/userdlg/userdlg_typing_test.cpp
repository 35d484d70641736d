// Values typed into the shown dialog as people type them, then Ok: what the
// script reads and what EnterWriteObjIni stores in the local ini file. A date
// typed with its separators stays in the date field; a number typed with
// the locale's group separators is read whole. Typed texts and expected
// texts come from the locale the test runs under.
#include "userdlgfixture.h"

#include "data/localsettings.h"
#include "platform/ini/inifile.h"
#include "platform/widgets/numedit.h"
#include "script/engine/rtl_datetime.h"
#include "script/host/inidates.h"
#include "support/widgets/keys.h"

#include <QApplication>
#include <QDateTimeEdit>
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
        EXPECT_EQ(control<QDateTimeEdit>(2)->date(), c.day);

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
