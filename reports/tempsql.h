// A SQL object of kind 0 on connection 0 for one statement of the report
// module, freed when the scope ends (also on exceptions).
#pragma once

#include "data/registry.h"
#include "data/sqlobject.h"

#include <QString>

namespace tamsel::reports {

class TTempSQL {
public:
    // An empty name gets a generated one; raises when the object cannot be made.
    explicit TTempSQL(const QString& name = QString()) : handle_(data::CreateSQL(0, 0, name, false)) {
        if (handle_ < 0)
            throw data::EDataError(QStringLiteral("Cannot create the SQL object %1").arg(name));
    }
    ~TTempSQL() { data::FreeSQL(handle_); }
    TTempSQL(const TTempSQL&) = delete;
    TTempSQL& operator=(const TTempSQL&) = delete;
    int handle() const { return handle_; }

private:
    int handle_;
};

} // namespace tamsel::reports
