// TScopedSQL: a SQL object for the statements of one scope, freed when the
// scope ends, whatever happens inside. Without arguments it is a nameless
// object of the connection's native query kind on connection 0.
#pragma once

#include "data/registry.h"
#include "data/sqlobject.h"

#include <QString>

namespace tamsel::data {

// Why a SQL object on that connection (with that name, when one is given)
// could not be made: no connection there, or the name or the slots.
QString CreateSQLFailureText(int connection, const QString& name = QString());

class TScopedSQL {
public:
    // Raises when the object cannot be created (no such connection, the
    // name taken, or every slot taken): with failureText when the caller
    // gives its own words for what the object was for, else a general text.
    explicit TScopedSQL(int connection = 0, int kind = oUniQuery, const QString& name = QString(),
                        const QString& failureText = QString())
        : handle_(CreateSQL(connection, kind, name, false)) {
        if (handle_ < 0)
            throw EDataError(failureText.isEmpty() ? CreateSQLFailureText(connection, name) : failureText);
    }
    // A named object on connection 0; an empty name gets a generated one.
    explicit TScopedSQL(const QString& name) : TScopedSQL(0, oUniQuery, name) {}
    ~TScopedSQL() {
        try {
            FreeSQL(handle_);
        } catch (...) {
        }
    }
    TScopedSQL(const TScopedSQL&) = delete;
    TScopedSQL& operator=(const TScopedSQL&) = delete;
    int Handle() const { return handle_; }

private:
    int handle_;
};

} // namespace tamsel::data
