// TObjViewerFm: "Просмотр объектов" lists every object that scripts have
// made and not freed, one tab per registry, and frees a chosen one.
//
// Each tab shows a snapshot: a client dataset filled from its registry when
// the window is made and again on "Обновить" (F11), not when the registry
// changes. A row names its object by slot (the loaded-package tab: by the
// package's name) and by the name the object had when the list was read.
// Freeing a row first checks that the registry still holds that object:
// a script may have freed it meanwhile, and another object may now sit in
// the same slot (or, once a package is unloaded, at the same list index).
// A row that no longer matches frees nothing: the window says "Не удалось
// удалить объект." and reads the list again.
//
// One window exists ("ObjViewerFm"); closing it hides it, and showing it
// again does not read the lists anew.
#pragma once

#include "workbench/modalfm.h"

#include <array>
#include <memory>

class QAction;
class QLabel;
class QSplitter;
class QTabWidget;
class QToolBar;
class QsciScintilla;

namespace tamsel::dataset {
class TDataSet;
}
namespace tamsel::widgets {
class TDataSetGrid;
}

namespace tamsel::workbench {

class TGridHelper;

class TObjViewerFm : public TModalFm {
    Q_OBJECT
public:
    // The lists, in tab order.
    enum TList {
        ConnectionList, SQLList, StreamList, FileList, StrList, IniFileList, SQLEventList, PlugList,
        ObjPlugList, ListCount
    };

    explicit TObjViewerFm(QWidget* parent = nullptr);
    ~TObjViewerFm() override;

    QTabWidget* PageControl1;
    QSplitter* Splitter1; // the SQL tab: the grid above the SQL text
    QsciScintilla* SynEditor;
    QToolBar* ToolBar1;
    QLabel* Panel1; // the type-ahead text
    QAction *RefreshA, *DelA, *CloseA, *LocateA;
    // Per list: RefreshConA ... RefreshObjPlugA and DelConA ... DelObjPlugA.
    std::array<QAction*, ListCount> RefreshListA{};
    std::array<QAction*, ListCount> DelListA{};

    widgets::TDataSetGrid* Grid(int list) const;
    dataset::TDataSet& DataSet(int list) const;
    TGridHelper* Helper(int list) const;
    int ActiveList() const;

    // Reads one list from its registry again, keeping the current object
    // (and the sort) when it is still there.
    void RefreshList(int list);
    void RefreshAExecute();
    // Asks "Удалить объект?" and frees the current object of the active list.
    void DelAExecute();
    // Frees the current object of a list (no question).
    void FreeCurrent(int list);
    void UpdateActions();

private:
    struct TListView;
    void FillRows(int list);
    void ListChanged(int list);
    void PageControl1Change();
    // The name the registry of a list holds in a slot ("" for a free slot).
    static QString SlotName(int list, int slot);
    // Frees the object of a slot through its registry's own routine.
    static bool FreeSlot(int list, int slot);

    std::array<std::unique_ptr<TListView>, ListCount> lists_;
};

} // namespace tamsel::workbench
