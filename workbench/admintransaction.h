// The transactions of the administration windows.
//
// Every change an administration window makes to the program tables runs
// in a transaction of connection 0 that is committed when the change has
// gone through and rolled back when it failed. A script that runs (the
// windows stay usable while it processes window messages) may hold a
// transaction of its own on that connection; a commit or rollback of the
// window would then land on the script's unfinished work, so while that is
// so the windows change nothing and say why.
#pragma once

namespace tamsel::workbench {

// True while a script runs and connection's transaction is open.
bool ScriptHoldsTransaction(int connection = 0);
// Shows the refusal box and answers true while ScriptHoldsTransaction.
bool RefuseWhileScriptHoldsTransaction(int connection = 0);

// One change on a connection: the constructor starts the transaction,
// Commit commits it; a scope left without a commit rolls it back (a failing
// rollback is swallowed, so the error that ended the change is the one the
// caller reports).
class TAdminTransaction {
public:
    explicit TAdminTransaction(int connection = 0);
    ~TAdminTransaction();
    TAdminTransaction(const TAdminTransaction&) = delete;
    TAdminTransaction& operator=(const TAdminTransaction&) = delete;
    void Commit();

private:
    int connection_;
    bool open_ = false;
};

} // namespace tamsel::workbench
