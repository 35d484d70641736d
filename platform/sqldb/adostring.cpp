/*
 * Reads ADO connection strings into ordered name/value pairs, quotes values for writing them back,
 * and rewrites an MSDASQL string as an ODBC one. adoToOdbc takes each pair from parseAdoString,
 * renames its key and hands it to appendOdbc, which brace-quotes it through odbcValue. The content
 * of Extended Properties is parsed again and its pairs are appended in place.
 */
#include "platform/sqldb/adostring.h"

#include "platform/sqldb/sectionkeys.h"

namespace tamsel::sqldb {

// attribute-list := attribute { ";" attribute }
// attribute      := name "=" value
// value          := plain | '"' { char | '""' } '"' | "'" { char | "''" } "'"
Attributes parseAdoString(const QString& text) {
    Attributes out;
    int i = 0, n = text.size();
    while (i < n) {
        int eq = text.indexOf('=', i);
        int semi = text.indexOf(';', i);
        // With no "=" before the next ";", the text up to that ";" is a word without a value and
        // is dropped. With no ";" left either, the rest of the text is dropped.
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            // a bare word without "=": skip to the next attribute
            if (semi < 0)
                break;
            i = semi + 1;
            continue;
        }
        QString name = text.mid(i, eq - i).trimmed();
        i = eq + 1;
        while (i < n && text[i] == ' ')
            ++i;
        QString value;
        if (i < n && (text[i] == '"' || text[i] == '\'')) {
            QChar q = text[i++];
            while (i < n) {
                if (text[i] == q) {
                    // A doubled quote stands for one, so "a""b" yields a"b. A missing closing
                    // quote runs the value to the end of the text.
                    if (i + 1 < n && text[i + 1] == q) {
                        value += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            // Anything between the closing quote and the next ";" is dropped: "x" junk;b=1 keeps
            // x.
            int next = text.indexOf(';', i);
            i = next < 0 ? n : next + 1;
        } else {
            int next = text.indexOf(';', i);
            value = text.mid(i, (next < 0 ? n : next) - i).trimmed();
            i = next < 0 ? n : next + 1;
        }
        // A pair with an empty name is dropped. A repeated name is kept twice, in order, and
        // adoAttribute returns the first.
        if (!name.isEmpty())
            out.emplace_back(name, value);
    }
    return out;
}

QString quoteAdoValue(const QString& value) {
    QString v = value;
    v.replace('"', QStringLiteral("\"\""));
    return '"' + v + '"';
}

QString adoAttribute(const Attributes& attrs, const QString& name) {
    for (const auto& [k, v] : attrs)
        if (sameWord(k, name))
            return v;
    return {};
}

bool isOdbcProvider(const QString& provider) {
    QString p = provider.trimmed().toUpper();
    return p == QLatin1String("MSDASQL") || p.startsWith(QLatin1String("MSDASQL."));
}

namespace {

QString odbcValue(const QString& v) {
    // A value is brace-quoted when it holds a separator or a brace, or has outer spaces: a;b
    // becomes {a;b}, and a}b becomes {a}}b}.
    if (!v.contains(';') && !v.contains('{') && !v.contains('}') && !v.contains('=') &&
        v == v.trimmed())
        return v;
    QString q = v;
    q.replace('}', QStringLiteral("}}"));
    return '{' + q + '}';
}

void appendOdbc(QString& out, const QString& key, const QString& value) {
    if (!out.isEmpty())
        out += ';';
    out += key + '=' + odbcValue(value);
}

} // namespace

QString adoToOdbc(const QString& adoString) {
    QString out;
    for (const auto& [k, v] : parseAdoString(adoString)) {
        if (sameWord(k, QStringLiteral("Provider")))
            continue;
        if (sameWord(k, QStringLiteral("Extended Properties"))) {
            for (const auto& [ek, ev] : parseAdoString(v))
                appendOdbc(out, ek, ev);
            continue;
        }
        QString key = k;
        if (sameWord(k, QStringLiteral("Data Source")))
            key = QStringLiteral("DSN");
        else if (sameWord(k, QStringLiteral("User ID")))
            key = QStringLiteral("UID");
        else if (sameWord(k, QStringLiteral("Password")))
            key = QStringLiteral("PWD");
        appendOdbc(out, key, v);
    }
    return out;
}

} // namespace tamsel::sqldb
