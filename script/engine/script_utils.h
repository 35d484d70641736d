// Small text and number helpers shared by the interpreter and the host
// libraries, the growable pointer list every engine table was modelled on,
// and a string list.
#pragma once

#include "script/engine/heldtexts.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <vector>

namespace tamsel::engine {

// Name hash: h = rotl(h, 7) + unit, over the UTF-16 units of the name.
quint32 MakeHash(const QString& name);
inline quint32 MakeHash(const QChar* s, qsizetype n) {
    quint32 h = 0;
    for (qsizetype i = 0; i < n; ++i) h = ((h << 7) | (h >> 25)) + s[i].unicode();
    return h;
}

QString IntToText(qint32 value);
QString FloatToText(long double value); // fixed point, 12 decimals
QString PadL(const QString& s, qsizetype n);
QString PadZ(const QString& s, qsizetype n);
QString PadR(const QString& s, qsizetype n);
qint32 StrToIntOrMinus1(const QString& s);
qint32 StrToIntOrDefault(const QString& s, qint32 def);
// Converts the whole text (decimal with sign, or "$" hex); false when it is no 32-bit integer.
bool StrToInt32(const QString& s, qint32* out);
long double StrToRealOrMinus1(const QString& s);
bool StrToReal(const QString& s, long double* out);
QString FastUpperCase(const QString& s);
QString FastLowerCase(const QString& s);
QString FirstWord(const QString& s);
QString DropFirstWord(const QString& s);
QString TrimLeadingSpaces(const QString& s);

// A growable list of untyped pointers that never owns its entries. It grows
// by 32 slots and re-fits its array after every 129th change.
class TScriptList {
public:
    TScriptList();
    virtual ~TScriptList() = default;
    void Add(void* p);
    void AddBlock(void* const* p, int n);
    void Delete(int index);
    void Remove(void* p);
    void* GetItem(int index) const;
    void SetItem(int index, void* p);
    quint32 Count() const { return count_; }
    qint32 Capacity() const { return capacity_; }
    virtual void Clear();
    void Recreate();

private:
    void changed();
    qint32 capacity_ = 16;
    quint32 count_ = 0;
    std::vector<void*> items_;
    quint32 changes_ = 0;
};

// A list of owned strings; out-of-range reads give an empty text and
// out-of-range writes are ignored. Its texts are charged to the script
// memory account; one that would pass the budget is refused (std::bad_alloc).
class TScriptStringList {
public:
    int Count() const { return int(items_.size()); }
    QString GetItem(int i) const { return i >= 0 && i < items_.size() ? items_[i] : QString(); }
    void SetItem(int i, const QString& s) {
        if (i < 0 || i >= items_.size()) return;
        held_.Replace(items_[i], s);
        items_[i] = s;
    }
    void Add(const QString& s) {
        held_.Reserve(items_, 1);
        held_.Add(s);
        items_.append(s);
    }
    void Delete(int i) {
        if (i < 0 || i >= items_.size()) return;
        held_.Remove(items_[i]);
        items_.removeAt(i);
    }
    void Clear() { held_.Clear(items_); }

private:
    QStringList items_;
    memory::THeldTexts held_;
};

} // namespace tamsel::engine
