// TScopedSQL: a nameless SQL object of kind 0 (the connection's native
// query) that is freed when the scope ends, whatever happens inside.
#pragma once

#include "data/registry.h"
#include "data/sqlobject.h"

namespace tamsel::data {

class TScopedSQL {
public:
    // Raises when the object cannot be created (no such connection, or
    // every slot taken).
    explicit TScopedSQL(int connection = 0) : handle_(CreateSQL(connection, 0, QString(), false)) {
        if (handle_ < 0)
            throw EDataError(QStringLiteral("No free SQL object"));
    }
    ~TScopedSQL() { FreeSQL(handle_); }
    TScopedSQL(const TScopedSQL&) = delete;
    TScopedSQL& operator=(const TScopedSQL&) = delete;
    int Handle() const { return handle_; }

private:
    int handle_;
};

} // namespace tamsel::data
