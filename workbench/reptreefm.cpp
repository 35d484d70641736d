/*
 * Builds three tree windows over template tables that share one column layout through
 * ConfigureTemplateTree and differ in table, title and, for graphic print forms, the icon columns.
 * Choosing a template hands its id and node text to the report data module or to the print-form
 * module; a folder or an empty selection goes to TTreeFm's own handling. Each window is opened as
 * a single instance: an existing top-level widget with the right object name and class is raised,
 * otherwise a new one is made. InstallReportTrees registers the three COMMONFORM procedures, each
 * with a show function and a window factory, and UninstallReportTrees clears them by the same
 * names.
 */
#include "workbench/reptreefm.h"

#include "data/ids.h"
#include "reports/prepdm.h"
#include "reports/repdatamd.h"
#include "script/host/lib_commonform.h"
#include "workbench/mxdbtree.h"
#include "workbench/windowprocedures.h"

#include <QAction>
#include <QApplication>
#include <QToolBar>

namespace tamsel::workbench {

void ConfigureTemplateTree(TMxDBTree* tree, const QString& table) {
    tree->TableName = table;
    tree->IdName = QStringLiteral("MX_REPID");
    tree->SetIdSql(data::DefaultGetIdSQL());
    tree->FieldId = QStringLiteral("ID");
    tree->FieldIdParent = QStringLiteral("IDPARENT");
    tree->FieldIsFolder = QStringLiteral("ISFOLDER");
    tree->FieldName = QStringLiteral("Name");
    tree->FieldDescr = QStringLiteral("DESCR");
    tree->FieldNameUp = QStringLiteral("NAMEUP");
    tree->FieldSortOrder = QStringLiteral("NAME");
    // Cleared so that only a tree configured afterwards, as the graphic print-form tree does,
    // shows per-node icons.
    tree->FieldIconInd.clear();
    tree->FieldIconIndS.clear();
    tree->SetNoDrag(false);
    tree->UniqueNames = true;
    tree->UniqueFolderNames = false;
}

bool SelectedTemplate(TMxDBTree* tree) {
    // The null check on tree lets callers pass a window whose tree is not built yet; toInt on an
    // empty value gives 0, so the node counts as a template.
    return tree && tree->Selected() && tree->GetFieldValue(tree->FieldIsFolder).toInt() != 1;
}

QString TemplateStatusText(TMxDBTree* tree) {
    const QVariant id = tree->GetFieldValue(tree->FieldId);
    return QStringLiteral("Id=") + (id.isNull() ? QString() : id.toString()) + QLatin1Char(' ') +
           tree->GetDescrText();
}

bool RaiseTopLevelWindow(const QString& name, const QMetaObject& kind) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && kind.cast(w)) {
            w->show();
            w->raise();
            w->activateWindow();
            return true;
        }
    return false;
}

namespace {

void addExitButton(TTreeFm* fm) {
    fm->ToolBar1->addSeparator();
    fm->ToolBar1->addAction(fm->ExitA);
}

// Raising comes first, so a second request never makes a second window; a new one is made only
// when none is found.
template <class F> void showSingle(const QString& name) {
    if (!RaiseTopLevelWindow(name, F::staticMetaObject))
        NewTreeWindow<F>()->show();
}

} // namespace

// ---------------------------------------------------------------------------
// Report templates

TRepTreeFm::TRepTreeFm(QWidget* parent) : TTreeFm(parent) { setObjectName(QStringLiteral("RepTreeFm")); }

void TRepTreeFm::FormCreate() {
    // The base builds the tool bar first, so the separator and Exit end up after its actions.
    TTreeFm::FormCreate();
    addExitButton(this);
}

void TRepTreeFm::Configure() {
    ConfigureTemplateTree(Tree, QStringLiteral("MX_REP"));
    setWindowTitle(QStringLiteral("Печатные формы отчетов"));
}

void TRepTreeFm::ShowStatus() { SetStatusText(TemplateStatusText(Tree)); }

void TRepTreeFm::SelectAExecute() {
    // A folder or no selection falls back to the base tree behaviour.
    if (!SelectedTemplate(Tree)) {
        TTreeFm::SelectAExecute();
        return;
    }
    reports::TRepDataMd* md = reports::TRepDataMd::Instance();
    // Without a report data module the choice is silently ignored.
    if (!md)
        return;
    TMxTreeNode* node = Tree->Selected();
    // The id and name are set before DesignReport, which works on the module's current report.
    md->CurrentReportId = node->Data.Id;
    md->CurrentReportName = node->text(0);
    md->DesignReport();
}

// ---------------------------------------------------------------------------
// Print forms

TRepPrTreeFm::TRepPrTreeFm(QWidget* parent) : TTreeFm(parent) { setObjectName(QStringLiteral("RepPrTreeFm")); }

void TRepPrTreeFm::FormCreate() {
    TTreeFm::FormCreate();
    addExitButton(this);
    // Without the print-form module Engine stays null; the engine kind passed is text when
    // IsGraphic is false.
    if (reports::TPRepDm* dm = reports::TPRepDm::Instance()) {
        try {
            Engine = dm->GetEngine(!IsGraphic);
        } catch (...) {
            // The plug-in module has shown why the package did not load.
            Engine = nullptr;
        }
    }
}

void TRepPrTreeFm::Configure() {
    ConfigureTemplateTree(Tree, QStringLiteral("MX_REPPT"));
    setWindowTitle(QStringLiteral("Печатные формы Tesvik TXT"));
}

void TRepPrTreeFm::ShowStatus() { SetStatusText(TemplateStatusText(Tree)); }

void TRepPrTreeFm::SelectAExecute() {
    if (!SelectedTemplate(Tree)) {
        TTreeFm::SelectAExecute();
        return;
    }
    reports::TPRepDm* dm = reports::TPRepDm::Instance();
    if (!dm)
        return;
    TMxTreeNode* node = Tree->Selected();
    // The node text, id and kind are passed together, because the print-form module has no current
    // template of its own.
    dm->DesignPrintForm(node->text(0), node->Data.Id, !IsGraphic);
}

TRepPrGrTreeFm::TRepPrGrTreeFm(QWidget* parent) : TRepPrTreeFm(parent) {
    setObjectName(QStringLiteral("RepPrGrTreeFm"));
}

void TRepPrGrTreeFm::FormCreate() {
    // Set before the base FormCreate, because that call reads IsGraphic to choose the engine.
    IsGraphic = true;
    TRepPrTreeFm::FormCreate();
}

void TRepPrGrTreeFm::Configure() {
    ConfigureTemplateTree(Tree, QStringLiteral("MX_REPP"));
    // Must come after ConfigureTemplateTree, which clears both icon columns.
    Tree->FieldIconInd = QStringLiteral("ICONIND");
    Tree->FieldIconIndS = QStringLiteral("ICONINDS");
    setWindowTitle(QStringLiteral("Печатные формы Tesvik"));
}

// ---------------------------------------------------------------------------
// Opening

void ShowReportTree() { showSingle<TRepTreeFm>(QStringLiteral("RepTreeFm")); }
void ShowPrintFormTree() { showSingle<TRepPrGrTreeFm>(QStringLiteral("RepPrGrTreeFm")); }
void ShowTextPrintFormTree() { showSingle<TRepPrTreeFm>(QStringLiteral("RepPrTreeFm")); }

void InstallReportTrees() {
    // The first function serves the single-instance show; the second always builds a fresh window.
    InstallWindowProcedure(QStringLiteral("ReportShowTree"), [] { ShowReportTree(); },
                           [] { return NewTreeWindow<TRepTreeFm>(); });
    InstallWindowProcedure(QStringLiteral("ReportPrShowTree"), [] { ShowPrintFormTree(); },
                           [] { return NewTreeWindow<TRepPrGrTreeFm>(); });
    InstallWindowProcedure(QStringLiteral("ReportPrTxShowTree"), [] { ShowTextPrintFormTree(); },
                           [] { return NewTreeWindow<TRepPrTreeFm>(); });
}

void UninstallReportTrees() {
    // The names must match those used by InstallReportTrees, or the handlers stay installed.
    host::SetCommonFormHandler(QStringLiteral("ReportShowTree"), nullptr);
    host::SetCommonFormHandler(QStringLiteral("ReportPrShowTree"), nullptr);
    host::SetCommonFormHandler(QStringLiteral("ReportPrTxShowTree"), nullptr);
}

} // namespace tamsel::workbench
