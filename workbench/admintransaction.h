// The transactions of the administration windows and the script editor.
//
// Every change these windows make to the program tables runs in a
// transaction of connection 0 (data::RunInTransaction) that is committed
// when the change has gone through and rolled back when it failed. Someone
// else may hold a transaction of their own on that connection: a script (the
// windows stay usable while it processes window messages, and a script may
// also leave one open for a later script), or the SQL runner's "Запустить
// трансакцию".
// A commit or rollback of the window would then land on that unfinished
// work, so while a transaction is open there the windows change nothing and
// say why. The windows never leave a transaction of their own open, so any
// transaction found open before a change is someone else's.
#pragma once

namespace tamsel::workbench {

// True while the connection's transaction is open.
bool ForeignTransactionOpen(int connection = 0);
// Shows the refusal box and answers true while ForeignTransactionOpen.
bool RefuseWhileTransactionOpen(int connection = 0);

} // namespace tamsel::workbench
