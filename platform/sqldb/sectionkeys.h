// The keys of one connection section.
//
// A connection is described by the name=value lines of one ini section. The
// readings here are the ones every layer's set-up shares: keys compared
// without regard to case (the first line of a key wins), Booleans spelled
// TRUE or FALSE, integers that fall back to a default, and enumerated values
// compared without regard to case and surrounding blanks.
#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace tamsel::sqldb {

class SectionKeys {
public:
    SectionKeys() = default;
    // From "name=value" lines; lines without "=" are ignored.
    explicit SectionKeys(const QStringList& lines);

    const QStringList& lines() const { return lines_; }
    bool has(const QString& key) const;
    // The value as written (trimmed); def when the key is missing.
    QString text(const QString& key, const QString& def = {}) const;
    // TRUE or FALSE after trimming, any case; anything else gives def.
    bool boolean(const QString& key, bool def) const;
    // An integer; a missing key or a value that does not convert gives def.
    int integer(const QString& key, int def) const;
    // The value trimmed, or def when it is missing or blank.
    QString enumerated(const QString& key, const QString& def) const;

    // Splits a "name=value" line at its first "=" (both sides trimmed).
    static std::pair<QString, QString> split(const QString& line);

private:
    QStringList lines_;
    std::vector<std::pair<QString, QString>> pairs_;
};

// Compares two spellings of an enumerated value: trimmed, any case.
bool sameWord(const QString& a, const QString& b);

} // namespace tamsel::sqldb
