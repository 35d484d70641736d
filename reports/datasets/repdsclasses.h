// The nine registered report dataset classes and their layer bases.
//
// Each registered class gives its property list and its record layout
// (after the frame's common fields); everything else is the common frame
// (mxrepdataset.h). The bases are never registered nor made on their own.
#pragma once

#include "reports/datasets/mxrepdataset.h"

namespace tamsel::reports {

// ---- dbExpress (dbxdatasets.cpp) ---------------------------------------------

class TfrMXDBXDataset : public TMxRepDataSet {
protected:
    explicit TfrMXDBXDataset(TRepDsKind kind) : TMxRepDataSet(TRepDsLayer::Dbx, kind) {}
};

class TfrMXDBXTable : public TfrMXDBXDataset {
public:
    TfrMXDBXTable() : TfrMXDBXDataset(TRepDsKind::Table) {}
    QString ClassName() const override { return QStringLiteral("TfrMXDBXTable"); }
    void SaveRecord(report::TRepRecordWriter& w) override;
    void LoadRecord(report::TRepRecordReader& r) override;

protected:
    QStringList PropertyNames() const override;
};

class TfrMXDBXQuery : public TfrMXDBXDataset {
public:
    TfrMXDBXQuery() : TfrMXDBXDataset(TRepDsKind::Query) {}
    QString ClassName() const override { return QStringLiteral("TfrMXDBXQuery"); }
    void SaveRecord(report::TRepRecordWriter& w) override;
    void LoadRecord(report::TRepRecordReader& r) override;

protected:
    QStringList PropertyNames() const override;
};

// ---- BDE (bdedatasets.cpp) ------------------------------------------------------

class TfrMXBDEDataset : public TMxRepDataSet {
protected:
    explicit TfrMXBDEDataset(TRepDsKind kind) : TMxRepDataSet(TRepDsLayer::Bde, kind) {}
};

class TfrMXBDETable : public TfrMXBDEDataset {
public:
    TfrMXBDETable() : TfrMXBDEDataset(TRepDsKind::Table) {}
    QString ClassName() const override { return QStringLiteral("TfrMXBDETable"); }
    void SaveRecord(report::TRepRecordWriter& w) override;
    void LoadRecord(report::TRepRecordReader& r) override;

protected:
    QStringList PropertyNames() const override;
};

class TfrMXBDEQuery : public TfrMXBDEDataset {
public:
    TfrMXBDEQuery() : TfrMXBDEDataset(TRepDsKind::Query) {}
    QString ClassName() const override { return QStringLiteral("TfrMXBDEQuery"); }
    void SaveRecord(report::TRepRecordWriter& w) override;
    void LoadRecord(report::TRepRecordReader& r) override;

protected:
    QStringList PropertyNames() const override;
};

// ---- Oracle (doaquery.cpp) ---------------------------------------------------------

class TfrMXDOADataset : public TMxRepDataSet {
protected:
    explicit TfrMXDOADataset(TRepDsKind kind) : TMxRepDataSet(TRepDsLayer::Doa, kind) {}
};

// Oracle type codes of the variables that carry no value in a record.
bool OracleTypeWithoutValue(int code);
// The dataset type of an Oracle variable type code.
dataset::TFieldDataType OracleVariableFieldType(int code);

class TfrMxDOAQuery : public TfrMXDOADataset {
public:
    TfrMxDOAQuery() : TfrMXDOADataset(TRepDsKind::Query) {}
    QString ClassName() const override { return QStringLiteral("TfrMxDOAQuery"); }
    void SaveRecord(report::TRepRecordWriter& w) override;
    void LoadRecord(report::TRepRecordReader& r) override;

    // Declares a variable (a parameter of the dataset) of an Oracle type.
    dataset::TParam& DeclareVariable(const QString& name, int oracleType);
    int OracleVariableType(const QString& name) const;
    // The variables editor: the list it gives back replaces the variables.
    void RunVariablesEditor() override;

protected:
    QStringList PropertyNames() const override;

private:
    void WriteVariables(report::TRepRecordWriter& w) const;
    void ReadVariables(report::TRepRecordReader& r);
};

// ---- Advantage (adsdatasets.cpp) ------------------------------------------------

class TfrMXADSDataset : public TMxRepDataSet {
protected:
    explicit TfrMXADSDataset(TRepDsKind kind) : TMxRepDataSet(TRepDsLayer::Ads, kind) {}
};

class TfrMXADSTable : public TfrMXADSDataset {
public:
    TfrMXADSTable() : TfrMXADSDataset(TRepDsKind::Table) {}
    QString ClassName() const override { return QStringLiteral("TfrMXADSTable"); }
    void SaveRecord(report::TRepRecordWriter& w) override;
    void LoadRecord(report::TRepRecordReader& r) override;

protected:
    QStringList PropertyNames() const override;
};

class TfrMXADSQuery : public TfrMXADSDataset {
public:
    TfrMXADSQuery() : TfrMXADSDataset(TRepDsKind::Query) {}
    QString ClassName() const override { return QStringLiteral("TfrMXADSQuery"); }
    void SaveRecord(report::TRepRecordWriter& w) override;
    void LoadRecord(report::TRepRecordReader& r) override;
    // The inspector offers what the record keeps: not the scope settings,
    // which a script may still set while a report runs.
    void DeclareProps(QList<report::TRepPropDecl>& props) const override;

protected:
    QStringList PropertyNames() const override;
};

// ---- ADO (adodatasets.cpp) --------------------------------------------------------

class TMxfrADODataset : public TMxRepDataSet {
protected:
    explicit TMxfrADODataset(TRepDsKind kind) : TMxRepDataSet(TRepDsLayer::Ado, kind) {}
};

class TMxfrADOTable : public TMxfrADODataset {
public:
    TMxfrADOTable() : TMxfrADODataset(TRepDsKind::Table) {}
    QString ClassName() const override { return QStringLiteral("TMxfrADOTable"); }
    void SaveRecord(report::TRepRecordWriter& w) override;
    void LoadRecord(report::TRepRecordReader& r) override;

protected:
    QStringList PropertyNames() const override;
};

class TMxfrADOQuery : public TMxfrADODataset {
public:
    TMxfrADOQuery() : TMxfrADODataset(TRepDsKind::Query) {}
    QString ClassName() const override { return QStringLiteral("TMxfrADOQuery"); }
    void SaveRecord(report::TRepRecordWriter& w) override;
    void LoadRecord(report::TRepRecordReader& r) override;

protected:
    QStringList PropertyNames() const override;
};

} // namespace tamsel::reports
