// The cube template designer: the modal window in which an administrator
// edits one cube template.
//
// Design
// ------
// The window edits two in-memory tables and a tree and turns them into a
// cube definition text (olap/engine/cubedefinition) and back:
//   - the data-source table (NAME, DESCR, ISMAIN): the script's SQL objects
//     the cube is built from, at most one of them the main one;
//   - the field table (NAME, VIDFIELD, TITLE, TYPEFIELD, ISCALC, the four
//     look-up fields, SORTORDER): the role of every field of the main data
//     source (0 none, 1 filter, 2 row, 3 column dimension, 4 fact source);
//   - the facts tree: one node per fact (fact sources and user facts), with
//     the eleven aggregate functions below it (one for a user fact) and the
//     nine sub-functions below every function; a tick switches a function or
//     sub-function on.
//   - four layout lists of display names: filter, column and row
//     dimensions and facts, whose order is the order in the cube.
//
// Invariants kept by posting a field row (PostField): every field with a
// role has its title in the list of that role (names compared without
// regard to case), and every fact source has its fact node. Posting runs
// the checks first and changes the tree and the lists only when the row
// will be stored, so a refused row leaves nothing behind.
//
// Modified is set by every change, by loading a file and by writing a
// definition (writing posts every field row to store its layout order); it
// is cleared by reading a definition and by storing into the template store.
//
// The store, the preview and the help are reached through the handlers of
// cubedesignhandlers.h; the file, colour and font dialogs too.
#pragma once

#include "olap/engine/cubedefinition.h"
#include "olap/engine/cubeerrors.h"
#include "platform/dataset/dataset.h"

#include <QComboBox>
#include <QDialog>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenuBar;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeWidgetItem;
class QWidget;

namespace tamsel::ini {
class IniFile;
}
namespace tamsel::widgets {
class TDataSetGrid;
}

namespace tamsel::olap {

class TXPCheckTreeView;
class TXPCheckTreeNode;
class TCubeDesignerTreeEdFm;
class TCubeFormulaEditorFm;
class TCubeLookPage;

// A check of the designer refused what was asked (an empty or taken name, a
// handler not installed, ...). The text is what the user sees.
class EDesignerError : public Exception {
    using Exception::Exception;
};

// What a facts-tree node carries.
struct TMxSumNodeData {
    QString Name;      // fact nodes: trimmed, Latin letters upper-cased
    QString Caption;   // fact nodes: the display name (the node's text)
    quint8 IsUser = 0; // fact nodes: 1 for a user fact
    QString Formula;   // user facts: the formula
    QString Format;    // sub-function nodes: the display format

    bool operator==(const TMxSumNodeData&) const = default;
};

// A combo box whose drop-down list is filled when it drops down.
class TDropDownCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TDropDownCombo(QWidget* parent = nullptr);
    std::function<QStringList()> Items;
    void showPopup() override;
};

class TCubeDesignFm : public QDialog {
    Q_OBJECT
public:
    explicit TCubeDesignFm(QWidget* parent = nullptr);
    ~TCubeDesignFm() override;

    QString TemplateName;
    int TemplateId = -1;
    bool Modified() const { return modified_; }
    void SetModified(bool on);

    // The definition text in and out (an in-memory ini in between). The
    // text out is the text read in, unchanged, as long as the designer
    // holds what that text says.
    void LoadDefinitionText(const QString& text);
    QString GetDefinitionText();
    // Clears the designer and reads a definition; EDefinitionError or
    // EDesignerError when it cannot be read (what was read so far stays).
    void ReadDefinition(const ini::IniFile& ini);
    void WriteDefinition(ini::IniFile& ini);
    // What WriteDefinition writes (it computes the layout order first).
    TCubeDefinition BuildDefinition();
    // The look section from and to the look tab.
    TCubeVisual WriteVisualSettings() const;
    void ReadVisualSettings(const ini::IniFile& ini);
    // Both tables closed, defined anew and created empty.
    void ResetTables();
    // SORTORDER of every field row from the layout lists.
    void ComputeLayoutOrder();

    // ---- facts tree ----
    static QString FactName(const QString& text);  // trimmed, a-z upper-cased
    static TMxSumNodeData NodeData(const QTreeWidgetItem* node);
    static void SetNodeData(QTreeWidgetItem* node, const TMxSumNodeData& data);
    TXPCheckTreeNode* FindFactByName(const QString& name, bool userOnly) const;
    TXPCheckTreeNode* FindNodeByCaption(const QString& caption, bool userOnly) const;
    TXPCheckTreeNode* AddOrUpdateFact(const QString& findName, const QString& newName, const QString& oldCaption,
                                      const QString& newCaption, bool isUser);
    void RemoveFact(const QString& name);
    // The user ticked (on) or unticked a node: the tick travels down the
    // first children and up to the ancestors; an untick clears the
    // descendants and every ancestor left without a ticked child.
    void CheckNode(TXPCheckTreeNode* node, bool on);

    // ---- table editing (the actions run these and show what they raise) ----
    void InsertDataSource();
    void EditDataSource();
    void PostDataSource();    // EDesignerError on a failed check
    void CancelDataSource();
    void DeleteDataSource();  // without the question
    void InsertField();
    void EditField();
    void PostField();         // EDesignerError on a failed check
    void CancelField();
    void DeleteField();       // without the question
    // Appends a row for every field of the main data source's dataset.
    void LoadFieldsFromMainData();

    // ---- layout lists: 1 filter, 2 row, 3 column, 4 facts ----
    QListWidget* LayoutList(int role) const;
    QStringList LayoutItems(int role) const;
    // The item a field row of the role has in its layout list: its title,
    // or for a fact source the caption of its fact (which the definition
    // text may give apart from the title).
    QString LayoutText(int role, const QString& name, const QString& title) const;
    // Moves the selected item of the focused list by delta (-1 up, 1 down).
    void MoveLayoutItem(int delta);

    // ---- window ----
    void SetTab(int index);
    // Refreshes the edits from the current rows and the actions' states.
    void UpdateControls();

    QMenuBar* MainMenu;
    QToolBar* ToolBar;
    QStatusBar* StatusBar;
    QLabel* StatusModified = nullptr;
    QLabel* StatusFact = nullptr;
    QTabWidget* PageControl = nullptr;

    dataset::TDataSet DataSetCds;
    dataset::TDataSet FieldsCds;
    widgets::TDataSetGrid* DataSetGrid;
    widgets::TDataSetGrid* FieldsGrid;
    // Tab 0 edits.
    TDropDownCombo* DsNameCb;
    QLineEdit* DsDescrEd;
    QCheckBox* DsMainCb;
    // Tab 1 edits.
    TDropDownCombo* FldNameCb;
    QLineEdit* FldTitleEd;
    QCheckBox* FldCalcCb;
    QComboBox* FldVidCb;
    QComboBox* FldTypeCb;
    QGroupBox* LookupGb;
    TDropDownCombo* LookupDbCb;
    TDropDownCombo* LookupIdCb;
    TDropDownCombo* LookupNameCb;
    TDropDownCombo* LookupParentCb;
    // Tab 2.
    TXPCheckTreeView* TreeSum;
    QGroupBox* FormulaGb;
    QLineEdit* FormulaEd;
    QToolButton* FormulaBtn;
    // Tab 3.
    QListWidget* FilterLb;
    QListWidget* ColLb;
    QListWidget* RowLb;
    QListWidget* FactLb;
    // Tab 4.
    TCubeLookPage* LookPage;

    TCubeDesignerTreeEdFm* NameFm;
    TCubeFormulaEditorFm* FormulaFm;

    QAction* SaveToDataBaseA;
    QAction* SaveToFileA;
    QAction* LoadFromFileA;
    QAction* CubePreviewA;
    QAction* LoadFieldFromMainDataA;
    QAction* CloseA;
    QAction* HelpA;
    QAction* DataSetInsertA;
    QAction* DataSetEditA;
    QAction* DataSetDelA;
    QAction* DataSetSaveA;
    QAction* DataSetCancelA;
    QAction* FieldsInsertA;
    QAction* FieldsEditA;
    QAction* FieldsDelA;
    QAction* FieldsSaveA;
    QAction* FieldsCancelA;
    QAction* TreeAddA;
    QAction* TreeDelA;
    QAction* FormulaEditorFmA;
    QAction* FieldMoveUp;
    QAction* FieldMoveDownA;

    // The actions behind the menus (each shows its own failures).
    void SaveToDataBase();
    void SaveToFile();
    void LoadFromFile();
    void CubePreview();
    void AddUserFact();
    void DeleteUserFact();
    void EditFormula();
    // The formula of a user fact parsed over the template's other facts:
    // "" when it parses (or is empty), else "Формула факта "caption": "
    // and the parser's message.
    QString CheckFormula(QTreeWidgetItem* fact, const QString& formula) const;

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    QWidget* buildDataSourceTab();
    QWidget* buildFieldsTab();
    QWidget* buildFactsTab();
    QWidget* buildLayoutTab();
    void buildActions();
    void applyTabShortcuts(int index);
    // Runs what an action does and shows what it raises in an error box.
    void guarded(const std::function<void()>& work);

    // Field row helpers.
    void rememberFieldRow();
    void putTitle(int role, const QString& oldTitle, const QString& newTitle);
    void removeTitle(int role, const QString& title);
    void checkUnique(dataset::TDataSet& table, const QStringList& fields, const QString& message);
    void keepOneMain();
    void showDataSourceRow();
    void showFieldRow();
    void writeDataSourceEdits();
    void writeFieldEdits();

    // Facts panel.
    void storeFormulaBox();
    // A formula just entered that does not parse is shown in an error box
    // (it is kept, so that it can be mended).
    void checkEnteredFormula();
    void factSelectionChanged();
    void addFunctionNodes(TXPCheckTreeNode* fact, bool isUser);

    bool modified_ = false;
    // The text LoadDefinitionText read and what the reading made of it.
    QString readText_;
    bool hasReadText_ = false;
    TCubeDefinition readDefinition_;
    QString rememberedName_;
    QString rememberedTitle_ = QStringLiteral("#####");
    int rememberedVid_ = -1;
    QTreeWidgetItem* editedNode_ = nullptr;
    bool formulaMode_ = false;
    bool loadingControls_ = false;
    bool updating_ = false;
    QMetaObject::Connection focusConnection_;
    QListWidget* focusedList_ = nullptr;
};

}  // namespace tamsel::olap
