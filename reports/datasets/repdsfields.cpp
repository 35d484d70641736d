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
