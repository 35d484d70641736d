/*
 * Builds the menu item dialog and configures the administration tree over MX_MENU. The tree
 * window's select action opens the dialog through OpenNodeValues for the selected node, handing it
 * editForm_, the pointer the destructor deletes. The dialog reads its four values from the tree's
 * cached row of the selected node. It writes them with one update keyed by ID, with empty number
 * edits replaced by the column defaults from the header.
 */
#include "workbench/menutreefm.h"

#include "data/ids.h"
#include "data/sqlobjectfields.h"
#include "data/strutils.h"
#include "platform/widgets/numedit.h"
#include "workbench/imagemd.h"
#include "workbench/mxdbtree.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <limits>

namespace tamsel::workbench {

namespace {

// Zero decimals and an upper bound of INT_MAX keep the value within int for the cast in
// NumberOrDefault.
widgets::TPBNumEdit* NewNumberEdit(QWidget* parent, const char* name) {
    auto* edit = new widgets::TPBNumEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->SetDecimals(0);
    edit->SetMaxValue(std::numeric_limits<int>::max());
    return edit;
}

// The number of an edit, or the column's default when the edit is empty.
int NumberOrDefault(const widgets::TPBNumEdit* edit, int columnDefault) {
    // Only blanks count as empty: an edit holding "  " stores columnDefault, while a typed 0
    // stores 0.
    return edit->text().trimmed().isEmpty() ? columnDefault : int(edit->AsInteger());
}

} // namespace

// ---- TMenuTreeEditFm ---------------------------------------------------------

TMenuTreeEditFm::TMenuTreeEditFm(QWidget* parent)
    : TNodeValuesDialog(QStringLiteral("Наименование пункта меню"), QStringLiteral("Информация о пункте меню"),
                        QStringLiteral("Не удается изменить информацию о пункте меню "), parent) {
    setObjectName(QStringLiteral("MenuTreeEditFm"));
    AddLabel(QStringLiteral("Порядок сортировки в папке"));
    PBNumEdit1 = NewNumberEdit(this, "PBNumEdit1");
    Fields()->addWidget(PBNumEdit1);
    AddLabel(QStringLiteral("Имя скрипта"));
    Edit3 = new QLineEdit(this);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Fields()->addWidget(Edit3);
    AddLabel(QStringLiteral("Номер картинки "));
    auto* pictures = new QGridLayout;
    pictures->addWidget(new QLabel(QStringLiteral("обычная "), this), 0, 0);
    pictures->addWidget(new QLabel(QStringLiteral("выделенная"), this), 0, 1);
    PBNumEdit2 = NewNumberEdit(this, "PBNumEdit2");
    PBNumEdit3 = NewNumberEdit(this, "PBNumEdit3");
    pictures->addWidget(PBNumEdit2, 1, 0);
    pictures->addWidget(PBNumEdit3, 1, 1);
    Fields()->addLayout(pictures);
}

// Values come from the tree's cached row of the selected node, not a fresh query, so they show
// what was last read or posted to that cache.
void TMenuTreeEditFm::LoadValues() {
    PBNumEdit1->SetValue(data::VToInt(Tree->GetFieldValue(QStringLiteral("SORTORD"))));
    PBNumEdit2->SetValue(data::VToInt(Tree->GetFieldValue(QStringLiteral("ICONIND"))));
    PBNumEdit3->SetValue(data::VToInt(Tree->GetFieldValue(QStringLiteral("ICONINDS"))));
    Edit3->setText(data::VToStr(Tree->GetFieldValue(QStringLiteral("NAMESCR"))));
    PBNumEdit1->setFocus();
}

QString TMenuTreeEditFm::UpdateText() const {
    return QStringLiteral("update MX_MENU set SORTORD=:SORTORD, ICONIND=:ICONIND, ICONINDS=:ICONINDS, "
                          "NAMESCR=:NAMESCR where ID=:ID");
}

// h is the handle of the statement built from UpdateText; the four values are bound by name, and
// an empty script name is stored as an empty text.
void TMenuTreeEditFm::BindValues(int h) const {
    data::SetParamAs(h, QStringLiteral("SORTORD"), NumberOrDefault(PBNumEdit1, DefaultSortOrder), data::vAsInteger);
    data::SetParamAs(h, QStringLiteral("ICONIND"), NumberOrDefault(PBNumEdit2, DefaultPicture), data::vAsInteger);
    data::SetParamAs(h, QStringLiteral("ICONINDS"), NumberOrDefault(PBNumEdit3, DefaultPicture), data::vAsInteger);
    data::SetParamAs(h, QStringLiteral("NAMESCR"), Edit3->text().trimmed(), data::vAsString);
}

// ---- TMenuTreeFm -------------------------------------------------------------

TMenuTreeFm::TMenuTreeFm(QWidget* parent) : TTreeFm(parent) { setObjectName(QStringLiteral("MenuTreeFm")); }

// EditDialog, a base-class member, is cleared before editForm_ is deleted, so the base class keeps
// no pointer to the freed dialog.
TMenuTreeFm::~TMenuTreeFm() {
    EditDialog = nullptr;
    delete editForm_;
}

// The tree control starts with dragging off; it is turned on here after the base set-up, and again
// in Configure.
void TMenuTreeFm::FormCreate() {
    TTreeFm::FormCreate();
    Tree->SetNoDrag(false);
}

// SetIdSql puts IdName into the id statement, so IdName has to be assigned before that call.
void TMenuTreeFm::Configure() {
    Tree->TableName = QStringLiteral("MX_MENU");
    Tree->IdName = QStringLiteral("MX_MNUID");
    Tree->SetIdSql(data::DefaultGetIdSQL());
    Tree->FieldId = QStringLiteral("ID");
    Tree->FieldIdParent = QStringLiteral("IDPARENT");
    Tree->FieldName = QStringLiteral("Name");
    Tree->FieldNameUp = QStringLiteral("NameUp");
    Tree->FieldSortOrder = QStringLiteral("SORTORD");
    Tree->FieldIsFolder = QStringLiteral("ISFOLDER");
    Tree->FieldDescr = QStringLiteral("DESCR");
    Tree->FieldIconInd = QStringLiteral("ICONIND");
    Tree->FieldIconIndS = QStringLiteral("ICONINDS");
    Tree->SetNoDrag(false);
    // The menu's own pictures, as the main window shows them.
    const QList<QIcon> pictures = MenuPictures();
    // With no menu pictures the tree keeps the images it already has.
    if (!pictures.isEmpty())
        Tree->SetImages(pictures);
    setWindowTitle(QStringLiteral("Меню программы (изменение)"));
}

// With nothing selected the base handler runs; otherwise Enter or the select button opens the item
// dialog on the selected node, whether it is a folder or an item.
void TMenuTreeFm::SelectAExecute() {
    if (!Tree->Selected())
        TTreeFm::SelectAExecute();
    else
        OpenNodeValues(this, Tree, editForm_);
}

} // namespace tamsel::workbench
