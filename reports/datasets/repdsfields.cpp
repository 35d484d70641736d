// The persistent-fields list in a component's record.
//
//   word   field count N
//   N x    byte field type (0..37); string name; Boolean lookup flag;
//          word size; lookup fields add four strings: key fields, lookup
//          dataset name, lookup key fields, lookup result field
//
// Records of BDE components of object version 1.1 to 2.0 give the type as
// an old code (translated below); those of version 1.0 and older hold
// entries of another form, read and dropped.
#include "platform/report/reptemplate.h"
#include "reports/datasets/mxrepdataset.h"
#include "reports/datasets/repdsfinder.h"

namespace tamsel::reports {

using namespace tamsel::dataset;

namespace {

constexpr TFieldDataType kOldFieldTypes[] = {ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat,
                                             ftCurrency, ftDate,   ftTime,    ftBlob, ftDateTime};

TFieldDataType oldFieldType(int code) {
    return code >= 0 && code < int(std::size(kOldFieldTypes)) ? kOldFieldTypes[code] : ftUnknown;
}

} // namespace

void TMxRepDataSet::WriteFields(report::TRepRecordWriter& w) {
    // The list is written with the dataset closed; an open one opens again
    // afterwards (a failure to do so leaves it closed, the save goes on).
    struct Reopen {
        TDataSet& ds;
        bool wasOpen;
        ~Reopen() {
            if (!wasOpen)
                return;
            try {
                ds.open();
            } catch (const std::exception&) {
            }
        }
    } reopen{dataSet_, dataSet_.active()};
    dataSet_.close();
    const TFieldDefs& defs = dataSet_.persistentFields();
    w.WriteWord(quint16(defs.count()));
    for (int i = 0; i < defs.count(); ++i) {
        const TFieldDef& d = defs.at(i);
        const bool lookup = d.kind == TFieldKind::fkLookup;
        w.WriteByte(quint8(d.dataType));
        w.WriteString(d.name);
        w.WriteBool(lookup);
        w.WriteWord(quint16(d.size));
        if (!lookup)
            continue;
        w.WriteString(d.keyFields);
        // A lookup dataset that is not there keeps the name it was given.
        w.WriteString(d.lookupDataSet ? DataSetReferenceName(Report(), d.lookupDataSet)
                                      : Deferred(QLatin1Char('.') + d.name).toString());
        w.WriteString(d.lookupKeyFields);
        w.WriteString(d.lookupResultField);
    }
}

void TMxRepDataSet::ReadFields(report::TRepRecordReader& r, int version) {
    const int count = r.ReadWord();
    TFieldDefs& defs = dataSet_.persistentFields();
    for (int i = 0; i < count; ++i) {
        if (version >= 0 && version <= 10) {
            const int kind = r.ReadByte();
            r.ReadString();
            if (kind == 1) {
                r.ReadByte();
                r.ReadWord();
                for (int k = 0; k < 4; ++k)
                    r.ReadString();
            }
            continue;
        }
        int type = r.ReadByte();
        if (version > 10 && version <= 20)
            type = oldFieldType(type);
        const QString name = r.ReadString();
        const bool lookup = r.ReadBool();
        const int size = r.ReadWord();
        TFieldDef& d = defs.add(name, TFieldDataType(type), size, false, lookup ? TFieldKind::fkLookup : TFieldKind::fkData);
        if (!lookup)
            continue;
        d.keyFields = r.ReadString();
        const QString lookupName = r.ReadString();
        d.lookupKeyFields = r.ReadString();
        d.lookupResultField = r.ReadString();
        // The lookup dataset may come later in the template: after-load sets it again.
        PutDeferred(QLatin1Char('.') + d.name, lookupName);
        dataSet_.setLookupDataSet(name, FindReferencedDataSet(Report(), lookupName));
    }
}

} // namespace tamsel::reports

namespace tamsel::reports {

// ---- the field editor's lists ----------------------------------------------

QList<report::TRepFieldInfo> TMxRepDataSet::FieldDefInfos(const TFieldDefs& defs) const {
    QList<report::TRepFieldInfo> out;
    for (const TFieldDef& d : defs.list()) {
        report::TRepFieldInfo f;
        f.Name = d.name;
        f.DataType = int(d.dataType);
        f.Size = d.size;
        f.Lookup = d.kind == TFieldKind::fkLookup;
        if (f.Lookup) {
            f.KeyFields = d.keyFields;
            f.LookupDataSet = d.lookupDataSet ? DataSetReferenceName(Report(), d.lookupDataSet)
                                              : Deferred(QLatin1Char('.') + d.name).toString();
            f.LookupKeyFields = d.lookupKeyFields;
            f.LookupResultField = d.lookupResultField;
        }
        out << f;
    }
    return out;
}

void TMxRepDataSet::SetPersistentFields(const QList<report::TRepFieldInfo>& fields) {
    TFieldDefs defs;
    for (const report::TRepFieldInfo& f : fields) {
        TFieldDef& d = defs.add(f.Name, TFieldDataType(f.DataType), f.Size, false,
                                f.Lookup ? TFieldKind::fkLookup : TFieldKind::fkData);
        if (!f.Lookup)
            continue;
        d.keyFields = f.KeyFields;
        d.lookupKeyFields = f.LookupKeyFields;
        d.lookupResultField = f.LookupResultField;
    }
    dataSet_.persistentFields() = defs;
    // Lookup datasets are found by name, as when a template is read.
    for (const report::TRepFieldInfo& f : fields)
        if (f.Lookup) {
            PutDeferred(QLatin1Char('.') + f.Name, f.LookupDataSet);
            dataSet_.setLookupDataSet(f.Name, FindReferencedDataSet(Report(), f.LookupDataSet));
        }
}

QStringList TMxRepDataSet::FieldNamesOf(TDataSet& ds) {
    if (ds.active())
        return ds.fieldNames();
    // A dataset never opened knows no fields yet: it is opened to learn them.
    if (ds.fieldDefs().count() == 0) {
        try {
            ds.open();
            const QStringList names = ds.fieldNames();
            ds.close();
            return names;
        } catch (const std::exception&) {
            ds.close();
            return {};
        }
    }
    QStringList names;
    for (const TFieldDef& d : ds.fieldDefs().list())
        names << d.name;
    return names;
}

} // namespace tamsel::reports
