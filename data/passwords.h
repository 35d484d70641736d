// Password hashes of the program's users and the command-line password.
//
// The users table keeps a salted, slow hash of each password (MX_US.NAMEPASS),
// never the password itself: bcrypt in the "$2a$" form, made and checked with
// the system's crypt_r. PostgreSQL's pgcrypto checks the same hashes with
// crypt(typed, hash) = hash; on SQLite the program registers functions that
// do the same (sqlitefunctions.h).
//
// bcrypt reads at most the first 72 bytes of a password (UTF-8), so a
// longer one would match whatever followed its first 72 bytes: setting or
// checking such a password is refused with an error (36 Cyrillic letters
// already make 72 bytes). A password holding a NUL character can neither be
// hashed nor match.
#pragma once

#include <QByteArray>
#include <QString>
#include <istream>

namespace tamsel::data {

// The work factor of new hashes (2^cost rounds); 4..31.
inline constexpr int kPasswordHashCost = 10;
// The longest password bcrypt reads whole, in bytes of UTF-8.
inline constexpr int kMaxPasswordBytes = 72;

// The refusal of a password of that many bytes (more than kMaxPasswordBytes).
QString PasswordTooLongText(qsizetype bytes);

// A fresh "$2a$" hash of the password with a random salt. Raises EDataError
// when the system gives no salt or no hash, for a password holding NUL and
// for one longer than kMaxPasswordBytes.
QString HashPassword(const QString& password, int cost = kPasswordHashCost);
QByteArray HashPasswordBytes(const QByteArray& password, int cost = kPasswordHashCost);

// True for the text of a bcrypt hash: "$2a$", "$2b$" or "$2y$", two digits of
// cost, "$" and 53 characters of salt and digest.
bool IsPasswordHash(const QByteArray& text);

// True when the typed password matches the hash. Anything that is not a
// bcrypt hash (an empty column, a password stored in the clear) never
// matches; the final comparison takes the same time wherever it differs. A
// typed password longer than kMaxPasswordBytes raises EDataError.
bool CheckPassword(const QString& hash, const QString& typed);
bool CheckPasswordBytes(const QByteArray& hash, const QByteArray& typed);

// The password given on the command line. "-" stands for a password that
// must not show in the process list: it is taken from the environment
// variable TAMSEL_PASSWORD, which is then removed so that programs started
// later do not inherit it, or, when that is unset, read as one line from
// input (the line end dropped; on a terminal without echo, after a prompt on
// standard error). Any other text is the password itself.
QString ResolveCommandLinePassword(const QString& given, std::istream& input);
QString ResolveCommandLinePassword(const QString& given);

} // namespace tamsel::data
