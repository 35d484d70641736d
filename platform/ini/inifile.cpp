#include "platform/ini/inifile.h"

#include <QFile>
#include <QSaveFile>

namespace tamsel::ini {

IniFile::IniFile(const QString& fileName) : fileName_(fileName) { reload(); }

void IniFile::reload() {
    sections_.clear();
    QFile f(fileName_);
    if (fileName_.isEmpty() || !f.open(QIODevice::ReadOnly))
        return;
    setText(QString::fromUtf8(f.readAll()));
}

bool IniFile::save() { return saveAs(fileName_); }

bool IniFile::saveAs(const QString& fileName) {
    error_.clear();
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly)) {
        error_ = f.errorString();
        return false;
    }
    QByteArray data;
    for (const QString& line : lines())
        data += line.toUtf8() + '\n';
    if (f.write(data) != data.size() || !f.commit()) {
        error_ = f.errorString();
        return false;
    }
    fileName_ = fileName;
    return true;
}

QStringList IniFile::lines() const {
    QStringList out;
    for (const Section& s : sections_) {
        if (!s.leading)
            out << QStringLiteral("[%1]").arg(s.name);
        for (const Line& l : s.lines)
            out << (l.isEntry ? l.key + '=' + l.value : l.value);
    }
    return out;
}

void IniFile::setText(const QString& text) {
    QString t = text;
    // Editors on other systems often start UTF-8 files with a byte-order
    // mark; it must not hide the first section header.
    if (t.startsWith(QChar(0xFEFF)))
        t.remove(0, 1);
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace('\r', '\n');
    QStringList l = t.split('\n');
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    setLines(l);
}

void IniFile::setLines(const QStringList& lines) {
    sections_.clear();
    for (const QString& raw : lines) {
        QString trimmed = raw.trimmed();
        if (trimmed.startsWith('[') && trimmed.endsWith(']') && trimmed.size() >= 2) {
            Section s;
            s.name = trimmed.mid(1, trimmed.size() - 2).trimmed();
            sections_.push_back(std::move(s));
            continue;
        }
        if (sections_.empty()) {
            Section lead;
            lead.leading = true;
            sections_.push_back(std::move(lead));
        }
        Line line;
        int eq = raw.indexOf('=');
        if (!trimmed.startsWith(';') && eq > 0 && !raw.left(eq).trimmed().isEmpty()) {
            line.isEntry = true;
            line.key = raw.left(eq).trimmed();
            line.value = raw.mid(eq + 1).trimmed();
        } else {
            line.value = raw;
        }
        sections_.back().lines.push_back(std::move(line));
    }
}

void IniFile::clear() { sections_.clear(); }

bool IniFile::same(const QString& a, const QString& b) const {
    return a.compare(b, caseSensitive_ ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

const IniFile::Section* IniFile::findSection(const QString& name) const {
    QString n = name.trimmed();
    for (const Section& s : sections_)
        if (!s.leading && same(s.name, n))
            return &s;
    return nullptr;
}

IniFile::Section* IniFile::findSection(const QString& name) {
    return const_cast<Section*>(static_cast<const IniFile*>(this)->findSection(name));
}

const IniFile::Line* IniFile::findEntry(const QString& section, const QString& key) const {
    const Section* s = findSection(section);
    if (!s)
        return nullptr;
    QString k = key.trimmed();
    for (const Line& l : s->lines)
        if (l.isEntry && same(l.key, k))
            return &l;
    return nullptr;
}

QStringList IniFile::sections() const {
    QStringList out;
    for (const Section& s : sections_)
        if (!s.leading)
            out << s.name;
    return out;
}

bool IniFile::sectionExists(const QString& section) const { return findSection(section) != nullptr; }

QStringList IniFile::keys(const QString& section) const {
    QStringList out;
    if (const Section* s = findSection(section))
        for (const Line& l : s->lines)
            if (l.isEntry)
                out << l.key;
    return out;
}

QStringList IniFile::sectionValues(const QString& section) const {
    QStringList out;
    if (const Section* s = findSection(section))
        for (const Line& l : s->lines)
            if (l.isEntry)
                out << l.key + '=' + l.value;
    return out;
}

bool IniFile::keyExists(const QString& section, const QString& key) const {
    return findEntry(section, key) != nullptr;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    const Line* l = findEntry(section, key);
    return l ? l->value : def;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    Section* s = findSection(section);
    if (!s) {
        Section n;
        n.name = section.trimmed();
        sections_.push_back(std::move(n));
        s = &sections_.back();
    }
    QString k = key.trimmed();
    for (Line& l : s->lines)
        if (l.isEntry && same(l.key, k)) {
            l.value = value.trimmed();
            return;
        }
    // New keys go after the last entry, ahead of trailing blank lines.
    auto pos = s->lines.end();
    while (pos != s->lines.begin() && !(pos - 1)->isEntry && (pos - 1)->value.trimmed().isEmpty())
        --pos;
    Line l;
    l.isEntry = true;
    l.key = k;
    l.value = value.trimmed();
    s->lines.insert(pos, std::move(l));
}

void IniFile::deleteKey(const QString& section, const QString& key) {
    Section* s = findSection(section);
    if (!s)
        return;
    QString k = key.trimmed();
    for (auto it = s->lines.begin(); it != s->lines.end(); ++it)
        if (it->isEntry && same(it->key, k)) {
            s->lines.erase(it);
            return;
        }
}

void IniFile::eraseSection(const QString& section) {
    QString n = section.trimmed();
    for (auto it = sections_.begin(); it != sections_.end(); ++it)
        if (!it->leading && same(it->name, n)) {
            sections_.erase(it);
            return;
        }
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const {
    QString v = readString(section, key).trimmed();
    bool ok = false;
    int r = v.startsWith('$') ? v.mid(1).toInt(&ok, 16)
            : v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? v.mid(2).toInt(&ok, 16)
                                                                       : v.toInt(&ok);
    return ok ? r : def;
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const {
    QString v = readString(section, key).trimmed();
    if (v.isEmpty())
        return def;
    if (v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    int n = v.toInt(&ok);
    return ok ? n != 0 : def;
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double IniFile::readFloat(const QString& section, const QString& key, double def) const {
    bool ok = false;
    double r = readString(section, key).trimmed().toDouble(&ok);
    return ok ? r : def;
}

void IniFile::writeFloat(const QString& section, const QString& key, double value) {
    writeString(section, key, QString::number(value, 'g', 17));
}

QByteArray IniFile::readBinary(const QString& section, const QString& key) const {
    return QByteArray::fromHex(readString(section, key).toLatin1());
}

void IniFile::writeBinary(const QString& section, const QString& key, const QByteArray& data) {
    writeString(section, key, QString::fromLatin1(data.toHex().toUpper()));
}

} // namespace tamsel::ini
