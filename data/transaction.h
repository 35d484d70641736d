// The program's transactions per connection.
//
// Each connection slot has its own InTransaction flag; the layers differ in
// what they ask the database and when they trust the flag (dbExpress and the
// Borland Database Engine ask the connection, Oracle, Advantage and ADO
// trust the flag). A start that the database refuses raises on every layer,
// so statements meant for a transaction never commit one by one unnoticed.
// Handles outside 0..500 do nothing; Start and Commit on an empty slot raise
// "invalid handle N", Rollback there does nothing (it runs in clean-ups).
#pragma once

namespace tamsel::data {

void StartTransaction(int connection);
void CommitTransaction(int connection);
void RollbackTransaction(int connection);

} // namespace tamsel::data
