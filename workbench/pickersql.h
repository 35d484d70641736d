// TPickerSQL: the SQL object that an entry panel or the ordered multi-select
// frame owns as the source of its picker's list.
//
// The object is a nameless query of the connection's native kind on a
// connection slot, created when the holder is and again whenever the slot
// changes; its text is kept by the holder and given to every new object
// (also as its macro template).
//
// Invariant: the connection slot, the connection name and the object agree:
// the object (while there is one) lives on the slot, and the name is the
// name of the connection in that slot. A slot or a name that finds no
// connection is refused with an error and changes none of the three.
//
// The object may be freed behind the holder's back (a script's FreeSQL on
// the handle the holder shows, the logout's clean-up of every object): the
// holder then lets go of it at once, so it never frees or uses a slot that
// by then holds another object.
//
// TPickerSQLOwner: the SQL interface of a control that owns such an object
// (the entry panels and the ordered multi-select frame): its text, its
// connection by slot or by name, and a new object whenever the slot changes.
#pragma once

#include <QString>
#include <functional>

namespace tamsel::dataset {
class TDataSet;
}

namespace tamsel::workbench {

class TPickerSQL {
public:
    TPickerSQL() = default;
    ~TPickerSQL();
    TPickerSQL(const TPickerSQL&) = delete;
    TPickerSQL& operator=(const TPickerSQL&) = delete;

    // The object's handle (-1 none) and its dataset (none while there is no
    // object).
    int Handle() const { return handle_; }
    dataset::TDataSet* DataSet() const { return dataSet_; }

    const QString& Text() const { return text_; }
    // Kept; an existing object is closed and given the text.
    void SetText(const QString& text);

    int ConnectionIndex() const { return connection_; }
    const QString& ConnectionName() const { return connectionName_; }
    // Take a new slot (by number, or by the connection's name). True when
    // the slot is to change: the holder then makes its new object
    // (Recreate). The same slot with a live object changes nothing; a slot
    // outside 0..500, an empty slot or an unknown name raises.
    bool SetConnectionIndex(int index);
    bool SetConnectionName(const QString& name);

    // Frees the object and creates a new one on the slot, with the text.
    // When no object can be created (no connection there, every slot taken)
    // the holder is left without one.
    void Recreate();
    // Frees the object now.
    void Release();

    // Runs after the object has gone without Release (freed elsewhere).
    std::function<void()> OnGone;

private:
    void Forget();

    int handle_ = -1;
    dataset::TDataSet* dataSet_ = nullptr;
    QString text_;
    int connection_ = 0;
    QString connectionName_;
};

class TPickerSQLOwner {
public:
    int SQLIndex() const { return sql_.Handle(); }
    dataset::TDataSet* DataSet() const { return sql_.DataSet(); }
    const QString& SQLText() const { return sql_.Text(); }
    void SetSQLText(const QString& text) { sql_.SetText(text); }
    int SQLConnectionIndex() const { return sql_.ConnectionIndex(); }
    // A slot or name that finds no connection raises and changes nothing.
    void SetSQLConnectionIndex(int index);
    const QString& SQLConnectionName() const { return sql_.ConnectionName(); }
    void SetSQLConnectionName(const QString& name);
    // A new SQL object on the connection slot, with the text.
    virtual void SQLChanged() { sql_.Recreate(); }
    // Frees the SQL object now (the owner is about to go).
    void ReleaseSQL() { sql_.Release(); }

protected:
    TPickerSQLOwner() = default;
    virtual ~TPickerSQLOwner() = default;
    TPickerSQLOwner(const TPickerSQLOwner&) = delete;
    TPickerSQLOwner& operator=(const TPickerSQLOwner&) = delete;

    TPickerSQL sql_;
};

} // namespace tamsel::workbench
