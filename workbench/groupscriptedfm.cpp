/*
 * Edits which script names a user group may run, one name per line. Open loads the group's
 * MX_PERMS rows for GroupId into the memo and runs the dialog modally. SaveA replaces all of that
 * group's rows with the memo's lines inside one RunInTransaction call, and the dialog is accepted
 * only when that succeeds. GroupId and GroupName must be set before Open.
 */
#include "workbench/groupscriptedfm.h"

#include "data/messagebox.h"
#include "data/placement.h"
#include "data/scopedsql.h"
#include "data/sqlmacro.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectfields.h"
#include "data/sqlobjectnav.h"
#include "data/strutils.h"
#include "data/toolbarutils.h"
#include "data/transaction.h"
#include "workbench/admintransaction.h"
#include "workbench/mxdbtree.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace tamsel::workbench {

TGroupScriptEdFm::TGroupScriptEdFm(QWidget* parent) : TModalFm(parent) {
    setObjectName(QStringLiteral("GroupScriptEdFm"));
    setWindowModality(Qt::ApplicationModal);
    SaveA = data::NewAction(this, "SaveA", QStringLiteral("Сохранить"), QKeySequence(Qt::Key_F10));
    CancelA = data::NewAction(this, "CancelA", QStringLiteral("Отменить"), QKeySequence(Qt::Key_Escape));
    connect(SaveA, &QAction::triggered, this, [this] {
        bool saved = false;
        // A failed or refused save leaves the dialog open with the edited text.
        RunGuarded([&] { saved = SaveAExecute(); });
        if (saved)
            accept();
    });
    connect(CancelA, &QAction::triggered, this, [this] { CancelAExecute(); });
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    data::AddActionGroups(ToolBar1, {{SaveA, CancelA}});
    ClientLayout()->addWidget(ToolBar1);
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    Label1 = new QLabel(
        QStringLiteral("Эти скрипты пользователи  группы могут запустить, передав параметром программе Tamsel"), body);
    Label1->setWordWrap(true);
    layout->addWidget(Label1);
    Memo1 = new QPlainTextEdit(body);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(Memo1, 1);
    ClientLayout()->addWidget(body, 1);
    resize(420, 360);
    data::SetActionHints({SaveA, CancelA});
    data::SetupToolBar(ToolBar1, false, true);
}

void TGroupScriptEdFm::Open() {
    setWindowTitle(QStringLiteral("Доступные скрипты группе ") + GroupName);
    Memo1->clear();
    {
        data::TScopedSQL sql;
        const int h = sql.Handle();
        data::SetSQLText(h, QStringLiteral("select NAMESCR from MX_PERMS where IDUSER=:ID"), false);
        data::SetParamAs(h, QStringLiteral("ID"), GroupId, data::vAsInteger);
        data::SQLOpen(h);
        QStringList names;
        for (; !data::SQLEof(h); data::SQLNext(h))
            names << data::VToStr(data::GetFieldAs(h, QStringLiteral("NAMESCR"), data::vAsVariant));
        Memo1->setPlainText(names.join(QLatin1Char('\n')));
    }
    data::CenterForm(this);
    Memo1->setFocus();
    // Open returns only when the dialog is accepted or rejected.
    exec();
}

bool TGroupScriptEdFm::SaveAExecute() {
    // When RefuseWhileTransactionOpen(0) returns true, nothing is written and the dialog stays
    // open.
    if (RefuseWhileTransactionOpen(0))
        return false;
    try {
        data::TScopedSQL sql;
        const int h = sql.Handle();
        // The delete and all inserts run in one RunInTransaction call. An exception from any
        // statement reaches the catch below, which shows the error and returns false.
        data::RunInTransaction(0, [&] {
            data::SetSQLText(h, QStringLiteral("delete from MX_PERMS where IDUSER=:ID"), false);
            data::SetParamAs(h, QStringLiteral("ID"), GroupId, data::vAsInteger);
            data::SQLExecute(h);
            data::SetSQLText(h, QStringLiteral("insert into MX_PERMS (IDUSER, NAMESCR, NAMEUP) values (:ID, :NAMESCR, :NAMEUP)"),
                             false);
            // Lines are trimmed and blank ones skipped. For example " Report1 \n\nreport2" inserts
            // Report1 with REPORT1 and report2 with REPORT2. A name typed twice is inserted twice.
            for (const QString& line : Memo1->toPlainText().split(QLatin1Char('\n'))) {
                const QString name = line.trimmed();
                if (name.isEmpty())
                    continue;
                data::SetParamAs(h, QStringLiteral("ID"), GroupId, data::vAsInteger);
                data::SetParamAs(h, QStringLiteral("NAMESCR"), name, data::vAsString);
                data::SetParamAs(h, QStringLiteral("NAMEUP"), name.toUpper(), data::vAsString);
                data::SQLExecute(h);
            }
        });
    } catch (const std::exception& e) {
        data::ShowError(QStringLiteral("Невозможно сохранить изменения: ") + ExceptionText(e));
        return false;
    }
    return true;
}

void TGroupScriptEdFm::CancelAExecute() { reject(); }

} // namespace tamsel::workbench
