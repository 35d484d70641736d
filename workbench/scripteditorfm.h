// TScriptEditorFm: the administrator's editor of one text stored in one
// database row: a script (MX_SCR.SCRDATA), an SQL text (MX_SQL.SQLDATA) or
// an ini text (MX_INI.INIDATA), keyed by ID, with its highlighter index in
// column HL.
//
// There is one window per stored record, made and found by OpenTextEditor
// (data/toolbarutils.h) under the name "<record>_Fm", "<record>_Fm_SQL" or
// "<record>_Fm_INI". Closing it only hides it (asking to save changes
// first); it keeps its text and is shown again by the opener.
//
// The text kind (0 script, 1 SQL text, 2 ini text) comes from the opener and
// never changes; the highlighter index is what the row's HL or the combo
// box says. Only scripts (kind 0, table MX_SCR) get the run actions, and the
// text kind chooses the file filters.
//
// Saving writes the text and the highlighter index in one transaction and
// succeeds only when the row is still there; a failed save rolls back,
// keeps the window's "Изменен" mark and stops whatever was to follow it
// (closing, reloading, running).
#pragma once

#include "data/windowlist.h"

#include <QMainWindow>
#include <QVariant>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTimer;
class QToolBar;
class QsciLexer;
class QsciScintilla;

namespace tamsel::workbench {

class TScriptEditorFm : public QMainWindow, public data::TTextEditorWindow {
    Q_OBJECT
public:
    explicit TScriptEditorFm(QWidget* parent = nullptr);
    ~TScriptEditorFm() override;

    // data::TTextEditorWindow: the opener's set-up, in this order.
    QWidget* EditorWidget() override { return this; }
    void SetUp(const QString& textColumn, int textKind, const QString& keyColumn, const QString& table,
               const QString& kindText) override;
    void SetScriptName(const QString& name) override;
    void SetRecordId(int id) override;
    void SetDescr(const QString& descr) override;
    void SetWindowListKind(int kind) override { windowListKind_ = kind; }
    bool LoadFromDB() override;
    QString ScriptName() const override { return scriptName_; }
    // The kind the window list labels the window by.
    int TextKind() const override { return windowListKind_; }
    bool IsModified() const override { return modified_; }
    void Save() override { SaveText(); }

    // The kind of the edited text: 0 script, 1 SQL text, 2 ini text.
    int EditedTextKind() const { return textKind_; }
    void SetTextKind(int kind);
    int HighlighterIndex() const { return highlighterIndex_; }
    // A different index marks the text modified (it is stored with it).
    void SetHighlighterIndex(int index);
    void SetModified(bool modified);
    // Run actions of scripts: the two run actions take enabled, the stop
    // action its negation; other kinds have none.
    void SetRunActions(bool enabled);
    // Stores the text; false (after an error box) when it was not stored.
    bool SaveText();
    bool Loaded() const { return loaded_; }
    QString Descr() const { return descr_; }
    const QVariant& RecordId() const { return recordId_; }
    // The enabled rules recomputed while the window is idle.
    void UpdateActions();

    QLabel* Panel0; // caret "line:column Поз:position"
    QLabel* Panel1; // "Изменен"
    QLabel* Panel2; // "Id=<id> <description>"
    QsciScintilla* SynEditor;
    QToolBar* ToolBar1;
    QComboBox* ComboBox1;
    QMenu *FileMenu, *EditMenu, *HelpMenu, *PopupMenu1;

    QAction *SaveA, *SaveToFile, *LoadFromFile, *LoadFromDBA, *RefreshA, *CloseForm, *FindA, *FindNextA,
        *FindPrevA, *ReplaceA, *GoToPosA, *SaveAndRunA, *SaveAndRunStep, *ScriptStopA, *CopyAsRTF, *HelpA;
    QAction *EditCut1, *EditCopy1, *EditPaste1, *EditSelectAll1, *EditUndo1, *EditDelete1;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateActions();
    void CreateMenusAndBars();
    void SaveAndRunAExecute();
    void SaveAndRunStepExecute();
    void ScriptStopAExecute();
    void RefreshAExecute();
    void CopyAsRTFExecute();
    void SaveToFileExecute();
    void LoadFromFileExecute();
    void GoToPosAExecute();
    void ShowCaret();
    bool IsScript() const;
    // Applies a stored highlighter index and clears the modified mark.
    void ApplyLoadedHighlighter(int index);

    bool searchFromCaret_ = false;
    QString scriptName_;
    QVariant recordId_;
    QString descr_;
    bool modified_ = false;
    QString table_ = QStringLiteral("MX_SCR");
    QString textColumn_ = QStringLiteral("SCRDATA");
    QString keyColumn_ = QStringLiteral("ID");
    int textKind_ = 0;
    QString kindText_;
    int highlighterIndex_ = -1;
    QString highlighterColumn_ = QStringLiteral("HL");
    bool loaded_ = false;
    int windowListKind_ = 0;
    bool stepAllowed_ = true;
    bool settingCombo_ = false;
    QsciLexer* lexer_ = nullptr;
    QTimer* actionTimer_;
};

} // namespace tamsel::workbench
