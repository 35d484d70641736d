// The tokenizer. A script text is cut into tokens once; the compile pass and
// the executor walk the token array by index and jump by character position.
// Comments and whitespace are never stored. Identifier tokens carry their
// upper-cased text and its name hash, so name lookups never rescan text.
#pragma once

#include "script/engine/memory.h"

#include <QString>
#include <QStringView>
#include <QVector>
#include <QtGlobal>
#include <vector>

namespace tamsel::engine {

// The largest script text that is compiled, in UTF-8 bytes: far beyond any
// script, and small enough that a wrong or hostile text (a huge stored row,
// a log read as a script) is refused before its tokens fill the memory.
inline constexpr qint64 kMaxSourceBytes = qint64(64) << 20;
// The length of a text in UTF-8 bytes.
qint64 Utf8Size(QStringView text);

// Token codes.
enum TokenKind : quint8 {
    tkComment = 0, tkSpace = 1, tkEnd = 2, tkIdent = 3, tkSemicolon = 4, tkComma = 5, tkPeriod = 6,
    tkColon = 7, tkOpenRound = 8, tkCloseRound = 9, tkOpenBlock = 10, tkCloseBlock = 11,
    tkAssign = 12, tkEqual = 13, tkNotEqual = 14, tkGreater = 15, tkGreaterEqual = 16, tkLess = 17,
    tkLessEqual = 18, tkPlus = 19, tkMinus = 20, tkSlash = 21, tkStar = 22, tkInteger = 23,
    tkReal = 24, tkString = 25, tkChar = 26, tkHex = 27, tkAt = 28, tkCaret = 29,
    kwAnd = 30, kwArray = 31, kwBegin = 32, kwCase = 33, kwConst = 34, kwDiv = 35, kwDo = 36,
    kwDownto = 37, kwElse = 38, kwEnd = 39, kwFor = 40, kwFunction = 41, kwIf = 42, kwIn = 43,
    kwMod = 44, kwNot = 45, kwOf = 46, kwOr = 47, kwProcedure = 48, kwProgram = 49, kwRepeat = 50,
    kwRecord = 51, kwSet = 52, kwShl = 53, kwShr = 54, kwThen = 55, kwTo = 56, kwType = 57,
    kwUntil = 58, kwUses = 59, kwVar = 60, kwWhile = 61, kwWith = 62, kwXor = 63, kwExit = 64,
    kwBreak = 65, kwClass = 66, kwConstructor = 67, kwDestructor = 68, kwInherited = 69,
    kwPrivate = 70, kwPublic = 71, kwPublished = 72, kwProtected = 73, kwProperty = 74,
    kwVirtual = 75, kwOverride = 76, kwAs = 77, kwIs = 78, kwUnit = 79, kwContinue = 80,
    kwTry = 81, kwExcept = 82, kwFinally = 83, kwExternal = 84, kwForward = 85
};

// Scanning failures.
enum ScanFailure : quint8 { sfNone = 0, sfComment = 1, sfString = 2, sfChar = 3, sfCharacter = 4 };

// What the parser knows of one token (TScriptParser::Token assembles it).
struct TIFToken {
    qint32 pos;    // character offset of the token's first character
    qint32 text;   // index into the parser's text table, -1 for none
    quint32 hash;  // MakeHash of the text, for identifiers
    qint32 value;  // integer, hexadecimal and character literals: the value, when valid
    quint8 kind;   // TokenKind
    bool valid;    // the literal converts
};

// The reserved-word code of an upper-cased word, or tkIdent.
quint8 FindReservedWord(const QString& upperWord);

// Reads one token at pos of a text; returns its kind and length and a failure code.
struct ScanResult { quint8 kind; qint32 length; quint8 failure; };
ScanResult ReadToken(const QString& text, qint32 pos);

class TScriptParser {
public:
    struct Failure { quint8 code = 0; qint32 pos = 0; };

    // Cuts the text into tokens. What they take is charged to the memory
    // account (memory.h) before it is allocated: a text whose tokens would
    // pass the budget throws std::bad_alloc, leaving no tokens.
    bool SetText(const QString& text, Failure* failure = nullptr);
    void Next() { index_ = index_ + 1 < count_ ? index_ + 1 : -1; }
    quint8 CurrentKind() const { return KindAt(index_); }
    const QString& CurrentText() const { return TextOf(index_); }
    const QString& TextOf(qint32 i) const {
        const qint32 t = TextIndexAt(i);
        return t < 0 ? empty_ : texts_[t];
    }
    // The index of a token's text in the table of distinct texts (equal
    // identifiers and literals share one), -1 for none.
    qint32 TextIndexAt(qint32 i) const { return quint32(i) < quint32(count_) ? textAt_[size_t(i)] : -1; }
    qint32 TextCount() const { return qint32(texts_.size()); }
    quint32 CurrentHash() const {
        const qint32 t = TextIndexAt(index_);
        return t < 0 ? 0 : textInfo_[size_t(t)].hash;
    }
    qint32 CurrentPos() const;
    void SetCurrentPos(qint32 pos);
    void ClearTokens();

    // Index-based access for the executor.
    qint32 Index() const { return index_; }
    void SetIndex(qint32 i) { index_ = i; }
    qint32 Count() const { return count_; }
    // Token i (0 <= i < Count()).
    TIFToken Token(qint32 i) const {
        const qint32 t = textAt_[size_t(i)];
        const TTextInfo info = t < 0 ? TTextInfo{} : textInfo_[size_t(t)];
        return {posAt_[size_t(i)], t, info.hash, info.value, kinds_[size_t(i)], info.valid};
    }
    quint8 KindAt(qint32 i) const { return quint32(i) < quint32(count_) ? kinds_[size_t(i)] : quint8(tkEnd); }
    // Index of the last token whose position is not greater than pos, -1 when none.
    qint32 IndexOfPos(qint32 pos) const;

    // What one token takes: its kind, position and text index. What a
    // token's text means (its hash, a literal's value) is kept once per
    // distinct text.
    static constexpr qint64 kTokenBytes = 1 + 2 * qint64(sizeof(qint32));

private:
    struct TTextInfo {
        quint32 hash = 0;  // identifiers
        qint32 value = 0;  // integer, hexadecimal and character literals
        bool valid = false;
    };
    // Each array holds one entry per token, the kinds in one of their own:
    // the executor asks for the current kind at nearly every step.
    std::vector<quint8> kinds_;
    std::vector<qint32> posAt_;
    std::vector<qint32> textAt_;
    qint32 count_ = 0;
    QVector<QString> texts_;
    std::vector<TTextInfo> textInfo_;
    memory::HeldBytes held_; // the tokens and texts on the memory account
    qint32 index_ = -1;
    QString empty_;
};

} // namespace tamsel::engine
