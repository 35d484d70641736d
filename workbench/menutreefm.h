// TMenuTreeFm: "Меню программы (изменение)", the program menu (MX_MENU) as
// an administration tree; TMenuTreeEditFm: the dialog of one item's sort
// order, script name and picture numbers.
//
// Folders and items are added, renamed, moved and deleted with the tree
// window's own actions; Enter (or the select button) on any node opens the
// item dialog. The dialog writes its four values with one statement whose
// values are all bound; an empty number stores the column's default (the
// program tables' defaults below), an empty script name an empty text.
#pragma once

#include "workbench/nodevaluesdlg.h"
#include "workbench/treefm.h"

class QLineEdit;

namespace tamsel::widgets {
class TPBNumEdit;
}

namespace tamsel::workbench {

class TMenuTreeEditFm : public TNodeValuesDialog {
    Q_OBJECT
public:
    explicit TMenuTreeEditFm(QWidget* parent = nullptr);

    // The defaults of MX_MENU's SORTORD, ICONIND and ICONINDS (data/sql).
    static constexpr int DefaultSortOrder = 0;
    static constexpr int DefaultPicture = -1;

    widgets::TPBNumEdit* PBNumEdit1; // sort order in the folder
    QLineEdit* Edit3;                // script name
    widgets::TPBNumEdit* PBNumEdit2; // picture
    widgets::TPBNumEdit* PBNumEdit3; // selected picture

protected:
    void LoadValues() override;
    QString UpdateText() const override;
    void BindValues(int handle) const override;
};

class TMenuTreeFm : public TTreeFm {
    Q_OBJECT
public:
    explicit TMenuTreeFm(QWidget* parent = nullptr);
    ~TMenuTreeFm() override;

    void FormCreate() override;
    void Configure() override;
    void SelectAExecute() override;

    // The item dialog, made at its first use.
    TMenuTreeEditFm* EditForm() const { return editForm_; }

private:
    TMenuTreeEditFm* editForm_ = nullptr;
};

} // namespace tamsel::workbench
