/*
 * Parses the name=value lines of a connection section once, at construction, into ordered pairs
 * that the lookups scan. Each lookup takes the first pair whose name matches as a word, so a
 * duplicated key keeps its first value.
 */
#include "platform/sqldb/sectionkeys.h"

namespace tamsel::sqldb {

// The raw lines are kept whole, including lines without "=", for lines().
SectionKeys::SectionKeys(const QStringList& lines) : lines_(lines) {
    for (const QString& line : lines) {
        if (!line.contains('='))
            continue;
        pairs_.push_back(split(line));
    }
}

std::pair<QString, QString> SectionKeys::split(const QString& line) {
    // Only the first "=" splits, so "a=b=c" gives name "a" and value "b=c".
    int eq = line.indexOf('=');
    if (eq < 0)
        return {line.trimmed(), QString()};
    return {line.left(eq).trimmed(), line.mid(eq + 1).trimmed()};
}

bool SectionKeys::has(const QString& key) const {
    for (const auto& [k, v] : pairs_)
        if (sameWord(k, key))
            return true;
    return false;
}

QString SectionKeys::text(const QString& key, const QString& def) const {
    for (const auto& [k, v] : pairs_)
        if (sameWord(k, key))
            return v;
    return def;
}

bool SectionKeys::boolean(const QString& key, bool def) const {
    // A missing key gives an empty text here and so falls to def.
    QString v = text(key).trimmed();
    if (sameWord(v, QStringLiteral("TRUE")))
        return true;
    if (sameWord(v, QStringLiteral("FALSE")))
        return false;
    return def;
}

int SectionKeys::integer(const QString& key, int def) const {
    bool ok = false;
    // toInt fails on an empty or non-numeric text, so def covers both.
    int v = text(key).trimmed().toInt(&ok);
    return ok ? v : def;
}

QString SectionKeys::enumerated(const QString& key, const QString& def) const {
    QString v = text(key).trimmed();
    return v.isEmpty() ? def : v;
}

bool sameWord(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace tamsel::sqldb
