/*
 * Hashes and checks user passwords with bcrypt through the system's crypt_r, and resolves the
 * password given on the command line. Hashing and checking both turn away NUL and over-long
 * passwords first. Both run crypt_r in a heap scratch area that is wiped afterwards, and take a
 * null result or one starting with '*' as failure. A check hashes the typed password again with
 * the stored hash as the setting, then compares the two whole. The command-line path takes the
 * password from the environment or from one input line, and wipes its temporary copy of that line.
 */
#include "data/passwords.h"

#include "data/registry.h"

#include <crypt.h>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace tamsel::data {

namespace {

// crypt_data is about 32 KiB: kept off the stack and wiped after use, since
// it holds the password while hashing.
struct CryptScratch {
    std::unique_ptr<crypt_data> data = std::make_unique<crypt_data>();
    ~CryptScratch() { explicit_bzero(data.get(), sizeof(crypt_data)); }
};

// bcrypt's base-64 alphabet: letters, digits, '.' and '/'.
bool isBcryptChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '/';
}

// A difference in length returns at once. Equal lengths are XOR-ed byte by byte without stopping
// early, so the time does not depend on where the texts first differ.
bool sameBytes(const char* a, const QByteArray& b) {
    const size_t n = std::strlen(a);
    if (n != size_t(b.size()))
        return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < n; ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[int(i)]);
    return diff == 0;
}

// Reads one line of input; on a terminal the typed characters are not echoed.
std::string readPasswordLine(std::istream& input) {
    std::string line;
    // Only std::cin attached to a terminal is read without echo; any other stream is read as it
    // is.
    const bool terminal = &input == &std::cin && isatty(STDIN_FILENO);
    termios saved{};
    bool echoOff = false;
    if (terminal && tcgetattr(STDIN_FILENO, &saved) == 0) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH also drops any input not yet read. The prompt appears whenever the terminal
        // settings could be read.
        echoOff = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        std::fputs("Password: ", stderr);
        std::fflush(stderr);
    }
    std::getline(input, line);
    // The newline stands in for the Enter key that was not echoed.
    if (echoOff) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    // Drops a trailing CR, so input with CR LF line ends gives the same password.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

void requireBcryptLength(const QByteArray& password) {
    if (password.size() > kMaxPasswordBytes)
        throw EDataError(PasswordTooLongText(password.size()));
}

} // namespace

QString PasswordTooLongText(qsizetype bytes) {
    return QStringLiteral("Пароль длиннее %1 байт в кодировке UTF-8 недопустим (русская буква занимает 2 байта, "
                          "латинская 1; в этом пароле байт: %2): более длинный пароль нельзя отличить от его начала.")
        .arg(kMaxPasswordBytes)
        .arg(bytes);
}

QByteArray HashPasswordBytes(const QByteArray& password, int cost) {
    // Checked first, because crypt_r reads a C string and would stop at the NUL.
    if (password.contains('\0'))
        throw EDataError(QStringLiteral("Пароль не может содержать символ с кодом 0."));
    requireBcryptLength(password);
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    if (!crypt_gensalt_rn("$2a$", static_cast<unsigned long>(cost), nullptr, 0, salt, sizeof salt))
        throw EDataError(QStringLiteral("Система не выдала соль для хеша пароля (bcrypt)."));
    CryptScratch scratch;
    const char* hash = crypt_r(password.constData(), salt, scratch.data.get());
    // crypt_r reports failure either by null or by a result starting with '*'.
    if (!hash || hash[0] == '*')
        throw EDataError(QStringLiteral("Не удалось вычислить хеш пароля (bcrypt)."));
    return QByteArray(hash);
}

QString HashPassword(const QString& password, int cost) {
    return QString::fromLatin1(HashPasswordBytes(password.toUtf8(), cost));
}

bool IsPasswordHash(const QByteArray& text) {
    // $2a$10$ + 22 characters of salt + 31 of digest.
    if (text.size() != 60 || text[0] != '$' || text[1] != '2' || text[3] != '$' || text[6] != '$')
        return false;
    if (text[2] != 'a' && text[2] != 'b' && text[2] != 'y')
        return false;
    if (text[4] < '0' || text[4] > '9' || text[5] < '0' || text[5] > '9')
        return false;
    for (int i = 7; i < text.size(); ++i)
        if (!isBcryptChar(text[i]))
            return false;
    return true;
}

bool CheckPasswordBytes(const QByteArray& hash, const QByteArray& typed) {
    // The length check comes before the format check, so a typed password over 72 bytes throws
    // even against a column that holds no hash.
    requireBcryptLength(typed);
    if (!IsPasswordHash(hash) || typed.contains('\0'))
        return false;
    CryptScratch scratch;
    // The stored hash serves as the setting: crypt_r takes the variant, cost and salt from it.
    const char* computed = crypt_r(typed.constData(), hash.constData(), scratch.data.get());
    if (!computed || computed[0] == '*')
        return false;
    return sameBytes(computed, hash);
}

bool CheckPassword(const QString& hash, const QString& typed) {
    // The hash text is plain ASCII, so Latin-1 keeps it byte for byte; the typed password is
    // compared as UTF-8, as when it was hashed.
    return CheckPasswordBytes(hash.toLatin1(), typed.toUtf8());
}

QString ResolveCommandLinePassword(const QString& given, std::istream& input) {
    if (given != QLatin1String("-"))
        return given;
    const char* name = "TAMSEL_PASSWORD";
    if (qEnvironmentVariableIsSet(name)) {
        const QString password = qEnvironmentVariable(name);
        // Removed right after reading, so processes started later do not inherit it.
        qunsetenv(name);
        return password;
    }
    std::string line = readPasswordLine(input);
    const QString password = QString::fromUtf8(line.data(), qsizetype(line.size()));
    // Wipes the std::string buffer; the QString built from it is not wiped.
    explicit_bzero(line.data(), line.size());
    return password;
}

QString ResolveCommandLinePassword(const QString& given) { return ResolveCommandLinePassword(given, std::cin); }

} // namespace tamsel::data
