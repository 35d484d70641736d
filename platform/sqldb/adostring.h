// ADO connection strings and their ODBC form.
//
// An ADO connection string is a list of attribute=value pairs separated by
// ";". A value may be quoted with double or single quotes (the quote doubled
// inside), which is how a value may hold ";" or "=". The MSDASQL provider
// hands the attributes to ODBC; here they go to Qt's ODBC driver as an ODBC
// connection string, whose values are quoted with braces.
#pragma once

#include <QString>
#include <utility>
#include <vector>

namespace tamsel::sqldb {

using Attributes = std::vector<std::pair<QString, QString>>;

// Splits an ADO connection string; quoted values come back unquoted.
Attributes parseAdoString(const QString& text);

// Quotes a value for an ADO connection string so that it stays one value
// whatever it holds.
QString quoteAdoValue(const QString& value);

// The value of an attribute (any case), or empty.
QString adoAttribute(const Attributes& attrs, const QString& name);

// True when the provider names MSDASQL (any version suffix).
bool isOdbcProvider(const QString& provider);

// The ODBC connection string for an MSDASQL connection string: Provider
// dropped, "Data Source" as DSN, "User ID" as UID, "Password" as PWD, the
// content of "Extended Properties" taken as ODBC attributes, the rest as is;
// every value brace-quoted when it needs it.
QString adoToOdbc(const QString& adoString);

} // namespace tamsel::sqldb
