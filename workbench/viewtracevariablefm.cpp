/*
 * Builds the variable watch window and its entry dialog, and turns script engine values into the
 * type and value texts the window shows. The window keeps the watched names in an in-memory
 * dataset that the grid displays. Add, Update and Delete change rows only through the reused entry
 * dialog. RefreshAExecute walks every row, looks the name up in the host's engine and rewrites
 * TYPEVAR and VALVAR. Turning automatic refresh on points the file-wide refreshingWindow at this
 * window and installs host::WatchRefreshHook; turning it off, or destroying the window, clears
 * both only while this window holds them.
 */
#include "workbench/viewtracevariablefm.h"

#include "base/floattext.h"
#include "data/placement.h"
#include "data/toolbarutils.h"
#include "data/windowlist.h"
#include "platform/dataset/dataset.h"
#include "platform/widgets/datasetgrid.h"
#include "script/engine/engine.h"
#include "script/engine/rtl_datetime.h"
#include "script/engine/variant.h"
#include "script/host/hoststate.h"
#include "script/host/scriptdm.h"
#include "workbench/gridhelper.h"
#include "workbench/mxdbtree.h"
#include "workbench/searchdialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace tamsel::workbench {

using dataset::TDataSet;
using namespace tamsel::engine;

namespace {

const QString kVariableWindowName = QStringLiteral("ViewTraceVariableFm");
// Written into VALVAR and TYPEVAR for a name the engine does not know. The grid paints a row red
// by comparing TYPEVAR with kNone exactly.
const QString kNotDefined = QStringLiteral("Variable not defined");
const QString kNone = QStringLiteral("none");
// Both the type text of a DOUBLE watched as a date and the text the cell colours turn blue on, so
// the two uses must stay equal.
const QString kDateTime = QStringLiteral("TDateTime");

// The window whose refresh is the WatchRefreshHook.
TViewTraceVariableFm* refreshingWindow = nullptr;

// Floating-point texts as the user sees numbers: general format in the
// system's number settings, with the significant digits of the type (15, a
// SINGLE's 7: its 0.1 is "0.1", not the digits of its double).
QString FloatText(double value) { return base::FormatFloat(value, base::ffGeneral, 15, 0); }
// The overload is chosen by argument type, so a SINGLE must reach here as float; as a double it
// would get 15 digits.
QString FloatText(float value) { return base::FormatFloat(value, base::ffGeneral, 7, 0); }

// When dateTimeToStr reports failure, the plain number is shown instead, so a date out of range
// still has a text.
QString DateTimeText(double value) {
    const rtl::Outcome<QString> text = rtl::dateTimeToStr(value);
    return text.ok() ? text.value : FloatText(value);
}

// Text of a value converted from a btVariant script value. Single is narrowed back to float to get
// its 7 digits. Integer kinds go through toInt64, and any other type yields an empty text.
QString VariantText(const TVariant& v) {
    switch (v.type()) {
    case TVariant::Boolean: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TVariant::String: return v.toString();
    case TVariant::Single: return FloatText(float(v.toDouble()));
    case TVariant::Double:
    case TVariant::Currency: return FloatText(v.toDouble());
    case TVariant::Date: return DateTimeText(v.toDouble());
    default: return v.isInteger() ? QString::number(v.toInt64()) : QString();
    }
}

// A text cut to the size of its column.
QString Fit(const QString& text, int size) { return text.size() > size ? text.left(size) : text; }

} // namespace

// The type's own name, except that a btDouble flagged asDateTime reports kDateTime. The flag is
// ignored for every other kind. A null value, or one with no type, gives an empty text.
QString WatchTypeText(const TScriptVariant* value, bool asDateTime) {
    const QString name = value && value->type ? value->type->name : QString();
    return asDateTime && value && value->kind() == btDouble ? kDateTime : name;
}

// A null value gives an empty text rather than failing.
QString WatchValueText(TScriptEngine* engine, TScriptVariant* v, bool asDateTime) {
    if (!v)
        return QString();
    switch (v->kind()) {
    // Unsigned kinds print the stored u as it is.
    case btByte:
    case btWord:
    case btCardinal: return QString::number(v->u);
    // Signed kinds reinterpret the low bits of u. For example, a ShortInt held as u = 255 casts to
    // qint8 -1.
    case btShortInt: return QString::number(qint8(v->u));
    case btSmallInt: return QString::number(qint16(v->u));
    case btLongInt: return QString::number(qint32(v->u));
    case btEnum: return QString::number(v->u);
    // A Char is one UTF-16 unit taken from u.
    case btChar: return QString(QChar(char16_t(v->u)));
    case btString: return v->str;
    case btReal: return FloatText(v->d);
    case btSingle: return FloatText(v->f);
    case btDouble: return asDateTime ? DateTimeText(v->d) : FloatText(v->d);
    // Extended and Comp are shown through double, so digits beyond a double's precision are lost.
    case btExtended: return FloatText(double(v->x));
    case btComp: return FloatText(double(v->c));
    case btBoolean: return v->b ? QStringLiteral("True") : QStringLiteral("False");
    // Only the engine can convert a btVariant. With no engine, or a failed conversion, the text is
    // empty.
    case btVariant: {
        TVariant variant;
        if (!engine || !engine->ScriptValueToVariant(v, variant))
            return QString();
        return VariantText(variant);
    }
    default: return QString();
    }
}

// ------------------------------------------------------------- entry dialog

TViewTraceVariableEdFm::TViewTraceVariableEdFm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ViewTraceVariableEdFm"));
    setWindowTitle(QStringLiteral("Новая запись"));
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QFormLayout;
    NameVarEd = new QLineEdit(this);
    NameVarEd->setObjectName(QStringLiteral("NameVarEd"));
    // Matches the 50-character NAMEVAR field that the saved name goes into.
    NameVarEd->setMaxLength(50);
    NameVarEd->setMinimumWidth(220);
    fields->addRow(QStringLiteral("Имя"), NameVarEd);
    CheckBox1 = new QCheckBox(QStringLiteral("Отобразить как TDateTime"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    fields->addRow(QString(), CheckBox1);
    layout->addLayout(fields);

    // F10 and Escape reach accept and reject through the actions, so the keys and the buttons
    // below share one path.
    SaveA = data::NewAction(this, "SaveA", QStringLiteral("Сохранить"), QKeySequence(Qt::Key_F10));
    CancelA = data::NewAction(this, "CancelA", QStringLiteral("Отменить"), QKeySequence(Qt::Key_Escape));
    connect(SaveA, &QAction::triggered, this, &QDialog::accept);
    connect(CancelA, &QAction::triggered, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QAction* action : {SaveA, CancelA}) {
        auto* button = new QPushButton(action->text(), this);
        // Keeps these buttons from becoming the dialog's default button, the one that Enter would
        // press.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    data::SetActionHints(actions());
    data::CenterForm(this);
}

// ------------------------------------------------------------------ window

TViewTraceVariableFm::TViewTraceVariableFm(QWidget* parent)
    : TModalFm(parent), list_(std::make_unique<TDataSet>()) {
    // Existing() finds the window by this name through FindWindowByName.
    setObjectName(kVariableWindowName);
    setWindowTitle(QStringLiteral("Просмотр значений переменных"));
    resize(400, 300);
    list_->name = QStringLiteral("WatchList");
    // The field sizes 50, 20 and 300 are the lengths RefreshAExecute cuts the name, type and value
    // texts to with Fit. ASDATETIME holds 1 for "show as date".
    list_->fieldDefs().add(QStringLiteral("NAMEVAR"), dataset::ftString, 50);
    list_->fieldDefs().add(QStringLiteral("TYPEVAR"), dataset::ftString, 20);
    list_->fieldDefs().add(QStringLiteral("VALVAR"), dataset::ftString, 300);
    list_->fieldDefs().add(QStringLiteral("ASDATETIME"), dataset::ftInteger);
    list_->createDataSet();

    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    ClientLayout()->addWidget(toolBar);
    CheckBox1 = new QCheckBox(QStringLiteral("Обновлять автоматически"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    ClientLayout()->addWidget(CheckBox1);
    DBGrid1 = new widgets::TDataSetGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // Rows change only through the entry dialog, never in the grid.
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The values take what room the window has.
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    // Stretch factor 1 gives the grid all the height the toolbar and checkbox leave.
    ClientLayout()->addWidget(DBGrid1, 1);
    Panel0 = new QLabel(StatusBar1);
    Panel0->setMinimumWidth(80);
    Panel1 = new QLabel(StatusBar1);
    Panel1->setMinimumWidth(100);
    StatusBar1->addWidget(Panel0);
    StatusBar1->addWidget(Panel1);

    using data::NewAction;
    AddA = NewAction(this, "AddA", QStringLiteral("Добавить"), QKeySequence(Qt::Key_Insert));
    UpdateA = NewAction(this, "UpdateA", QStringLiteral("Изменить"), QKeySequence(Qt::Key_F4));
    DelA = NewAction(this, "DelA", QStringLiteral("Удалить"), QKeySequence(Qt::Key_Delete));
    RefreshA = NewAction(this, "RefreshA", QStringLiteral("Обновить"), QKeySequence(Qt::Key_F11));
    ExitA = NewAction(this, "ExitA", QStringLiteral("Закрыть"), QKeySequence(Qt::Key_Escape));
    // Has no caption and no toolbar button. It is handed to the grid helper, and its trigger runs
    // the typed search.
    LocateA = NewAction(this, "LocateA", QString());
    const std::pair<QAction*, QStyle::StandardPixmap> pictures[] = {
        {AddA, QStyle::SP_FileDialogNewFolder}, {UpdateA, QStyle::SP_FileDialogDetailedView},
        {DelA, QStyle::SP_TrashIcon},           {RefreshA, QStyle::SP_BrowserReload},
        {ExitA, QStyle::SP_DialogCloseButton}};
    for (const auto& [action, pixmap] : pictures)
        action->setIcon(style()->standardIcon(pixmap));
    data::AddActionGroups(toolBar, {{AddA, UpdateA, DelA}, {RefreshA}, {ExitA}});

    GridHelper = new TGridHelper(DBGrid1, Panel1, LocateA, this);
    ConnectGuarded(AddA, this, [this] { AddAExecute(); });
    ConnectGuarded(UpdateA, this, [this] { UpdateAExecute(); });
    ConnectGuarded(DelA, this, [this] { DelAExecute(); });
    ConnectGuarded(RefreshA, this, [this] { RefreshAExecute(); });
    connect(ExitA, &QAction::triggered, this, &QWidget::close);
    connect(LocateA, &QAction::triggered, this, [this] {
        // The exception is swallowed so that a failed search leaves the window as it was.
        try {
            GridHelper->LocateTyped();
        } catch (...) {
            // A text the column cannot take finds nothing.
        }
    });
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) { SetAutoRefresh(on); });
    // A double click edits the row under it, just as F4 does.
    connect(DBGrid1, &QAbstractItemView::doubleClicked, UpdateA, &QAction::trigger);
    connect(DBGrid1, &widgets::TDataSetGrid::currentRecordChanged, this, &TViewTraceVariableFm::ShowRecordStatus);

    DBGrid1->SetDataSet(list_.get());
    DBGrid1->SetColumns({{QStringLiteral("NAMEVAR"), QStringLiteral("Имя"), 103},
                         {QStringLiteral("TYPEVAR"), QStringLiteral("Тип"), 114},
                         {QStringLiteral("VALVAR"), QStringLiteral("Значение"), 125}});
    // The whole row of an unknown name is red, of a date and time blue.
    DBGrid1->Model()->SetCellColors([this](int row, const QString&, QColor& foreground, QColor&) {
        if (!list_->active())
            return;
        const QVariant type = list_->viewValue(row, list_->fieldByName(QStringLiteral("TYPEVAR")).index());
        if (dataset::IsNullValue(type))
            return;
        if (type.toString() == kNone)
            foreground = QColor(255, 0, 0);
        else if (type.toString() == kDateTime)
            foreground = QColor(0, 0, 255);
    });
    // A single dialog is reused for every entry. RunEntry refills it each time, and AddAExecute
    // starts from whatever it last held.
    entry_ = new TViewTraceVariableEdFm(this);

    data::RestoreFormPlacement(this);
    // Widths are stored per field under "C_" plus the field name. A stored text that is not a
    // positive number falls back to the default: a stored "0" for NAMEVAR gives 103.
    for (const widgets::TGridColumn& column : DBGrid1->Model()->Columns()) {
        const int at = DBGrid1->Model()->ColumnOfField(column.FieldName);
        const QString width = data::ReadFormValue(this, QStringLiteral("C_") + column.FieldName,
                                                  QString::number(column.Width), true);
        bool ok = false;
        const int pixels = width.toInt(&ok);
        DBGrid1->setColumnWidth(at, ok && pixels > 0 ? pixels : column.Width);
    }
    data::SetActionHints(actions());
    data::SetupToolBar(toolBar, false, true);

    // Polls every 200 ms so that Refresh, Update, Delete and Locate follow the row count without
    // each change having to call UpdateActions.
    auto* timer = new QTimer(this);
    timer->setInterval(200);
    connect(timer, &QTimer::timeout, this, &TViewTraceVariableFm::UpdateActions);
    timer->start();
    UpdateActions();
    ShowRecordStatus();
    // The keys move through the watched names (Insert adds one).
    DBGrid1->setFocus();
}

// Auto refresh is turned off first, so the hook and refreshingWindow no longer point here once the
// window is freed.
TViewTraceVariableFm::~TViewTraceVariableFm() {
    // The line hooks must never call a window that is gone.
    SetAutoRefresh(false);
    data::SaveFormPlacement(this);
    for (const widgets::TGridColumn& column : DBGrid1->Model()->Columns())
        data::WriteFormValue(this, QStringLiteral("C_") + column.FieldName,
                             QString::number(DBGrid1->columnWidth(DBGrid1->Model()->ColumnOfField(column.FieldName))),
                             true);
    // The grid is a child widget and is deleted only by the base destructor, after list_ has
    // already been destroyed. Detaching here keeps it from holding a freed dataset.
    DBGrid1->SetDataSet(nullptr);
}

TViewTraceVariableFm* TViewTraceVariableFm::Existing() {
    return qobject_cast<TViewTraceVariableFm*>(data::FindWindowByName(kVariableWindowName));
}

// The hook is captureless and reaches the window only through refreshingWindow. Another window
// that turns auto refresh on takes the hook over, and this window turning it off then leaves that
// window's hook in place.
void TViewTraceVariableFm::SetAutoRefresh(bool on) {
    if (on) {
        refreshingWindow = this;
        // Refreshes only when the throttle says an interval has passed, or at once when settled is
        // true.
        host::WatchRefreshHook = [](bool settled) {
            if (refreshingWindow && (refreshingWindow->refreshThrottle_.Due() || settled))
                refreshingWindow->RefreshAExecute();
        };
    } else if (refreshingWindow == this) {
        refreshingWindow = nullptr;
        host::WatchRefreshHook = nullptr;
    }
    autoRefresh_ = on;
}

// If the dataset is inactive or empty, nothing happens. Without a host or engine, every named row
// becomes "Variable not defined" with type kNone. Rows with a null name are skipped.
void TViewTraceVariableFm::RefreshAExecute() {
    TDataSet& ds = *list_;
    if (!ds.active() || ds.isEmpty())
        return;
    host::TScriptDm* host = host::TScriptDm::Instance();
    TScriptEngine* engine = host ? host->Engine() : nullptr;
    // The walk moves the current record, so its number is saved here and restored after the loop.
    const int current = ds.recNo();
    ds.first();
    while (!ds.eof()) {
        const dataset::TField& name = ds.fieldByName(QStringLiteral("NAMEVAR"));
        if (!name.isNull()) {
            // The name is trimmed before lookup, so " x " finds x. The stored name keeps its
            // spaces.
            TScriptVariant* value = engine ? engine->LookupVariable(name.asString().trimmed()) : nullptr;
            ds.edit();
            if (!value) {
                ds.fieldByName(QStringLiteral("VALVAR")).setValue(kNotDefined);
                ds.fieldByName(QStringLiteral("TYPEVAR")).setValue(kNone);
            } else {
                // Only exactly 1 means date and time. The entry code stores 0 or 1.
                const bool asDateTime = ds.fieldByName(QStringLiteral("ASDATETIME")).asInteger() == 1;
                // Texts longer than their fields are cut: a 400-character string keeps its first
                // 300 characters.
                ds.fieldByName(QStringLiteral("TYPEVAR")).setValue(Fit(WatchTypeText(value, asDateTime), 20));
                ds.fieldByName(QStringLiteral("VALVAR"))
                    .setValue(Fit(WatchValueText(engine, value, asDateTime), 300));
            }
            ds.post();
        }
        ds.next();
    }
    ds.setRecNo(current);
    // The rows stay the same: the cells are read again when painted.
    DBGrid1->viewport()->update();
}

// Fills the shared dialog with the caption, name and flag, selecting the name so typing replaces
// it. The dialog's fields still hold the user's input when the caller reads them afterwards.
bool TViewTraceVariableFm::RunEntry(const QString& caption, const QString& name, bool asDateTime) {
    entry_->setWindowTitle(caption);
    entry_->NameVarEd->setText(name);
    entry_->NameVarEd->selectAll();
    entry_->NameVarEd->setFocus();
    entry_->CheckBox1->setChecked(asDateTime);
    return RunTextToolDialog(*entry_) == QDialog::Accepted;
}

void TViewTraceVariableFm::AddAExecute() {
    // The dialog opens with the previous entry's name and flag, not with empty fields.
    if (!RunEntry(QStringLiteral("Новая запись"), entry_->NameVarEd->text(), entry_->CheckBox1->isChecked()))
        return;
    TDataSet& ds = *list_;
    // The new row has null TYPEVAR and VALVAR until the next refresh fills them.
    ds.append();
    ds.fieldByName(QStringLiteral("NAMEVAR")).setValue(entry_->NameVarEd->text());
    ds.fieldByName(QStringLiteral("ASDATETIME")).setValue(entry_->CheckBox1->isChecked() ? 1 : 0);
    ds.post();
    DBGrid1->Reload();
    // Called directly so the actions enable at once rather than on the next timer tick.
    UpdateActions();
}

// Edits the current record. Its type and value texts stay as they were until the next refresh,
// even if the name changed.
void TViewTraceVariableFm::UpdateAExecute() {
    TDataSet& ds = *list_;
    if (ds.isEmpty())
        return;
    const QString name = ds.fieldByName(QStringLiteral("NAMEVAR")).asString();
    const bool asDateTime = ds.fieldByName(QStringLiteral("ASDATETIME")).asInteger() == 1;
    if (!RunEntry(QStringLiteral("Редактирование"), name, asDateTime))
        return;
    ds.edit();
    ds.fieldByName(QStringLiteral("NAMEVAR")).setValue(entry_->NameVarEd->text());
    ds.fieldByName(QStringLiteral("ASDATETIME")).setValue(entry_->CheckBox1->isChecked() ? 1 : 0);
    ds.post();
    DBGrid1->Reload();
}

void TViewTraceVariableFm::DelAExecute() {
    TDataSet& ds = *list_;
    if (ds.isEmpty())
        return;
    // Removes the grid's current record. UpdateActions then disables the actions if that record
    // was the last one.
    ds.deleteRecord();
    DBGrid1->Reload();
    UpdateActions();
}

void TViewTraceVariableFm::UpdateActions() {
    // Every action that needs a current row is enabled only while the list is active and has at
    // least one record.
    const bool rows = list_->active() && !list_->isEmpty();
    RefreshA->setEnabled(rows);
    UpdateA->setEnabled(rows);
    DelA->setEnabled(rows);
    LocateA->setEnabled(rows);
}

void TViewTraceVariableFm::ShowRecordStatus() { Panel0->setText(RecordCountText(DBGrid1)); }

} // namespace tamsel::workbench
