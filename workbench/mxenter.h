// The entry controls of the database pickers: a caption label, a code edit
// and a name edit with a picker button, laid out left to right.
//
// TMxEnter00 is the composite: the name edit is always there, the caption
// label, the code edit and the button (a tool button in a frame) come and go
// with IsLabel, IsCode and IsBt. Every change of the name edit's text runs
// OnChangeValue (sender = the control). Entering the control focuses the
// name edit.
//
// TMxEnter0 is the button edit the pickers derive from: the name edit is
// read only, so a value is chosen only through the picker (F2 or the
// button, both running the button's action) or cleared (Del). While
// read-only, F2, Del and the button do nothing. The action's enabled state
// is recomputed after every change of state (UpdateActions), not while
// idle.
#pragma once

#include "workbench/mxpanel.h"

class QAction;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QToolButton;

namespace tamsel::workbench {

class TImageList;

class TMxEnter00 : public TMxPanelSQL {
    Q_OBJECT
public:
    QLabel* Lb() const { return lb_; }
    QLineEdit* EditCode() const { return editCode_; }
    QLineEdit* EditName() const { return editName_; }
    QToolButton* Bt() const { return bt_; }
    QFrame* BtFrame() const { return btFrame_; }

    bool IsBt() const { return isBt_; }
    void SetIsBt(bool on);
    bool IsCode() const { return isCode_; }
    void SetIsCode(bool on);
    bool IsLabel() const { return isLabel_; }
    void SetIsLabel(bool on);
    int WidthCode() const;
    void SetWidthCode(int width);
    // The name edit and the button together: what was last given (a
    // negative width gives 150).
    int WidthName() const;
    void SetWidthName(int width);
    int WidthLabel() const;
    void SetWidthLabel(int width);
    QString LabelText() const;
    void SetLabelText(const QString& text);

    // Sender = the control.
    std::function<void(TMxEnter00*)> OnChangeValue;

    // Empties the value; nothing here.
    virtual void Clear() {}
    void Arrange() override;

protected:
    explicit TMxEnter00(QWidget* parent);
    void NotifyChange();
    // The name edit shows text without running OnChangeValue.
    void ShowNameQuietly(const QString& text);
    // Keys pressed in the name edit.
    virtual void KeyDown(QKeyEvent* event);

private:
    friend class TMxNameEdit;

    QLabel* lb_ = nullptr;
    QLineEdit* editCode_ = nullptr;
    QLineEdit* editName_;
    QFrame* btFrame_ = nullptr;
    QToolButton* bt_ = nullptr;
    bool isBt_ = false;
    bool isCode_ = false;
    bool isLabel_ = false;
    int labelWidth_ = 100;
};

class TMxEnter0 : public TMxEnter00 {
    Q_OBJECT
public:
    ~TMxEnter0() override;

    // The button's action: F2 and the button run it.
    QAction* Action() const { return action_; }
    // The images the button's glyph comes from (the image module's picker
    // images), not owned; and the glyph's index there (-1 none).
    TImageList* ActionList() const { return images_; }
    void SetActionList(TImageList* images);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index);
    const QString& BtCaption() const { return btCaption_; }
    void SetBtCaption(const QString& text);
    const QString& EmptyText() const { return emptyText_; }
    // Shown while the name edit is blank.
    virtual void SetEmptyText(const QString& text);
    void SetReadOnly(bool on) override;

    // WIDTHNAME, IMAGEINDEX (integers), EMPTYTEXT, BTCAPTION (texts),
    // READONLY (Boolean); then the SQL panel's names.
    void SetPropValue(const QString& name, const QVariant& value) override;
    QVariant GetPropValue(const QString& name) override;
    void GetPropList(QStringList& list) override;

    // The name edit shows EmptyText.
    void Clear() override;
    // The picker opens (the name edit takes the focus first).
    virtual void ButtonExecute();
    // The action's enabled state.
    virtual void UpdateActions();
    void ReleaseSQL() override;

protected:
    explicit TMxEnter0(QWidget* parent);
    void KeyDown(QKeyEvent* event) override;
    void SQLChanged() override;
    void SQLGone() override { UpdateActions(); }

private:
    void CopyGlyph();

    QAction* action_;
    TImageList* images_ = nullptr;
    int imageIndex_ = -1;
    QString btCaption_;
    QString emptyText_;
};

} // namespace tamsel::workbench
