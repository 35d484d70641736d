// Non-visual report objects: components a template keeps on its dialog
// page (datasets bound to the program's connections, a script's SQL object,
// a list of texts) rather than on a band.
//
// The engine knows them only through this frame:
//   - a class registry: the template stores each object's class name, and
//     loading creates the object by looking that name up (an unregistered
//     class is kept as a TRepUnknownObject so that its record survives a
//     load and a save byte for byte);
//   - the fields the engine keeps for every object (name, position on the
//     dialog page, flags, restrictions, memo, two version bytes), written as
//     attributes of the object's element;
//   - the class's own fields as a binary record (reprecord.h), stored base64;
//   - property write and read, method calls with up to three arguments and
//     the property list the designer's inspector shows, all by name
//     compared upper-cased; a class answers the names it knows and leaves
//     the rest to the frame (property read: Null for a name nobody knows);
//   - a deferred-values list the class fills while its record is read and
//     uses in AfterLoad, which runs for every object once the whole template
//     is read (references to objects that come later in the template);
//   - the report dataset it offers to bands, if any (repdataset.h).
#pragma once

#include "platform/report/repcommon.h"
#include "platform/report/reprecord.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

namespace tamsel::report {

class TRepReport;
class TRepDataSet;

enum class TRepPropKind { Boolean, String, Enumeration, Editor, Untyped };

// Bits of an object's Restrictions: what the designer does not let the user
// do with the object.
enum TRepRestriction : int { rrDontModify = 1, rrDontMove = 2, rrDontSize = 4, rrDontDelete = 8 };

struct TRepPropDecl {
    QString Name;
    TRepPropKind Kind = TRepPropKind::Untyped;
    QStringList Values;           // the texts of an enumeration
    bool SingleObjectOnly = false; // editor offered only while one object is selected
    // The values an enumeration writes for its texts, position by position;
    // empty: the texts themselves.
    QVariantList Codes;
};

class TRepNonVisualObject {
public:
    virtual ~TRepNonVisualObject();
    virtual QString ClassName() const = 0;

    // The fields kept for every object.
    QString Name;
    double Left = 0, Top = 0, Width = 28, Height = 28;
    int Flags = 0;
    int Restrictions = 0;
    QStringList Memo;
    quint8 VersionMajor = 2;
    quint8 VersionMinor = 0;
    bool NoUndo = false; // the designer's undo does not record the object

    // Writes "NAME" (renames; Renamed() follows); other names are the
    // class's. Values are texts, numbers or Booleans as the caller has them.
    virtual void SetProp(const QString& name, const QVariant& value);
    // "NAME"; Null for names nobody knows.
    virtual QVariant GetProp(const QString& name);
    // Null for methods nobody knows.
    virtual QVariant DoMethod(const QString& name, const QVariant& a1, const QVariant& a2, const QVariant& a3);
    // The inspector's list: "Name" and "Restrictions", then the class's.
    virtual void DeclareProps(QList<TRepPropDecl>& props) const;
    // The class's own fields.
    virtual void SaveRecord(TRepRecordWriter& writer);
    virtual void LoadRecord(TRepRecordReader& reader);
    // Runs once the whole template has been read.
    virtual void AfterLoad() {}
    // The designer's double-click.
    virtual void DesignerEdit() {}
    // The inspector's button of an editor-backed property; false when the
    // class has no editor for that name.
    virtual bool EditProperty(const QString&) { return false; }
    // Runs for every object when a preparation starts, before any band is
    // walked (the report is Preparing()); an exception stops the preparation.
    virtual void BeforePrepare() {}
    // Runs for every object when a preparation ends, whether it came to an
    // end or failed: a preparation leaves the template as it found it (what
    // the preparation opened is closed again). It must not throw.
    virtual void AfterPrepare() {}
    // Called after Name changed.
    virtual void Renamed() {}
    // What bands may walk; nullptr for objects that offer no dataset.
    virtual TRepDataSet* ReportDataSet() { return nullptr; }

    // The report holding the object (set when it is added to one).
    TRepReport* Report() const { return report_; }
    void SetReport(TRepReport* report) { report_ = report; }

    // The deferred-values list: name/value pairs in the order they were put.
    void ClearDeferred() { deferred_.clear(); }
    void PutDeferred(const QString& name, const QVariant& value);
    QVariant Deferred(const QString& name) const; // Null when absent
    const QList<QPair<QString, QVariant>>& DeferredValues() const { return deferred_; }

private:
    TRepReport* report_ = nullptr;
    QList<QPair<QString, QVariant>> deferred_;
};

// An object of a class that is not registered in this program: its record
// is kept as it was read and written back unchanged.
class TRepUnknownObject : public TRepNonVisualObject {
public:
    explicit TRepUnknownObject(const QString& className) : className_(className) {}
    QString ClassName() const override { return className_; }
    void SaveRecord(TRepRecordWriter& writer) override { writer.WriteBytes(record_); }
    void LoadRecord(TRepRecordReader& reader) override { record_ = reader.ReadBytes(reader.Remaining()); }

private:
    QString className_;
    QByteArray record_;
};

struct TRepNonVisualClass {
    QString ClassName;
    QString BaseName;      // a new object is named BaseName + the lowest free number
    QString ObjectBitmap;  // resource names of the designer's pictures
    QString PaletteBitmap;
    QString Hint;
    std::function<std::unique_ptr<TRepNonVisualObject>()> Create;
};

// A class already registered under that name is not registered again.
void RegisterNonVisualClass(const TRepNonVisualClass& cls);
void UnregisterNonVisualClass(const QString& className);
// Compared ignoring case; nullptr when not registered.
const TRepNonVisualClass* FindNonVisualClass(const QString& className);
QList<TRepNonVisualClass> NonVisualClasses();
// A new object of the class, or a TRepUnknownObject keeping the name.
std::unique_ptr<TRepNonVisualObject> CreateNonVisualObject(const QString& className);

} // namespace tamsel::report
