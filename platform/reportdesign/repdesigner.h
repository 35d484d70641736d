// The report designer: a window over one template that runs modally.
//
// Its design view shows a page of the template (repdesigncanvas.h), one tab
// per page and one for the dialog page with the non-visual objects (the tab
// bar is there whatever template is shown; Ctrl+Tab and Ctrl+PgDn go to the
// next tab, Ctrl+Shift+Tab and Ctrl+PgUp back); the
// palette inserts objects, bands and the registered non-visual classes;
// the inspector edits the selection's properties; the dictionary lists the
// variables by category and the visible datasets with their fields; the
// XML view shows the template's document in a text editor, where it can be
// edited too (it is read back when the user leaves that view, saves or
// previews; a document that does not read keeps the user there).
//
// Saving goes through the save event the caller gives: Save asks it to
// store the template (saved or not, as the event answers), Save As to write
// a copy, which leaves the template changed. Opening a template file
// replaces what is designed. Closing a changed template asks whether to
// save it first. Preview prepares the template as it stands and shows the
// pages; clicks on them reach the report's object events, so previews drill
// down as the program's previews do.
#pragma once

#include "platform/report/reptemplate.h"
#include "platform/reportdesign/repdesigncanvas.h"

#include <QDialog>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QScrollArea;
class QTabBar;
class QTabWidget;
class QToolBar;
class QsciScintilla;

namespace tamsel::report {

class TRepDictionary;
class TRepPropGrid;
class TRepQtObjectEditors;

// The save event: saveAs asks for a copy in a file; reportName is the name
// the designer keeps for the template (the event may change it); saved
// tells whether the template was stored.
using TRepDesignerSave = std::function<void(QString& reportName, bool saveAs, bool& saved)>;

class TRepDesignerFm : public QDialog {
    Q_OBJECT
public:
    TRepDesignerFm(TRepReport& report, TRepDesignerSave onSave, QWidget* parent = nullptr);
    ~TRepDesignerFm() override;

    QMenuBar* MenuBar;
    QToolBar* ToolBar1;
    QToolBar* Palette;
    QTabWidget* Views;   // "Дизайн" and "XML"
    QTabBar* PageTabs;   // the pages, then "Диалог"
    QScrollArea* CanvasScroll;
    TRepDesignCanvas* Canvas;
    TRepPropGrid* Inspector;
    TRepDictionary* Dictionary;
    QsciScintilla* XmlEditor;
    QLabel* Status;

    QAction *OpenA, *SaveA, *SaveAsA, *PreviewA, *ExitA, *DeleteA, *EditA, *NewPageA;
    // The next and the previous page tab (Ctrl+Tab or Ctrl+PgDn, Ctrl+Shift+Tab
    // or Ctrl+PgUp), round from the dialog page to the first.
    QAction *NextPageA, *PriorPageA;
    QList<QAction*> InsertViewActions;   // memo, line, rectangle, picture, check box
    QList<QAction*> InsertBandActions;   // one per band type
    QList<QAction*> InsertObjectActions; // one per registered non-visual class

    bool IsModified() const { return modified_; }
    void SetModified(bool modified);

    // The operations behind the actions.
    bool Save();
    void SaveAs();
    bool OpenFile(const QString& fileName);
    void Open();
    void Preview();
    // The prepared pages of the template as it stands; null (after an
    // error box) when it does not prepare.
    std::shared_ptr<TRepPreparedReport> PreparePreview();
    TRepNonVisualObject* InsertObject(const QString& className);
    void EditSelection();
    void NewPage();
    // Shows the page tab step tabs on (negative: back), going round.
    void StepPage(int step);
    // Leaves the XML view's text in the report; false (after an error box)
    // when it does not read.
    bool ApplyXml();
    // Puts the report's document into the XML view.
    void ShowXml();
    bool XmlChanged() const { return xmlDirty_; }

    // The palette's hint for a class hint given as an engine text number.
    static QString HintText(const QString& hint);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    bool confirmClose();
    bool runSave(bool saveAs);
    // The report holds another template now (read from XML or a file).
    void templateReplaced();
    void rebuildPages();
    void refreshInspector();
    void changed();
    void insertIntoSelectedMemo(const QString& text);
    // Runs one of the editors (an inspector's button, the selection's own
    // editor) and marks the template changed when its document changed:
    // an editor cancelled, or confirmed without a change, marks nothing,
    // whatever it reported.
    void runEditor(const std::function<void()>& edit);
    // The template's document; null when it does not write.
    QByteArray documentNow() const;
    void editMemo(TRepMemoView& memo);
    void chooseImage(TRepPictureView& picture);
    void updateCaption();
    void showStatus(const QString& text);
    void error(const QString& text);

    TRepReport& report_;
    TRepDesignerSave onSave_;
    std::unique_ptr<TRepQtObjectEditors> editors_;
    bool editorsInstalled_ = false;
    bool modified_ = false;
    bool xmlDirty_ = false;
    bool settingXml_ = false;
    bool closing_ = false;
    int editing_ = 0; // editors running (runEditor)
    bool dictionaryRefreshPending_ = false;
    std::function<void()> previousOnModified_;
};

// Runs the designer modally over report; returns when the user closes it.
void RepDesign(TRepReport& report, const TRepDesignerSave& onSave);

} // namespace tamsel::report
