#include "base/standardstreams.h"

#include "base/systemreason.h"
#include "base/utf8out.h"

#include <cerrno>

namespace tamsel::base {

namespace {

// The error number of the first refused write to standard output and to
// standard error (0: none noted).
int& FirstRefusal(FILE* stream) {
    static int output = 0, error = 0;
    return stream == stdout ? output : error;
}

// Keeps the reason of a write that was just refused, errno still holding it.
void NoteRefusal(FILE* stream, int errorNumber) {
    if (stream != stdout && stream != stderr)
        return;
    int& first = FirstRefusal(stream);
    if (first == 0)
        first = errorNumber != 0 ? errorNumber : EIO;
}

} // namespace

bool PutBytes(FILE* stream, QByteArrayView bytes) noexcept {
    if (bytes.isEmpty())
        return true;
    errno = 0;
    if (std::fwrite(bytes.data(), 1, size_t(bytes.size()), stream) == size_t(bytes.size()))
        return true;
    NoteRefusal(stream, errno);
    return false;
}

bool FlushStream(FILE* stream) noexcept {
    errno = 0;
    if (std::fflush(stream) == 0)
        return true;
    NoteRefusal(stream, errno);
    return false;
}

int FinishStandardStreams(int status) noexcept {
    // The flush goes first: it may be the write that is refused.
    FlushStream(stdout);
    FlushStream(stderr);
    const bool outputLost = std::ferror(stdout) != 0;
    const bool errorsLost = std::ferror(stderr) != 0;
    if (outputLost && !errorsLost) {
        TUtf8Out line(stderr);
        line.Put(program_invocation_short_name).Put(": не удалось записать стандартный вывод");
        if (const int reason = FirstRefusal(stdout))
            line.Put(": ").Put(SystemReason(reason));
        line.Put("\n");
    }
    return (outputLost || errorsLost) && status == 0 ? 1 : status;
}

} // namespace tamsel::base
