// Ciphered database passwords.
//
// A connection section with MxCipherPassword true keeps the database
// account's password (the user-info SQL's upass, MX_US.DBPASS) encrypted
// with a secret key that lies in a key file on the machine, so that reading
// the users table does not give the database accounts away.
//
// Key file: the 32-byte key as 64 hexadecimal digits on one line (blanks and
// line ends around it are ignored). The local ini file names it:
//   [Path] CipherKeyFile=<file>   (relative: from the local ini's folder)
// It should be readable by its owner only; a file that others may read is
// used, with a settings warning naming the file.
//
// Stored form: "MXSB1:" followed by the base64 text of the 24-byte nonce and
// the secretbox (XSalsa20-Poly1305) of the password's UTF-8 bytes. A stored
// text that is altered, cut short or made with another key does not decrypt.
//
// Errors are EDataError; no message ever holds a password or a key.
#pragma once

#include <QByteArray>
#include <QString>

namespace tamsel::data {

inline constexpr int kCipherKeySize = 32;
inline constexpr char kCipheredPasswordPrefix[] = "MXSB1:";

// A new random key.
QByteArray GenerateCipherKey();
// The key file's text of a key, and back (raises for anything but 64 hex
// digits, blanks around them aside).
QByteArray CipherKeyToText(const QByteArray& key);
QByteArray CipherKeyFromText(const QByteArray& text);
// Reads a key file; raises when it is missing, unreadable or malformed.
QByteArray ReadCipherKeyFile(const QString& path);
// Creates a new key file, readable and writable by its owner only; raises
// when anything exists under the name already (also a dangling link, which
// is never followed) or the file cannot be written.
void WriteCipherKeyFile(const QString& path, const QByteArray& key);

// The stored form of a password, with a fresh nonce each time.
QString EncryptPassword(const QString& password, const QByteArray& key);
// The password of a stored form; raises for a text without the prefix, a
// damaged text or a wrong key.
QString DecryptPassword(const QString& stored, const QByteArray& key);

// The key file the local ini file names ([Path] CipherKeyFile), resolved;
// raises when the local ini names none.
QString CipherKeyFile();
// DecryptPassword and EncryptPassword with the key of CipherKeyFile().
QString DecipherDbPassword(const QString& stored);
QString EncipherDbPassword(const QString& password);

} // namespace tamsel::data
