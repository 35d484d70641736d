/*
 * Keeps database passwords encrypted with libsodium's secretbox under a 32-byte key held as
 * hexadecimal text in a key file. The key-text conversions and the key-file reader and writer feed
 * EncryptPassword and DecryptPassword. DecipherDbPassword and EncipherDbPassword tie these to the
 * key file that the local ini names. Buffers holding a key, key text or plaintext are kept in
 * Wiped, so their bytes are zeroed when they leave scope, also while an exception passes through.
 * Failures are raised as EDataError.
 */
#include "data/secretbox.h"

#include "data/localsettings.h"
#include "data/registry.h"
#include "platform/ini/inifile.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

namespace tamsel::data {

namespace {

// sodium_init may be called many times. A negative result means the library could not start, and
// no random or cipher call may follow.
void initSodium() {
    if (sodium_init() < 0)
        throw EDataError(QStringLiteral("The cryptography library could not start"));
}

// sodium_memzero clears the bytes in place in a way the compiler may not drop. An empty array has
// no data to clear and is skipped.
void wipe(QByteArray& bytes) {
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), size_t(bytes.size()));
}

// Wipes a key or plaintext buffer when it goes out of scope.
struct Wiped {
    QByteArray bytes;
    ~Wiped() { wipe(bytes); }
};

// Each use of a key here starts with this length check, so the cipher and hex calls never read a
// short buffer.
void requireKey(const QByteArray& key) {
    if (key.size() != kCipherKeySize)
        throw EDataError(QStringLiteral("A cipher key must have %1 bytes").arg(kCipherKeySize));
}

// The key is read at every login; the warning comes once.
void warnIfKeyReadableByOthers(const QString& path) {
    WarnIfReadableByOthers(path, QStringLiteral("Файл ключа шифрования паролей \"%1\" могут читать другие "
                                                "пользователи компьютера. Оставьте право чтения только "
                                                "владельцу (chmod 600)."));
}

} // namespace

QByteArray GenerateCipherKey() {
    initSodium();
    // The array is sized before keygen fills it, since crypto_secretbox_keygen writes a full key
    // into the given memory.
    QByteArray key(kCipherKeySize, '\0');
    crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(key.data()));
    return key;
}

QByteArray CipherKeyToText(const QByteArray& key) {
    requireKey(key);
    // sodium_bin2hex writes two digits per byte plus a terminating NUL, so 32 bytes need 65 chars.
    // The chop below drops the NUL and leaves the 64 digits.
    QByteArray hex(kCipherKeySize * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), size_t(hex.size()), reinterpret_cast<const unsigned char*>(key.constData()),
                   size_t(key.size()));
    hex.chop(1);
    return hex;
}

QByteArray CipherKeyFromText(const QByteArray& text) {
    // Trimming lets blanks and a line end around the digits pass. The trimmed copy holds the key
    // as text, so it is wiped too.
    Wiped trimmed{text.trimmed()};
    QByteArray key(kCipherKeySize, '\0');
    size_t length = 0;
    const char* end = nullptr;
    // Any text that is not exactly 64 characters, or that does not decode to exactly 32 bytes, is
    // refused. For example, 63 digits fail the first test before any decoding.
    if (trimmed.bytes.size() != kCipherKeySize * 2 ||
        sodium_hex2bin(reinterpret_cast<unsigned char*>(key.data()), size_t(key.size()), trimmed.bytes.constData(),
                       size_t(trimmed.bytes.size()), nullptr, &length, &end) != 0 ||
        length != size_t(kCipherKeySize)) {
        // The partly filled key is zeroed before the error leaves, and the message carries none of
        // the digits.
        wipe(key);
        throw EDataError(QStringLiteral("A cipher key file must hold %1 hexadecimal digits").arg(kCipherKeySize * 2));
    }
    return key;
}

QByteArray ReadCipherKeyFile(const QString& path) {
    QFile file(path);
    if (!file.exists())
        throw EDataError(QStringLiteral("The cipher key file \"%1\" does not exist").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw EDataError(QStringLiteral("The cipher key file \"%1\" cannot be read: %2").arg(path, file.errorString()));
    // Only the first 4096 bytes are read, far more than 64 digits and the blanks around them need.
    Wiped text{file.read(4096)};
    // The permission warning comes before parsing, so a key file that others may read is reported
    // even when its contents prove malformed.
    warnIfKeyReadableByOthers(path);
    try {
        return CipherKeyFromText(text.bytes);
    } catch (const EDataError&) {
        // The parse error is replaced by one that names the file, still without any of the key's
        // text.
        throw EDataError(QStringLiteral("The cipher key file \"%1\" must hold %2 hexadecimal digits")
                             .arg(path)
                             .arg(kCipherKeySize * 2));
    }
}

void WriteCipherKeyFile(const QString& path, const QByteArray& key) {
    // The text is the 64 digits and a line end, and it is wiped however the function ends.
    Wiped text{CipherKeyToText(key) + '\n'};
    // Created here and now, or not at all: an existing file, also a link
    // that points nowhere (which would create its target somewhere else), is
    // refused, and the file is readable by its owner only from the start.
    const QByteArray native = QFile::encodeName(path);
    // O_CLOEXEC keeps the descriptor out of any process the program starts while the file is open.
    // Mode 0600 takes effect only because the file is new.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        // errno is saved at once, because building the message could change it.
        const int error = errno;
        if (error == EEXIST)
            throw EDataError(
                QStringLiteral("The file \"%1\" exists already; a key file is never overwritten").arg(path));
        throw EDataError(QStringLiteral("The key file \"%1\" cannot be created: %2")
                             .arg(path, QString::fromLocal8Bit(std::strerror(error))));
    }
    qsizetype written = 0;
    // Short writes continue from where they stopped, and a write interrupted by a signal is
    // retried. Any other error or a zero-byte write ends the loop. For example, a 65-byte text
    // written as 40 and then 25 bytes ends with written at 65.
    while (written < text.bytes.size()) {
        const ssize_t n = ::write(fd, text.bytes.constData() + written, size_t(text.bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    // The file counts as written only when every byte went out and fsync flushed it. errno is
    // taken before close so that close cannot overwrite the cause.
    const bool ok = written == text.bytes.size() && ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (!ok) {
        ::unlink(native.constData());
        throw EDataError(QStringLiteral("The key file \"%1\" cannot be written: %2")
                             .arg(path, QString::fromLocal8Bit(std::strerror(error))));
    }
}

QString EncryptPassword(const QString& password, const QByteArray& key) {
    requireKey(key);
    initSodium();
    Wiped plain{password.toUtf8()};
    // The sealed layout is nonce, then MAC, then ciphertext as long as the UTF-8 bytes. A 5-byte
    // password gives 24 + 16 + 5 = 45 bytes before base64 and the prefix.
    QByteArray sealed(int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plain.bytes.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    // A fresh random nonce each call means the same password gives a different stored text each
    // time. Secretbox needs a nonce that is never reused with one key.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.bytes.constData()),
                          static_cast<unsigned long long>(plain.bytes.size()), nonce,
                          reinterpret_cast<const unsigned char*>(key.constData()));
    return QLatin1String(kCipheredPasswordPrefix) + QString::fromLatin1(sealed.toBase64());
}

QString DecryptPassword(const QString& stored, const QByteArray& key) {
    requireKey(key);
    initSodium();
    const QString prefix = QLatin1String(kCipheredPasswordPrefix);
    // Blanks around the stored text are ignored. A text without the prefix, such as a password
    // kept in clear, is refused and not returned.
    const QString text = stored.trimmed();
    if (!text.startsWith(prefix))
        throw EDataError(QStringLiteral("The database password is not stored ciphered (it must begin with \"%1\")")
                             .arg(prefix));
    // AbortOnBase64DecodingErrors makes any invalid base64 character fail the decoding, and the
    // result's bool conversion tests for that next.
    const auto decoded = QByteArray::fromBase64Encoding(text.mid(prefix.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray& sealed = decoded.decoded;
    const int overhead = int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES);
    // Anything shorter than nonce plus MAC (40 bytes) cannot hold a box. An empty password seals
    // to exactly 40.
    if (!decoded || sealed.size() < overhead)
        throw EDataError(QStringLiteral("The ciphered database password is damaged"));
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    Wiped plain{QByteArray(sealed.size() - overhead, '\0')};
    // A wrong key, a changed byte or a cut text all make open_easy return nonzero, and the error
    // names none of them.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.bytes.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(sealed.size()) - crypto_secretbox_NONCEBYTES,
                                   nonce, reinterpret_cast<const unsigned char*>(key.constData())) != 0)
        throw EDataError(QStringLiteral("The ciphered database password does not decrypt with the key of this "
                                        "machine (a wrong key file or a damaged text)"));
    return QString::fromUtf8(plain.bytes);
}

QString CipherKeyFile() {
    const QString local = LocalIni();
    QString named;
    // With no local ini the entry stays empty and is reported the same way as a missing entry.
    if (!local.isEmpty())
        named = ini::IniFile(local).readString(QStringLiteral("Path"), QStringLiteral("CipherKeyFile")).trimmed();
    if (named.isEmpty())
        throw EDataError(QStringLiteral("The local ini file names no cipher key file ([Path] CipherKeyFile)"));
    return ResolveSettingsPath(local, named);
}

QString DecipherDbPassword(const QString& stored) {
    // The key read from the file is wiped once decryption has returned or raised.
    Wiped key{ReadCipherKeyFile(CipherKeyFile())};
    return DecryptPassword(stored, key.bytes);
}

QString EncipherDbPassword(const QString& password) {
    Wiped key{ReadCipherKeyFile(CipherKeyFile())};
    return EncryptPassword(password, key.bytes);
}

} // namespace tamsel::data
