#include "platform/sqldb/pgtexteffects.h"

#include "platform/sqldb/pgscanner.h"

#include <QByteArray>
#include <QSet>
#include <algorithm>
#include <cstring>
#include <vector>

namespace tamsel::sqldb {

namespace {

bool among(const QString& word, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (word == QLatin1String(w))
            return true;
    return false;
}

// Whether a token names one of the settings reals and money are written
// by (a word, or within a literal or a quoted name).
bool namesOutputSetting(QStringView token) {
    return token.contains(QLatin1String("extra_float_digits"), Qt::CaseInsensitive) ||
           token.contains(QLatin1String("lc_monetary"), Qt::CaseInsensitive);
}

// What a statement whose leading words (TPgScanner::statementWords) are
// `words` may change.
void noteStatement(const std::vector<QString>& words, TPgEffects& e) {
    const QString first = words.empty() ? QString() : words.front();
    if (among(first,
              {"CREATE", "ALTER", "DROP", "SET", "RESET", "DISCARD", "DO", "CALL", "IMPORT", "SECURITY", "LOAD"}))
        e.types = true;
    if (among(first, {"CREATE", "ALTER", "DO", "LOAD"}))
        e.code = true;
    if (among(first, {"DISCARD", "DO", "EXECUTE", "FETCH", "MOVE", "LOAD"}))
        e.output = true;
    if (first == QLatin1String("DO"))
        e.outputForTransaction = true;
    if (first == QLatin1String("SET") || first == QLatin1String("RESET")) {
        // A name that is no plain word (a quoted one, which may be written
        // with escapes) is not read.
        bool local = false;
        const QString name = PgSettingName(words, &local);
        const bool changes = name.isEmpty() || among(name, {"EXTRA_FLOAT_DIGITS", "LC_MONETARY", "ROLE"}) ||
                             (first == QLatin1String("RESET") && among(name, {"ALL", "SESSION"})) ||
                             (name == QLatin1String("SESSION") &&
                              std::find(words.begin(), words.end(), QLatin1String("AUTHORIZATION")) != words.end());
        e.output = e.output || changes;
        e.outputForTransaction = e.outputForTransaction || (changes && local);
    }
}

} // namespace

TPgEffects PgTextEffects(const QString& text, bool standardStrings) {
    TPgEffects e;
    bool select = false; // the statement is a SELECT
    TPgScanner scan(text, standardStrings);
    TPgScanner::Kind kind;
    while (scan.next(kind)) {
        if (kind == TPgScanner::End) {
            noteStatement(scan.statementWords(), e);
            continue;
        }
        if (scan.first())
            select = kind == TPgScanner::Word && scan.wordIs("select");
        if (kind == TPgScanner::Word) {
            if (scan.wordIs("set_config"))
                e.types = e.output = e.outputForTransaction = true;
            else if (scan.wordIs("pg_settings") || namesOutputSetting(scan.word()))
                e.output = true;
            else if (select && scan.depth() == 0 && scan.wordIs("into"))
                e.types = true;
            continue;
        }
        // A literal or a quoted name: a setting's name given to a function,
        // set_config quoted, or a quoted name written with escapes
        // (U&"\0073et_config"), which may be any of them.
        const QStringView token = scan.token();
        if (namesOutputSetting(token) || token.contains(QLatin1String("pg_settings"), Qt::CaseInsensitive))
            e.output = true;
        if (token.contains(QLatin1String("set_config"), Qt::CaseInsensitive) ||
            (token.startsWith(QLatin1Char('"')) && token.contains(QLatin1Char('\\'))))
            e.types = e.output = e.outputForTransaction = true;
    }
    if (!scan.statementEnded())
        noteStatement(scan.statementWords(), e);
    return e;
}

TPgEffects PgTagEffects(const char* tag) {
    TPgEffects e;
    const char* space = std::strchr(tag, ' ');
    const QByteArray word = space ? QByteArray(tag, space - tag) : QByteArray(tag);
    // Statements that read or write rows, or leave the catalogue and the
    // settings alone; the end of a transaction (endsTransaction) is for
    // each keeper to weigh.
    static const QSet<QByteArray> keeping = {
        "",         "SELECT",  "INSERT",    "UPDATE",  "DELETE",     "MERGE",   "FETCH",  "MOVE",       "COPY",
        "BEGIN",    "START",   "SAVEPOINT", "RELEASE", "SHOW",       "LISTEN",  "NOTIFY", "UNLISTEN",   "DECLARE",
        "CLOSE",    "LOCK",    "PREPARE",   "EXECUTE", "DEALLOCATE", "ANALYZE", "VACUUM", "CHECKPOINT", "EXPLAIN",
        "TRUNCATE", "COMMENT", "REFRESH",   "CLUSTER", "REINDEX",    "GRANT",   "REVOKE", "COMMIT",     "ROLLBACK"};
    e.endsTransaction = word == "COMMIT" || word == "ROLLBACK" || std::strcmp(tag, "PREPARE TRANSACTION") == 0;
    e.types = !keeping.contains(word);
    e.code = word == "CREATE" || word == "ALTER" || word == "DO" || word == "LOAD";
    e.output = word == "RESET" || word == "DISCARD" || word == "DO" || word == "LOAD";
    e.outputForTransaction = word == "DO";
    return e;
}

} // namespace tamsel::sqldb
