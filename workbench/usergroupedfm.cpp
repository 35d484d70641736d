/*
 * Provides the modal editors for group and user rows of a table. The group editor fills its edits
 * from the current row of DataSet, and on save checks the upper-cased name for uniqueness, writes
 * the row through StoreRow in a transaction of connection 0, and then copies the same values into
 * DataSet. Deleting removes the referencing rows and then the row itself. The user editor extends
 * the group editor with a database user name and two password edits that are written only when
 * typed, and it deletes only the membership rows that point at the user.
 */
#include "workbench/usergroupedfm.h"

#include "data/ids.h"
#include "data/messagebox.h"
#include "data/passwords.h"
#include "data/scopedsql.h"
#include "data/sqlmacro.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectfields.h"
#include "data/sqlobjectnav.h"
#include "data/strutils.h"
#include "data/textconvert.h"
#include "data/transaction.h"
#include "platform/dataset/dataset.h"
#include "workbench/admintransaction.h"
#include "workbench/mxdbtree.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace tamsel::workbench {

namespace {

QLineEdit* NewEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

// Answers an empty string when the dataset has no such column, so Load also works on datasets that
// lack a column such as DBNAME.
QString FieldText(const dataset::TDataSet& ds, const char* name) {
    const dataset::TField* f = ds.findField(QLatin1String(name));
    return f ? data::VToStr(f->value()) : QString();
}

// Inserts or changes a row of the table with the values (each bound under
// its column's name), in a transaction of connection 0; a new row's id is
// drawn from MX_USID first. Answers the row's id; raises on failure.
template <class TColumnValue>
int StoreRow(const QString& table, int id, const QList<TColumnValue>& values) {
    data::TScopedSQL sql;
    const int h = sql.Handle();
    // For table T with NAME and DESCR, the two lists build either "insert into T (ID, NAME, DESCR)
    // values (:ID, :NAME, :DESCR)" or "update T set NAME=:NAME, DESCR=:DESCR where ID=:ID".
    QStringList columns, params, assignments;
    for (const TColumnValue& v : values) {
        columns << v.Column;
        params << QLatin1Char(':') + v.Column;
        assignments << v.Column + QStringLiteral("=:") + v.Column;
    }
    // A negative id marks a new row.
    if (id < 0) {
        id = data::GetIdOnSQLObject(h, QStringLiteral("MX_USID"), QStringLiteral("ID"));
        data::SetSQLText(h,
                         QStringLiteral("insert into %1 (ID, %2) values (:ID, %3)")
                             .arg(table, columns.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))),
                         false);
    } else {
        data::SetSQLText(h, QStringLiteral("update %1 set %2 where ID=:ID").arg(table, assignments.join(QStringLiteral(", "))),
                         false);
    }
    // ID is bound after the text so both branches share this binding; every column value is bound
    // as a string.
    data::SetParamAs(h, QStringLiteral("ID"), id, data::vAsInteger);
    for (const TColumnValue& v : values)
        data::SetParamAs(h, v.Column, v.Value, data::vAsString);
    // An exception from the execute leaves StoreRow without returning an id, so callers only ever
    // see the id of a row that was written.
    data::RunInTransaction(0, [&] { data::SQLExecute(h); });
    return id;
}

} // namespace

// ---- TUserGroupGEdFm ---------------------------------------------------------

TUserGroupGEdFm::TUserGroupGEdFm(QWidget* parent) : TUserGroupGEdFm(false, parent) {}

TUserGroupGEdFm::TUserGroupGEdFm(bool userLabels, QWidget* parent) : TSaveCancelDialog(parent) {
    setObjectName(QStringLiteral("UserGroupGEdFm"));
    AddLabel(userLabels ? QStringLiteral("Имя пользователя") : QStringLiteral("Наименование"));
    Edit1 = NewEdit(this, "Edit1");
    Fields()->addWidget(Edit1);
    AddLabel(QStringLiteral("Примечание"));
    Edit2 = NewEdit(this, "Edit2");
    Fields()->addWidget(Edit2);
    // Sizes the name edit for roughly 45 average characters of the dialog's font.
    Edit1->setMinimumWidth(45 * fontMetrics().averageCharWidth());
}

bool TUserGroupGEdFm::ShowFor(bool inserting) {
    // Set before Load, which reads it to decide between empty edits and the current row.
    inserting_ = inserting;
    Load();
    Edit1->setFocus();
    return ShowModal(inserting ? QStringLiteral("Новая запись") : QStringLiteral("Редактирование"));
}

bool TUserGroupGEdFm::ShowForInsert() { return ShowFor(true); }

bool TUserGroupGEdFm::ShowForUpdate() { return ShowFor(false); }

// Answers -1 when there is no dataset, it is closed or empty, or ID is null; callers treat any
// negative value as "no row".
int TUserGroupGEdFm::CurrentId() const {
    if (!DataSet || !DataSet->active() || DataSet->isEmpty())
        return -1;
    const dataset::TField* f = DataSet->findField(QStringLiteral("ID"));
    return f && !f->isNull() ? int(f->asInteger()) : -1;
}

void TUserGroupGEdFm::Load() {
    // A new record starts empty, not as a copy of the current row.
    const bool hasRow = !inserting_ && CurrentId() >= 0;
    Edit1->setText(hasRow ? FieldText(*DataSet, "NAME") : QString());
    Edit2->setText(hasRow ? FieldText(*DataSet, "DESCR") : QString());
    Edit2->setCursorPosition(0);
}

// True when no other row has this upper-cased name. Updates pass the row's own id, so saving a row
// whose name is unchanged still passes.
bool TUserGroupGEdFm::IsNameUnique(const QString& nameUp, int excludedId) const {
    data::TScopedSQL sql;
    const int h = sql.Handle();
    data::SetSQLText(h, QStringLiteral("select ID from %1 where NAMEUP=:NAMEUP and ID<>:ID").arg(TableName), false);
    data::SetParamAs(h, QStringLiteral("NAMEUP"), nameUp, data::vAsString);
    data::SetParamAs(h, QStringLiteral("ID"), excludedId, data::vAsInteger);
    data::SQLOpen(h);
    return data::SQLEof(h);
}

QList<TUserGroupGEdFm::TColumnValue> TUserGroupGEdFm::Values() const {
    const QString name = Edit1->text().trimmed();
    // NAMEUP stores the upper-cased copy of the name, and IsNameUnique compares against that
    // column.
    return {{QStringLiteral("NAME"), name},
            {QStringLiteral("NAMEUP"), name.toUpper()},
            {QStringLiteral("DESCR"), Edit2->text().trimmed()}};
}

QString TUserGroupGEdFm::NotUniqueText() const { return QStringLiteral("Наименование группы не уникально!"); }

// The database is written before DataSet is touched, so a refused or failed save leaves the
// dataset rows unchanged.
bool TUserGroupGEdFm::Save() {
    if (!DataSet || RefuseWhileTransactionOpen(0))
        return false;
    const int id = inserting_ ? -1 : CurrentId();
    if (!IsNameUnique(Edit1->text().trimmed().toUpper(), id)) {
        data::ShowError(NotUniqueText());
        return false;
    }
    QList<TColumnValue> values;
    int stored = -1;
    try {
        // Values is built inside the try, so an exception while building it is also reported as a
        // failed save.
        values = Values();
        stored = StoreRow(TableName, id, values);
    } catch (const std::exception& e) {
        data::ShowError((id < 0 ? QStringLiteral("Не удалось добавить запись: ") : QStringLiteral("Не удалось изменить запись: ")) +
                        ExceptionText(e));
        return false;
    }
    // New rows are appended and existing ones edited. Columns missing from the dataset are
    // skipped, so a hashed password reaches DataSet only when the dataset has that column.
    if (id < 0)
        DataSet->append();
    else
        DataSet->edit();
    DataSet->fieldByName(QStringLiteral("ID")).setValue(stored);
    for (const TColumnValue& v : values)
        if (dataset::TField* f = DataSet->findField(v.Column))
            f->setValue(v.Value);
    DataSet->post();
    return true;
}

// Every referencing table and this table are cleared within one RunInTransaction call, each
// statement binding the current row's id.
bool TUserGroupGEdFm::DeleteWith(const QList<QPair<QString, QString>>& references) {
    const int id = CurrentId();
    if (id < 0 || RefuseWhileTransactionOpen(0))
        return false;
    try {
        data::TScopedSQL sql;
        const int h = sql.Handle();
        data::RunInTransaction(0, [&] {
            QList<QPair<QString, QString>> rows = references;
            // The row itself goes last, after every row that refers to it.
            rows.append({TableName, QStringLiteral("ID")});
            for (const auto& [table, column] : rows) {
                data::SetSQLText(h, QStringLiteral("delete from %1 where %2=:ID").arg(table, column), false);
                data::SetParamAs(h, QStringLiteral("ID"), id, data::vAsInteger);
                data::SQLExecute(h);
            }
        });
    } catch (const std::exception& e) {
        data::ShowError(QStringLiteral("Не удалось удалить запись: ") + ExceptionText(e));
        return false;
    }
    // The dataset row is removed only after the database delete has succeeded.
    DataSet->deleteRecord();
    return true;
}

bool TUserGroupGEdFm::Delete() {
    // A group's id is removed from the membership rows through IDUSGR and from both permission
    // tables through IDUSER.
    return DeleteWith({{QStringLiteral("MX_USGRU"), QStringLiteral("IDUSGR")},
                       {QStringLiteral("MX_PERMS"), QStringLiteral("IDUSER")},
                       {QStringLiteral("MX_PERM"), QStringLiteral("IDUSER")}});
}

// ---- TUserGroupUEdFm ---------------------------------------------------------

TUserGroupUEdFm::TUserGroupUEdFm(QWidget* parent) : TUserGroupGEdFm(true, parent) {
    setObjectName(QStringLiteral("UserGroupUEdFm"));
    // These edits come below the inherited name and note edits, in the order they are added here.
    AddLabel(QStringLiteral("Имя пользователя БД"));
    Edit3 = NewEdit(this, "Edit3");
    Fields()->addWidget(Edit3);
    AddLabel(QStringLiteral("Пароль пользователя БД"));
    DBPASSEd = NewEdit(this, "DBPASSEd");
    DBPASSEd->setMaxLength(20);
    DBPASSEd->setEchoMode(QLineEdit::Password);
    Fields()->addWidget(DBPASSEd);
    AddLabel(QStringLiteral("Пароль пользователя"));
    NAMEPASSEd = NewEdit(this, "NAMEPASSEd");
    // No length limit of its own: a cut password would silently differ from
    // the one typed. Saving refuses one longer than a stored hash can hold.
    NAMEPASSEd->setEchoMode(QLineEdit::Password);
    Fields()->addWidget(NAMEPASSEd);
}

void TUserGroupUEdFm::Load() {
    TUserGroupGEdFm::Load();
    // An inserted user starts with an empty database name, just as the inherited edits start
    // empty.
    Edit3->setText(!Inserting() && CurrentId() >= 0 ? FieldText(*DataSet, "DBNAME") : QString());
    // Passwords are never shown: an edit left empty keeps what is stored.
    DBPASSEd->clear();
    NAMEPASSEd->clear();
}

QString TUserGroupUEdFm::NotUniqueText() const { return QStringLiteral("Имя пользователя не уникально!"); }

QList<TUserGroupGEdFm::TColumnValue> TUserGroupUEdFm::Values() const {
    QList<TColumnValue> values = TUserGroupGEdFm::Values();
    const QString dbName = Edit3->text().trimmed();
    values.append({QStringLiteral("DBNAME"), dbName});
    // A password column is added only when its edit holds text, so an update with empty edits
    // leaves the stored passwords as they are. The database password goes through PasswordHook
    // together with the database name, while the user password is hashed.
    if (!DBPASSEd->text().isEmpty())
        values.append({QStringLiteral("DBPASS"), data::PasswordHook()(DBPASSEd->text(), dbName, false)});
    if (!NAMEPASSEd->text().isEmpty())
        values.append({QStringLiteral("NAMEPASS"), data::HashPassword(NAMEPASSEd->text())});
    return values;
}

// Deleting a user removes only the membership rows keyed by IDUS before the user row itself.
bool TUserGroupUEdFm::Delete() { return DeleteWith({{QStringLiteral("MX_USGRU"), QStringLiteral("IDUS")}}); }

} // namespace tamsel::workbench
