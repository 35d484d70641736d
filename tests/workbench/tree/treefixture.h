// Shared set-up of the tree tests: a fresh main data module, an SQLite file
// with the program tables, connection 0 "DEFAULT" opened through the data
// module the way the login opens it, the id texts of that connection, a
// recording message-box seam, and a small menu tree:
//
//   Root (1, folder)            sort 1
//     Docs (2, folder)          sort 1
//       Letter (4, leaf)        sort 1
//       Sub (5, folder)         sort 2
//         Deep (7, leaf)
//     Note (3, leaf)            sort 2
//   Other (6, folder, empty)    sort 2
//   Loose (8, leaf)             sort 3
#pragma once

#include "data/connection.h"
#include "data/datamd.h"
#include "data/ids.h"
#include "data/languagesettings.h"
#include "data/messageboxui.h"
#include "data/schema.h"
#include "data/sqlobjectexec.h"
#include "workbench/mxdbtree.h"
#include "workbench/tree/treenodes.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace tamsel::test {

// The columns of the menu table, as the menu windows configure them.
inline void configureMenuTree(workbench::TMxDBTree* t) {
    t->TableName = QStringLiteral("MX_MENU");
    t->IdName = QStringLiteral("MX_MENUID");
    t->SetIdSql(data::DefaultGetIdSQL());
    t->FieldId = QStringLiteral("ID");
    t->FieldIdParent = QStringLiteral("IDPARENT");
    t->FieldName = QStringLiteral("NAME");
    t->FieldNameUp = QStringLiteral("NAMEUP");
    t->FieldSortOrder = QStringLiteral("SORTORD");
    t->FieldIconInd = QStringLiteral("ICONIND");
    t->FieldIconIndS = QStringLiteral("ICONINDS");
    t->FieldIsFolder = QStringLiteral("ISFOLDER");
    t->FieldDescr = QStringLiteral("DESCR");
}

class TreeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("tree.db"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tree_schema"));
            db.setDatabaseName(file);
            ASSERT_TRUE(db.open());
            QString error;
            ASSERT_TRUE(data::CreateProgramTables(db, &error)) << error.toStdString();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("tree_schema"));
        md = std::make_unique<data::TDataMd>();
        const QString getId = data::ProgramGetIdSQL(data::SchemaDialect::SQLite);
        const int c = data::CreateConnectionFromLines(
            2, QStringLiteral("DEFAULT"), QStringLiteral("DEFAULT"),
            {QStringLiteral("DriverName=SQLite"), QStringLiteral("Database=") + file, QStringLiteral("MXSQLGetId=") + getId,
             QStringLiteral("MXSQLUpdateId=")},
            {QStringLiteral("MXQtDriver=QSQLITE")});
        ASSERT_EQ(c, 0);
        ASSERT_TRUE(data::ConnectDatabase(c, QString(), QString())) << data::LastConnectionError().toStdString();
        data::DefaultGetIdSQL() = md->Connections[0].GetIdSQL;
        data::DefaultUpdateIdSQL() = md->Connections[0].UpdateIdSQL;
        exec("insert into MX_MENU (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, DESCR, SORTORD, ICONIND, ICONINDS, NAMESCR) values "
             "(1, 0, 'Root', 'ROOT', 1, 'the root', 1, null, null, null),"
             "(2, 1, 'Docs', 'DOCS', 1, 'documents', 1, 7, -1, null),"
             "(3, 1, 'Note', 'NOTE', 0, 'a note', 2, -1, 9, 'NOTE_SCRIPT'),"
             "(4, 2, 'Letter', 'LETTER', 0, 'a letter', 1, null, null, 'LETTER_SCRIPT'),"
             "(5, 2, 'Sub', 'SUB', 1, '', 2, null, null, null),"
             "(6, 0, 'Other', 'OTHER', 1, null, 2, null, null, null),"
             "(7, 5, 'Deep', 'DEEP', 0, 'deep down', 1, null, null, 'DEEP_SCRIPT'),"
             "(8, 0, 'Loose', 'LOOSE', 0, 'loose leaf', 3, null, null, null)");
        exec("update MX_GEN set VAL = 100 where NAME = 'MX_MENUID'");
        previousUi = data::SetMessageBoxUi(&boxes);
        data::SetLanguageLoaded(true); // the program's own boxes, answered by the test
    }

    void TearDown() override {
        data::SetLanguageLoaded(false);
        data::SetMessageBoxUi(previousUi);
        tree.reset();
        data::DefaultGetIdSQL().clear();
        data::DefaultUpdateIdSQL().clear();
        md->FreeAllObjects();
        md.reset();
    }

    void exec(const char* sql) { data::ExecSQL(QString::fromUtf8(sql), 0); }

    QVariant scalar(const QString& sql) {
        QSqlQuery q(md->Connections[0].Connection->database());
        if (!q.exec(sql) || !q.next())
            return QStringLiteral("<no row: %1>").arg(q.lastError().text());
        return q.value(0);
    }
    int count(const QString& where) { return scalar(QStringLiteral("select count(*) from MX_MENU where ") + where).toInt(); }

    // The tree configured on MX_MENU the way the menu windows configure it,
    // shown so that points of the view map to nodes.
    workbench::TMxDBTree* makeTree(bool load = true) {
        tree = std::make_unique<workbench::TMxDBTree>();
        workbench::TMxDBTree* t = tree.get();
        configureMenuTree(t);
        t->SetNoDrag(false);
        t->resize(300, 500);
        t->show();
        if (load)
            t->Load();
        return t;
    }

    // The loaded node of a row id, or nullptr.
    workbench::TMxTreeNode* node(int id) const { return findNode(tree.get(), id); }
    void select(int id) {
        workbench::TMxTreeNode* n = node(id);
        ASSERT_NE(n, nullptr) << "node " << id << " not loaded";
        tree->TreeView->setCurrentItem(n);
    }
    void expand(int id) {
        workbench::TMxTreeNode* n = node(id);
        ASSERT_NE(n, nullptr) << "node " << id << " not loaded";
        n->setExpanded(true);
    }
    static QStringList captions(const QTreeWidgetItem* parent) {
        QStringList out;
        for (int i = 0; i < parent->childCount(); ++i)
            out << parent->child(i)->text(0);
        return out;
    }
    QStringList rootCaptions() const { return captions(tree->TreeView->invisibleRootItem()); }
    QPoint centre(int id) const { return tree->TreeView->visualItemRect(node(id)).center(); }
    QString lastBox() const { return boxes.shown.empty() ? QString() : boxes.shown.back().request.text; }

    QTemporaryDir dir;
    std::unique_ptr<data::TDataMd> md;
    data::RecordingMessageBoxUi boxes;
    data::MessageBoxUi* previousUi = nullptr;
    std::unique_ptr<workbench::TMxDBTree> tree;
};

} // namespace tamsel::test
