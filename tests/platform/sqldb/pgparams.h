// Connection settings for a database of the throwaway PostgreSQL server.
#pragma once

#include "platform/sqldb/drivertype.h"
#include "platform/sqldb/layersettings.h"
#include "support/pgserver.h"

namespace tamsel::test {

inline sqldb::ConnectParams PgParams(const QString& db) {
    PgServer& pg = PgServer::instance();
    return sqldb::readLayerSettings(
               sqldb::dtDOA,
               sqldb::SectionKeys({QStringLiteral("LogonDatabase=%1:%2/%3").arg(pg.host()).arg(pg.port()).arg(db)}))
        .params;
}

}  // namespace tamsel::test
