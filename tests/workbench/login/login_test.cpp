// The login and the logout of the main window on SQLite: the three stages
// and their failure texts, roles and groups, the scripts run at login and
// logout, the command line and the logout that a window can stop.
#include "data/connection.h"
#include "data/localsettings.h"
#include "data/loginstate.h"
#include "data/messagebox.h"
#include "data/registry.h"
#include "data/sqlobject.h"
#include "data/windowlist.h"
#include "loginharness.h"
#include "reports/repdatamd.h"
#include "workbench/commandline.h"
#include "workbench/mainfm.h"
#include "workbench/mxdbtree.h"
#include "workbench/passwordfm.h"
#include "workbench/treeselectfm.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace tamsel;
using tamsel::test::kWrongPassword;
using tamsel::test::LoginHarness;
using workbench::TScriptRunOutcome;

namespace {

// Collects the texts of the tree's top-level rows in display order.
QStringList TopLevelTexts(workbench::TMxDBTree* tree) {
    QStringList texts;
    for (int i = 0; i < tree->TreeView->topLevelItemCount(); ++i)
        texts << tree->TreeView->topLevelItem(i)->text(0);
    return texts;
}

// Expands the given folder, then collects its children's texts. The index must name an existing
// row, since topLevelItem returns null otherwise.
QStringList ChildTexts(workbench::TMxDBTree* tree, int topLevel) {
    QTreeWidgetItem* folder = tree->TreeView->topLevelItem(topLevel);
    folder->setExpanded(true);
    QStringList texts;
    for (int i = 0; i < folder->childCount(); ++i)
        texts << folder->child(i)->text(0);
    return texts;
}


// Goes through the password dialog on SQLite, checks the state a login sets, then logs out and
// checks that every part of it is undone.
TEST(WorkbenchLoginSqlite, AdministratorLogsInThroughTheDialogAndOut) {
    LoginHarness h;
    ASSERT_TRUE(h.Start()) << h.world.error.toStdString();
    h.LoginThroughDialog(QStringLiteral("MAIN=DBX"), QStringLiteral("admin"), QStringLiteral("admin-pw"));

    EXPECT_EQ(h.BoxTexts(), QStringList()) << h.BoxTexts().join(" | ").toStdString();
    // Only sections that may be defaults are offered, with their layer.
    EXPECT_EQ(h.window->PasswordDlg()->DatabaseItems(), (QStringList{"MAIN=DBX", "BADSQL=DBX"}));
    EXPECT_EQ(data::AccessLevel(), 1);
    EXPECT_EQ(data::LoginState().UserName, "admin");
    // The account admin reconnects as database user app, the account its user-info row gives.
    EXPECT_EQ(data::LoginState().DbUser, "app");
    EXPECT_EQ(data::LoginState().GroupIds, "1");
    EXPECT_GT(data::LoginState().LoginDateTime, 40000.0);
    EXPECT_TRUE(data::IsDatabaseConnected(0));
    EXPECT_EQ(h.window->windowTitle(), QStringLiteral("Тамсель - MAIN"));
    // The Connect1 text starts with the logout action's text while logged in, and with the login
    // action's text after the logout.
    EXPECT_TRUE(h.window->Connect1->text().startsWith(h.window->DisconnectA->text()));
    // A successful login stores the user name and the code as the next defaults.
    EXPECT_EQ(data::LocalSettings().DefaultUserName, "admin");
    EXPECT_EQ(data::LocalSettings().DefaultDataBaseCode, "MAIN=DBX");
    EXPECT_EQ(h.scriptsRun, QStringList{"MX_AFTERCONNECT"});
    // The dialog keeps no password once the login has read it.
    EXPECT_TRUE(h.window->PasswordDlg()->GetPassword().isEmpty());
    // The speller scales come from MX_STR.
    EXPECT_TRUE(reports::TRepDataMd::Instance()->Speller()->MoneyNames().contains("RUR"));
    // Administrators see both trees.
    EXPECT_TRUE(h.window->MainPages->isTabVisible(workbench::TMainFm::ScriptPageIndex));
    EXPECT_TRUE(h.window->ScriptTree->Loaded);
    EXPECT_EQ(TopLevelTexts(h.window->MenuTree), QStringList{"Папка"});
    EXPECT_EQ(ChildTexts(h.window->MenuTree, 0), (QStringList{"Пункт", "Секрет"}));
    // The menu-rights window, made while logged in, goes with the logout.
    QPointer<workbench::TMenuCheckFm> menuCheck = workbench::TMenuCheckFm::Instance();
    EXPECT_EQ(workbench::TMenuCheckFm::Instance(), menuCheck.data());
    EXPECT_EQ(menuCheck->Tree->TreeView->topLevelItemCount(), 1);

    ASSERT_TRUE(h.window->Disconnect());
    EXPECT_TRUE(menuCheck.isNull());
    EXPECT_EQ(h.scriptsRun, (QStringList{"MX_AFTERCONNECT", "MX_BEFOREDISCONNECT"}));
    EXPECT_EQ(data::AccessLevel(), -1);
    EXPECT_FALSE(data::IsDatabaseConnected(0));
    EXPECT_EQ(h.window->windowTitle(), QStringLiteral("Тамсель"));
    EXPECT_TRUE(h.window->Connect1->text().startsWith(h.window->ConnectA->text()));
    // After the logout the menu tree is hidden and emptied.
    EXPECT_FALSE(h.window->MenuTree->isVisibleTo(h.window.get()));
    EXPECT_EQ(h.window->MenuTree->TreeView->topLevelItemCount(), 0);
}

TEST(WorkbenchLoginSqlite, CancelledDialogLogsNobodyIn) {
    LoginHarness h;
    ASSERT_TRUE(h.Start()) << h.world.error.toStdString();
    h.Window();
    // singleShot(0) fires only once an event loop runs, which here is the dialog's modal loop
    // inside Connect. The lambda therefore acts while the form is open.
    workbench::TPasswordFm* form = h.window->PasswordDlg()->Form();
    // A password left in the dialog never shows again; OK is the default button.
    h.window->PasswordDlg()->SetPassword(QStringLiteral("left-over"));
    bool clearedAndDefault = false;
    QTimer::singleShot(0, form, [form, &clearedAndDefault] {
        clearedAndDefault = form->isVisible() && form->PasswordEd->text().isEmpty() && form->OkBt->isDefault();
        QTest::mouseClick(form->CancelBt, Qt::LeftButton);
    });
    h.window->Connect();
    EXPECT_TRUE(clearedAndDefault);
    EXPECT_EQ(data::AccessLevel(), -1);
    EXPECT_EQ(h.BoxTexts(), QStringList());
    // Cancelling leaves no DEFAULT connection behind.
    EXPECT_EQ(data::FindConnectionByName(QStringLiteral("DEFAULT")), -1);
    // The dialog offered the stored code and user name.
    EXPECT_EQ(h.window->PasswordDlg()->GetDatabaseCode(), "MAIN=DBX");
    EXPECT_EQ(h.window->PasswordDlg()->GetUserName(), "admin");
}

TEST(WorkbenchLoginSqlite, UserSeesOnlyTheGrantedMenuRows) {
    LoginHarness h;
    ASSERT_TRUE(h.Start()) << h.world.error.toStdString();
    // The lower-case code main=dbx still logs in, so the section code is matched without regard to
    // case.
    h.LoginFromCommandLine(QStringLiteral("main=dbx"), QStringLiteral("user"), QStringLiteral("user-pw"));
    EXPECT_EQ(h.BoxTexts(), QStringList());
    EXPECT_EQ(data::AccessLevel(), 0);
    EXPECT_EQ(data::LoginState().GroupIds, "2");
    // For a plain user the script page is hidden and the first page stays current; the insert and
    // run-script actions are hidden too.
    EXPECT_FALSE(h.window->MainPages->isTabVisible(workbench::TMainFm::ScriptPageIndex));
    EXPECT_EQ(h.window->MainPages->currentIndex(), 0);
    EXPECT_EQ(TopLevelTexts(h.window->MenuTree), QStringList{"Папка"});
    EXPECT_EQ(ChildTexts(h.window->MenuTree, 0), QStringList{"Пункт"});
    EXPECT_FALSE(h.window->InsertA->isVisible());
    EXPECT_FALSE(h.window->RunScriptA->isVisible());
    // NONE runs no extra script; FALSE keeps the program open.
    EXPECT_EQ(h.scriptsRun, QStringList{"MX_AFTERCONNECT"});
    EXPECT_FALSE(workbench::QuietExit());
    EXPECT_EQ(workbench::CommandLineExitStatus(), 0);
}

TEST(WorkbenchLoginSqlite, EveryStageFailsWithItsOwnText) {
    // Each case fails at a different stage. prefix is set where a varying cause follows the fixed
    // text. A wrong password and an unknown user get the same text.
    const struct {
        const char* code;
        const char* user;
        const char* password;
        const char* text; // the whole text, or its start when prefix
        bool prefix;
    } cases[] = {
        {"NOPE=DBX", "admin", "admin-pw",
         "Ошибка подключения с пользователем по умолчанию.\rСоединение \"NOPE=DBX\" не найдено в файлах соединений.",
         false},
        {"HIDDEN=DBX", "admin", "admin-pw", "Ошибка подключения с пользователем по умолчанию.", false},
        {"BADSQL=DBX", "admin", "admin-pw", "Ошибка запуска процедуры подключения к базе данных. ", true},
        {"MAIN=DBX", "admin", "wrong-pw", kWrongPassword, false},
        {"MAIN=DBX", "nobody", "admin-pw", kWrongPassword, false},
        {"MAIN=DBX", "nogroup", "nogroup-pw",
         "Пользователь не включен ни в одну группу\r\nОбратитесь к администратору программы.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.user);
        // Each case gets its own harness, so one failure leaves nothing for the next. AddRow is
        // passed as the script, so a failed login must also give exit status 1.
        LoginHarness h;
        ASSERT_TRUE(h.Start()) << h.world.error.toStdString();
        h.LoginFromCommandLine(QString::fromUtf8(c.code), QString::fromUtf8(c.user), QString::fromUtf8(c.password),
                               QStringLiteral("AddRow"));
        const QStringList texts = h.BoxTexts();
        ASSERT_EQ(texts.size(), 1) << texts.join(" | ").toStdString();
        if (c.prefix)
            EXPECT_TRUE(texts[0].startsWith(QString::fromUtf8(c.text))) << texts[0].toStdString();
        else
            EXPECT_EQ(texts[0], QString::fromUtf8(c.text));
        // The typed password never shows in the box.
        EXPECT_FALSE(texts[0].contains(QString::fromUtf8(c.password)));
        // The connection's SQL is no business of someone logging in.
        EXPECT_FALSE(texts[0].contains(QStringLiteral("SQL="))) << texts[0].toStdString();
        EXPECT_EQ(data::AccessLevel(), -1);
        EXPECT_FALSE(data::IsDatabaseConnected(0));
        // When any stage fails, no script runs, not even MX_AFTERCONNECT.
        EXPECT_EQ(h.scriptsRun, QStringList());
        EXPECT_EQ(workbench::CommandLineExitStatus(), 1);
    }
}

// Passwords bcrypt cannot read whole are refused, and the user-info SQL
// must hand over the stored hash: the program checks the password itself.
TEST(WorkbenchLoginSqlite, TooLongPasswordsAndUserInfoWithoutTheHashAreRefused) {
    LoginHarness h;
    ASSERT_TRUE(h.Start()) << h.world.error.toStdString();
    // The box says what is wrong and nothing else: the name and the password
    // were not checked, so it does not call them wrong.
    const struct {
        QString password;
        int bytes;
    } tooLong[] = {{QString(37, QChar(0x0436)), 74}, {QString(73, QLatin1Char('a')), 73}};
    for (const auto& c : tooLong) {
        h.boxes.shown.clear();
        h.LoginFromCommandLine(QStringLiteral("MAIN=DBX"), QStringLiteral("admin"), c.password);
        ASSERT_EQ(h.BoxTexts().size(), 1);
        EXPECT_EQ(h.BoxTexts()[0], QStringLiteral("Пароль длиннее 72 байт в кодировке UTF-8 недопустим (русская буква "
                                                  "занимает 2 байта, латинская 1; в этом пароле байт: %1): более "
                                                  "длинный пароль нельзя отличить от его начала.")
                                       .arg(c.bytes));
        EXPECT_FALSE(h.BoxTexts()[0].contains(QStringLiteral("неверно"))) << h.BoxTexts()[0].toStdString();
        EXPECT_EQ(data::AccessLevel(), -1);
    }

    // Without NAMEPASS in the select, the row holds no hash to check against. The login stops with
    // a box naming the missing column, whatever the password.
    ASSERT_TRUE(h.world.SetMainKey("MXSQLGetUserInfo", "select DBNAME as uname, DBPASS as upass from MX_US where NAME=:MXUSER"));
    h.boxes.shown.clear();
    h.LoginFromCommandLine(QStringLiteral("MAIN=DBX"), QStringLiteral("admin"), QStringLiteral("wrong-pw"));
    ASSERT_EQ(h.BoxTexts().size(), 1);
    EXPECT_TRUE(h.BoxTexts()[0].contains("NAMEPASS")) << h.BoxTexts()[0].toStdString();
    EXPECT_EQ(data::AccessLevel(), -1);
}

TEST(WorkbenchLoginSqlite, AfterLoginErrorKeepsTheTextAndAddsItsCause) {
    LoginHarness h;
    ASSERT_TRUE(h.Start()) << h.world.error.toStdString();
    // Throwing from MX_AFTERCONNECT fails a login whose password was right. The box reuses the
    // wrong-password text and adds the error's message after a space.
    h.scriptBehaviour = [](const QString& name) -> TScriptRunOutcome {
        if (name == QLatin1String("MX_AFTERCONNECT"))
            throw data::EDataError(QStringLiteral("table MX_X is missing"));
        return TScriptRunOutcome::Succeeded;
    };
    h.LoginFromCommandLine(QStringLiteral("MAIN=DBX"), QStringLiteral("admin"), QStringLiteral("admin-pw"));
    EXPECT_EQ(h.BoxTexts(), QStringList{QString::fromUtf8(kWrongPassword) + " table MX_X is missing"});
    EXPECT_EQ(data::AccessLevel(), -1);
    EXPECT_FALSE(data::IsDatabaseConnected(0));
    // The title falls back to the bare program name, so the login was fully undone.
    EXPECT_EQ(h.window->windowTitle(), QStringLiteral("Тамсель"));
}

TEST(WorkbenchLoginSqlite, MissingScaleTableEndsTheLoginAndLeavesNoSQLObject) {
    LoginHarness h;
    ASSERT_TRUE(h.Start()) << h.world.error.toStdString();
    // Dropping MX_STR makes loading the speller scales fail after the password check has passed.
    ASSERT_TRUE(h.world.Exec(QStringLiteral("drop table MX_STR"))) << h.world.error.toStdString();
    // Two attempts are made, because a second attempt would fail differently if the first had left
    // MX_SQLMoney registered.
    for (int attempt = 0; attempt < 2; ++attempt) {
        h.boxes.shown.clear();
        h.LoginFromCommandLine(QStringLiteral("MAIN=DBX"), QStringLiteral("admin"), QStringLiteral("admin-pw"));
        const QStringList texts = h.BoxTexts();
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(texts[0].startsWith(QString::fromUtf8(kWrongPassword) + " ")) << texts[0].toStdString();
        EXPECT_TRUE(texts[0].contains("MX_STR", Qt::CaseInsensitive)) << texts[0].toStdString();
        EXPECT_EQ(data::AccessLevel(), -1);
        // The speller's SQL objects went with the failure, so the next
        // login can create them again.
        EXPECT_EQ(data::FindSQL(QStringLiteral("MX_SQLMoney")), -1);
    }
}

TEST(WorkbenchLoginSqlite, BeforeDisconnectErrorDoesNotStopTheLogout) {
    LoginHarness h;
    ASSERT_TRUE(h.Start()) << h.world.error.toStdString();
    h.scriptBehaviour = [](const QString& name) -> TScriptRunOutcome {
        if (name == QLatin1String("MX_BEFOREDISCONNECT"))
            throw data::EDataError(QStringLiteral("boom"));
        return TScriptRunOutcome::Succeeded;
    };
    h.LoginFromCommandLine(QStringLiteral("MAIN=DBX"), QStringLiteral("admin"), QStringLiteral("admin-pw"));
    ASSERT_EQ(data::AccessLevel(), 1);
    EXPECT_TRUE(h.window->Disconnect());
    // The script's error is shown with its name, yet the logout goes on and Disconnect returns
    // true.
    EXPECT_EQ(h.BoxTexts(), QStringList{"Error in script MX_BEFOREDISCONNECT: boom"});
    EXPECT_EQ(data::AccessLevel(), -1);
    EXPECT_FALSE(data::IsDatabaseConnected(0));
}

TEST(WorkbenchLoginSqlite, CancelOfTheSaveQuestionKeepsTheLogin) {
    LoginHarness h;
    ASSERT_TRUE(h.Start()) << h.world.error.toStdString();
    h.LoginFromCommandLine(QStringLiteral("MAIN=DBX"), QStringLiteral("admin"), QStringLiteral("admin-pw"));
    ASSERT_EQ(data::AccessLevel(), 1);
    // The registered editor reports unsaved changes, so the logout asks whether to save it.
    auto* editor = new test::ModifiedEditorWindow(QStringLiteral("EDITED"));
    h.windowList->RegisterWindow(editor);
    ASSERT_EQ(h.windowList->List()->Count(), 1);

    // Answering Cancel to the save question stops the logout: level, connection, window list and
    // title stay as they were.
    h.boxes.answers = {data::mrCancel};
    EXPECT_FALSE(h.window->Disconnect());
    EXPECT_EQ(h.BoxTexts(), QStringList{"EDITED Сохранить изменения?"});
    EXPECT_EQ(data::AccessLevel(), 1);
    EXPECT_TRUE(data::IsDatabaseConnected(0));
    EXPECT_EQ(h.windowList->List()->Count(), 1);
    EXPECT_EQ(h.window->windowTitle(), QStringLiteral("Тамсель - MAIN"));

    // Answering No discards the changes. The logout finishes, and the editor leaves the window
    // list.
    h.boxes.answers = {data::mrNo};
    EXPECT_TRUE(h.window->Disconnect());
    EXPECT_EQ(data::AccessLevel(), -1);
    EXPECT_EQ(h.windowList->List()->Count(), 0);
}

TEST(WorkbenchLoginSqlite, CommandLineScriptNeedsARight) {
    // runs says whether the script follows MX_AFTERCONNECT, and status is the command-line exit
    // status expected afterwards.
    const struct {
        const char* user;
        const char* password;
        const char* script;
        bool runs;
        int status;
    } cases[] = {
        {"user", "user-pw", "AddRow", true, 0},   // granted as ADDROW
        {"user", "user-pw", " addrow ", true, 0}, // trimmed, upper-cased for the check
        {"user", "user-pw", "SECRET", false, 1},
        {"user", "user-pw", "x' or '1'='1", false, 1}, // a name, never SQL
        {"admin", "admin-pw", "SECRET", true, 0},  // administrators may run anything
        {"admin", "admin-pw", "none", true, 0},    // only NONE in capitals means none
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        LoginHarness h;
        ASSERT_TRUE(h.Start()) << h.world.error.toStdString();
        h.scriptBehaviour = [](const QString&) { return TScriptRunOutcome::Succeeded; };
        const QString script = QString::fromUtf8(c.script);
        h.LoginFromCommandLine(QStringLiteral("MAIN=DBX"), QString::fromUtf8(c.user), QString::fromUtf8(c.password),
                               script);
        // A script that runs is recorded under the name as given, spaces and case included. A
        // refused one shows a box with that name and sets status 1.
        if (c.runs) {
            EXPECT_EQ(h.scriptsRun, (QStringList{"MX_AFTERCONNECT", script}));
            EXPECT_EQ(h.BoxTexts(), QStringList());
        } else {
            EXPECT_EQ(h.scriptsRun, QStringList{"MX_AFTERCONNECT"});
            EXPECT_EQ(h.BoxTexts(), QStringList{QStringLiteral("У вас нет прав на запуск скрипта ") + script});
        }
        EXPECT_EQ(workbench::CommandLineExitStatus(), c.status);
        // The login stays whatever became of the script.
        EXPECT_NE(data::AccessLevel(), -1);
    }
}

TEST(WorkbenchLoginSqlite, UnattendedRunClosesAfterTheScriptOrAFailedLogin) {
    const struct {
        const char* password;
        TScriptRunOutcome outcome;
        int status;
    } cases[] = {
        {"admin-pw", TScriptRunOutcome::Succeeded, 0},
        {"admin-pw", TScriptRunOutcome::Failed, 1},
        {"wrong", TScriptRunOutcome::Succeeded, 1},
    };
    for (const auto& c : cases) {
        LoginHarness h;
        ASSERT_TRUE(h.Start()) << h.world.error.toStdString();
        h.scriptBehaviour = [&c](const QString&) { return c.outcome; };
        // Six items: program, code, user, password, script and " true ". The spaces are trimmed,
        // so the window closes by itself after the script or a failed login.
        h.Window({h.world.programFile, "MAIN=DBX", "admin", QString::fromUtf8(c.password), "AddRow", " true "});
        h.window->show();
        // The window is shown, then polled for up to five seconds until it has hidden itself.
        QTRY_VERIFY_WITH_TIMEOUT(!h.window->isVisible(), 5000);
        EXPECT_TRUE(workbench::QuietExit());
        EXPECT_EQ(workbench::CommandLineExitStatus(), c.status);
        // The program closed without asking, and logged out on the way.
        for (const QString& text : h.BoxTexts())
            EXPECT_NE(text, QStringLiteral("Завершить работу с программой?"));
        EXPECT_EQ(data::AccessLevel(), -1);
    }
}

TEST(WorkbenchLoginSqlite, FourParametersAreIgnored) {
    // Four parameters after the program name do not make the command line active; five do.
    const workbench::TCommandLine four =
        workbench::ParseCommandLine({"tamsel", "MAIN=DBX", "admin", "admin-pw", "NONE"});
    EXPECT_FALSE(four.Active);
    const workbench::TCommandLine five =
        workbench::ParseCommandLine({"tamsel", " MAIN=DBX ", "admin", "pw ", "NONE", "yes"});
    EXPECT_TRUE(five.Active);
    // The code and the password are kept exactly as given, surrounding spaces included.
    EXPECT_EQ(five.DatabaseCode, " MAIN=DBX ");
    EXPECT_EQ(five.Password, "pw ");
    EXPECT_FALSE(five.CloseAfterRun); // only TRUE, in any case, closes
}

} // namespace
