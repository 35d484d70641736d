// TMxSelectOneTreeFm: the modal picker of one node that the tree entry
// control of the parameter dialog opens.
//
// The entry control sets the table, the column names and the condition
// through the setters (each marks the configuration changed) and shows the
// picker modally. The tree is configured and loaded at the first show, and
// configured and refreshed again at a show that follows a change. Enter or
// the tool-bar button picks the selected node, folder or leaf; a double
// click picks a leaf; Esc closes without a value. Closing and the first
// showing go as in every picker (pickerfm.h): exec() answers mrOk (1) when
// a node was picked, else mrCancel (2).
#pragma once

#include "workbench/pickerfm.h"
#include "workbench/treefm.h"

#include <QVariant>

namespace tamsel::workbench {

class TMxSelectOneTreeFm : public TTreeFm, public TPickerChoice {
    Q_OBJECT
public:
    explicit TMxSelectOneTreeFm(QWidget* parent = nullptr);

    QVariant ValueId;
    QVariant ValueName;
    QString FieldName;
    QString FieldId;
    QString TableName;
    QString FieldIsFolder;
    QString FieldIdParent;
    QString FieldNameUp;
    QString FieldSortOrder;
    QString FieldDescription;
    QString WhereSql;
    bool ConfigChanged = false;

    QAction* LoadNewA;

    void SetTableName(const QString& text);
    void SetFieldName(const QString& text);
    void SetFieldId(const QString& text);
    void SetFieldIsFolder(const QString& text);
    void SetFieldIdParent(const QString& text);
    void SetFieldNameUp(const QString& text);
    void SetFieldSortOrder(const QString& text);
    void SetFieldDescription(const QString& text);
    void SetWhereSql(const QString& text);

    void FormCreate() override;
    void Configure() override;
    void FormShow() override;
    void SelectAExecute() override;
    void ExitAExecute() override;

    void done(int result) override;

protected:
    // Loads the tree.
    void FirstShowSetUp() override;

private:
    void SetConfig(QString& field, const QString& text);
};

} // namespace tamsel::workbench
