#include "reports/repdatamd.h"

#include "data/registry.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectnav.h"

#include <QVariantMap>

namespace tamsel::reports {

namespace {

TRepDataMd*& current() {
    static TRepDataMd* module = nullptr;
    return module;
}

// Frees the SQL object of a handle when the scope ends, also on exceptions.
struct SQLObjectGuard {
    int handle = -1;
    ~SQLObjectGuard() {
        if (handle >= 0)
            data::FreeSQL(handle);
    }
};

// Every row of a query on connection 0, each as column name -> value.
QList<TSpellerScaleRow> ReadScaleRows(const QString& objectName, const QString& sql) {
    SQLObjectGuard guard;
    guard.handle = data::CreateSQL(0, 0, objectName, false);
    if (guard.handle < 0)
        throw data::EDataError(QStringLiteral("Cannot create SQL object %1").arg(objectName));
    data::SetSQLText(guard.handle, sql, true);
    data::SQLOpen(guard.handle);
    const dataset::TDataSet& ds = data::SQLObjectOf(guard.handle).DataSet;
    QList<TSpellerScaleRow> rows;
    while (!data::SQLEof(guard.handle)) {
        QVariantMap columns;
        for (int i = 0; i < ds.fieldCount(); ++i) {
            const dataset::TField& f = ds.field(i);
            columns.insert(f.fieldName(), f.value());
        }
        rows << ScaleRowFromRecord(columns);
        data::SQLNext(guard.handle);
    }
    return rows;
}

} // namespace

TRepDataMd::TRepDataMd() : speller_(std::make_unique<TFormatSpeller>()), previous_(current()) {
    current() = this;
}

TRepDataMd::~TRepDataMd() {
    if (current() == this)
        current() = previous_;
}

TRepDataMd* TRepDataMd::Instance() { return current(); }

void TRepDataMd::LoadSpellerScales() {
    speller_ = std::make_unique<TFormatSpeller>();
    const QList<TSpellerScaleRow> money =
        ReadScaleRows(QStringLiteral("MX_SQLMoney"), QStringLiteral("select * from MX_STR where isint=0"));
    const QList<TSpellerScaleRow> integers =
        ReadScaleRows(QStringLiteral("MX_SQLInt"), QStringLiteral("select * from MX_STR where isint=1"));
    speller_->LoadScales(money, integers);
}

} // namespace tamsel::reports
