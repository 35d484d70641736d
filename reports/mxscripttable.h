// The script table: a report object that gives a template's bands the
// dataset of one of the running script's SQL objects, found by the SQL
// object's name. The template stores only that name (ScriptSQLName), so it
// works with whatever SQL object of that name the script has created.
//
// Like the program's other dataset components it has two companions, named
// after the object: a data source ("S" + name) and the report dataset that
// bands walk ("_" + name, also "DialogForm._" + name). A placeholder dataset
// "FFFFFFF" (one integer field ID, no rows) stands in for the data source
// while nothing is bound after a rename.
//
// The SQL object's dataset belongs to the script. The table never opens,
// closes or frees it (closing an in-memory dataset would drop its rows), it
// only walks it; the report dataset opens a closed one when a band starts.
// When the SQL object is freed the table becomes unbound; a report walking
// it at that moment fails with an error naming the object.
#pragma once

#include "platform/dataset/dataset.h"
#include "platform/report/repnonvisual.h"
#include "reports/sqlobjectwalk.h"

#include <memory>

namespace tamsel::reports {

class TfrMXScriptDataset;

// The report dataset of a script table.
class TScriptTableDataSet : public TSQLObjectWalk {
public:
    explicit TScriptTableDataSet(TfrMXScriptDataset& owner) : owner_(owner) {}
    void Open() override;
    void First() override;
    void Next() override;
    bool Eof() const override;
    QStringList FieldNames() const override;
    bool HasField(const QString& name) const override;
    QVariant FieldValue(const QString& name) const override;

protected:
    int WalkSlot() const override;
    QString WalkName() const override;

private:
    friend class TfrMXScriptDataset;
    void checkNotLost() const;
    TfrMXScriptDataset& owner_;
    mutable bool walking_ = false;
    bool lost_ = false;
};

// The frame of the script-bound datasets: the binding to a SQL object and
// the companions. Abstract; the script table is its one registered class.
class TfrMXScriptDataset : public report::TRepNonVisualObject {
public:
    TfrMXScriptDataset();
    ~TfrMXScriptDataset() override;

    // What a companion shows.
    enum class TTarget { None, Placeholder, Bound };

    // The SQL object's dataset bound, or nullptr.
    dataset::TDataSet* BoundDataSet() const { return bound_; }
    int BoundSlot() const { return boundSlot_; }
    dataset::TDataSet& Placeholder() { return placeholder_; }

    QString DataSourceName() const { return QStringLiteral("S") + Name; }
    QString ReportDataSetName() const { return QStringLiteral("_") + Name; }
    // The datasets the companions show (nullptr for none).
    dataset::TDataSet* DataSourceDataSet() { return targetDataSet(dataSource_); }
    dataset::TDataSet* ReportDataSetDataSet() { return targetDataSet(reportDataSet_); }

    report::TRepDataSet* ReportDataSet() override { return &walk_; }
    void Renamed() override;

protected:
    // Binds the dataset of the SQL object named name (trimmed, upper-cased;
    // none when no such object), without touching the companions.
    void BindByName(const QString& name);
    // Both companions show the bound dataset (or nothing).
    void ShowBound();

private:
    friend class TScriptTableDataSet;
    dataset::TDataSet* targetDataSet(TTarget t) {
        return t == TTarget::Bound ? bound_ : t == TTarget::Placeholder ? &placeholder_ : nullptr;
    }
    void unbind();
    void boundFreed();

    dataset::TDataSet placeholder_;
    TTarget dataSource_ = TTarget::None;
    TTarget reportDataSet_ = TTarget::None;
    dataset::TDataSet* bound_ = nullptr;
    int boundSlot_ = -1;
    QString boundName_; // the SQL object's name as last looked up
    TScriptTableDataSet walk_{*this};
};

class TfrMXScriptTable : public TfrMXScriptDataset {
public:
    static const QString kClassName; // "TfrMXScriptTable"
    QString ClassName() const override { return kClassName; }

    // As last written (ScriptSQLName); empty at creation.
    QString ScriptSQLName;

    void SetProp(const QString& name, const QVariant& value) override;
    QVariant GetProp(const QString& name) override;
    QVariant DoMethod(const QString& name, const QVariant& a1, const QVariant& a2, const QVariant& a3) override;
    void DeclareProps(QList<report::TRepPropDecl>& props) const override;
    void SaveRecord(report::TRepRecordWriter& writer) override;
    void LoadRecord(report::TRepRecordReader& reader) override;
    void AfterLoad() override;
    void DesignerEdit() override;
};

} // namespace tamsel::reports
