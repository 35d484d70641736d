// The designer window: its tabs, actions, edits bound to the current rows,
// the shortcuts of the tab shown, the layout lists and closing.
#include "olap/designer/cubedesignfm.h"

#include "data/datamd.h"
#include "data/messagebox.h"
#include "data/placement.h"
#include "data/toolbarutils.h"
#include "olap/designer/cubedesignhandlers.h"
#include "olap/designer/cubelookpage.h"
#include "olap/designer/designcelldelegate.h"
#include "olap/designer/designvalues.h"
#include "olap/designer/gridsearch.h"
#include "olap/dialogs/cubedesignertreeedfm.h"
#include "olap/dialogs/cubeformulaeditorfm.h"
#include "olap/grid/xpcontrols.h"
#include "platform/widgets/datasetgrid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QVBoxLayout>

namespace tamsel::olap {

using dataset::TDataSetState;

namespace {

// A table counts as browsing only in the dsBrowse state, not while a record is being inserted or
// edited.
bool Browsing(const dataset::TDataSet& t) { return t.state() == TDataSetState::dsBrowse; }
// A current record also requires a non-empty table and a record number of at least 1.
bool HasCurrent(const dataset::TDataSet& t) { return Browsing(t) && !t.isEmpty() && t.recNo() > 0; }

// The items of a comma text ("A,B" or "\"A B\",C"; quotes double inside).
QStringList Lines(const QString& text) {
    QStringList items;
    QString item;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Inside quotes, a doubled quote adds one quote and a single quote ends the quoting.
        // Outside quotes, a comma, CR or LF ends an item. Quote marks themselves are never kept.
        // Items are trimmed and blank ones are dropped. Example: A,,"B ""x""" yields A and B "x".
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"')
                item += text[++i];
            else if (c == u'"')
                quoted = false;
            else
                item += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',' || c == u'\n' || c == u'\r') {
            if (!item.trimmed().isEmpty())
                items << item.trimmed();
            item.clear();
        } else {
            item += c;
        }
    }
    if (!item.trimmed().isEmpty())
        items << item.trimmed();
    return items;
}

// The role combo box: captions in the order shown, the value each stores.
const std::pair<const char*, int> kRoles[] = {{"Фильтр (измерение)", frFilter},
                                              {"Строка (измерение)", frRow},
                                              {"Колонка (измерение)", frColumn},
                                              {"Сумма (факт)", frFact},
                                              {"не используется", frNone}};

}  // namespace

// An editable combo box that never adds typed text to its own list.
TDropDownCombo::TDropDownCombo(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
}

// When Items is set, the list is rebuilt from it each time the popup opens. Signals are blocked so
// that clear and addItems do not fire currentTextChanged into the table writers. The typed text is
// then put back.
void TDropDownCombo::showPopup() {
    if (Items) {
        const QString text = currentText();
        blockSignals(true);
        clear();
        addItems(Items());
        setEditText(text);
        blockSignals(false);
    }
    QComboBox::showPopup();
}

TCubeDesignFm::TCubeDesignFm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CubeDesignFm"));
    setWindowTitle(QStringLiteral("Дизайнер"));
    setSizeGripEnabled(true);
    // The dialogs are created first, and the actions before the window, because buildWindow places
    // the actions in menus and tool bars and applyTabShortcuts binds keys on them.
    NameFm = new TCubeDesignerTreeEdFm(this);
    FormulaFm = new TCubeFormulaEditorFm(this);
    ResetTables();
    buildActions();
    buildWindow();
    data::SetActionHints(findChildren<QAction*>());
    applyTabShortcuts(0);
    resize(820, 560);
    data::RestoreWindowPlacement(this);
    SetModified(false);
    // Sets up the formula box for the current tree state, which is empty at this point, so the box
    // starts disabled.
    factSelectionChanged();
    UpdateControls();
}

TCubeDesignFm::~TCubeDesignFm() {
    data::SaveWindowPlacement(this);
    // The tables die before the child widgets: nothing may reach them then.
    disconnect(focusConnection_);
    // With PageControl null, UpdateControls returns at once, so signals raised during teardown do
    // nothing.
    PageControl = nullptr;
    DataSetGrid->SetDataSet(nullptr);
    FieldsGrid->SetDataSet(nullptr);
}

void TCubeDesignFm::SetModified(bool on) {
    modified_ = on;
    // The null check lets this run before buildWindow has created the status label.
    if (StatusModified)
        StatusModified->setText(on ? QStringLiteral("Изменен") : QString());
}

// Every action runs through this wrapper. Any exception becomes an error message instead of
// leaving the slot, and the controls are refreshed even after a failure.
void TCubeDesignFm::guarded(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        data::ShowError(QString::fromUtf8(e.what()));
    } catch (...) {
        data::ShowError(QStringLiteral("Unknown error"));
    }
    UpdateControls();
}

// ---- actions ----

void TCubeDesignFm::buildActions() {
    // Creates the action, names it so it can be found and given hints, and adds it to the dialog
    // so its shortcut works anywhere in the window. Its trigger is routed through guarded.
    auto make = [this](QAction*& a, const char* name, const QString& caption, const QKeySequence& keys,
                       std::function<void()> run) {
        a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        if (!keys.isEmpty())
            a->setShortcut(keys);
        addAction(a);
        connect(a, &QAction::triggered, this, [this, run = std::move(run)] { guarded(run); });
    };
    make(SaveToDataBaseA, "SaveToDataBaseA", QStringLiteral("Сохранить"), QKeySequence(Qt::CTRL | Qt::Key_S),
         [this] { SaveToDataBase(); });
    make(SaveToFileA, "SaveToFileA", QStringLiteral("Сохранить в файл"), {}, [this] { SaveToFile(); });
    make(LoadFromFileA, "LoadFromFileA", QStringLiteral("Загрузить из файла"), {}, [this] { LoadFromFile(); });
    make(CubePreviewA, "CubePreviewA", QStringLiteral("Просмотр Куба"), {}, [this] { CubePreview(); });
    make(LoadFieldFromMainDataA, "LoadFieldFromMainDataA",
         QStringLiteral("Загрузить поля из главного источника данных"), {}, [this] { LoadFieldsFromMainData(); });
    // Closing goes through reject, so the question about unsaved changes is asked there.
    make(CloseA, "CloseA", QStringLiteral("Закрыть"), QKeySequence(Qt::CTRL | Qt::Key_X), [this] { reject(); });
    make(HelpA, "HelpA", QStringLiteral("Руководство Администратора"), QKeySequence(Qt::Key_F1),
         [] { ShowCubeDesignHelp(); });
    // Wraps a delete in a Yes/No question; any answer other than Yes does nothing.
    auto askDelete = [](const std::function<void()>& del) {
        return [del] {
            if (data::AskYesNo(QStringLiteral("Удалить текущую запись?")) == data::mrYes)
                del();
        };
    };
    // After starting an insert or an edit, focus moves to the name box so typing can begin at
    // once; saving or cancelling returns focus to the grid.
    make(DataSetInsertA, "DataSetInsertA", QStringLiteral("Добавить запись"), {}, [this] {
        InsertDataSource();
        DsNameCb->setFocus();
    });
    make(DataSetEditA, "DataSetEditA", QStringLiteral("Изменить  запись"), {}, [this] {
        EditDataSource();
        DsNameCb->setFocus();
    });
    make(DataSetDelA, "DataSetDelA", QStringLiteral("Удалить  запись"), {},
         askDelete([this] { DeleteDataSource(); }));
    make(DataSetSaveA, "DataSetSaveA", QStringLiteral("Сохранить  запись"), {}, [this] {
        PostDataSource();
        DataSetGrid->setFocus();
    });
    make(DataSetCancelA, "DataSetCancelA", QStringLiteral("Отменить изменения записи"), {},
         [this] {
             CancelDataSource();
             DataSetGrid->setFocus();
         });
    make(FieldsInsertA, "FieldsInsertA", QStringLiteral("Добавить запись"), {}, [this] {
        InsertField();
        FldNameCb->setFocus();
    });
    make(FieldsEditA, "FieldsEditA", QStringLiteral("Изменить запись"), {}, [this] {
        EditField();
        FldNameCb->setFocus();
    });
    make(FieldsDelA, "FieldsDelA", QStringLiteral("Удалить запись"), {}, askDelete([this] { DeleteField(); }));
    make(FieldsSaveA, "FieldsSaveA", QStringLiteral("Сохранить запись"), {}, [this] {
        PostField();
        FieldsGrid->setFocus();
    });
    make(FieldsCancelA, "FieldsCancelA", QStringLiteral("Отменить изменения записи"), {}, [this] {
        CancelField();
        FieldsGrid->setFocus();
    });
    make(TreeAddA, "TreeAddA", QStringLiteral("Добавить "), {}, [this] { AddUserFact(); });
    make(TreeDelA, "TreeDelA", QStringLiteral("Удалить"), {}, [this] { DeleteUserFact(); });
    make(FormulaEditorFmA, "FormulaEditorFmA", QStringLiteral("Редактор"), {}, [this] { EditFormula(); });
    FormulaEditorFmA->setToolTip(QStringLiteral("Редактор формул"));
    make(FieldMoveUp, "FieldMoveUp", QStringLiteral("Переместить вверх  (Ctrl+Up)"),
         QKeySequence(Qt::CTRL | Qt::Key_Up), [this] { MoveLayoutItem(-1); });
    make(FieldMoveDownA, "FieldMoveDownA", QStringLiteral("Переместить вниз  (Ctrl+Down)"),
         QKeySequence(Qt::CTRL | Qt::Key_Down), [this] { MoveLayoutItem(1); });
}

// Ins, Del, F4, F10 and Esc belong to the actions of the tab shown.
void TCubeDesignFm::applyTabShortcuts(int index) {
    // The twelve tab actions all lose their keys first, so Ins, F4, Del, F10 and Esc are never
    // bound to two actions at once, which Qt would treat as an ambiguous shortcut.
    for (QAction* a : {DataSetInsertA, DataSetEditA, DataSetDelA, DataSetSaveA, DataSetCancelA, FieldsInsertA,
                       FieldsEditA, FieldsDelA, FieldsSaveA, FieldsCancelA, TreeAddA, TreeDelA})
        a->setShortcut(QKeySequence());
    auto give = [](QAction* ins, QAction* edit, QAction* del, QAction* save, QAction* cancel) {
        ins->setShortcut(Qt::Key_Insert);
        edit->setShortcut(Qt::Key_F4);
        del->setShortcut(Qt::Key_Delete);
        save->setShortcut(Qt::Key_F10);
        cancel->setShortcut(Qt::Key_Escape);
    };
    // Tab 0 is data sources and tab 1 is fields. Tab 2, the facts tree, gets only Ins and Del, and
    // the remaining tabs get none of these keys.
    if (index == 0)
        give(DataSetInsertA, DataSetEditA, DataSetDelA, DataSetSaveA, DataSetCancelA);
    else if (index == 1)
        give(FieldsInsertA, FieldsEditA, FieldsDelA, FieldsSaveA, FieldsCancelA);
    else if (index == 2) {
        TreeAddA->setShortcut(Qt::Key_Insert);
        TreeDelA->setShortcut(Qt::Key_Delete);
    }
}

void TCubeDesignFm::SetTab(int index) { PageControl->setCurrentIndex(index); }

// ---- window ----

void TCubeDesignFm::buildWindow() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    MainMenu = new QMenuBar(this);
    QMenu* file = MainMenu->addMenu(QStringLiteral("Файл"));
    file->addAction(SaveToDataBaseA);
    file->addSeparator();
    file->addAction(SaveToFileA);
    file->addAction(LoadFromFileA);
    file->addSeparator();
    file->addAction(CloseA);
    MainMenu->addMenu(QStringLiteral("Вид"))->addAction(CubePreviewA);
    MainMenu->addMenu(QStringLiteral("Инструменты"))->addAction(LoadFieldFromMainDataA);
    MainMenu->addMenu(QStringLiteral("Помощь"))->addAction(HelpA);
    layout->setMenuBar(MainMenu);

    ToolBar = new QToolBar(this);
    for (QAction* a : {SaveToDataBaseA, SaveToFileA, LoadFromFileA, CubePreviewA, CloseA})
        ToolBar->addAction(a);
    data::SetupToolBar(ToolBar, true, true);
    layout->addWidget(ToolBar);

    // The tab order matters: index 2 (facts) and index 3 (layout) are tested by the tab-change
    // handler, applyTabShortcuts, MoveLayoutItem and UpdateControls.
    PageControl = new QTabWidget(this);
    PageControl->addTab(buildDataSourceTab(), QStringLiteral("Источники данных"));
    PageControl->addTab(buildFieldsTab(), QStringLiteral("Поля основного источника данных"));
    PageControl->addTab(buildFactsTab(), QStringLiteral("Настройка суммирования"));
    PageControl->addTab(buildLayoutTab(), QStringLiteral("Сортировка"));
    LookPage = new TCubeLookPage(this);
    LookPage->OnChanged = [this] { SetModified(true); };
    PageControl->addTab(LookPage, QStringLiteral("Оформление"));
    layout->addWidget(PageControl, 1);
    // Switching tabs rebinds the keys; entering the facts tab also reloads the formula box from
    // the current tree node.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int index) {
        applyTabShortcuts(index);
        if (index == 2)
            factSelectionChanged();
        UpdateControls();
    });

    StatusBar = new QStatusBar(this);
    StatusModified = new QLabel(StatusBar);
    StatusModified->setMinimumWidth(80);
    StatusFact = new QLabel(StatusBar);
    StatusBar->addWidget(StatusModified);
    StatusBar->addWidget(StatusFact, 1);
    layout->addWidget(StatusBar);

    // focusedList_ stays set only while one of the four layout lists has focus; focus on any other
    // widget clears it. This connection is to the application object, which is why the destructor
    // disconnects it.
    focusConnection_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        QListWidget* list = qobject_cast<QListWidget*>(now);
        focusedList_ = list && (list == FilterLb || list == ColLb || list == RowLb || list == FactLb) ? list : nullptr;
        UpdateControls();
    });
}

QWidget* TCubeDesignFm::buildDataSourceTab() {
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    DataSetGrid = new widgets::TDataSetGrid(page);
    DataSetGrid->setObjectName(QStringLiteral("DataSetGrid"));
    DataSetGrid->SetDataSet(&DataSetCds);
    // The grid columns show ISMAIN, NAME and DESCR, with ISMAIN in column 0 drawn by a check-box
    // delegate.
    DataSetGrid->SetColumns({{QStringLiteral("ISMAIN"), QStringLiteral("Основной"), 70},
                             {QStringLiteral("NAME"), QStringLiteral("Имя объекта"), 180},
                             {QStringLiteral("DESCR"), QStringLiteral("Примечание"), 220}});
    DataSetGrid->setItemDelegateForColumn(0, new TDesignCellDelegate(TDesignCellDelegate::CheckBox, DataSetGrid));
    row->addWidget(DataSetGrid, 3);
    auto* form = new QFormLayout;
    DsNameCb = new TDropDownCombo(page);
    DsNameCb->setObjectName(QStringLiteral("DsNameCb"));
    // The object names are read and parsed by Lines each time the popup opens.
    DsNameCb->Items = [] { return Lines(data::DataMd().GetSQLObjectNamesText()); };
    DsDescrEd = new QLineEdit(page);
    DsMainCb = new QCheckBox(QStringLiteral("Основной"), page);
    form->addRow(QStringLiteral("Имя объекта"), DsNameCb);
    form->addRow(QStringLiteral("Примечание"), DsDescrEd);
    form->addRow(QString(), DsMainCb);
    row->addLayout(form, 2);

    // Edits reach the table only while its record is being edited. They are skipped while
    // loadingControls_ is set, so filling the controls from a record never writes that record
    // back.
    auto write = [this](const char* field, const QVariant& value) {
        if (loadingControls_ || !DesignEditing(DataSetCds))
            return;
        DataSetCds.fieldByName(QString::fromLatin1(field)).setValue(value);
    };
    connect(DsNameCb, &QComboBox::currentTextChanged, this, [write](const QString& t) { write("NAME", t); });
    connect(DsDescrEd, &QLineEdit::textChanged, this, [write](const QString& t) { write("DESCR", t); });
    connect(DsMainCb, &QCheckBox::toggled, this, [write](bool on) { write("ISMAIN", on ? 1 : 0); });
    connect(DataSetGrid, &widgets::TDataSetGrid::currentRecordChanged, this, [this] { UpdateControls(); });
    new TGridIncrementalSearch(DataSetGrid);
    return page;
}

QWidget* TCubeDesignFm::buildFieldsTab() {
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    FieldsGrid = new widgets::TDataSetGrid(page);
    FieldsGrid->setObjectName(QStringLiteral("FieldsGrid"));
    FieldsGrid->SetDataSet(&FieldsCds);
    FieldsGrid->SetColumns({{QStringLiteral("VIDFIELD"), QStringLiteral("Вид"), 40},
                            {QStringLiteral("NAME"), QStringLiteral("Имя"), 140},
                            {QStringLiteral("TITLE"), QStringLiteral("Отображаемое имя"), 160},
                            {QStringLiteral("TYPEFIELD"), QStringLiteral("Тип данных"), 90}});
    FieldsGrid->setItemDelegateForColumn(0, new TDesignCellDelegate(TDesignCellDelegate::RoleImage, FieldsGrid));
    new TGridIncrementalSearch(FieldsGrid);
    row->addWidget(FieldsGrid, 3);
    auto* right = new QVBoxLayout;
    auto* form = new QFormLayout;
    FldNameCb = new TDropDownCombo(page);
    FldNameCb->setObjectName(QStringLiteral("FldNameCb"));
    // Offers the field names of the first data source record whose column 2 reads "1", naming that
    // source by its column 0. The list is empty while the table is not browsing or no record
    // matches.
    FldNameCb->Items = [this] {
        if (!Browsing(DataSetCds))
            return QStringList();
        for (int pos = 0; pos < DataSetCds.recordCount(); ++pos) {
            const QVariant isMain = DataSetCds.viewValue(pos, 2);
            if (isMain.isValid() && isMain.toString().trimmed() == QLatin1String("1"))
                return Lines(data::DataMd().GetSQLFieldNamesText(DataSetCds.viewValue(pos, 0).toString()));
        }
        return QStringList();
    };
    FldTitleEd = new QLineEdit(page);
    FldCalcCb = new QCheckBox(QStringLiteral("Вычислимое"), page);
    FldCalcCb->setVisible(false);
    FldVidCb = new QComboBox(page);
    // Each role item carries its role value as item data. VIDFIELD stores that number, and
    // findData maps it back to an entry.
    for (const auto& [caption, value] : kRoles)
        FldVidCb->addItem(QString::fromUtf8(caption), value);
    FldTypeCb = new QComboBox(page);
    FldTypeCb->addItems(Lines(data::TDataMd::GetFieldTypeNamesText()));
    form->addRow(QStringLiteral("Имя"), FldNameCb);
    form->addRow(QStringLiteral("Отображаемое имя"), FldTitleEd);
    form->addRow(QStringLiteral("Вид"), FldVidCb);
    form->addRow(QStringLiteral("Тип данных поля"), FldTypeCb);
    right->addLayout(form);
    LookupGb = new QGroupBox(page);
    auto* lookup = new QFormLayout(LookupGb);
    LookupDbCb = new TDropDownCombo(LookupGb);
    // Offers the name (column 0) of every data source record, and nothing while that table is not
    // browsing.
    LookupDbCb->Items = [this] {
        QStringList names;
        for (int pos = 0; Browsing(DataSetCds) && pos < DataSetCds.recordCount(); ++pos)
            names << DataSetCds.viewValue(pos, 0).toString();
        return names;
    };
    // Shared by the code, name and parent-code boxes. It lists the fields of the source currently
    // typed in LookupDbCb, and nothing while that box is blank.
    auto lookupFields = [this] {
        const QString source = LookupDbCb->currentText().trimmed();
        return source.isEmpty() ? QStringList() : Lines(data::DataMd().GetSQLFieldNamesText(source));
    };
    LookupIdCb = new TDropDownCombo(LookupGb);
    LookupIdCb->Items = lookupFields;
    LookupNameCb = new TDropDownCombo(LookupGb);
    LookupNameCb->Items = lookupFields;
    LookupParentCb = new TDropDownCombo(LookupGb);
    LookupParentCb->Items = lookupFields;
    lookup->addRow(QStringLiteral("Источник данных для поиска"), LookupDbCb);
    lookup->addRow(QStringLiteral("Поле кода"), LookupIdCb);
    lookup->addRow(QStringLiteral("Поле наименования"), LookupNameCb);
    lookup->addRow(QStringLiteral("Поле кода родителя"), LookupParentCb);
    right->addWidget(LookupGb);
    right->addStretch();
    row->addLayout(right, 2);

    auto write = [this](const char* field, const QVariant& value) {
        if (loadingControls_ || !DesignEditing(FieldsCds))
            return;
        FieldsCds.fieldByName(QString::fromLatin1(field)).setValue(value);
    };
    connect(FldNameCb, &QComboBox::currentTextChanged, this, [write](const QString& t) { write("NAME", t); });
    connect(FldTitleEd, &QLineEdit::textChanged, this, [write](const QString& t) { write("TITLE", t); });
    connect(FldCalcCb, &QCheckBox::toggled, this, [write](bool on) { write("ISCALC", on ? 1 : 0); });
    // Writes the role number into VIDFIELD. The lookup group is shown only for role values from
    // frFilter to frColumn inclusive.
    connect(FldVidCb, &QComboBox::currentIndexChanged, this, [this, write](int i) {
        write("VIDFIELD", FldVidCb->itemData(i));
        const int vid = FldVidCb->itemData(i).toInt();
        LookupGb->setVisible(vid >= frFilter && vid <= frColumn);
    });
    connect(FldTypeCb, &QComboBox::currentTextChanged, this, [write](const QString& t) { write("TYPEFIELD", t); });
    connect(LookupDbCb, &QComboBox::currentTextChanged, this, [write](const QString& t) { write("LOOKUPDBNAME", t); });
    connect(LookupIdCb, &QComboBox::currentTextChanged, this, [write](const QString& t) { write("LOOKUPID", t); });
    connect(LookupNameCb, &QComboBox::currentTextChanged, this, [write](const QString& t) { write("LOOKUPNAME", t); });
    connect(LookupParentCb, &QComboBox::currentTextChanged, this,
            [write](const QString& t) { write("LOOKUPIDPARENT", t); });
    connect(FieldsGrid, &widgets::TDataSetGrid::currentRecordChanged, this, [this] { UpdateControls(); });
    return page;
}

QWidget* TCubeDesignFm::buildFactsTab() {
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    auto* bar = new QToolBar(page);
    bar->addAction(TreeAddA);
    bar->addAction(TreeDelA);
    col->addWidget(bar);
    TreeSum = new TXPCheckTreeView(page);
    TreeSum->setObjectName(QStringLiteral("TreeSum"));
    TreeSum->CheckMode = cmSingle;
    TreeSum->setHeaderHidden(true);
    // A click is routed to CheckNode, which ticks or clears the connected nodes. The node's
    // resulting state is then handed back, so the view keeps what CheckNode decided.
    TreeSum->OnCheckTreeItem = [this](TXPCheckTreeView*, TXPCheckTreeNode* node, int& state) {
        CheckNode(node, state == csChecked);
        state = node->CheckState();
    };
    col->addWidget(TreeSum, 1);
    FormulaGb = new QGroupBox(QStringLiteral("Пользовательская формула"), page);
    auto* row = new QHBoxLayout(FormulaGb);
    FormulaEd = new QLineEdit(FormulaGb);
    FormulaEd->setObjectName(QStringLiteral("FormulaEd"));
    FormulaBtn = new QToolButton(FormulaGb);
    FormulaBtn->setDefaultAction(FormulaEditorFmA);
    row->addWidget(FormulaEd, 1);
    row->addWidget(FormulaBtn);
    col->addWidget(FormulaGb);
    connect(TreeSum, &QTreeWidget::currentItemChanged, this, [this] { factSelectionChanged(); });
    // Every keystroke is stored into the edited node at once, except while factSelectionChanged is
    // filling the box.
    connect(FormulaEd, &QLineEdit::textChanged, this, [this] {
        if (!loadingControls_)
            storeFormulaBox();
    });
    // Enter, or leaving the box after a change: the formula is checked.
    connect(FormulaEd, &QLineEdit::editingFinished, this, [this] {
        if (!loadingControls_)
            checkEnteredFormula();
    });
    // Space ticks the current node as a click on its box does.
    TreeSum->installEventFilter(this);
    return page;
}

QWidget* TCubeDesignFm::buildLayoutTab() {
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    auto* bar = new QToolBar(page);
    bar->addAction(FieldMoveUp);
    bar->addAction(FieldMoveDownA);
    col->addWidget(bar);
    auto* grid = new QHBoxLayout;
    // Each list can be reordered by dragging within itself. A moved row marks the template
    // modified, and a row change refreshes the move actions.
    auto makeList = [this, page, grid](QListWidget*& list, const char* name, const QString& caption) {
        auto* box = new QGroupBox(caption, page);
        auto* l = new QVBoxLayout(box);
        list = new QListWidget(box);
        list->setObjectName(QString::fromLatin1(name));
        list->setDragDropMode(QAbstractItemView::InternalMove);
        list->setDefaultDropAction(Qt::MoveAction);
        l->addWidget(list);
        grid->addWidget(box);
        connect(list->model(), &QAbstractItemModel::rowsMoved, this, [this] { SetModified(true); });
        connect(list, &QListWidget::currentRowChanged, this, [this] { UpdateControls(); });
    };
    makeList(FilterLb, "FilterLb", QStringLiteral("Фильтр (измерения)"));
    makeList(ColLb, "ColLb", QStringLiteral("Колонки (измерения)"));
    makeList(RowLb, "RowLb", QStringLiteral("Строки (измерения)"));
    makeList(FactLb, "FactLb", QStringLiteral("Суммы (факты)"));
    col->addLayout(grid, 1);
    return page;
}

// frNone and any unknown role give null, so LayoutItems returns an empty list for them.
QListWidget* TCubeDesignFm::LayoutList(int role) const {
    switch (role) {
    case frFilter: return FilterLb;
    case frRow: return RowLb;
    case frColumn: return ColLb;
    case frFact: return FactLb;
    default: return nullptr;
    }
}

QStringList TCubeDesignFm::LayoutItems(int role) const {
    QStringList items;
    if (const QListWidget* list = LayoutList(role))
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
    return items;
}

// Moves the current row of the focused layout list by delta (-1 up, +1 down), and only on tab 3.
// Example: row 0 with delta -1 gives a target of -1, so nothing happens. Otherwise the item is
// taken out, reinserted at the target row and kept current.
void TCubeDesignFm::MoveLayoutItem(int delta) {
    QListWidget* list = focusedList_;
    if (!list || PageControl->currentIndex() != 3)
        return;
    const int from = list->currentRow();
    const int to = from + delta;
    if (from < 0 || to < 0 || to >= list->count())
        return;
    QListWidgetItem* item = list->takeItem(from);
    list->insertItem(to, item);
    list->setCurrentRow(to);
    SetModified(true);
}

// ---- edits and action states ----

void TCubeDesignFm::showDataSourceRow() {
    // Shows the record being edited, or else the current record; with neither, the controls are
    // blanked. The controls can be changed only while editing. DsMainCb is ticked when ISMAIN
    // trims to "1".
    const bool editing = DesignEditing(DataSetCds);
    const bool any = editing || HasCurrent(DataSetCds);
    DsNameCb->setEditText(any ? DataSetCds.fieldByName(QStringLiteral("NAME")).asString() : QString());
    DsDescrEd->setText(any ? DataSetCds.fieldByName(QStringLiteral("DESCR")).asString() : QString());
    DsMainCb->setChecked(any && DataSetCds.fieldByName(QStringLiteral("ISMAIN")).asString().trimmed() == QLatin1String("1"));
    for (QWidget* w : std::initializer_list<QWidget*>{DsNameCb, DsDescrEd, DsMainCb})
        w->setEnabled(editing);
}

// Fills the field controls the same way. An empty VIDFIELD, or a value not among the roles, gives
// index -1, which leaves no role selected and hides the lookup group. An unknown type name also
// gives index -1.
void TCubeDesignFm::showFieldRow() {
    const bool editing = DesignEditing(FieldsCds);
    const bool any = editing || HasCurrent(FieldsCds);
    auto text = [&](const char* f) { return any ? FieldsCds.fieldByName(QString::fromLatin1(f)).asString() : QString(); };
    FldNameCb->setEditText(text("NAME"));
    FldTitleEd->setText(text("TITLE"));
    FldCalcCb->setChecked(text("ISCALC").trimmed() == QLatin1String("1"));
    const QString vid = text("VIDFIELD").trimmed();
    const int vidIndex = vid.isEmpty() ? -1 : FldVidCb->findData(vid.toInt());
    FldVidCb->setCurrentIndex(vidIndex);
    LookupGb->setVisible(vidIndex >= 0 && vid.toInt() >= frFilter && vid.toInt() <= frColumn);
    FldTypeCb->setCurrentIndex(FldTypeCb->findText(text("TYPEFIELD")));
    LookupDbCb->setEditText(text("LOOKUPDBNAME"));
    LookupIdCb->setEditText(text("LOOKUPID"));
    LookupNameCb->setEditText(text("LOOKUPNAME"));
    LookupParentCb->setEditText(text("LOOKUPIDPARENT"));
    for (QWidget* w : std::initializer_list<QWidget*>{FldNameCb, FldTitleEd, FldCalcCb, FldVidCb, FldTypeCb, LookupGb})
        w->setEnabled(editing);
}

void TCubeDesignFm::UpdateControls() {
    // Reloading a grid moves its current row, which asks for this again.
    if (!PageControl || updating_)
        return;
    const QScopedValueRollback<bool> guard(updating_, true);
    const bool wasLoading = loadingControls_;
    // The flag is restored to its earlier value rather than cleared, so a caller that is already
    // filling controls keeps its guard.
    loadingControls_ = true;
    // Grids reload only while browsing, so a record being edited is never overwritten by a reload.
    if (Browsing(DataSetCds)) {
        DataSetGrid->Reload();
        DataSetGrid->SyncFromDataSet();
    }
    if (Browsing(FieldsCds)) {
        FieldsGrid->Reload();
        FieldsGrid->SyncFromDataSet();
    }
    showDataSourceRow();
    showFieldRow();
    loadingControls_ = wasLoading;

    const bool bothBrowse = Browsing(DataSetCds) && Browsing(FieldsCds);
    CubePreviewA->setEnabled(bothBrowse);
    LoadFieldFromMainDataA->setEnabled(bothBrowse);
    DataSetInsertA->setEnabled(Browsing(DataSetCds));
    DataSetEditA->setEnabled(HasCurrent(DataSetCds));
    DataSetDelA->setEnabled(HasCurrent(DataSetCds));
    DataSetSaveA->setEnabled(DesignEditing(DataSetCds));
    DataSetCancelA->setEnabled(DesignEditing(DataSetCds));
    FieldsInsertA->setEnabled(Browsing(FieldsCds));
    FieldsEditA->setEnabled(HasCurrent(FieldsCds));
    FieldsDelA->setEnabled(HasCurrent(FieldsCds));
    FieldsSaveA->setEnabled(DesignEditing(FieldsCds));
    FieldsCancelA->setEnabled(DesignEditing(FieldsCds));

    QTreeWidgetItem* node = TreeSum->currentItem();
    // Deleting needs a top-level user fact and focus in the tree, so Del pressed elsewhere does
    // not delete a fact. The formula editor action is enabled for fact and function nodes (levels
    // 0 and 1), but not for sub-function nodes.
    TreeDelA->setEnabled(node && !node->parent() && NodeData(node).IsUser == 1 && TreeSum->hasFocus());
    FormulaEditorFmA->setEnabled(node && (!node->parent() || !node->parent()->parent()));
    FormulaBtn->setEnabled(FormulaEd->isEnabled() && FormulaBtn->isVisible());
    const bool onLayout = PageControl->currentIndex() == 3 && focusedList_;
    const int row = onLayout ? focusedList_->currentRow() : -1;
    // Up needs a row above the current one and down needs a row below it. Example: with 3 rows and
    // row 2 current, only up is enabled.
    FieldMoveUp->setEnabled(onLayout && row > 0);
    FieldMoveDownA->setEnabled(onLayout && row >= 0 && row < focusedList_->count() - 1);
}

// ---- keys ----

void TCubeDesignFm::keyPressEvent(QKeyEvent* event) {
    // Esc belongs to the cancel actions; it never closes the designer, so a
    // second Esc cannot answer the closing question by accident.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TCubeDesignFm::eventFilter(QObject* watched, QEvent* event) {
    // Space on the tree toggles the current node through CheckNode. The event is consumed even
    // when there is no current item, so the tree's own space handling never runs.
    if (watched == TreeSum && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        if (TXPCheckTreeNode* node = TXPCheckTreeView::AsNode(TreeSum->currentItem()))
            CheckNode(node, node->CheckState() != csChecked);
        return true;
    }
    // TreeDelA depends on the tree having focus, so focus changes on the tree refresh the action
    // states.
    if (watched == TreeSum && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        UpdateControls();
    return QDialog::eventFilter(watched, event);
}

// ---- storing, files, preview, closing ----

void TCubeDesignFm::SaveToDataBase() {
    const QString text = GetDefinitionText();
    // A store that failed keeps the template marked as changed, so closing
    // still offers to store it, and the user is told (the store's exception
    // carries the cause).
    if (!StoreCubeDefinition(TemplateId, text))
        throw EDesignerError(QStringLiteral("Шаблон куба ") + TemplateName + QStringLiteral(" не сохранен"));
    SetModified(false);
}

void TCubeDesignFm::SaveToFile() {
    // Without a FileName callback nothing is saved, and an empty name, such as from a cancelled
    // dialog, also returns.
    const QString fileName = CubeDesignDialogs().FileName ? CubeDesignDialogs().FileName(this, true) : QString();
    if (fileName.isEmpty())
        return;
    SaveCubeDefinitionFile(GetDefinitionText(), fileName);
}

void TCubeDesignFm::LoadFromFile() {
    // As in saving, a missing callback or an empty name leaves the template untouched.
    const QString fileName = CubeDesignDialogs().FileName ? CubeDesignDialogs().FileName(this, false) : QString();
    if (fileName.isEmpty())
        return;
    LoadDefinitionText(LoadCubeDefinitionFile(fileName));
    // A file read in replaces the template: it is stored as the writer
    // writes it, not as the file's lines were.
    hasReadText_ = false;
    SetModified(true);
}

void TCubeDesignFm::CubePreview() {
    // The modified mark is put back afterwards, whatever building the text or running the preview
    // set it to.
    const bool wasModified = modified_;
    const QString text = GetDefinitionText();
    PreviewCubeDefinition(this, TemplateId, TemplateName, text);
    SetModified(wasModified);
}

void TCubeDesignFm::reject() {
    // The question is asked only when there are unsaved changes. Cancel keeps the window open, Yes
    // stores the template before closing, and No closes without storing.
    if (modified_) {
        const int answer = data::AskYesNoCancel(QStringLiteral("Сохранить шаблон куба ") + TemplateName +
                                                QStringLiteral(" ?"));
        if (answer == data::mrCancel)
            return;
        if (answer == data::mrYes) {
            try {
                SaveToDataBase();
            } catch (const std::exception& e) {
                // Not stored: the window stays open with the changes.
                data::ShowError(QString::fromUtf8(e.what()));
                return;
            }
            // A store that returned without clearing the mark also keeps the window open.
            if (modified_)
                return;
        }
    }
    QDialog::reject();
}

}  // namespace tamsel::olap
