// Ciphered database passwords: the stored form, keys and key files, the key
// file named by the local ini file, and what a wrong key or a damaged text
// gives.
#include "data/localsettings.h"
#include "data/registry.h"
#include "data/secretbox.h"
#include "data/textconvert.h"
#include "support/testfiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tamsel::data;
using tamsel::test::writeTextFile;

namespace {

// Runs f and returns the EDataError message it throws, or "<no error>" when nothing is thrown, so
// cases can match on message text. Exceptions of any other type are not caught.
QString secretErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EDataError& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

// Keys are kCipherKeySize bytes, and two generated keys differ. Each password, including the empty
// one and one containing ';', '=' and '"', round-trips. The stored text carries the "MXSB1:"
// prefix and never contains the password. Blanks around the stored text are ignored when
// decrypting. Encrypting the same password again gives a different text.
TEST(CipheredPasswordBox, RoundTripsWithFreshNonces) {
    const QByteArray key = GenerateCipherKey();
    ASSERT_EQ(key.size(), kCipherKeySize);
    EXPECT_NE(GenerateCipherKey(), key);
    for (const QString& password : {QStringLiteral("dbpw"), QString(), QStringLiteral("Пароль базы; с = и \"")}) {
        const QString stored = EncryptPassword(password, key);
        EXPECT_TRUE(stored.startsWith(QLatin1String("MXSB1:"))) << stored.toStdString();
        EXPECT_FALSE(password.size() > 0 && stored.contains(password));
        EXPECT_EQ(DecryptPassword(stored, key), password);
        EXPECT_EQ(DecryptPassword("  " + stored + "\n", key), password) << "blanks around the stored text";
        EXPECT_NE(EncryptPassword(password, key), stored) << "a new nonce every time";
    }
}

TEST(CipheredPasswordBox, RefusesWrongKeysAndDamagedTexts) {
    const QByteArray key = GenerateCipherKey();
    const QString stored = EncryptPassword(QStringLiteral("dbpw"), key);
    QString flipped = stored;
    // The third character from the end becomes 'B' if it was 'A' and 'A' otherwise, so it always
    // changes. The text still parses, and the expected message is "does not decrypt", not
    // "damaged".
    const int at = flipped.size() - 3;
    flipped[at] = flipped[at] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    struct Case {
        const char* what;
        QString text;
        QByteArray key;
        const char* message;
    };
    const Case cases[] = {
        {"another key", stored, GenerateCipherKey(), "does not decrypt"},
        {"one character changed", flipped, key, "does not decrypt"},
        {"cut short", stored.left(20), key, "damaged"},
        {"not base64", QStringLiteral("MXSB1:@@@@"), key, "damaged"},
        {"password in the clear", QStringLiteral("dbpw"), key, "not stored ciphered"},
        {"empty", QString(), key, "not stored ciphered"},
        {"key of the wrong size", stored, key.left(16), "32 bytes"},
    };
    for (const Case& c : cases) {
        const QString message = secretErrorOf([&] { DecryptPassword(c.text, c.key); });
        EXPECT_TRUE(message.contains(QLatin1String(c.message))) << c.what << ": " << message.toStdString();
        EXPECT_FALSE(message.contains(QLatin1String("dbpw"))) << c.what;
    }
}

// Key text is exactly 64 hex digits. Surrounding blanks, line ends and upper case are accepted.
// Too short (63), too long (65), a non-hex 'g', empty text, and a blank in place of the 33rd digit
// all throw.
TEST(CipheredPasswordBox, KeyTextIsSixtyFourHexDigits) {
    const QByteArray key = GenerateCipherKey();
    const QByteArray text = CipherKeyToText(key);
    EXPECT_EQ(text.size(), 64);
    EXPECT_EQ(CipherKeyFromText(text), key);
    EXPECT_EQ(CipherKeyFromText("\n  " + text.toUpper() + " \r\n"), key);
    for (const QByteArray& bad : {text.left(63), text + "0", QByteArray(64, 'g'), QByteArray(), text.left(32) + " " + text.mid(33)})
        EXPECT_THROW(CipherKeyFromText(bad), EDataError) << bad.toStdString();
}

// The local ini name is derived from dir/bin/tamsel. Settings warnings are collected into the
// warnings list instead of going elsewhere, and both the sink and the settings are reset after
// each test.
class CipherKeyFileFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ResetLocalSettings();
        InitLocalIniName(dir.filePath("bin/tamsel"));
        SetSettingsWarningSink([this](const QString& w) { warnings << w; });
    }
    void TearDown() override {
        SetSettingsWarningSink(nullptr);
        ResetLocalSettings();
    }
    QTemporaryDir dir;
    QStringList warnings;
};

// A new key file has no read or write bits for group or others. Writing over an existing file
// throws, and the first key is still read back.
TEST_F(CipherKeyFileFixture, WritesOwnerOnlyKeyFilesAndNeverOverwrites) {
    const QString file = dir.filePath("key.txt");
    const QByteArray key = GenerateCipherKey();
    WriteCipherKeyFile(file, key);
    EXPECT_EQ(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_EQ(ReadCipherKeyFile(file), key);
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_THROW(WriteCipherKeyFile(file, GenerateCipherKey()), EDataError);
    EXPECT_EQ(ReadCipherKeyFile(file), key) << "the first key stays";
}

// A link under the key file's name is never followed, also when it points
// nowhere yet: the key would land where the link's owner chose.
TEST_F(CipherKeyFileFixture, NewKeyFilesFollowNoLink) {
    const QString target = dir.filePath("elsewhere.key");
    const QString link = dir.filePath("link.key");
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_TRUE(secretErrorOf([&] { WriteCipherKeyFile(link, GenerateCipherKey()); }).contains("exists already"));
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(secretErrorOf([&] { WriteCipherKeyFile(dir.filePath("no/folder.key"), GenerateCipherKey()); })
                    .contains("cannot be created"));
}

// The tool refuses an empty password instead of printing the ciphered form
// of nothing, and makes key files only where nothing is.
TEST_F(CipherKeyFileFixture, CipherToolRefusesEmptyPasswordsAndExistingNames) {
    // The tool is found relative to the test binary. runTool sets or removes TAMSEL_PASSWORD,
    // writes the input, closes stdin so a read cannot block, waits up to 10 s, and returns the
    // exit code with stdout and stderr joined.
    const QString tool = QCoreApplication::applicationDirPath() + "/../tools/ciphertool/ciphertool";
    ASSERT_TRUE(QFileInfo(tool).isExecutable()) << tool.toStdString();
    const QString key = dir.filePath("tool.key");
    auto runTool = [&](const QStringList& args, const QByteArray& input, const QString* password) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("TAMSEL_PASSWORD");
        if (password)
            env.insert("TAMSEL_PASSWORD", *password);
        p.setProcessEnvironment(env);
        p.start(tool, args);
        p.write(input);
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(10000));
        return std::make_pair(p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError()));
    };
    // The first newkey call succeeds; the second on the same name must fail.
    EXPECT_EQ(runTool({"newkey", key}, {}, nullptr).first, 0);
    EXPECT_NE(runTool({"newkey", key}, {}, nullptr).first, 0);
    const QString empty, secret = "Пароль";
    // An empty password, whether from the variable or from an empty stdin line, exits with 1 and
    // prints no ciphered text. A real password's trimmed output decrypts with the key file's key.
    const auto fromEnvironment = runTool({"encrypt", key}, {}, &empty);
    EXPECT_EQ(fromEnvironment.first, 1);
    EXPECT_TRUE(fromEnvironment.second.contains("empty")) << fromEnvironment.second.toStdString();
    EXPECT_FALSE(fromEnvironment.second.contains(kCipheredPasswordPrefix));
    EXPECT_EQ(runTool({"encrypt", key}, "\n", nullptr).first, 1);
    const auto good = runTool({"encrypt", key}, {}, &secret);
    EXPECT_EQ(good.first, 0);
    EXPECT_EQ(DecryptPassword(good.second.trimmed(), ReadCipherKeyFile(key)), secret);
}

// A missing file and a 6-character file fail with different messages. A key file readable by group
// and others is still read, but it warns only once across two reads. The warning names the file
// and never contains the key text.
TEST_F(CipherKeyFileFixture, ReadingReportsMissingMalformedAndOpenFiles) {
    EXPECT_TRUE(secretErrorOf([&] { ReadCipherKeyFile(dir.filePath("none.key")); }).contains("does not exist"));
    ASSERT_TRUE(writeTextFile(dir.filePath("short.key"), "abcdef\n"));
    EXPECT_TRUE(secretErrorOf([&] { ReadCipherKeyFile(dir.filePath("short.key")); }).contains("64 hexadecimal digits"));

    const QString open = dir.filePath("open.key");
    const QByteArray key = GenerateCipherKey();
    ASSERT_TRUE(writeTextFile(open, QString::fromLatin1(CipherKeyToText(key))));
    QFile::setPermissions(open, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    warnings.clear();
    EXPECT_EQ(ReadCipherKeyFile(open), key);
    EXPECT_EQ(ReadCipherKeyFile(open), key);
    ASSERT_EQ(warnings.size(), 1) << "once per file";
    EXPECT_TRUE(warnings[0].contains("open.key"));
    EXPECT_FALSE(warnings[0].contains(QString::fromLatin1(CipherKeyToText(key))));
}

// With no ini file, the error names the CipherKeyFile setting. The ini next to bin/tamsel is
// tamselW.ini, and its relative path resolves against bin, so ../etc/db.key lands in dir/etc.
// Until that file exists, deciphering reports "does not exist".
TEST_F(CipherKeyFileFixture, TheLocalIniFileNamesTheKeyFile) {
    EXPECT_TRUE(secretErrorOf([] { CipherKeyFile(); }).contains("CipherKeyFile"));
    ASSERT_TRUE(writeTextFile(dir.filePath("bin/tamselW.ini"), "[Path]\nCipherKeyFile=../etc/db.key\n"));
    EXPECT_EQ(QFileInfo(CipherKeyFile()).absoluteFilePath(), QFileInfo(dir.filePath("etc/db.key")).absoluteFilePath());
    EXPECT_TRUE(secretErrorOf([] { DecipherDbPassword(QStringLiteral("MXSB1:")); }).contains("does not exist"));

    ASSERT_TRUE(QDir().mkpath(dir.filePath("etc")));
    WriteCipherKeyFile(dir.filePath("etc/db.key"), GenerateCipherKey());
    // Once the key file exists, EncipherDbPassword and DecipherDbPassword use it. The result
    // matches a direct DecryptPassword with that file's key.
    const QString stored = EncipherDbPassword(QStringLiteral("Пароль"));
    EXPECT_EQ(DecipherDbPassword(stored), QStringLiteral("Пароль"));
    EXPECT_EQ(DecryptPassword(stored, ReadCipherKeyFile(dir.filePath("etc/db.key"))), QStringLiteral("Пароль"));
    // The login's password hook deciphers the stored database password.
    EXPECT_EQ(CipheredPassword(stored, QStringLiteral("u"), true), QStringLiteral("Пароль"));
    // With the last argument false, CipheredPassword enciphers, so its result deciphers back to
    // "x;y". With true, clear text that is not in ciphered form gives an error.
    EXPECT_EQ(DecipherDbPassword(CipheredPassword(QStringLiteral("x;y"), QStringLiteral("u"), false)),
              QStringLiteral("x;y"));
    EXPECT_FALSE(secretErrorOf([] { CipheredPassword(QStringLiteral("plain"), QStringLiteral("u"), true); }).isEmpty());
}

} // namespace
