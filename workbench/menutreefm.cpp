#include "workbench/menutreefm.h"

#include "data/ids.h"
#include "data/messagebox.h"
#include "data/sqlmacro.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectfields.h"
#include "data/strutils.h"
#include "platform/widgets/numedit.h"
#include "workbench/admintransaction.h"
#include "workbench/imagemd.h"
#include "workbench/mxdbtree.h"
#include "workbench/scopedsql.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <limits>

namespace tamsel::workbench {

namespace {

widgets::TPBNumEdit* NewNumberEdit(QWidget* parent, const char* name) {
    auto* edit = new widgets::TPBNumEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->SetDecimals(0);
    edit->SetMaxValue(std::numeric_limits<int>::max());
    return edit;
}

// The number of an edit, or the column's default when the edit is empty.
int NumberOrDefault(const widgets::TPBNumEdit* edit, int columnDefault) {
    return edit->text().trimmed().isEmpty() ? columnDefault : int(edit->AsInteger());
}

} // namespace

// ---- TMenuTreeEditFm ---------------------------------------------------------

TMenuTreeEditFm::TMenuTreeEditFm(QWidget* parent) : TSaveCancelDialog(parent) {
    setObjectName(QStringLiteral("MenuTreeEditFm"));
    AddLabel(QStringLiteral("Наименование пункта меню"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    Fields()->addWidget(Edit1);
    AddLabel(QStringLiteral("Примечание"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setReadOnly(true);
    Edit2->setMaxLength(100);
    Fields()->addWidget(Edit2);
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
    Edit1->setMinimumWidth(40 * fontMetrics().averageCharWidth());
}

void TMenuTreeEditFm::Open() {
    if (!Tree || !Node)
        return;
    Edit1->setText(Node->text(0));
    Edit2->setText(Tree->GetDescrText());
    PBNumEdit1->SetValue(data::VToInt(Tree->GetFieldValue(QStringLiteral("SORTORD"))));
    PBNumEdit2->SetValue(data::VToInt(Tree->GetFieldValue(QStringLiteral("ICONIND"))));
    PBNumEdit3->SetValue(data::VToInt(Tree->GetFieldValue(QStringLiteral("ICONINDS"))));
    Edit3->setText(data::VToStr(Tree->GetFieldValue(QStringLiteral("NAMESCR"))));
    PBNumEdit1->setFocus();
    ShowModal(QStringLiteral("Информация о пункте меню"));
}

bool TMenuTreeEditFm::Save() {
    if (!Tree || !Node || RefuseWhileScriptHoldsTransaction(0))
        return false;
    try {
        TScopedSQL sql;
        const int h = sql.Handle();
        data::SetSQLText(h,
                         QStringLiteral("update MX_MENU set SORTORD=:SORTORD, ICONIND=:ICONIND, ICONINDS=:ICONINDS, "
                                        "NAMESCR=:NAMESCR where ID=:ID"),
                         false);
        data::SetParamAs(h, QStringLiteral("SORTORD"), NumberOrDefault(PBNumEdit1, DefaultSortOrder),
                         data::vAsInteger);
        data::SetParamAs(h, QStringLiteral("ICONIND"), NumberOrDefault(PBNumEdit2, DefaultPicture), data::vAsInteger);
        data::SetParamAs(h, QStringLiteral("ICONINDS"), NumberOrDefault(PBNumEdit3, DefaultPicture), data::vAsInteger);
        data::SetParamAs(h, QStringLiteral("NAMESCR"), Edit3->text().trimmed(), data::vAsString);
        data::SetParamAs(h, QStringLiteral("ID"), Node->Data.Id, data::vAsInteger);
        TAdminTransaction transaction;
        data::SQLExecute(h);
        transaction.Commit();
    } catch (const std::exception& e) {
        const TMxTreeNode* selected = Tree->Selected();
        data::ShowError(ChangeErrorText(QStringLiteral("Не удается изменить информацию о пункте меню "),
                                        selected ? selected->text(0) : QString(), ExceptionText(e)));
        return false;
    }
    RunGuarded([this] { Tree->RefreshTree(); });
    return true;
}

// ---- TMenuTreeFm -------------------------------------------------------------

TMenuTreeFm::TMenuTreeFm(QWidget* parent) : TTreeFm(parent) { setObjectName(QStringLiteral("MenuTreeFm")); }

TMenuTreeFm::~TMenuTreeFm() {
    EditDialog = nullptr;
    delete editForm_;
}

void TMenuTreeFm::FormCreate() {
    TTreeFm::FormCreate();
    Tree->SetNoDrag(false);
}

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
    if (!pictures.isEmpty())
        Tree->SetImages(pictures);
    setWindowTitle(QStringLiteral("Меню программы (изменение)"));
}

void TMenuTreeFm::SelectAExecute() {
    if (!Tree->Selected()) {
        TTreeFm::SelectAExecute();
        return;
    }
    if (!editForm_)
        editForm_ = new TMenuTreeEditFm(this);
    editForm_->Tree = Tree;
    editForm_->Node = Tree->Selected();
    editForm_->Open();
}

} // namespace tamsel::workbench
