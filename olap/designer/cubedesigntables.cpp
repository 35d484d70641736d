// The designer's two tables: defining them, editing rows with the checks
// that keep names unique and the facts tree and layout lists in step, and
// loading the fields of the main data source.
#include "olap/designer/cubedesignfm.h"

#include "data/datamd.h"
#include "olap/designer/designvalues.h"
#include "olap/grid/xpcontrols.h"

#include <QListWidget>

namespace tamsel::olap {

using dataset::TDataSetState;

namespace {

// True for a null field and for one holding only spaces, so a name of "  " is refused like an
// empty one.
bool Blank(const dataset::TField& f) { return f.isNull() || f.asString().trimmed().isEmpty(); }

}  // namespace

// Rebuilds both tables empty, with the fixed columns that every action below reads by name. An
// edit in progress is cancelled before close(). Indexes are removed from the front until none is
// left, since each deletion shortens the list.
void TCubeDesignFm::ResetTables() {
    for (dataset::TDataSet* t : {&DataSetCds, &FieldsCds}) {
        if (DesignEditing(*t))
            t->cancel();
        t->close();
        t->fieldDefs().clear();
        while (!t->indexDefs().empty())
            t->deleteIndex(t->indexDefs().front().name);
    }
    auto& ds = DataSetCds.fieldDefs();
    ds.add(QStringLiteral("NAME"), dataset::ftString, 50);
    ds.add(QStringLiteral("DESCR"), dataset::ftString, 100);
    ds.add(QStringLiteral("ISMAIN"), dataset::ftInteger);
    DataSetCds.createDataSet();

    auto& fs = FieldsCds.fieldDefs();
    fs.add(QStringLiteral("NAME"), dataset::ftString, 100);
    fs.add(QStringLiteral("VIDFIELD"), dataset::ftInteger);
    fs.add(QStringLiteral("TITLE"), dataset::ftString, 100);
    fs.add(QStringLiteral("TYPEFIELD"), dataset::ftString, 20);
    fs.add(QStringLiteral("ISCALC"), dataset::ftInteger);
    for (const char* name : {"LOOKUPDBNAME", "LOOKUPID", "LOOKUPIDPARENT", "LOOKUPNAME"})
        fs.add(QString::fromLatin1(name), dataset::ftString, 50);
    fs.add(QStringLiteral("SORTORDER"), dataset::ftInteger);
    dataset::TIndexDef sortOrder;
    sortOrder.name = QStringLiteral("SORTORDER");
    sortOrder.fields = QStringLiteral("SORTORDER");
    FieldsCds.addIndex(sortOrder);
    FieldsCds.createDataSet();
}

// Another row of table whose fields equal the edited row's, compared
// without regard to case (what the unique indexes of the tables say).
void TCubeDesignFm::checkUnique(dataset::TDataSet& table, const QStringList& fields, const QString& message) {
    // recNo counts from 1 while viewValue positions count from 0, so editing row 3 skips position
    // 2 and a row never clashes with itself; while inserting, no position is skipped. Each field
    // is checked on its own and case is ignored, so "Sales" against "SALES" in either NAME or
    // TITLE raises the message.
    const int self = table.state() == TDataSetState::dsEdit ? table.recNo() - 1 : -1;
    for (const QString& name : fields) {
        const dataset::TField& field = table.fieldByName(name);
        const QString value = field.asString();
        for (int pos = 0; pos < table.recordCount(); ++pos) {
            if (pos == self)
                continue;
            const QVariant other = table.viewValue(pos, field.index());
            if (other.toString().compare(value, Qt::CaseInsensitive) == 0)
                throw EDesignerError(message);
        }
    }
}

// ---- data sources ----

void TCubeDesignFm::InsertDataSource() {
    DataSetCds.append();
    DataSetCds.fieldByName(QStringLiteral("ISMAIN")).setAsInteger(0);
    SetModified(true);
    UpdateControls();
}

void TCubeDesignFm::EditDataSource() {
    if (DataSetCds.isEmpty())
        return;
    DataSetCds.edit();
    SetModified(true);
    UpdateControls();
}

void TCubeDesignFm::PostDataSource() {
    // The table counts as modified even when a check below refuses the row.
    SetModified(true);
    if (Blank(DataSetCds.fieldByName(QStringLiteral("NAME"))))
        throw EDesignerError(QStringLiteral("Имя не может быть пустым!"));
    checkUnique(DataSetCds, {QStringLiteral("NAME")}, QStringLiteral("Имя не уникально"));
    // ISMAIN is read from the row before post(); only a main row that was posted clears the mark
    // on the others.
    const bool isMain = DesignIntOr(DataSetCds.fieldByName(QStringLiteral("ISMAIN")), 0) == 1;
    DataSetCds.post();
    if (isMain)
        keepOneMain();
    UpdateControls();
}

// After a main row was posted: every other row loses its main mark.
void TCubeDesignFm::keepOneMain() {
    // The row just posted keeps its mark. Rows whose ISMAIN is null or 0 are left untouched; any
    // other value, even text that is no integer (DesignIntOr then gives 1), is set to 0. Example:
    // row 2 is posted as main, row 1 holding 1 becomes 0, and a null row 3 stays null.
    const int current = DataSetCds.recNo();
    dataset::TField& isMain = DataSetCds.fieldByName(QStringLiteral("ISMAIN"));
    for (int n = 1; n <= DataSetCds.recordCount(); ++n) {
        if (n == current)
            continue;
        DataSetCds.setRecNo(n);
        if (isMain.isNull() || DesignIntOr(isMain, 1) == 0)
            continue;
        DataSetCds.edit();
        isMain.setAsInteger(0);
        DataSetCds.post();
    }
    DataSetCds.setRecNo(current);
}

void TCubeDesignFm::CancelDataSource() {
    if (DesignEditing(DataSetCds))
        DataSetCds.cancel();
    UpdateControls();
}

void TCubeDesignFm::DeleteDataSource() {
    if (DataSetCds.isEmpty() || !DataSetCds.recNo())
        return;
    DataSetCds.deleteRecord();
    SetModified(true);
    UpdateControls();
}

// ---- fields ----

void TCubeDesignFm::rememberFieldRow() {
    // Saves the current row's name, title and role so that PostField can find the layout item and
    // fact the row had. A null title becomes "#####", and a null or non-integer role becomes -1.
    const dataset::TField& title = FieldsCds.fieldByName(QStringLiteral("TITLE"));
    const dataset::TField& vid = FieldsCds.fieldByName(QStringLiteral("VIDFIELD"));
    rememberedName_ = FieldsCds.fieldByName(QStringLiteral("NAME")).asString();
    rememberedTitle_ = title.isNull() ? QStringLiteral("#####") : title.asString();
    rememberedVid_ = vid.isNull() ? -1 : DesignIntOr(vid, -1);
}

void TCubeDesignFm::InsertField() {
    FieldsCds.append();
    FieldsCds.fieldByName(QStringLiteral("ISCALC")).setAsInteger(0);
    // On insert, the remembered values are the fresh row's, taken right after append().
    rememberFieldRow();
    SetModified(true);
    UpdateControls();
}

void TCubeDesignFm::EditField() {
    if (FieldsCds.isEmpty())
        return;
    rememberFieldRow();
    FieldsCds.edit();
    SetModified(true);
    UpdateControls();
}

void TCubeDesignFm::putTitle(int role, const QString& oldTitle, const QString& newTitle) {
    // A role without a list leaves nothing to do. Otherwise the item with the old text, found
    // without regard to case, is renamed; when there is no such item, the new text is appended.
    QListWidget* list = LayoutList(role);
    if (!list)
        return;
    const int i = DesignTitleIndex(list, oldTitle);
    if (i >= 0)
        list->item(i)->setText(newTitle);
    else
        list->addItem(newTitle);
}

QString TCubeDesignFm::LayoutText(int role, const QString& name, const QString& title) const {
    // A fact row's list item is its fact's caption, which can differ from the field title. When no
    // fact of that name is found, or for any other role, the title is used.
    if (role == frFact)
        if (const TXPCheckTreeNode* node = FindFactByName(name, false))
            return NodeData(node).Caption;
    return title;
}

void TCubeDesignFm::removeTitle(int role, const QString& title) {
    QListWidget* list = LayoutList(role);
    // DesignTitleIndex gives -1 for a null list, so nothing is touched then; takeItem hands the
    // item over and it is deleted here.
    const int i = DesignTitleIndex(list, title);
    if (i >= 0)
        delete list->takeItem(i);
}

// The checks run first, so that a refused row changes neither the facts
// tree nor the layout lists; then the tree and the lists follow the row.
void TCubeDesignFm::PostField() {
    SetModified(true);
    dataset::TField& name = FieldsCds.fieldByName(QStringLiteral("NAME"));
    dataset::TField& title = FieldsCds.fieldByName(QStringLiteral("TITLE"));
    dataset::TField& vidField = FieldsCds.fieldByName(QStringLiteral("VIDFIELD"));
    dataset::TField& isCalc = FieldsCds.fieldByName(QStringLiteral("ISCALC"));
    if (Blank(name))
        throw EDesignerError(QStringLiteral("Имя не может быть пустым!"));
    if (Blank(title))
        throw EDesignerError(QStringLiteral("Отображаемое Имя не может быть пустым!"));
    const int vid = DesignIntOr(vidField, 0);
    if (vid == frFact) {
        // A fact's name and caption must also be new to the facts tree, not only to the table.
        if (FindFactByName(name.asString(), true))
            throw EDesignerError(QStringLiteral("Имя факта не уникально !"));
        if (FindNodeByCaption(title.asString(), true))
            throw EDesignerError(QStringLiteral("Отображаемое имя факта не уникально!"));
    }
    checkUnique(FieldsCds, {QStringLiteral("NAME"), QStringLiteral("TITLE")},
                QStringLiteral("Имя или Отображаемое Имя не уникально"));
    if (vidField.isNull())
        vidField.setAsInteger(0);
    if (isCalc.isNull())
        isCalc.setAsInteger(0);

    const bool inserting = FieldsCds.state() == TDataSetState::dsInsert;
    // A fresh row never had a fact; for an edited row, the role remembered before edit() decides.
    const bool wasFact = !inserting && rememberedVid_ == frFact;
    const QString newName = name.asString();
    const QString newTitle = title.asString();
    // The layout list item the row had: a fact source's is its fact's caption.
    const QString oldItem = wasFact ? LayoutText(frFact, rememberedName_, rememberedTitle_) : rememberedTitle_;
    QString newItem = newTitle;
    if (vid == frFact) {
        // A fact's caption may differ from its field's title (the text
        // gives both); it follows the title only when the title changes.
        if (wasFact && newTitle == rememberedTitle_)
            newItem = oldItem;
        // The fact is found by its old name, so renaming the field renames its fact instead of
        // adding a second one.
        AddOrUpdateFact(wasFact ? rememberedName_ : newName, newName, oldItem, newItem, false);
    } else if (wasFact) {
        RemoveFact(rememberedName_);
    }
    // When an edited row changes role, the old item leaves the old role's list. Example, with
    // lists for both roles: a row moved from role 2 to role 3 loses its item in list 2, and
    // putTitle then adds one to list 3.
    if (!inserting && vid != rememberedVid_)
        removeTitle(rememberedVid_, oldItem);
    // On insert, oldItem is the remembered placeholder, so the new item is appended unless a list
    // already holds that text.
    putTitle(vid, oldItem, newItem);
    rememberedVid_ = vid;
    FieldsCds.post();
    UpdateControls();
}

void TCubeDesignFm::CancelField() {
    if (DesignEditing(FieldsCds))
        FieldsCds.cancel();
    UpdateControls();
}

void TCubeDesignFm::DeleteField() {
    if (FieldsCds.isEmpty() || !FieldsCds.recNo())
        return;
    // The item text is taken while the fact still exists, because for a fact it is the caption
    // read from the tree; RemoveFact runs only after the row is deleted.
    rememberedVid_ = DesignIntOr(FieldsCds.fieldByName(QStringLiteral("VIDFIELD")), 0);
    const QString name = FieldsCds.fieldByName(QStringLiteral("NAME")).asString();
    removeTitle(rememberedVid_, LayoutText(rememberedVid_, name, FieldsCds.fieldByName(QStringLiteral("TITLE")).asString()));
    FieldsCds.deleteRecord();
    RemoveFact(name);
    SetModified(true);
    UpdateControls();
}

void TCubeDesignFm::LoadFieldsFromMainData() {
    // Walks the cursor to the first row with ISMAIN 1, then puts it back before the lookup that
    // may fail.
    const int current = DataSetCds.recNo();
    QString mainName;
    bool found = false;
    for (int n = 1; n <= DataSetCds.recordCount(); ++n) {
        DataSetCds.setRecNo(n);
        if (DesignIntOr(DataSetCds.fieldByName(QStringLiteral("ISMAIN")), 0) == 1) {
            mainName = DataSetCds.fieldByName(QStringLiteral("NAME")).asString();
            found = true;
            break;
        }
    }
    DataSetCds.setRecNo(current);
    // The name is looked up with FindSQLDataSet. No main row, an empty name or no such data set
    // all raise, after the controls are refreshed.
    dataset::TDataSet* source = found && !mainName.isEmpty() ? data::DataMd().FindSQLDataSet(mainName) : nullptr;
    if (!source) {
        UpdateControls();
        throw EDesignerError(QStringLiteral("Не удалось найти главный источник данных"));
    }
    // Each source field becomes a role-0 row titled with its name plus "_0" (PRICE gets PRICE_0);
    // ISCALC is 1 for calculated fields.
    for (int i = 0; i < source->fieldCount(); ++i) {
        const dataset::TField& f = source->field(i);
        FieldsCds.append();
        rememberFieldRow();
        FieldsCds.fieldByName(QStringLiteral("NAME")).setAsString(f.fieldName());
        FieldsCds.fieldByName(QStringLiteral("VIDFIELD")).setAsInteger(0);
        FieldsCds.fieldByName(QStringLiteral("TITLE")).setAsString(f.fieldName() + QStringLiteral("_0"));
        FieldsCds.fieldByName(QStringLiteral("TYPEFIELD")).setAsString(data::TDataMd::FieldTypeName(int(f.dataType())));
        FieldsCds.fieldByName(QStringLiteral("ISCALC")).setAsInteger(f.isCalculated() ? 1 : 0);
        // Any exception derived from std::exception is caught, and the load goes on with the next
        // field.
        try {
            PostField();
        } catch (const std::exception&) {
            FieldsCds.cancel();  // a taken name or title: the field is left out
        }
    }
    UpdateControls();
}

}  // namespace tamsel::olap
