// Binding report dataset components to connections of the connection table
// by name, per layer, and opening them.
//
//   layer      accepts                     binding
//   dbExpress  a slot of driver type 2     the slot's connection (none otherwise)
//   BDE        a slot of driver type 1     the slot's database (its section name)
//   Oracle     a slot of driver type 4     the slot's session (none otherwise)
//   Advantage  (no look-up)                the name itself, resolved at open
//   ADO        a slot of driver type 5     the slot's connection (none otherwise)
//
// Connections are held weakly: a connection freed after binding makes the
// next open fail with "... has been freed".
#include "data/connection.h"
#include "data/datamd.h"
#include "platform/report/reptemplate.h"
#include "reports/datasets/mxrepdataset.h"

#include <stdexcept>

namespace tamsel::reports {

namespace {

QString layerName(TRepDsLayer layer) {
    switch (layer) {
    case TRepDsLayer::Dbx: return QStringLiteral("dbExpress");
    case TRepDsLayer::Bde: return QStringLiteral("BDE");
    case TRepDsLayer::Doa: return QStringLiteral("Oracle");
    case TRepDsLayer::Ads: return QStringLiteral("Advantage");
    case TRepDsLayer::Ado: return QStringLiteral("ADO");
    }
    return {};
}

[[noreturn]] void raise(const QString& message) { throw std::runtime_error(message.toStdString()); }

} // namespace

int TMxRepDataSet::DriverType() const {
    switch (layer_) {
    case TRepDsLayer::Bde: return 1;
    case TRepDsLayer::Dbx: return 2;
    case TRepDsLayer::Ads: return 3;
    case TRepDsLayer::Doa: return 4;
    case TRepDsLayer::Ado: return 5;
    }
    return 0;
}

QString TMxRepDataSet::ConnectionProperty() const {
    return layer_ == TRepDsLayer::Dbx || layer_ == TRepDsLayer::Ado ? QStringLiteral("Database")
                                                                    : QStringLiteral("DatabaseName");
}

QString TMxRepDataSet::ConnectionValue() const {
    return layer_ == TRepDsLayer::Bde ? databaseName_ : connectionName_;
}

bool TMxRepDataSet::Attached() const { return attached_ && !connection_.expired(); }

int TMxRepDataSet::AcceptedSlot(const QString& name) const {
    data::TDataMd* md = data::TDataMd::Instance();
    if (!md)
        return -1;
    const int h = data::FindConnectionByName(name);
    if (h >= 0 && md->Connections[h].DriverType == DriverType() && md->Connections[h].Connection)
        return h;
    if (layer_ == TRepDsLayer::Bde && !name.trimmed().isEmpty())
        // A BDE dataset names its database: the section a connection was made from.
        for (int i = 0; i < data::RegistrySize; ++i) {
            const data::TConnectionEntry& e = md->Connections[i];
            if (!e.Name.isEmpty() && e.DriverType == 1 && e.Connection &&
                e.DataName.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
                return i;
        }
    return -1;
}

void TMxRepDataSet::Bind() {
    const int h = AcceptedSlot(layer_ == TRepDsLayer::Bde ? databaseName_ : connectionName_);
    if (layer_ == TRepDsLayer::Ads) {
        databaseName_ = connectionName_;
        return;
    }
    if (h < 0) {
        if (layer_ != TRepDsLayer::Bde) {
            attached_ = false;
            connection_.reset();
        }
        return;
    }
    const data::TConnectionEntry& e = data::DataMd().Connections[h];
    connection_ = e.Connection;
    attached_ = true;
    attachedName_ = e.Name;
    if (layer_ == TRepDsLayer::Bde)
        databaseName_ = e.DataName;
}

void TMxRepDataSet::SetConnectionName(const QString& name) {
    switch (layer_) {
    case TRepDsLayer::Dbx:
    case TRepDsLayer::Doa:
        connectionName_ = name;
        Bind();
        break;
    case TRepDsLayer::Bde:
        dataSet_.close();
        connectionName_ = name;
        // Without a connection of that name the text is the database name
        // the open looks for (and what the template keeps).
        databaseName_ = name;
        attached_ = false;
        connection_.reset();
        Bind();
        break;
    case TRepDsLayer::Ads:
    case TRepDsLayer::Ado:
        dataSet_.close();
        connectionName_ = name;
        Bind();
        break;
    }
}

void TMxRepDataSet::ReadConnection(report::TRepRecordReader& r) {
    const QString name = r.ReadString();
    switch (layer_) {
    case TRepDsLayer::Dbx:
        PutDeferred(QStringLiteral("DataBase"), name);
        SetProp(QStringLiteral("Database"), name);
        Bind();
        break;
    case TRepDsLayer::Ado:
        PutDeferred(QStringLiteral("DataBase"), name);
        SetProp(QStringLiteral("Database"), name);
        break;
    case TRepDsLayer::Doa:
        PutDeferred(QStringLiteral("DATABASENAME"), name);
        SetProp(QStringLiteral("DatabaseName"), name);
        break;
    case TRepDsLayer::Bde:
    case TRepDsLayer::Ads:
        SetConnectionName(name);
        break;
    }
}

sqldb::Connection& TMxRepDataSet::ResolveConnection() {
    data::TDataMd* md = data::TDataMd::Instance();
    if (layer_ == TRepDsLayer::Ads || (layer_ == TRepDsLayer::Bde && !Attached())) {
        const QString name = databaseName_.trimmed();
        if (name.isEmpty())
            raise(QStringLiteral("не задано имя базы данных"));
        if (layer_ == TRepDsLayer::Ads) {
            // The Advantage layer finds the connection named like the database.
            const int h = md ? data::FindConnectionByName(name) : -1;
            if (h < 0 || md->Connections[h].DriverType != 3 || !md->Connections[h].Connection)
                raise(QStringLiteral("нет соединения Advantage с именем \"%1\"").arg(name));
            return *md->Connections[h].Connection;
        }
        Bind();
        if (!Attached())
            raise(QStringLiteral("нет базы данных BDE с именем \"%1\"").arg(name));
    }
    if (!attached_)
        raise(layer_ == TRepDsLayer::Doa ? QStringLiteral("у запроса нет сессии Oracle")
                                         : QStringLiteral("у набора данных нет соединения"));
    std::shared_ptr<sqldb::Connection> c = connection_.lock();
    if (!c)
        raise(QStringLiteral("соединение %1 уже освобождено").arg(attachedName_));
    return *c;
}

void TMxRepDataSet::SetActive(bool value, bool strict) {
    wantActive_ = value;
    if (!value) {
        dataSet_.close();
        return;
    }
    if (dataSet_.active())
        return;
    switch (layer_) {
    case TRepDsLayer::Dbx:
    case TRepDsLayer::Ado:
        if (!Attached())
            Bind();
        if (!Attached()) {
            // The designer leaves an unbound component closed; a report being
            // prepared must not come out empty as if there were no data.
            if (strict)
                FailUnbound();
            return;
        }
        break;
    case TRepDsLayer::Bde:
    case TRepDsLayer::Doa:
        if (!Attached() && AcceptedSlot(layer_ == TRepDsLayer::Bde ? databaseName_ : connectionName_) >= 0)
            Bind();
        break;
    case TRepDsLayer::Ads:
        databaseName_ = connectionName_;
        break;
    }
    Open();
}

void TMxRepDataSet::Open() {
    Guarded([this] { dataSet_.open(); });
}

QString TMxRepDataSet::Describe() const {
    return QStringLiteral("%1 (соединение %2 \"%3\")").arg(Name, layerName(layer_), ConnectionValue());
}

void TMxRepDataSet::Fail(const std::exception& e) const {
    if (auto* named = dynamic_cast<const ERepDataSetError*>(&e))
        throw *named;
    throw ERepDataSetError(Describe() + QStringLiteral(": ") + report::ErrorText(e));
}

void TMxRepDataSet::FailUnbound() const {
    if (connectionName_.trimmed().isEmpty())
        throw ERepDataSetError(QStringLiteral("%1: не задано соединение %2").arg(Name, layerName(layer_)));
    throw ERepDataSetError(
        QStringLiteral("%1: нет соединения %2 с именем \"%3\"").arg(Name, layerName(layer_), connectionName_));
}

} // namespace tamsel::reports
