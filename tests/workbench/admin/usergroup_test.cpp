// The users and groups window: groups and users stored exactly (every value
// bound), unique names ignoring case, passwords hashed or enciphered and
// kept when left empty, deletions with what refers to the row, group 1
// protected, and each group's menu rights and command-line scripts.
#include "adminfixture.h"

#include "data/localsettings.h"
#include "data/passwords.h"
#include "data/secretbox.h"
#include "data/textconvert.h"
#include "data/transaction.h"
#include "platform/dataset/dataset.h"
#include "platform/widgets/datasetgrid.h"
#include "support/testfiles.h"
#include "workbench/groupscriptedfm.h"
#include "workbench/mxdbtree.h"
#include "workbench/mxselectorder.h"
#include "workbench/selectlistfm.h"
#include "workbench/treeselectfm.h"
#include "workbench/usergroupedfm.h"
#include "workbench/usergroupfm.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>

using namespace tamsel;
using test::WhileModal;
using workbench::TUserGroupFm;

namespace {

// Fills the admin database with two groups, two users, a three-item menu and rights, then opens
// the users and groups window on that data.
class UserGroups : public test::AdminTest {
protected:
    void SetUp() override {
        AdminTest::SetUp();
        // Group 1 is the one protected from deletion; group 2 holds the rights set below.
        exec("insert into MX_USGR (ID, NAME, NAMEUP, DESCR) values (1, 'Администраторы', 'АДМИНИСТРАТОРЫ', null), "
             "(2, 'Пользователи', 'ПОЛЬЗОВАТЕЛИ', 'все')");
        exec("insert into MX_US (ID, NAME, NAMEUP, DESCR, DBNAME, DBPASS, NAMEPASS) values "
             "(3, 'admin', 'ADMIN', null, 'demo', 'demo', 'x'), (4, 'user', 'USER', 'простой', 'demo', 'demo', 'y')");
        // User 3 (admin) belongs to group 1 and user 4 (user) to group 2.
        exec("insert into MX_USGRU (IDUS, IDUSGR) values (3, 1), (4, 2)");
        exec("insert into MX_MENU (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, SORTORD) values (1, 0, 'Меню', 'МЕНЮ', 1, 1), "
             "(2, 1, 'Первый', 'ПЕРВЫЙ', 0, 1), (3, 1, 'Второй', 'ВТОРОЙ', 0, 2)");
        // Rights are keyed by the group's ID in the IDUSER column: group 2 may use menu folder 1
        // and its item 2.
        exec("insert into MX_PERM (IDUSER, IDMENU) values (2, 1), (2, 2)");
        exec("insert into MX_PERMS (IDUSER, NAMESCR, NAMEUP) values (2, 'HELLO', 'HELLO')");
        // New users and groups take their IDs from this generator, so the first one made gets ID
        // 11.
        exec("update MX_GEN set VAL = 10 where NAME = 'MX_USID'");
        // Created after the rows exist, so the window's lists load them.
        window = new TUserGroupFm;
        window->show();
    }
    void TearDown() override {
        // Tests may install a cipher hook; resetting it keeps that hook from reaching later tests.
        data::SetPasswordHook(nullptr);
        AdminTest::TearDown();
    }

    // Makes a row of the page's list current, as a click would.
    void select(int page, const QString& name) {
        window->PageControl1->setCurrentIndex(page);
        widgets::TDataSetGrid* grid = page == TUserGroupFm::UserPage ? window->UserGrid : window->GroupGrid;
        for (int r = 0; r < grid->Model()->rowCount(); ++r)
            if (grid->Model()->index(r, 0).data().toString() == name) {
                grid->setCurrentIndex(grid->Model()->index(r, 0));
                return;
            }
        ADD_FAILURE() << "no row " << name.toStdString();
    }
    // Runs an action that opens a dialog of the window and fills it.
    bool inDialog(QAction* action, const std::function<void(QWidget*)>& fill, bool mayStayOpen = false) {
        return WhileModal([action] { action->trigger(); }, fill, mayStayOpen);
    }
    // Returns the text of one column of the user with that name.
    QString user(const char* name, const char* column) {
        return text(QStringLiteral("select %1 from MX_US where NAME = '%2'").arg(column, name));
    }

    // Chooses the entries of these names in a frame's picker (F2 in its list).
    void choose(workbench::TMxSelectMoreOrder* frame, const QStringList& names) {
        frame->ListBox1->setFocus();
        ASSERT_TRUE(WhileModal([&] { QTest::keyClick(frame->ListBox1, Qt::Key_F2); }, [&](QWidget* modal) {
            auto* picker = qobject_cast<workbench::TMxSelectMoreFm*>(modal);
            // The modal window must be this frame's own picker, not another frame's.
            ASSERT_EQ(picker, frame->Form());
            for (int i = 0; i < picker->EntryCount(); ++i)
                picker->SetChecked(i, names.contains(picker->CheckListBox1->item(i)->text()));
            QTest::keyClick(picker->CheckListBox1, Qt::Key_Return);
        }));
    }
    // Del on the frame's entry at row, its question answered.
    void removeEntry(workbench::TMxSelectMoreOrder* frame, int row, int answer) {
        frame->ListBox1->setFocus();
        frame->ListBox1->setCurrentRow(row);
        ui.shown.clear();
        ui.answers = {answer};
        QTest::keyClick(frame->ListBox1, Qt::Key_Delete);
    }
    // The entries as the frame's list shows them, in display order.
    static QStringList shown(workbench::TMxSelectMoreOrder* frame) {
        QStringList out;
        for (int i = 0; i < frame->ListBox1->count(); ++i)
            out << frame->ListBox1->item(i)->text();
        return out;
    }
    // Memberships matching the condition as "user-group" pairs in ID order, for example "3-2,4-2".
    QString members(const char* where) {
        return text(QStringLiteral("select group_concat(IDUS || '-' || IDUSGR, ',') from (select * from MX_USGRU "
                                   "where %1 order by IDUS, IDUSGR)")
                        .arg(where));
    }

    TUserGroupFm* window = nullptr;
};

// Each choice or removal in a membership frame goes to MX_USGRU at once, with no separate save.
TEST_F(UserGroups, MembershipFramesWriteEachChangeAtOnce) {
    // The users of the current group, and the groups of the current user.
    select(TUserGroupFm::GroupPage, "Пользователи");
    EXPECT_EQ(shown(window->obUser), QStringList{"user"});
    EXPECT_EQ(window->obUser->Form()->windowTitle(), "Выберите пользователей");
    // Adds admin to group 2, so group 2 now has memberships 3-2 and 4-2.
    choose(window->obUser, {"admin", "user"});
    EXPECT_EQ(members("IDUSGR = 2"), "3-2,4-2");
    // Right after the choice the new entry is appended at the end.
    EXPECT_EQ(shown(window->obUser), (QStringList{"user", "admin"}));
    select(TUserGroupFm::UserPage, "admin");
    EXPECT_EQ(shown(window->obGroup), (QStringList{"Администраторы", "Пользователи"}));

    // Del asks first, as the window's other deletions do: "Нет" keeps the
    // entry, "Да" removes that membership only. The question names both
    // sides whichever list it comes from.
    const QString question = "Исключить пользователя admin из группы Пользователи ?";
    // Row 1 of admin's groups is Пользователи.
    removeEntry(window->obGroup, 1, data::mrNo);
    EXPECT_EQ(boxTexts(), QStringList{question});
    EXPECT_EQ(members("IDUS = 3"), "3-1,3-2");
    EXPECT_EQ(shown(window->obGroup), (QStringList{"Администраторы", "Пользователи"}));
    select(TUserGroupFm::GroupPage, "Пользователи");
    // Once group 2 is selected again, the list is read anew and shows admin first.
    ASSERT_EQ(shown(window->obUser), (QStringList{"admin", "user"}));
    // Row 0 of group 2's users is admin. Removing it from this side asks the same question.
    removeEntry(window->obUser, 0, data::mrNo);
    EXPECT_EQ(boxTexts(), QStringList{question});
    EXPECT_EQ(members("IDUSGR = 2"), "3-2,4-2");
    select(TUserGroupFm::UserPage, "admin");
    removeEntry(window->obGroup, 1, data::mrYes);
    EXPECT_EQ(boxTexts(), QStringList{question});
    EXPECT_EQ(members("IDUS = 3"), "3-1");
    EXPECT_EQ(shown(window->obGroup), QStringList{"Администраторы"});
    // Del in the frame removes only the membership; both users remain.
    EXPECT_EQ(text("select count(*) from MX_US"), "2") << "Delete in the frame is the frame's";

    // A removal the database refuses leaves the entry; so does a refused choice.
    exec("create trigger KEEP_MEMBERS before delete on MX_USGRU begin select raise(abort, 'members are kept'); end");
    removeEntry(window->obGroup, 0, data::mrYes);
    EXPECT_TRUE(lastBox().startsWith("Невозможно исключить пользователя из группы: ")) << lastBox().toStdString();
    EXPECT_EQ(shown(window->obGroup), QStringList{"Администраторы"});
    choose(window->obGroup, {"Пользователи"});
    EXPECT_TRUE(lastBox().startsWith("Невозможно сохранить результат выбора: ")) << lastBox().toStdString();
    EXPECT_EQ(shown(window->obGroup), QStringList{"Администраторы"});
    EXPECT_EQ(members("IDUS = 3"), "3-1");
}

TEST_F(UserGroups, GroupsAreStoredExactlyAndTheirNamesAreUniqueIgnoringCase) {
    EXPECT_EQ(window->windowTitle(), "Пользователи и группы пользователей");
    select(TUserGroupFm::GroupPage, "Пользователи");
    const QString name = "Он's \"#DESCR\" группа";
    const QString descr = "#NAME и 'кавычки' #ID";
    ASSERT_TRUE(inDialog(window->UpdateA, [&](QWidget* w) {
        auto* d = qobject_cast<workbench::TUserGroupGEdFm*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Редактирование");
        EXPECT_EQ(d->Edit1->text(), "Пользователи");
        EXPECT_EQ(d->Edit2->text(), "все");
        // The spaces around the name are dropped before it is stored. The stored text, NAMEUP
        // included, keeps its quotes and #-words as typed.
        d->Edit1->setText(" " + name + " ");
        d->Edit2->setText(descr);
        QTest::keyClick(d, Qt::Key_F10);
    }));
    EXPECT_EQ(text("select NAME || '|' || NAMEUP || '|' || DESCR from MX_USGR where ID = 2"),
              name + "|" + name.toUpper() + "|" + descr);
    // The window's group dataset shows the new name without a reload.
    EXPECT_EQ(window->Groups().fieldByName("NAME").asString(), name);

    // Another group's name in other letters is taken; the group's own is not.
    ASSERT_TRUE(inDialog(
        window->InsertA,
        [&](QWidget* w) {
            auto* d = qobject_cast<workbench::TUserGroupGEdFm*>(w);
            EXPECT_EQ(d->windowTitle(), "Новая запись");
            // Only the case differs from АДМИНИСТРАТОРЫ, so the name is refused. The dialog stays
            // open with a box.
            d->Edit1->setText("администраторы");
            QTest::keyClick(d, Qt::Key_F10);
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(lastBox(), "Наименование группы не уникально!");
            d->Edit1->setText("Бухгалтерия");
            // An empty description is accepted.
            d->Edit2->clear();
            QTest::keyClick(d, Qt::Key_F10);
        }));
    // The generator was set to 10, so the new group gets ID 11.
    EXPECT_EQ(text("select ID || '|' || NAMEUP from MX_USGR where NAME = 'Бухгалтерия'"), "11|БУХГАЛТЕРИЯ");
    select(TUserGroupFm::GroupPage, "Бухгалтерия");
    // The uniqueness check leaves out the group being edited, so its own name in capitals is
    // allowed.
    ASSERT_TRUE(inDialog(window->UpdateA, [&](QWidget* w) {
        auto* d = qobject_cast<workbench::TUserGroupGEdFm*>(w);
        d->Edit1->setText("БУХГАЛТЕРИЯ");
        QTest::keyClick(d, Qt::Key_F10);
    }));
    EXPECT_EQ(text("select NAME || '|' || NAMEUP from MX_USGR where ID = 11"), "БУХГАЛТЕРИЯ|БУХГАЛТЕРИЯ");
}

TEST_F(UserGroups, PasswordsAreStoredHashedOrEncipheredAndKeptWhenLeftEmpty) {
    // The users' copy holds no password.
    EXPECT_EQ(window->Users().fieldNames(), (QStringList{"ID", "NAME", "DESCR", "DBNAME"}));
    window->PageControl1->setCurrentIndex(TUserGroupFm::UserPage);
    ASSERT_TRUE(inDialog(window->InsertA, [&](QWidget* w) {
        auto* d = qobject_cast<workbench::TUserGroupUEdFm*>(w);
        ASSERT_NE(d, nullptr);
        // The login password is typed hidden.
        EXPECT_EQ(d->NAMEPASSEd->echoMode(), QLineEdit::Password);
        // A new user starts empty, whatever row is current.
        for (QLineEdit* edit : {d->Edit1, d->Edit2, d->Edit3, d->DBPASSEd, d->NAMEPASSEd})
            EXPECT_EQ(edit->text(), "") << edit->objectName().toStdString();
        d->Edit1->setText("Пётр");
        d->Edit2->setText("новый");
        d->Edit3->setText("demo");
        d->DBPASSEd->setText("db pw");
        // Surrounding spaces are part of the password: the hash is checked against the text with
        // its spaces.
        d->NAMEPASSEd->setText(" секрет ");
        QTest::keyClick(d, Qt::Key_F10);
    }));
    EXPECT_EQ(user("Пётр", "NAMEUP"), "ПЁТР");
    const QString hash = user("Пётр", "NAMEPASS");
    EXPECT_TRUE(data::IsPasswordHash(hash.toUtf8())) << hash.toStdString();
    EXPECT_TRUE(data::CheckPassword(hash, " секрет "));
    // Without a password hook, the database password is stored as typed.
    EXPECT_EQ(user("Пётр", "DBPASS"), "db pw");

    // Changing the description only: the edits start empty and keep both passwords.
    select(TUserGroupFm::UserPage, "Пётр");
    // Both password edits start empty. Leaving them empty keeps the stored values unchanged.
    ASSERT_TRUE(inDialog(window->UpdateA, [&](QWidget* w) {
        auto* d = qobject_cast<workbench::TUserGroupUEdFm*>(w);
        EXPECT_EQ(d->Edit1->text(), "Пётр");
        EXPECT_EQ(d->Edit3->text(), "demo");
        EXPECT_EQ(d->NAMEPASSEd->text(), "");
        EXPECT_EQ(d->DBPASSEd->text(), "");
        d->Edit2->setText("другое");
        QTest::keyClick(d, Qt::Key_F10);
    }));
    EXPECT_EQ(user("Пётр", "DESCR"), "другое");
    EXPECT_EQ(user("Пётр", "NAMEPASS"), hash);
    EXPECT_EQ(user("Пётр", "DBPASS"), "db pw");

    // More than bcrypt reads is refused: nothing changes, nothing is added,
    // and the box says which of the two failed.
    const std::pair<QAction*, QString> refusals[] = {{window->UpdateA, "Не удалось изменить запись: "},
                                                     {window->InsertA, "Не удалось добавить запись: "}};
    for (const auto& [action, failure] : refusals) {
        ASSERT_TRUE(inDialog(
            action,
            [&](QWidget* w) {
                auto* d = qobject_cast<workbench::TUserGroupUEdFm*>(w);
                d->Edit1->setText("Длинный");
                d->Edit2->setText("длинный");
                // 37 times U+0436 (ж, 2 bytes in UTF-8) makes 74 bytes, over the 72 allowed, which
                // matches the count the box quotes.
                d->NAMEPASSEd->setText(QString(37, QChar(0x0436)));
                QTest::keyClick(d, Qt::Key_F10);
                // The refused dialog stays open, so mayStayOpen is passed below.
                EXPECT_TRUE(d->isVisible());
            },
            true));
        EXPECT_EQ(lastBox(), failure + "Пароль длиннее 72 байт в кодировке UTF-8 недопустим (русская "
                                       "буква занимает 2 байта, латинская 1; в этом пароле байт: 74): более длинный пароль нельзя "
                                       "отличить от его начала.");
        // The update was aimed at Пётр, the current row; neither his description nor his hash
        // changed.
        EXPECT_EQ(user("Пётр", "DESCR"), "другое");
        EXPECT_EQ(user("Пётр", "NAMEPASS"), hash);
        EXPECT_EQ(text("select count(*) from MX_US where NAME = 'Длинный'"), "0");
    }

    // A section that keeps passwords enciphered gets the account's enciphered.
    data::InitLocalIniName(dir.filePath("bin/tamsel"));
    ASSERT_TRUE(test::writeTextFile(dir.filePath("bin/tamselW.ini"), "[Path]\nCipherKeyFile=key.txt\n"));
    data::WriteCipherKeyFile(dir.filePath("bin/key.txt"), data::GenerateCipherKey());
    data::SetPasswordHook(&data::CipheredPassword);
    ASSERT_TRUE(inDialog(window->UpdateA, [&](QWidget* w) {
        auto* d = qobject_cast<workbench::TUserGroupUEdFm*>(w);
        d->DBPASSEd->setText("db 'secret'");
        QTest::keyClick(d, Qt::Key_F10);
    }));
    const QString stored = user("Пётр", "DBPASS");
    // The enciphered form carries the "MXSB1:" prefix, and deciphering it gives back the typed
    // text, quotes included.
    EXPECT_TRUE(stored.startsWith("MXSB1:")) << stored.toStdString();
    EXPECT_EQ(data::DecipherDbPassword(stored), "db 'secret'");
    // The empty login password edit keeps the hash.
    EXPECT_EQ(user("Пётр", "NAMEPASS"), hash);
    data::ResetLocalSettings();
}

// Deleting a group or user also removes the rows that refer to it. Group 1 is refused outright.
TEST_F(UserGroups, DeletionsTakeWhatRefersToTheRowAndGroupOneStays) {
    // Group 1: refused before any question.
    select(TUserGroupFm::GroupPage, "Администраторы");
    // The Yes is queued, but only the refusal box appears, so no question is asked.
    ui.answers = {data::mrYes};
    window->DeleteA->trigger();
    EXPECT_EQ(boxTexts(), QStringList{"Нельзя удалить группу АДМИНИСТРАТОРЫ (ID=1)"});
    EXPECT_EQ(text("select count(*) from MX_USGR where ID = 1"), "1");

    select(TUserGroupFm::GroupPage, "Пользователи");
    ui.shown.clear();
    ui.answers = {data::mrNo};
    window->DeleteA->trigger();
    EXPECT_EQ(boxTexts(), QStringList{"Удалить группу Пользователи ?"});
    EXPECT_EQ(text("select count(*) from MX_USGR where ID = 2"), "1");
    ui.answers = {data::mrYes};
    window->DeleteA->trigger();
    EXPECT_EQ(text("select count(*) from MX_USGR where ID = 2"), "0");
    // Memberships, menu rights and script rights of group 2 are removed with it.
    for (const char* table : {"MX_USGRU where IDUSGR", "MX_PERM where IDUSER", "MX_PERMS where IDUSER"})
        EXPECT_EQ(text(QStringLiteral("select count(*) from %1 = 2").arg(table)), "0") << table;
    // The window's dataset drops the deleted row; only group 1 is left.
    EXPECT_EQ(window->Groups().recordCount(), 1);

    select(TUserGroupFm::UserPage, "admin");
    ui.shown.clear();
    ui.answers = {data::mrYes};
    window->DeleteA->trigger();
    EXPECT_EQ(boxTexts(), QStringList{"Удалить пользователя admin ?"});
    EXPECT_EQ(text("select count(*) from MX_US where ID = 3"), "0");
    // Deleting a user also deletes its memberships.
    EXPECT_EQ(text("select count(*) from MX_USGRU where IDUS = 3"), "0");

    // Nothing changes while a running script holds a transaction.
    host::ScriptRunState = 1;
    data::StartTransaction(0);
    select(TUserGroupFm::UserPage, "user");
    ui.answers = {data::mrYes};
    window->DeleteA->trigger();
    EXPECT_TRUE(lastBox().startsWith("Выполняется скрипт")) << lastBox().toStdString();
    // The transaction is rolled back and the run state reset before the checks, so the fixture's
    // tear-down starts clean.
    data::RollbackTransaction(0);
    host::ScriptRunState = 0;
    EXPECT_EQ(text("select count(*) from MX_US where ID = 4"), "1");
    // Only user 4 is left, because admin was deleted above.
    EXPECT_EQ(window->Users().recordCount(), 1);
}

TEST_F(UserGroups, GroupsGetMenuRightsAndCommandLineScripts) {
    // Rights belong to the groups page and to groups other than group 1.
    select(TUserGroupFm::GroupPage, "Администраторы");
    window->UpdateActions();
    EXPECT_FALSE(window->MakePermitionA->isEnabled());
    EXPECT_FALSE(window->MakePermitionSA->isEnabled());
    select(TUserGroupFm::UserPage, "user");
    window->UpdateActions();
    EXPECT_FALSE(window->MakePermitionA->isEnabled());
    select(TUserGroupFm::GroupPage, "Пользователи");
    window->UpdateActions();
    ASSERT_TRUE(window->MakePermitionA->isEnabled());
    ASSERT_TRUE(window->MakePermitionSA->isEnabled());

    // The script list: blank lines left out, the order kept.
    ASSERT_TRUE(inDialog(window->MakePermitionSA, [&](QWidget* w) {
        auto* d = qobject_cast<workbench::TGroupScriptEdFm*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Доступные скрипты группе Пользователи");
        EXPECT_EQ(d->Memo1->toPlainText(), "HELLO");
        // Lines are trimmed and blank ones dropped. Quotes and #ID are stored as typed.
        d->Memo1->setPlainText("  Zeta \n\n  \nalpha\nO'Hara #ID\n");
        QTest::keyClick(d, Qt::Key_F10);
    }));
    QSqlQuery q(database());
    // Ordering by rowid gives insertion order, which shows that the typed order is kept.
    ASSERT_TRUE(q.exec("select NAMESCR || '|' || NAMEUP from MX_PERMS where IDUSER = 2 order by rowid"));
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString();
    EXPECT_EQ(rows, (QStringList{"Zeta|ZETA", "alpha|ALPHA", "O'Hara #ID|O'HARA #ID"}));
    ASSERT_TRUE(inDialog(window->MakePermitionSA, [&](QWidget* w) {
        auto* d = qobject_cast<workbench::TGroupScriptEdFm*>(w);
        // An empty list removes every script right of the group.
        d->Memo1->clear();
        QTest::keyClick(d, Qt::Key_F10);
    }));
    EXPECT_EQ(text("select count(*) from MX_PERMS where IDUSER = 2"), "0");

    // Menu rights: the window shows the group's marks; the saved marks replace them.
    ASSERT_TRUE(inDialog(window->MakePermitionA, [&](QWidget* w) {
        auto* d = qobject_cast<workbench::TMenuCheckFm*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Выберите доступные пункты меню для группы Пользователи");
        // The checked menu IDs start as group 2's rows in MX_PERM, which are 1 and 2.
        EXPECT_EQ(d->Tree->Checks, (QList<int>{1, 2}));
        d->Tree->RemoveCheck(2);
        d->Tree->AddCheck(3);
        d->SelectA->trigger();
    }));
    // Saving replaces the group's rights with the checks, here 1 and 3.
    EXPECT_EQ(text("select group_concat(IDMENU, ',') from (select IDMENU from MX_PERM where IDUSER = 2 order by IDMENU)"),
              "1,3");
    // Saving rights shows no box.
    EXPECT_TRUE(ui.shown.empty()) << lastBox().toStdString();
}

} // namespace
