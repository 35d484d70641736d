/*
 * Builds the database picker kinds 7 to 11 and the created-object kind -100 as dialog items, and
 * registers a factory for each. The items map the dialog's value, shown name, read-only flag and
 * by-name properties onto each control's form or frame. They share one ini layout through
 * TEnterPickerItem. Each destructor detaches the change callback and releases the control's SQL
 * before the base class frees the control later. Picker buttons take their glyph from the image
 * module's list when it has images, and otherwise from a list built once here.
 */
#include "workbench/enterpickers.h"

#include "data/registry.h"
#include "platform/ini/inifile.h"
#include "workbench/enteritem.h"
#include "workbench/imagemd.h"
#include "workbench/mxpickers.h"
#include "workbench/mxselectorder.h"
#include "workbench/pickerutils.h"
#include "workbench/selectlistfm.h"
#include "workbench/spronefm.h"
#include "workbench/treepickfm.h"

#include <QLineEdit>
#include <type_traits>
#include <QPainter>
#include <QPixmap>

namespace tamsel::workbench {

namespace {

// The by-name properties of a panel or the frame, as the dialog passes
// them: texts in, texts out (Null gives the empty text).
QString PropListText(TMxPanel* panel) {
    QStringList list;
    panel->GetPropList(list);
    return CommaTextOf(list);
}

// Kinds 7 to 11: the value and the shown name under "<name>.Value" and
// "<name>.Name". A value read back that is empty clears the item.
class TEnterPickerItem : public TMxEnter {
public:
    using TMxEnter::TMxEnter;

    void WriteIni(ini::IniFile& ini, const QString& section) const override {
        ini.writeString(section, Name + QStringLiteral(".Value"), Value());
        ini.writeString(section, Name + QStringLiteral(".Name"), NameText());
    }
    void ReadIni(const ini::IniFile& ini, const QString& section) override {
        // The current value is the default, so a missing key keeps the item's value.
        const QString value = ini.readString(section, Name + QStringLiteral(".Value"), Value());
        // An empty value clears the item, and the name key is then not read.
        if (value.isEmpty()) {
            ClearValue();
            return;
        }
        const QString name = ini.readString(section, Name + QStringLiteral(".Name"), NameText());
        SetValue(value);
        // Last: the change it notifies may empty the dialog.
        SetNameText(name);
    }
};

// Kinds 7 to 10: a picker entry control.
template <class C> class TEnterControlItem : public TEnterPickerItem {
public:
    // The control was already made as a child of the dialog's parent; the item only points at it
    // through Obj.
    TEnterControlItem(int kind, const QString& name, C* control) : TEnterPickerItem(kind, name) { Obj = control; }
    ~TEnterControlItem() override {
        if (C* c = control()) {
            // The callback is dropped first, so later changes no longer run the dialog's notify
            // for an item that is going away.
            c->OnChangeValue = nullptr;
            c->ReleaseSQL();
        }
    }

    void WatchChanges(QObject*, std::function<void()> notify) override {
        // The callback is a single assigned function, so a later call replaces this one. The
        // context is not used because this is not a Qt connection.
        control()->OnChangeValue = [notify](TMxEnter00*) { notify(); };
    }
    void ClearValue() override { control()->Clear(); }
    bool ReadOnly() const override { return control()->GetReadOnly(); }
    void SetReadOnly(bool on) override { control()->SetReadOnly(on); }
    QString PropList() const override { return PropListText(control()); }
    // The property's value is turned into text; a Null value gives the empty text.
    QString Prop(const QString& name) const override { return VarToStrOrEmpty(control()->GetPropValue(name)); }
    void SetProp(const QString& name, const QString& value) override { control()->SetPropValue(name, value); }
    // The tree's picker reads its table through its own settings; the
    // others read the two columns named here.
    void SetSQLProp(int connection, const QString& sql, const QString& nameField, const QString& idField) override {
        control()->SetSQLConnectionIndex(connection);
        control()->SetSQLText(sql);
        // Decided at compile time, so the tree's form is never given FieldName or FieldId.
        if constexpr (!std::is_same_v<C, TMxEnterOneTree>) {
            control()->Form()->FieldName = nameField;
            control()->Form()->FieldId = idField;
        }
    }

protected:
    C* control() const { return static_cast<C*>(Obj.data()); }
    // The name edit shows the text (its change is notified).
    void ShowName(const QString& text) { control()->EditName()->setText(text); }
};

// Kinds 7 and 9: the picker's chosen id and name.
template <class C> class TEnterOneValueItem : public TEnterControlItem<C> {
public:
    using TEnterControlItem<C>::TEnterControlItem;
    QString Value() const override { return VarToStrOrEmpty(form()->ChosenId); }
    // Only the id is set. The shown name comes separately through SetNameText, which ReadIni calls
    // after this.
    void SetValue(const QString& text) override { form()->ChosenId = text; }
    QString NameText() const override { return VarToStrOrEmpty(form()->ChosenName); }
    void SetNameText(const QString& text) override {
        form()->ChosenName = text;
        this->ShowName(text);
    }

protected:
    // Deduced, so one template serves the forms of both TMxEnterOne and TMxEnterOneGrid.
    auto* form() const { return this->control()->Form(); }
};

using TEnterSQLList = TEnterOneValueItem<TMxEnterOne>;

class TEnterSQLCheckList : public TEnterControlItem<TMxEnterMore> {
public:
    using TEnterControlItem::TEnterControlItem;
    // The ids, and below them the names, are kept as lists and joined into comma text for the
    // dialog.
    QString Value() const override { return CommaTextOf(control()->Form()->ChosenIds); }
    void SetValue(const QString& text) override { control()->Form()->ChosenIds = ItemsOfCommaText(text); }
    QString NameText() const override { return CommaTextOf(control()->Form()->ChosenNames); }
    void SetNameText(const QString& text) override {
        control()->Form()->ChosenNames = ItemsOfCommaText(text);
        ShowName(text);
    }
};

class TEnterSQLGridList : public TEnterOneValueItem<TMxEnterOneGrid> {
public:
    using TEnterOneValueItem::TEnterOneValueItem;
    // These three forward to the grid form; every other kind keeps the base's versions, which do
    // nothing.
    void SetGridColumns(const QString& definition) override { form()->SetColumnDefs(definition); }
    void SetGridFilters(const QString& definition) override { form()->SetFilterDefs(definition); }
    void SetFilterName(int number) override { form()->SetFilterNumber(number); }
};

class TEnterSQLTreeList : public TEnterControlItem<TMxEnterOneTree> {
public:
    using TEnterControlItem::TEnterControlItem;
    // The tree form keeps its choice in ValueId and ValueName rather than in ChosenId and
    // ChosenName.
    QString Value() const override { return VarToStrOrEmpty(control()->Form()->ValueId); }
    void SetValue(const QString& text) override { control()->Form()->ValueId = text; }
    QString NameText() const override { return VarToStrOrEmpty(control()->Form()->ValueName); }
    void SetNameText(const QString& text) override {
        control()->Form()->ValueName = text;
        ShowName(text);
    }
};

// Kind 11: the ordered multi-select frame.
class TEnterSQLCheckOrderList : public TEnterPickerItem {
public:
    TEnterSQLCheckOrderList(const QString& name, TMxSelectMoreOrder* frame) : TEnterPickerItem(11, name) {
        Obj = frame;
    }
    ~TEnterSQLCheckOrderList() override {
        if (TMxSelectMoreOrder* f = frame()) {
            f->OnChangeValue = nullptr;
            // As with the controls, the callback goes first and then the frame's SQL is released.
            f->ReleaseSQL();
        }
    }
    // The frame takes its label's top, not its middle.
    bool CentredOnLabel() const override { return false; }

    void WatchChanges(QObject*, std::function<void()> notify) override {
        // Replaces any callback set before, just as the picker controls do.
        frame()->OnChangeValue = [notify](TMxSelectMoreOrder*) { notify(); };
    }
    // The frame does its own joining of ids and shown names into text.
    QString Value() const override { return frame()->IdsText(); }
    void SetValue(const QString& text) override { frame()->SetIdsText(text); }
    QString NameText() const override { return frame()->ShownText(); }
    void SetNameText(const QString& text) override { frame()->SetShownText(text); }
    void ClearValue() override { frame()->ClearValues(); }
    bool ReadOnly() const override { return frame()->ReadOnly(); }
    void SetReadOnly(bool on) override { frame()->SetReadOnly(on); }
    QString PropList() const override {
        QStringList list;
        frame()->GetPropList(list);
        return CommaTextOf(list);
    }
    QString Prop(const QString& name) const override { return VarToStrOrEmpty(frame()->GetPropValue(name)); }
    void SetProp(const QString& name, const QString& value) override { frame()->SetPropValue(name, value); }
    // Unlike the tree picker, the frame's form takes both field names.
    void SetSQLProp(int connection, const QString& sql, const QString& nameField, const QString& idField) override {
        frame()->SetSQLConnectionIndex(connection);
        frame()->SetSQLText(sql);
        frame()->Form()->FieldName = nameField;
        frame()->Form()->FieldId = idField;
    }

private:
    TMxSelectMoreOrder* frame() const { return static_cast<TMxSelectMoreOrder*>(Obj.data()); }
};

// Kind -100: a labelled panel, reached only through its properties.
class TEnterObject : public TMxEnter {
public:
    // The panel is the control, and its caption label lives inside it.
    TEnterObject(const QString& name, TMxLabel* panel) : TMxEnter(-100, name) { Obj = panel; }
    ~TEnterObject() override {
        if (TMxLabel* p = panel())
            p->ReleaseSQL();
    }
    // Null once the panel has been freed.
    QLabel* CaptionLabel() const override { return panel() ? panel()->Lb() : nullptr; }
    QString PropList() const override { return PropListText(panel()); }
    QString Prop(const QString& name) const override { return VarToStrOrEmpty(panel()->GetPropValue(name)); }
    void SetProp(const QString& name, const QString& value) override { panel()->SetPropValue(name, value); }

private:
    TMxLabel* panel() const { return static_cast<TMxLabel*>(Obj.data()); }
};

// A picker control as the dialog makes it: the name edit and the button
// together as wide as asked, the button's glyph from the picker images.
template <class C> C* NewControl(QWidget* parent, int width) {
    auto* control = new C(parent);
    control->SetIsBt(true);
    control->SetActionList(PickerImages());
    control->SetImageIndex(0);
    // The factories pass the request's width here; for a picker held in a created object they pass
    // -1.
    control->SetWidthName(width);
    return control;
}

// Three dots on a clear ground, 11 x 14, for the picker buttons.
QPixmap PickerGlyph() {
    // 11 x 14 matches the size of the list built in PickerImages.
    QPixmap glyph(11, 14);
    // A transparent fill means only the dots are painted.
    glyph.fill(Qt::transparent);
    QPainter p(&glyph);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // Each dot is 2 x 2 at y 9; x = 5 paints columns 4 and 5, so the dots start at columns 0, 4
    // and 8.
    for (int x : {1, 5, 9})
        p.drawRect(x - 1, 9, 2, 2);
    return glyph;
}

} // namespace

TImageList* PickerImages() {
    // The image module's list is used only when it exists and holds at least one image.
    if (TImageDm* dm = ImageDm(); dm && dm->SprIL && dm->SprIL->Count() > 0)
        return dm->SprIL;
    // Built once on first need and kept for the rest of the process. Its only glyph is at index 0,
    // which NewControl selects.
    static TImageList* own = [] {
        auto* list = new TImageList(11, 14);
        list->Add(PickerGlyph());
        return list;
    }();
    return own;
}

void RegisterEnterPickerKinds() {
    // Each factory makes its control as a child of parent at the request's width and hands it to
    // the matching item class.
    RegisterEnterItemKind(7, [](const TEnterItemRequest& r, QWidget* parent) -> std::unique_ptr<TMxEnter> {
        return std::make_unique<TEnterSQLList>(7, r.Name, NewControl<TMxEnterOne>(parent, r.Width));
    });
    RegisterEnterItemKind(8, [](const TEnterItemRequest& r, QWidget* parent) -> std::unique_ptr<TMxEnter> {
        return std::make_unique<TEnterSQLCheckList>(8, r.Name, NewControl<TMxEnterMore>(parent, r.Width));
    });
    RegisterEnterItemKind(9, [](const TEnterItemRequest& r, QWidget* parent) -> std::unique_ptr<TMxEnter> {
        return std::make_unique<TEnterSQLGridList>(9, r.Name, NewControl<TMxEnterOneGrid>(parent, r.Width));
    });
    RegisterEnterItemKind(10, [](const TEnterItemRequest& r, QWidget* parent) -> std::unique_ptr<TMxEnter> {
        return std::make_unique<TEnterSQLTreeList>(10, r.Name, NewControl<TMxEnterOneTree>(parent, r.Width));
    });
    RegisterEnterItemKind(11, [](const TEnterItemRequest& r, QWidget* parent) -> std::unique_ptr<TMxEnter> {
        auto* frame = new TMxSelectMoreOrder(parent);
        // Negative sizes in the request become 0.
        frame->resize(std::max(r.Width, 0), std::max(r.Height, 0));
        return std::make_unique<TEnterSQLCheckOrderList>(r.Name, frame);
    });
    RegisterEnterItemKind(-100, [](const TEnterItemRequest& r, QWidget* parent) -> std::unique_ptr<TMxEnter> {
        auto* panel = new TMxLabel(parent);
        // Object type 1 holds a single-value picker and 2 a multi-value picker; any other type
        // leaves the panel empty.
        TMxEnter0* held = nullptr;
        if (r.ObjectType == 1)
            held = NewControl<TMxEnterOne>(panel, -1);
        else if (r.ObjectType == 2)
            held = NewControl<TMxEnterMore>(panel, -1);
        if (held) {
            // The held control is placed at the panel's top-left corner before the panel takes it.
            held->move(0, 0);
            panel->SetObjPanel(held);
        }
        return std::make_unique<TEnterObject>(r.Name, panel);
    });
}

} // namespace tamsel::workbench
