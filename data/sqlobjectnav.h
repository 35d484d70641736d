// Record-level operations on SQL objects: navigation, filters, locate,
// indexes, editing and cached updates. Each works on the object's dataset
// for the kinds that have the operation and does nothing for the others.
#pragma once

#include <QString>
#include <QVariant>

namespace tamsel::data {

void SQLNext(int handle);
void SQLLast(int handle);
void SQLPrior(int handle);
void SQLFirst(int handle);
bool SQLEof(int handle);
int SQLRecordCount(int handle);
int SQLRecNo(int handle);
void SQLSetRecNo(int handle, int recNo);

// The text passes ToDatabaseText on the way in and FromDatabaseText back.
void SetFilter(int handle, const QString& filter);
QString GetFilterExpr(int handle);
void CancelFilter(int handle);
void RestoreFilter(int handle);

// A text key value passes ToDatabaseText; IsCase asks for a comparison that
// ignores case, IsPart for matching the beginning of the key.
bool SQLLocate(int handle, const QString& keyFields, const QVariant& keyValue, bool isCase, bool isPart);

void SetIndexName(int handle, const QString& name);
QString GetIndexName(int handle);
void SetIndexFields(int handle, const QString& fields);
QString GetIndexFields(int handle);
void AddIndex(int handle, const QString& name, const QString& fields, bool descending, bool caseInsensitive,
              const QString& descFields);

void SQLAppend(int handle);
void SQLPost(int handle);
void SQLCancel(int handle);
void SQLDeleteRec(int handle);
void SQLEdit(int handle);
void SQLApplyUpdates(int handle);
void SQLCancelUpdates(int handle);
// Update texts of an update query (kind 7): 1 insert, 2 delete, 3 modify.
void SetUpdateSQL(int handle, int updateKind, const QString& text);
QString GetUpdateSQL(int handle, int updateKind);

} // namespace tamsel::data
