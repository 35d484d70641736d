#include "platform/sqldb/pgtextcheck.h"

#include "platform/sqldb/pgsession.h"
#include "platform/sqldb/sqlerror.h"

#include <QStringDecoder>
#include <libpq-fe.h>

namespace tamsel::sqldb {

PgTextCheck::PgTextCheck(const QSqlDriver* driver) : PgTextCheck(PgSessionOf(driver)) {}

PgTextCheck::PgTextCheck(const pg_conn* session) {
    if (!session)
        return;
    active_ = true;
    // What the client library holds: nothing of a result is read here.
    const char* encoding = PQparameterStatus(session, "client_encoding");
    encoding_ = QString::fromLatin1(encoding ? encoding : "");
    utf8_ = encoding_.isEmpty() || IsUtf8Name(encoding_);
}

bool PgTextCheck::IsUtf8Name(const QString& encoding) {
    QString letters;
    for (QChar ch : encoding)
        if (ch.isLetterOrNumber())
            letters += ch.toLower();
    return letters == QLatin1String("utf8") || letters == QLatin1String("unicode");
}

// UTF-8 as the server itself accepts it: no overlong forms, no surrogates,
// nothing beyond U+10FFFF.
bool PgTextCheck::isUtf8(const char* text, qsizetype n) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const auto* end = p + n;
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            ++p;
            continue;
        }
        int follow = 0;
        unsigned char low = 0x80, high = 0xBF; // the range of the byte after the first
        if (b >= 0xC2 && b <= 0xDF) {
            follow = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            follow = 2;
            if (b == 0xE0)
                low = 0xA0;
            else if (b == 0xED)
                high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            follow = 3;
            if (b == 0xF0)
                low = 0x90;
            else if (b == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (end - p <= follow || p[1] < low || p[1] > high)
            return false;
        for (int k = 2; k <= follow; ++k)
            if (p[k] < 0x80 || p[k] > 0xBF)
                return false;
        p += follow + 1;
    }
    return true;
}

QString PgTextCheck::read(const char* p, qsizetype n) const {
    if (active_ && !utf8_ && !QtPrivate::isAscii(QLatin1String(p, n)))
        refuse();
    // QString::fromUtf8 drops a byte order mark at the start, which is a
    // character of the text here.
    if (n >= 3 && p[0] == '\xEF' && p[1] == '\xBB' && p[2] == '\xBF') {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                         QStringDecoder::Flag::ConvertInitialBom);
        QString text = decoder.decode(QByteArrayView(p, n));
        if (active_ && decoder.hasError())
            refuse();
        return text;
    }
    // Bytes that are no UTF-8 become U+FFFD, and only those or a U+FFFD the
    // bytes really hold do: the bytes are looked at only then, so a normal
    // text is read in one pass.
    QString text = QString::fromUtf8(p, n);
    if (active_ && text.contains(QChar::ReplacementCharacter) && !isUtf8(p, n))
        refuse();
    return text;
}

bool PgTextCheck::readableDecoded(const QString& text) const {
    if (!active_ || QtPrivate::isAscii(QStringView(text)))
        return true;
    return utf8_ && !text.contains(QChar::ReplacementCharacter);
}

QString PgTextCheck::reason() const {
    if (!utf8_)
        return QStringLiteral("кодировка сеанса (client_encoding = %1) не UTF8, и символы вне ASCII пришли другими "
                              "байтами, которые программа прочла бы другими символами. Верните кодировку командой "
                              "set client_encoding = 'UTF8' или подключитесь заново.")
            .arg(encoding_);
    return QStringLiteral("его байты не составляют текст в UTF-8, в которой сеанс читает тексты: сервер прислал их в "
                          "другой кодировке (команда сменила кодировку сеанса, client_encoding, пока выполнялась). "
                          "Не меняйте кодировку внутри команды, читающей тексты.");
}

QString PgTextCheck::unreadableText() const { return QStringLiteral("Текст от сервера нельзя прочесть: ") + reason(); }

void PgTextCheck::refuse() const { throw SqlError(unreadableText()).markResultUnread(); }

QString PgTextCheck::unreadableMessage(const QString& sqlState) const {
    return QStringLiteral("Сервер сообщил об ошибке%1, но ее текст нельзя прочесть: ")
               .arg(sqlState.isEmpty() ? QString() : QStringLiteral(" (SQLSTATE %1)").arg(sqlState)) +
           reason();
}

} // namespace tamsel::sqldb
