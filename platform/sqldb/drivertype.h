// The five database layers a connection section may describe, numbered as the
// scripts number them.
#pragma once

namespace tamsel::sqldb {

enum DriverType : int {
    dtNone = 0,
    dtBDE = 1,       // keys of the Borland Database Engine; SQLite by default
    dtDbExpress = 2, // the drivers-file section names the Qt driver
    dtADS = 3,       // Advantage: SQLite on the connection path
    dtDOA = 4,       // Direct Oracle Access: PostgreSQL
    dtADO = 5,       // ADO: ODBC for the MSDASQL provider
};

inline bool isDriverType(int t) { return t >= dtBDE && t <= dtADO; }

} // namespace tamsel::sqldb
