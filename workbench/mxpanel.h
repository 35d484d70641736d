// The panels the parameter dialog's database items are built from.
//
// TMxPanel is a plain widget laid out by its own Arrange, with a by-name
// property interface that scripts reach through EnterGetPropObj,
// EnterSetPropObj and EnterGetPropListObj: names are compared trimmed and
// upper-cased, values travel as Variants (a script gives texts, converted
// to integers and Booleans here; a text that does not convert raises), and
// PropFound tells whether the last call knew the name. Each class answers
// its own names and hands the others to its base.
//
// TMxPanelSQL owns the SQL object its picker reads (TPickerSQLOwner); it answers
// SQLText, SQLIndex, SQLConnectionIndex and SQLConnectionName and none of
// the geometry names. TMxLabel holds another panel with an optional caption
// beside or above it and a red "*" that marks a required value; it answers
// the geometry names itself and hands unknown names to the panel it holds.
//
// Construction: a concrete class calls SQLChanged() at the end of its own
// constructor, so its override (which hands the new dataset to its picker)
// runs; a C++ constructor of a base cannot reach it.
#pragma once

#include "workbench/pickersql.h"

#include <QFrame>
#include <QStringList>
#include <QVariant>
#include <functional>

class QLabel;

namespace tamsel::workbench {

class TMxPanel : public QFrame {
    Q_OBJECT
public:
    explicit TMxPanel(QWidget* parent = nullptr);

    // Runs after every Arrange (sender = the panel).
    std::function<void(TMxPanel*)> OnMxResize;
    bool PropFound = false;

    // Lays the parts out and sizes the panel to them.
    virtual void Arrange();
    // WIDTH, HEIGHT, TOP, LEFT (integers), VISIBLE (Boolean).
    virtual void SetPropValue(const QString& name, const QVariant& value);
    // Null for an unknown name.
    virtual QVariant GetPropValue(const QString& name);
    // Empties the list, then "Width=integer", ... "Visible=boolean".
    virtual void GetPropList(QStringList& list);
    virtual bool GetReadOnly() const { return readOnly_; }
    virtual void SetReadOnly(bool on) { readOnly_ = on; }
    // Frees the SQL objects the panel and what it holds own, at once (the
    // widgets themselves may go later).
    virtual void ReleaseSQL() {}

protected:
    bool readOnly_ = false;
};

class TMxPanelSQL : public TMxPanel, public TPickerSQLOwner {
    Q_OBJECT
public:
    void ReleaseSQL() override { TPickerSQLOwner::ReleaseSQL(); }

    // SQLTEXT, SQLCONNECTIONINDEX, SQLCONNECTIONNAME (set), SQLINDEX too
    // (get); the geometry names are not passed on.
    void SetPropValue(const QString& name, const QVariant& value) override;
    QVariant GetPropValue(const QString& name) override;
    // Appends the four SQL entries (with a colon, not an equals sign).
    void GetPropList(QStringList& list) override;

protected:
    explicit TMxPanelSQL(QWidget* parent);
    // Called when the SQL object went without Release (freed elsewhere).
    virtual void SQLGone() {}
};

class TMxLabel : public TMxPanel {
    Q_OBJECT
public:
    explicit TMxLabel(QWidget* parent = nullptr);

    // The caption label (none until IsLabel is on) and the required mark.
    QLabel* Lb() const { return lb_; }
    QLabel* Mark() const { return mark_; }
    // The held panel (owned), or none.
    TMxPanel* ObjPanel() const { return objPanel_; }
    void SetObjPanel(TMxPanel* panel);

    bool IsLabel() const { return isLabel_; }
    void SetIsLabel(bool on);
    bool IsLabelTop() const { return isLabelTop_; }
    void SetIsLabelTop(bool on);
    bool IsNotEmpty() const { return isNotEmpty_; }
    void SetIsNotEmpty(bool on);
    // The caption's width beside the held panel: what was last given
    // (100 at first); 0 without a caption label. It lasts when the text
    // changes.
    int WidthLabel() const;
    void SetWidthLabel(int width);
    QString TextLabel() const;
    void SetTextLabel(const QString& text);

    void Arrange() override;
    void SetPropValue(const QString& name, const QVariant& value) override;
    QVariant GetPropValue(const QString& name) override;
    void GetPropList(QStringList& list) override;
    void ReleaseSQL() override;

private:
    // Sizes the caption label for its text and mode.
    void FitCaption();

    QLabel* lb_ = nullptr;
    QLabel* mark_;
    TMxPanel* objPanel_ = nullptr;
    bool isLabel_ = false;
    bool isLabelTop_ = false;
    bool isNotEmpty_ = false;
    int labelWidth_ = 100;
};

// Rounding of halves to the even neighbour, as layouts round.
int RoundHalfEven(double value);

} // namespace tamsel::workbench
