// Report dataset components: non-visual report objects that give a
// template's bands the rows of one of the program's named connections.
//
// Design notes.
// - One component wraps one in-memory dataset (platform/dataset) read by a
//   provider of the database layers (platform/sqldb) from the connection the
//   component is bound to by name: the template stores the name, never the
//   connection, so it runs on whatever connection of that name is open.
//   The binding is weak: a connection freed under a component makes its
//   next open fail with a clear error instead of touching freed memory.
// - Each layer (dbExpress, BDE, Oracle, Advantage, ADO) binds, opens and
//   stores a little differently; the differences are switches on the
//   layer here and in repdsbinding.cpp. The nine registered classes (one
//   table and one query per layer, Oracle only a query) add their property
//   list and their record layout (dbxdatasets.cpp ... adodatasets.cpp).
// - Properties are handled here for every class but only answered when the
//   class lists them (PropertyNames()), so a name a class does not have is
//   ignored on write and reads as Null, as for any unknown name.
// - Report datasets scroll both ways: bands walk them as often as they
//   need (two passes for TOTALPAGES, detail re-walks).
// - Strictness. The designer is lenient: a component that binds nothing
//   stays closed, and errors of the open attempt while a template loads are
//   ignored. A preparation is not: every component that is set active must
//   open then, or the preparation fails with an error naming the component
//   and its connection (BeforePrepare, and Active set while preparing).
//   Open components are opened again when a preparation starts, so that
//   their parameters take the values of that run.
#pragma once

#include "platform/dataset/dataset.h"
#include "platform/report/repdataset.h"
#include "platform/report/repeditors.h"
#include "platform/report/repnonvisual.h"
#include "platform/sqldb/sqlprovider.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tamsel::reports {

enum class TRepDsLayer { Dbx, Bde, Doa, Ads, Ado };
enum class TRepDsKind { Table, Query };

class TMxRepQuerySql;

// An error that already names its component (and connection).
class ERepDataSetError : public report::ERepError {
public:
    using ERepError::ERepError;
};

class TMxRepDataSet : public report::TRepNonVisualObject {
public:
    ~TMxRepDataSet() override;

    TRepDsLayer Layer() const { return layer_; }
    TRepDsKind Kind() const { return kind_; }
    // The driver type of the layer's connections (2 dbExpress, 1 BDE, 4 Oracle, 3 Advantage, 5 ADO).
    int DriverType() const;
    // "Database" or "DatabaseName".
    QString ConnectionProperty() const;

    // The wrapped dataset; its name is the object's name.
    dataset::TDataSet& DataSet() { return dataSet_; }
    const dataset::TDataSet& DataSet() const { return dataSet_; }
    // The companions' component names: "S" and "_" before the dataset's name.
    QString DataSourceName() const { return QLatin1Char('S') + dataSet_.name; }
    QString ReportDataSetName() const { return QLatin1Char('_') + dataSet_.name; }

    // The text last given to the connection property.
    const QString& ConnectionName() const { return connectionName_; }
    // A connection is attached (and not freed).
    bool Attached() const;
    // Queries: SQL lines and (but for Oracle) parameters and their
    // expressions; null for tables.
    TMxRepQuerySql* QuerySql() { return query_.get(); }

    // The frame.
    void SetProp(const QString& name, const QVariant& value) override;
    QVariant GetProp(const QString& name) override;
    QVariant DoMethod(const QString& name, const QVariant& a1, const QVariant& a2, const QVariant& a3) override;
    void DeclareProps(QList<report::TRepPropDecl>& props) const override;
    void AfterLoad() override;
    void DesignerEdit() override;
    bool EditProperty(const QString& name) override;
    // The Oracle query's variables editor (doaquery.cpp); nothing elsewhere.
    virtual void RunVariablesEditor() {}
    void Renamed() override { dataSet_.name = Name; }
    report::TRepDataSet* ReportDataSet() override { return &companion_; }
    void BeforePrepare() override;
    // A component the preparation opened is closed again: a preview from the
    // designer leaves the template's queries as they were (a save after it
    // stores them as they were, not open).
    void AfterPrepare() override;

    // Opens for a band: bound and opened as a preparation demands.
    void OpenForReport();
    // A preparation links the master named again (the scripts' SQL objects
    // may be new); a name that finds no dataset stops it with an error
    // naming the component and the name.
    void ResolveMasterForReport();

protected:
    TMxRepDataSet(TRepDsLayer layer, TRepDsKind kind);

    // The properties of the class after Name and Restrictions, in the
    // inspector's order; CommonPropertyNames() gives the layer's shared ones.
    virtual QStringList PropertyNames() const = 0;
    QStringList CommonPropertyNames() const;
    // The common ones, then DataSource, Params, SQL and SQL.Count.
    QStringList QueryPropertyNames() const;
    bool Has(const QString& upperName) const;

    // Record pieces the classes put together in their own order.
    void ReadConnection(report::TRepRecordReader& r);
    // The value the connection property reads (what records store).
    QString ConnectionValue() const;
    void WriteFilter(report::TRepRecordWriter& w) const { w.WriteString(dataSet_.filter()); }
    void ReadFilter(report::TRepRecordReader& r);
    // The master (tables) or data-source (queries) name under its deferred key.
    void ReadMasterName(report::TRepRecordReader& r, const QString& key);
    void WriteOpenFlag(report::TRepRecordWriter& w) const { w.WriteBool(dataSet_.active()); }
    void ReadOpenFlag(report::TRepRecordReader& r);
    void WriteFields(report::TRepRecordWriter& w);
    // version: the record's major * 10 + minor, read by the BDE members
    // only (others pass -1: the current form).
    void ReadFields(report::TRepRecordReader& r, int version = -1);
    // The final step of every read: open or close as recorded, errors ignored.
    void FinishRead();
    // Runs a class's reader: errors of the layers become report errors.
    void GuardedRead(const std::function<void()>& read);
    // The record of the dbExpress, BDE, Advantage and ADO queries:
    // connection, filter (not dbExpress), data-source name, SQL lines, the
    // integer source table type (Advantage), open, EnableBCD (ADO), the
    // persistent fields and the parameters.
    void SaveQueryRecord(report::TRepRecordWriter& w);
    void LoadQueryRecord(report::TRepRecordReader& r);
    // The record the BDE and ADO tables share: connection, filter, index
    // name, master fields, master name, table name, open, EnableBCD (ADO),
    // the persistent fields.
    void SaveTableRecord(report::TRepRecordWriter& w);
    void LoadTableRecord(report::TRepRecordReader& r);
    int RecordVersion() const { return VersionMajor * 10 + VersionMinor; }
    // ADO records of this object version and older have no EnableBCD byte.
    static constexpr int kAdoLastVersionWithoutBCD = 21;
    // Links to the master named (tables by masterFieldsText_, queries by parameters).
    void SetMaster(const QString& name);
    // The master or data-source name as read and stored.
    QString MasterReadName() const;
    void SetTableName(const QString& name) {
        tableName_ = name.trimmed();
        SetCommand(tableName_);
    }
    // A new statement or table: the field definitions of the old one no
    // longer describe a closed dataset, which learns its fields again when
    // it is opened or asked for them (the field-link editor of a detail).
    void SetCommand(const QString& text);

    // Table settings.
    QString tableName_;
    QString indexName_;
    QString masterName_; // the last master or data-source name given
    bool scoped_ = false, sequenced_ = false;
    QString scopeBegin_, scopeEnd_;
    int tableType_ = 0;
    bool enableBCD_ = false;
    std::unique_ptr<TMxRepQuerySql> query_;
    QString masterFieldsText_;
    // Oracle variables: the type code of each declared name.
    std::vector<std::pair<QString, int>> oracleTypes_;

private:
    friend class TMxRepQuerySql;
    class TProvider;
    class TCompanion : public report::TRepDataSet {
    public:
        explicit TCompanion(TMxRepDataSet& owner) : o_(owner) {}
        void Open() override { o_.OpenForReport(); }
        void First() override;
        void Next() override;
        bool Eof() const override;
        QStringList FieldNames() const override;
        bool HasField(const QString& name) const override;
        QVariant FieldValue(const QString& name) const override;

    private:
        TMxRepDataSet& o_;
    };

    // Binding (repdsbinding.cpp).
    int AcceptedSlot(const QString& name) const;
    void SetConnectionName(const QString& name);
    void Bind();
    // strict: a component that binds nothing fails instead of staying closed.
    void SetActive(bool value, bool strict);
    sqldb::Connection& ResolveConnection();
    void Open();
    // Runs work; an error of the layers below becomes an error naming the component.
    template <class F> auto Guarded(F work) const -> decltype(work()) {
        try {
            return work();
        } catch (const std::exception& e) {
            Fail(e);
        }
    }
    [[noreturn]] void Fail(const std::exception& e) const;
    [[noreturn]] void FailUnbound() const;
    QString Describe() const;

    // Properties and references.
    void ApplyIndexName();
    void ApplyScope();
    QStringList IndexNames() const;
    QStringList TableNames() const;
    void BeforeOpen();
    void AfterLoadRows();
    void RunFieldsEditor();
    void RunMasterFieldsEditor();
    // Fields as the field editor shows them, and the persistent fields made
    // from the edited list (repdsfields.cpp).
    QList<report::TRepFieldInfo> FieldDefInfos(const dataset::TFieldDefs& defs) const;
    void SetPersistentFields(const QList<report::TRepFieldInfo>& fields);
    // The link to the master's fields (repdslinks.cpp): the table's key
    // (the fields of its index name, else its index field names; none when
    // it has neither), the links MasterFields makes over that key, and the
    // links the field-link editor gave set as MasterFields (a dbExpress
    // table taking the linked fields as its key when they are not its key's
    // leading fields; other layers refuse such links with an error).
    QStringList IndexKeyFields();
    QList<report::TRepFieldLink> FieldLinks(const QStringList& key) const;
    void SetFieldLinks(const QList<report::TRepFieldLink>& links, const QStringList& key);
    // The fields of a dataset (one never opened is opened to learn them).
    static QStringList FieldNamesOf(dataset::TDataSet& ds);

    TRepDsLayer layer_;
    TRepDsKind kind_;
    dataset::TDataSet dataSet_;
    std::unique_ptr<TProvider> provider_;
    TCompanion companion_{*this};

    QString connectionName_;
    QString databaseName_; // BDE: the database the dataset resolves; Advantage: the connection name
    std::weak_ptr<sqldb::Connection> connection_;
    bool attached_ = false;
    QString attachedName_; // the connection attached, for messages
    bool wantActive_ = false;
    // The state BeforePrepare found, which AfterPrepare restores.
    struct TBeforePreparing {
        bool active = false;
        bool wanted = false;
    };
    std::optional<TBeforePreparing> beforePreparing_;
};

} // namespace tamsel::reports
