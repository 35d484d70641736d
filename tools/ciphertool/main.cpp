// ciphertool: for administrators of connections with MxCipherPassword=True.
//
//   ciphertool newkey KEYFILE    creates a new key file with a random key,
//                                readable by its owner only; it refuses a
//                                name that exists (a link included)
//   ciphertool encrypt KEYFILE   prints the ciphered form of a database
//                                password, to be stored in MX_US.DBPASS
//
// encrypt takes the password from the environment variable TAMSEL_PASSWORD
// or, when that is unset, from one line of standard input, never from the
// command line, so that it does not show in the process list; an empty
// password (an unset variable and an empty line, say) is refused. The key
// file is the one the local ini file names in [Path] CipherKeyFile.
//
// Exit status: 0 done, 1 refused (or the ciphered form could not be written
// to standard output), 2 usage.
#include "base/filesizesignal.h"
#include "base/standardstreams.h"
#include "data/passwords.h"
#include "data/registry.h"
#include "data/secretbox.h"

#include <cstdio>
#include <cstring>

using namespace tamsel::data;

namespace {

int usage() {
    std::fputs("usage: ciphertool newkey KEYFILE\n"
               "       ciphertool encrypt KEYFILE   (password from TAMSEL_PASSWORD or standard input)\n",
               stderr);
    return 2;
}

int Run(int argc, char** argv) {
    if (argc != 3)
        return usage();
    const QString keyFile = QString::fromLocal8Bit(argv[2]);
    try {
        if (std::strcmp(argv[1], "newkey") == 0) {
            WriteCipherKeyFile(keyFile, GenerateCipherKey());
            std::fprintf(stderr, "New key written to %s\n", argv[2]);
            return 0;
        }
        if (std::strcmp(argv[1], "encrypt") == 0) {
            const QByteArray key = ReadCipherKeyFile(keyFile);
            const QString password = ResolveCommandLinePassword(QStringLiteral("-"));
            if (password.isEmpty())
                throw EDataError(QStringLiteral("the password is empty; nothing was enciphered"));
            const QString stored = EncryptPassword(password, key);
            tamsel::base::PutBytes(stdout, stored.toLatin1() + '\n');
            return 0;
        }
    } catch (const EDataError& e) {
        std::fprintf(stderr, "ciphertool: %s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return usage();
}

} // namespace

int main(int argc, char** argv) {
    tamsel::base::IgnoreFileSizeSignal();
    // A ciphered form that standard output could not take is no success.
    return tamsel::base::FinishStandardStreams(Run(argc, argv));
}
