// Test helpers: a provider that fills a dataset from literal rows, and a
// writer that records (or refuses) the changes handed to it.
#pragma once

#include "platform/dataset/dataset.h"

#include <QVariant>
#include <vector>

namespace tamsel::dataset::test {

struct MemColumn {
    QString name;
    TFieldDataType type;
};

class MemProvider : public TDataSetProvider {
public:
    std::vector<MemColumn> columns;
    std::vector<std::vector<QVariant>> rows;
    int opens = 0;
    int executes = 0;

    void openDataSet(TDataSet& ds) override {
        ++opens;
        ds.fieldDefs().clear();
        for (const MemColumn& c : columns) ds.fieldDefs().add(c.name, c.type);
        ds.beginLoad();
        for (const auto& r : rows) {
            QVariant* cells = ds.appendLoadRow();
            for (size_t i = 0; i < r.size(); ++i) cells[i] = r[i];
        }
    }
    void executeDataSet(TDataSet& ds) override {
        ++executes;
        // An OUT parameter gets its value from the "call".
        if (TParam* p = ds.params().findParam("RESULT")) p->setValue(42);
    }
};

class RecordingWriter : public TDataSetWriter {
public:
    std::vector<TRowUpdate> updates;
    int refuseFrom = -1;  // refuse every update from this count on
    QVariant generatedId;  // put into the first field of inserts when valid

    void applyUpdate(TDataSet&, TRowUpdate& u) override {
        if (refuseFrom >= 0 && int(updates.size()) >= refuseFrom) throw DatasetError("refused by server");
        if (u.kind == TUpdateKind::ukInsert && generatedId.isValid()) u.newValues[0] = generatedId;
        updates.push_back(u);
    }
    // A batch that is rolled back takes its updates with it, as a database
    // transaction would.
    void beginBatch() override { batchStart = updates.size(); }
    void rollbackBatch() noexcept override {
        updates.resize(batchStart);
        ++rollbacks;
    }
    size_t batchStart = 0;
    int rollbacks = 0;
};

// ID integer, NAME string, PRICE currency, BORN date: five people.
inline void FillPeople(MemProvider& p) {
    p.columns = {{"ID", ftInteger}, {"NAME", ftString}, {"PRICE", ftCurrency}, {"BORN", ftDate}};
    p.rows = {
        {1, "anna", 10.5, QDate(1990, 1, 5)},
        {2, "Boris", 3.25, QDate(1985, 6, 1)},
        {3, "clara", QVariant(), QDate(2001, 12, 31)},
        {4, "Anna", 7.0, QVariant()},
        {5, "dmitry", 3.25, QDate(1990, 1, 5)},
    };
}

// The ID column of the records in view order.
inline std::vector<int> Ids(TDataSet& ds) {
    std::vector<int> ids;
    const TBookmark keep = ds.bookmark();
    for (ds.first(); !ds.eof(); ds.next()) ids.push_back(int(ds.fieldByName("ID").asInteger()));
    if (ds.bookmarkValid(keep)) ds.gotoBookmark(keep);
    return ids;
}

// An open dataset of FillPeople's rows (with a recording writer when
// withWriter is on, keyed on ID).
class PeopleDataSet {
public:
    explicit PeopleDataSet(bool withWriter = false) {
        FillPeople(provider);
        ds.setProvider(&provider);
        if (withWriter) {
            ds.setWriter(&writer);
            ds.setKeyFields({"ID"});
        }
        ds.open();
    }
    MemProvider provider;
    RecordingWriter writer;
    TDataSet ds;
};

}  // namespace tamsel::dataset::test
