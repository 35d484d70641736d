// TMxVarTreeFm: "Глобальные переменные", the program's global variables
// (MX_VAR) as an administration tree; TMxVarTreeEdFm: the dialog of one
// variable's value; TMxIniTreeFm: "INI-файлы базы данных", the ini texts
// kept in MX_INI, each opened in the text editor.
//
// Names need not be unique in either tree, folder names must. The value is
// stored as typed (blanks and quotes included), bound as a parameter.
#pragma once

#include "workbench/nodevaluesdlg.h"
#include "workbench/treefm.h"

class QLineEdit;

namespace tamsel::workbench {

class TMxVarTreeEdFm : public TNodeValuesDialog {
    Q_OBJECT
public:
    explicit TMxVarTreeEdFm(QWidget* parent = nullptr);

    QLineEdit* Edit3; // the value

protected:
    void LoadValues() override;
    QString UpdateText() const override;
    void BindValues(int handle) const override;
};

class TMxVarTreeFm : public TTreeFm {
    Q_OBJECT
public:
    explicit TMxVarTreeFm(QWidget* parent = nullptr);
    ~TMxVarTreeFm() override;

    void Configure() override;
    void SelectAExecute() override;

    // The value dialog, made at its first use.
    TMxVarTreeEdFm* EditForm() const { return editForm_; }

private:
    TMxVarTreeEdFm* editForm_ = nullptr;
};

class TMxIniTreeFm : public TTreeFm {
    Q_OBJECT
public:
    explicit TMxIniTreeFm(QWidget* parent = nullptr);

    void Configure() override;
    // A folder opens or closes; a leaf opens its text in the editor (or
    // brings that editor to the front).
    void SelectAExecute() override;
};

// The columns the variable and ini-text windows give their trees.
void ConfigureNamedTextTree(TMxDBTree* tree, const QString& table, const QString& idName);

} // namespace tamsel::workbench
