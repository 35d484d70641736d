/*
 * Reads a native routine declaration into a NativeSignature in two passes. First, scan turns the
 * text into tokens, upper-casing identifiers and ending with an End token. Then a Reader walks
 * those tokens for parseNativeDeclaration, readParams and readType. Each declared type goes
 * through crossingKind, which accepts the pseudo-types by name, asks the resolver about any other
 * name, and keeps only kinds that cross to native code. An unexpected token makes the whole parse
 * answer nullopt; text after the convention word is not read.
 */
#include "platform/os/nativedecl.h"

#include <QHash>

namespace tamsel::os {

namespace {

// Tokens of a declaration text: identifiers (upper-cased), the punctuation
// that declarations use, any other character as a token of its own, and the
// end of the text.
enum class Tok { End, Ident, LParen, RParen, Colon, Semicolon, Comma, Other };

struct Token {
    Tok kind = Tok::End;
    QString text;
};

bool isIdentStart(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

bool isIdentChar(QChar c)
{
    return isIdentStart(c) || (c >= u'0' && c <= u'9');
}

// Whitespace is only space, tab, CR and LF. Any other character that cannot start an identifier, a
// digit included, becomes a one-character token: "Foo2 (" gives Ident FOO2, LParen, End, while "2"
// alone gives Other.
QVector<Token> scan(const QString &text)
{
    QVector<Token> tokens;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
            ++i;
            continue;
        }
        if (isIdentStart(c)) {
            const qsizetype start = i;
            while (i < text.size() && isIdentChar(text.at(i)))
                ++i;
            tokens.push_back({Tok::Ident, text.mid(start, i - start).toUpper()});
            continue;
        }
        Tok kind = Tok::Other;
        switch (c.unicode()) {
        case u'(': kind = Tok::LParen; break;
        case u')': kind = Tok::RParen; break;
        case u':': kind = Tok::Colon; break;
        case u';': kind = Tok::Semicolon; break;
        case u',': kind = Tok::Comma; break;
        default: break;
        }
        tokens.push_back({kind, QString(c)});
        ++i;
    }
    tokens.push_back({Tok::End, {}});
    return tokens;
}

// Walks the token list; reading past the end keeps answering End.
class Reader {
public:
    explicit Reader(QVector<Token> tokens) : tokens_(std::move(tokens)) {}
    // scan always appends End, so the list is never empty, and clamping the index to the last
    // token makes every read past the end answer End.
    const Token &peek() const { return tokens_.at(std::min(at_, tokens_.size() - 1)); }
    Token next()
    {
        Token t = peek();
        if (at_ < tokens_.size())
            ++at_;
        return t;
    }

private:
    QVector<Token> tokens_;
    qsizetype at_ = 0;
};

// A declared type name to the kind that crosses to native code, or nullopt.
std::optional<NativeKind> crossingKind(const QString &name, const TypeResolver &resolver)
{
    if (name == u"PCHAR")
        return NativeKind::PChar;
    if (name == u"LONGBOOL")
        return NativeKind::LongBool;
    if (name == u"WORDBOOL")
        return NativeKind::WordBool;
    // With a null resolver no names are known, so only the three pseudo-types can be declared.
    const std::optional<int> kind = resolver ? resolver(name) : std::nullopt;
    if (!kind)
        return std::nullopt;
    // Kinds 1 to 8 are the integer kinds, CHAR and STRING, 14 is BOOLEAN and 18 a class; the reals
    // 9 to 13 that builtinTypeKind knows are refused here.
    if ((*kind >= 1 && *kind <= 8) || *kind == 14 || *kind == 18)
        return NativeKind(*kind);
    return std::nullopt;
}

// type := identifier naming a type that crosses to native code
bool readType(Reader &in, const TypeResolver &resolver, QString &name, NativeKind &kind)
{
    const Token t = in.next();
    if (t.kind != Tok::Ident)
        return false;
    const auto crossing = crossingKind(t.text, resolver);
    if (!crossing)
        return false;
    name = t.text;
    kind = *crossing;
    return true;
}

// group { sep group } ")" -- the "(" has been read.
bool readParams(Reader &in, const TypeResolver &resolver, QVector<NativeParam> &params)
{
    // Each pass reads one group: for "(VAR A, B: LONGINT; C: CHAR)" it adds A and B as byRef
    // LONGINT, then C as a value CHAR; a list that never closes fails at End.
    while (in.peek().kind != Tok::RParen) {
        if (in.peek().kind == Tok::End)
            return false;
        bool byRef = false;
        if (in.peek().kind == Tok::Ident && in.peek().text == u"VAR") {
            byRef = true;
            in.next();
        } else if (in.peek().kind == Tok::Ident && in.peek().text == u"CONST") {
            // CONST is refused here rather than being read as a parameter name.
            return false;
        }
        QStringList names;
        for (;;) {
            const Token name = in.next();
            if (name.kind != Tok::Ident)
                return false;
            names << name.text;
            const Token after = in.next();
            if (after.kind == Tok::Colon)
                break;
            if (after.kind != Tok::Comma)
                return false;
        }
        QString typeName;
        NativeKind kind = NativeKind::None;
        if (!readType(in, resolver, typeName, kind))
            return false;
        for (const QString &name : names)
            params.push_back({name, byRef, typeName, kind});
        // After the type: ")" closes the list, any other token separates groups.
        if (in.peek().kind == Tok::RParen)
            break;
        // The separator is consumed whatever token it is, so "," and ";" both work; End here means
        // the list was never closed.
        if (in.next().kind == Tok::End)
            return false;
    }
    in.next();  // ")"
    return true;
}

}  // namespace

bool isPseudoKind(NativeKind kind)
{
    return kind == NativeKind::PChar || kind == NativeKind::LongBool || kind == NativeKind::WordBool;
}

std::optional<int> builtinTypeKind(const QString &upperName)
{
    // INTEGER gives LONGINT's kind 6; the reals and COMP are known here but crossingKind refuses
    // them.
    static const QHash<QString, int> kinds = {
        {u"BYTE"_qs, 1},   {u"SHORTINT"_qs, 2}, {u"WORD"_qs, 3},    {u"SMALLINT"_qs, 4},
        {u"CARDINAL"_qs, 5}, {u"LONGINT"_qs, 6}, {u"INTEGER"_qs, 6}, {u"CHAR"_qs, 7},
        {u"STRING"_qs, 8}, {u"REAL"_qs, 9},     {u"SINGLE"_qs, 10}, {u"DOUBLE"_qs, 11},
        {u"EXTENDED"_qs, 12}, {u"COMP"_qs, 13}, {u"BOOLEAN"_qs, 14}, {u"TOBJECT"_qs, 18},
    };
    const auto it = kinds.constFind(upperName);
    return it == kinds.constEnd() ? std::nullopt : std::optional<int>(*it);
}

std::optional<NativeSignature> parseNativeDeclaration(const QString &declaration,
                                                      CallConvention defaultConvention,
                                                      const TypeResolver &resolver)
{
    Reader in(scan(declaration));
    NativeSignature sig;

    const Token head = in.next();
    if (head.kind == Tok::End)
        return std::nullopt;
    // Only PROCEDURE makes a procedure; any other first token, such as FUNCTION, gives a function.
    sig.isFunction = !(head.kind == Tok::Ident && head.text == u"PROCEDURE");

    const Token name = in.next();
    if (name.kind != Tok::Ident)
        return std::nullopt;
    sig.name = name.text;

    if (in.peek().kind == Tok::LParen) {
        in.next();
        if (!readParams(in, resolver, sig.params))
            return std::nullopt;
    }

    if (sig.isFunction) {
        in.next();  // the ":" before the result type
        if (!readType(in, resolver, sig.resultTypeName, sig.resultKind))
            return std::nullopt;
    }

    // Without a ";" followed by an identifier the convention stays REGISTER, and defaultConvention
    // applies only to an unrecognised word; "FUNCTION F(X: BYTE): STRING; STDCALL" gives a
    // function F with one BYTE value parameter, a STRING result and Stdcall.
    sig.convention = CallConvention::Register;
    if (in.next().kind == Tok::Semicolon && in.peek().kind == Tok::Ident) {
        const QString word = in.next().text;
        if (word == u"STDCALL")
            sig.convention = CallConvention::Stdcall;
        else if (word == u"CDECL")
            sig.convention = CallConvention::Cdecl;
        else if (word == u"PASCAL")
            sig.convention = CallConvention::Pascal;
        else if (word == u"REGISTER")
            sig.convention = CallConvention::Register;
        else
            sig.convention = defaultConvention;
    }
    return sig;
}

}  // namespace tamsel::os
