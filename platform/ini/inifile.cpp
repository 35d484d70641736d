#include "platform/ini/inifile.h"

#include "platform/ini/codepage1251.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <functional>

namespace tamsel::ini {

namespace {

// Splits at CR LF, LF and CR; each piece keeps the line end that followed it
// ("" for a last line without one). A final empty piece is no line.
template <class Piece, class Make>
std::vector<Piece> splitLines(qsizetype size, const std::function<char16_t(qsizetype)>& at, Make make) {
    std::vector<Piece> out;
    qsizetype from = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = at(i);
        if (c != '\n' && c != '\r')
            continue;
        const qsizetype eolLength = (c == '\r' && i + 1 < size && at(i + 1) == '\n') ? 2 : 1;
        out.push_back(make(from, i - from, i, eolLength));
        i += eolLength - 1;
        from = i + 1;
    }
    if (from < size)
        out.push_back(make(from, size - from, size, 0));
    return out;
}

} // namespace

IniFile::IniFile(const QString& fileName) : fileName_(fileName) { reload(); }

void IniFile::reload() {
    clear();
    encoding_ = Encoding::Utf8;
    byteOrderMark_ = false;
    eol_ = "\n";
    QFile f(fileName_);
    if (fileName_.isEmpty() || !f.open(QIODevice::ReadOnly))
        return;
    QByteArray data = f.readAll();
    // Editors on other systems often start UTF-8 files with a byte-order
    // mark; it must not hide the first section header, and it is written
    // back.
    if (data.startsWith("\xEF\xBB\xBF")) {
        byteOrderMark_ = true;
        data.remove(0, 3);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString probe = utf8.decode(data); // converts: the decoder reports invalid bytes
    if (utf8.hasError())
        encoding_ = Encoding::Windows1251;
    std::vector<RawLine> raw = splitLines<RawLine>(
        data.size(), [&](qsizetype i) { return char16_t(static_cast<unsigned char>(data[i])); },
        [&](qsizetype from, qsizetype length, qsizetype eolAt, qsizetype eolLength) {
            const QByteArray bytes = data.mid(from, length);
            return RawLine{encoding_ == Encoding::Utf8 ? QString::fromUtf8(bytes) : DecodeCp1251(bytes), bytes,
                           data.mid(eolAt, eolLength)};
        });
    parse(raw);
}

bool IniFile::save() { return saveAs(fileName_); }

QByteArray IniFile::toBytes() const {
    std::vector<const Line*> all;
    for (const Section& s : sections_) {
        if (!s.leading)
            all.push_back(&s.header);
        for (const Line& l : s.lines)
            all.push_back(&l);
    }
    QByteArray data;
    if (byteOrderMark_)
        data += "\xEF\xBB\xBF";
    for (size_t i = 0; i < all.size(); ++i) {
        const Line& l = *all[i];
        data += l.bytes ? *l.bytes : encoding_ == Encoding::Utf8 ? l.text.toUtf8() : EncodeCp1251(l.text);
        // A last line without a line end gets one when lines follow it now.
        data += (l.eol && (!l.eol->isEmpty() || i + 1 == all.size())) ? *l.eol : eol_;
    }
    return data;
}

bool IniFile::saveAs(const QString& fileName) {
    error_.clear();
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly)) {
        error_ = f.errorString();
        return false;
    }
    const QByteArray data = toBytes();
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
            out << s.header.text;
        for (const Line& l : s.lines)
            out << l.text;
    }
    return out;
}

void IniFile::setText(const QString& text) {
    QString t = text;
    byteOrderMark_ = t.startsWith(QChar(0xFEFF));
    if (byteOrderMark_)
        t.remove(0, 1);
    std::vector<RawLine> raw = splitLines<RawLine>(
        t.size(), [&](qsizetype i) { return t[i].unicode(); },
        [&](qsizetype from, qsizetype length, qsizetype eolAt, qsizetype eolLength) {
            return RawLine{t.mid(from, length), std::nullopt, t.mid(eolAt, eolLength).toLatin1()};
        });
    eol_ = "\n";
    for (const RawLine& r : raw)
        if (!r.eol.isEmpty()) {
            eol_ = r.eol;
            break;
        }
    parse(raw);
}

void IniFile::setLines(const QStringList& lines) {
    std::vector<RawLine> raw;
    raw.reserve(size_t(lines.size()));
    for (const QString& l : lines)
        raw.push_back(RawLine{l, std::nullopt, eol_});
    parse(raw);
}

void IniFile::parse(const std::vector<RawLine>& raw) {
    sections_.clear();
    sectionIndex_.reset();
    bool eolSeen = false;
    for (const RawLine& r : raw) {
        if (!eolSeen && !r.eol.isEmpty()) {
            eol_ = r.eol; // new lines end like the file's first line
            eolSeen = true;
        }
        Line line;
        line.text = r.text;
        line.bytes = r.bytes;
        line.eol = r.eol;
        const QString trimmed = r.text.trimmed();
        if (trimmed.startsWith('[') && trimmed.endsWith(']') && trimmed.size() >= 2) {
            Section s;
            s.name = trimmed.mid(1, trimmed.size() - 2).trimmed();
            s.header = std::move(line);
            sections_.push_back(std::move(s));
            continue;
        }
        if (sections_.empty()) {
            Section lead;
            lead.leading = true;
            sections_.push_back(std::move(lead));
        }
        const qsizetype eq = r.text.indexOf('=');
        if (!trimmed.startsWith(';') && eq > 0 && !r.text.left(eq).trimmed().isEmpty()) {
            line.isEntry = true;
            line.key = r.text.left(eq).trimmed();
            line.value = r.text.mid(eq + 1).trimmed();
        }
        sections_.back().lines.push_back(std::move(line));
    }
}

IniFile::Line IniFile::makeEntry(const QString& key, const QString& value) {
    Line l;
    l.isEntry = true;
    l.key = key;
    l.value = value;
    l.text = key + '=' + value;
    return l;
}

void IniFile::clear() {
    sections_.clear();
    sectionIndex_.reset();
}

bool IniFile::same(const QString& a, const QString& b) const {
    return a.compare(b, caseSensitive_ ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

// Each character case folded on its own, as the case-insensitive comparison
// folds it (a surrogate pair as one character): names it holds equal have
// the same key.
QString IniFile::nameKey(const QString& name) const {
    if (caseSensitive_)
        return name;
    QString key = name;
    char16_t* d = reinterpret_cast<char16_t*>(key.data());
    const qsizetype n = key.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (QChar::isHighSurrogate(d[i]) && i + 1 < n && QChar::isLowSurrogate(d[i + 1])) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(d[i], d[i + 1]));
            d[i] = QChar::highSurrogate(folded);
            d[i + 1] = QChar::lowSurrogate(folded);
            ++i;
        } else {
            d[i] = char16_t(QChar::toCaseFolded(char32_t(d[i])));
        }
    }
    return key;
}

const IniFile::NameIndex& IniFile::keyIndex(const Section& s) const {
    if (!s.index) {
        s.index.emplace();
        for (size_t i = 0; i < s.lines.size(); ++i)
            if (s.lines[i].isEntry)
                (*s.index)[nameKey(s.lines[i].key)].push_back(i);
    }
    return *s.index;
}

const IniFile::Section* IniFile::findSection(const QString& name) const {
    if (!sectionIndex_) {
        sectionIndex_.emplace();
        for (size_t i = 0; i < sections_.size(); ++i)
            if (!sections_[i].leading)
                (*sectionIndex_)[nameKey(sections_[i].name)].push_back(i);
    }
    const QString n = name.trimmed();
    const auto it = sectionIndex_->constFind(nameKey(n));
    if (it == sectionIndex_->constEnd())
        return nullptr;
    for (size_t i : *it)
        if (same(sections_[i].name, n))
            return &sections_[i];
    return nullptr;
}

IniFile::Section* IniFile::findSection(const QString& name) {
    return const_cast<Section*>(static_cast<const IniFile*>(this)->findSection(name));
}

const IniFile::Line* IniFile::findEntry(const QString& section, const QString& key) const {
    const Section* s = findSection(section);
    if (!s)
        return nullptr;
    const QString k = key.trimmed();
    const NameIndex& index = keyIndex(*s);
    const auto it = index.constFind(nameKey(k));
    if (it == index.constEnd())
        return nullptr;
    for (size_t i : *it)
        if (same(s->lines[i].key, k))
            return &s->lines[i];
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
        n.header.text = QStringLiteral("[%1]").arg(n.name);
        sections_.push_back(std::move(n));
        if (sectionIndex_)
            (*sectionIndex_)[nameKey(sections_.back().name)].push_back(sections_.size() - 1);
        s = &sections_.back();
    }
    const QString k = key.trimmed();
    const QString v = value.trimmed();
    if (const Line* found = findEntry(section, k)) {
        Line& l = const_cast<Line&>(*found);
        if (l.value == v)
            return; // unchanged: the line keeps its bytes
        Line changed = makeEntry(l.key, v);
        changed.eol = l.eol;
        l = std::move(changed);
        return;
    }
    // New keys go after the last entry, ahead of trailing blank lines; only
    // those blank lines move, so the index of entries stays right.
    auto pos = s->lines.end();
    while (pos != s->lines.begin() && !(pos - 1)->isEntry && (pos - 1)->text.trimmed().isEmpty())
        --pos;
    const size_t at = size_t(pos - s->lines.begin());
    s->lines.insert(pos, makeEntry(k, v));
    if (s->index)
        (*s->index)[nameKey(k)].push_back(at);
}

void IniFile::deleteKey(const QString& section, const QString& key) {
    Section* s = findSection(section);
    if (!s)
        return;
    if (const Line* found = findEntry(section, key)) {
        s->lines.erase(s->lines.begin() + (found - s->lines.data()));
        s->index.reset();
    }
}

void IniFile::eraseSection(const QString& section) {
    QString n = section.trimmed();
    if (const Section* found = findSection(n)) {
        sections_.erase(sections_.begin() + (found - sections_.data()));
        sectionIndex_.reset();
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
