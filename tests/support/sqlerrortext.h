// The message of the SqlError a piece of work raises, for tests that
// compare what a database layer reports.
#pragma once

#include "platform/sqldb/sqlerror.h"

#include <QString>
#include <functional>

namespace tamsel::test {

// The message, or "<no error>" when the work raised none.
inline QString SqlErrorText(const std::function<void()>& work) {
    try {
        work();
    } catch (const sqldb::SqlError& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

} // namespace tamsel::test
