// The cube data module: created last at start-up and destroyed first at
// exit. It owns everything that touches the cube template table MX_CUBE
// (a tree table: ID, IDPARENT, ISFOLDER, NAME, NAMEUP, DESCR, and REPDATA,
// the cube definition text, a text column): reading and storing a
// definition, finding a template by id or by name. It keeps the title lines
// scripts prepare for the next cube windows and the number of the next cube
// window, and serves the script unit CUBE while it exists.
//
// Every statement runs on connection 0 through a nameless SQL object with
// its values bound. Look-up errors (a broken connection) reach the caller.
#pragma once

#include "olap/cubeopeners.h"
#include "script/engine/values.h"

#include <QString>
#include <QStringList>

namespace tamsel::olap {

// The "not found" answer of GetCubeName and GetCubeDefinition.
inline const QString kNoCube = QStringLiteral("--NONE--");

class TCubeDm {
public:
    TCubeDm();
    ~TCubeDm();
    TCubeDm(const TCubeDm&) = delete;
    TCubeDm& operator=(const TCubeDm&) = delete;

    // The module created at start-up; null before and after.
    static TCubeDm* Instance();

    // REPDATA of the row as text (empty when null), or kNoCube after the
    // error box "Форма Куба OLAP не найдена: ID=" + id.
    QString GetCubeDefinition(int CubeId);
    // Stores Text into REPDATA of the row in a transaction: true when
    // committed (also when no row has that id), false after a rollback. No
    // message here: the cause of a failure goes to *Error, for the caller
    // to show.
    bool SaveCubeDefinition(int CubeId, const QString& Text, QString* Error = nullptr);
    // SaveCubeDefinition for the designer: a failure raises with its cause
    // ("Шаблон куба не сохранен в базе данных:" and the database's message).
    void StoreCubeDefinition(int CubeId, const QString& Text);
    // NAME of the row, or kNoCube.
    QString GetCubeName(int CubeId);
    // ID of the row (template or folder) whose NAMEUP is the trimmed,
    // upper-cased name; -1 when none.
    int FindCubeId(const QString& Name);
    // Asks, then opens the template in the designer modally.
    void OpenDesigner(const QString& Name, int CubeId);
    // Script CubeDesign: false (after an error box) when there is no such
    // template, else true whatever the user answers.
    bool DesignCube(int CubeId);
    // Script CubePreview: opens cube window number CubeWindowNumber;
    // false (after an error box) when there is no such template. A window
    // that fails raises and consumes no number.
    bool PreviewCube(int CubeId, bool IsModal);
    void AddTitleLine(const QString& Value) { TitleLines.append(Value); }
    void ClearTitleLines() { TitleLines.clear(); }

    QStringList TitleLines;
    int CubeWindowNumber = 1;

private:
    TCubeDm* previous_ = nullptr;
    engine::NativeDispatcher previousDispatcher_ = nullptr;
};

} // namespace tamsel::olap
