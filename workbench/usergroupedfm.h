// TUserGroupGEdFm: the dialog of one group (name, description);
// TUserGroupUEdFm: the dialog of one user (name, description, database
// account and the two passwords).
//
// Each dialog edits a row of the users and groups window's in-memory copy
// and the table behind it. Names are unique through their upper-case copy
// (NAMEUP); every value reaches the database as a bound parameter, so a
// name or description holding quotes or a "#" is stored as it stands.
//
// Passwords never come back from the database: the password edits start
// empty, and an edit left empty when a user is changed keeps what is
// stored. A typed login password is stored as its bcrypt hash (a password
// longer than bcrypt reads, 72 bytes of UTF-8, is refused); a typed
// database-account password is stored enciphered when the login's
// connection section keeps passwords enciphered (MxCipherPassword), else as
// typed. Passwords are stored exactly as typed, blanks included, because
// the login compares them so. The window's copy of the users holds no
// password at all.
#pragma once

#include "workbench/savecanceldlg.h"

#include <QVariant>

class QLineEdit;

namespace tamsel::dataset {
class TDataSet;
}

namespace tamsel::workbench {

class TUserGroupGEdFm : public TSaveCancelDialog {
    Q_OBJECT
public:
    explicit TUserGroupGEdFm(QWidget* parent = nullptr);

    // The copy the dialog edits (its current row) and the table behind it.
    dataset::TDataSet* DataSet = nullptr;
    QString TableName;

    QLineEdit* Edit1; // name
    QLineEdit* Edit2; // description

    // Both fill the fields from the current row (empty when it has no id)
    // and show the dialog modally; true when it was saved.
    bool ShowForInsert();
    bool ShowForUpdate();

    // Fills the fields from the copy's current row.
    virtual void Load();
    // Writes the fields to the table and the copy; false (after an error
    // box) when nothing was stored.
    bool Save() override;
    // Deletes the current row from the table (with what refers to it) and
    // from the copy; false (after an error box) when nothing was deleted.
    virtual bool Delete();

protected:
    struct TColumnValue {
        QString Column;
        QVariant Value;
    };
    explicit TUserGroupGEdFm(bool userLabels, QWidget* parent);
    // The columns a save writes, each bound under its own name; the copy
    // gets those of them it has. May raise (a password that cannot be kept).
    virtual QList<TColumnValue> Values() const;
    virtual QString NotUniqueText() const;
    bool Inserting() const { return inserting_; }
    // The current row's id; -1 when the copy has none.
    int CurrentId() const;
    // True when no other row of the table has this upper-case name.
    bool IsNameUnique(const QString& nameUp, int excludedId) const;
    // Deletes the row and the rows of the given tables that refer to it,
    // in one transaction.
    bool DeleteWith(const QList<QPair<QString, QString>>& references);

private:
    bool ShowFor(bool inserting);
    bool inserting_ = false;
};

class TUserGroupUEdFm : public TUserGroupGEdFm {
    Q_OBJECT
public:
    explicit TUserGroupUEdFm(QWidget* parent = nullptr);

    QLineEdit* Edit3;      // database account name
    QLineEdit* DBPASSEd;   // database account password
    QLineEdit* NAMEPASSEd; // the user's own password

    void Load() override;
    bool Delete() override;

protected:
    QList<TColumnValue> Values() const override;
    QString NotUniqueText() const override;
};

} // namespace tamsel::workbench
