#include "platform/sqldb/transactioncontrol.h"

#include "platform/sqldb/pgscanner.h"

#include <vector>

namespace tamsel::sqldb {

namespace {

// What a statement whose leading words (TPgScanner::statementWords) are
// `words` does to the transaction.
void noteStatement(const std::vector<QString>& words, TTransactionControl& control) {
    const auto wordAt = [&](size_t i) { return i < words.size() ? words[i] : QString(); };
    const QString first = wordAt(0);
    if (first == QLatin1String("BEGIN") || first == QLatin1String("START") || first == QLatin1String("SAVEPOINT") ||
        first == QLatin1String("RELEASE")) {
        control.any = true;
    } else if (first == QLatin1String("COMMIT") || first == QLatin1String("END")) {
        // COMMIT PREPARED ends a prepared transaction, not the session's.
        if (wordAt(1) != QLatin1String("PREPARED"))
            control.any = control.commits = true;
    } else if (first == QLatin1String("ROLLBACK") || first == QLatin1String("ABORT")) {
        size_t next = 1;
        if (wordAt(next) == QLatin1String("WORK") || wordAt(next) == QLatin1String("TRANSACTION"))
            ++next;
        if (wordAt(next) == QLatin1String("TO"))
            control.any = true;
        else if (wordAt(next) != QLatin1String("PREPARED"))
            control.any = control.rollsBack = true;
    } else if (first == QLatin1String("PREPARE")) {
        if (wordAt(1) == QLatin1String("TRANSACTION"))
            control.any = control.prepares = true;
    } else if (first == QLatin1String("SET") || first == QLatin1String("RESET")) {
        // SET [LOCAL | SESSION] TRANSACTION ..., or the same settings by
        // their names (SET SESSION CHARACTERISTICS sets the defaults of the
        // transactions to come, which a savepoint does not hinder).
        const QString name = PgSettingName(words);
        if ((first == QLatin1String("SET") && name == QLatin1String("TRANSACTION")) ||
            name == QLatin1String("TRANSACTION_ISOLATION") || name == QLatin1String("TRANSACTION_READ_ONLY") ||
            name == QLatin1String("TRANSACTION_DEFERRABLE"))
            control.setsTransaction = true;
    }
}

} // namespace

TTransactionControl ScanTransactionControl(const QString& text) {
    TTransactionControl control;
    TPgScanner scan(text, true);
    TPgScanner::Kind kind;
    while (scan.next(kind)) {
        if (kind == TPgScanner::End)
            noteStatement(scan.statementWords(), control);
        if (kind == TPgScanner::Word && scan.wordIs("pg_export_snapshot"))
            control.exportsSnapshot = true;
    }
    if (!scan.statementEnded())
        noteStatement(scan.statementWords(), control);
    return control;
}

} // namespace tamsel::sqldb
