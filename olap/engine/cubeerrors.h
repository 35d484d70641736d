// Failures of the cube engine.
//
// Every failure the engine reports is an exception carrying only a message
// (Russian or English text, as the user sees it). The classes say where it
// came from so that callers can tell a cancelled build or a damaged file
// from other failures; all of them derive from Exception.
#pragma once

#include <QString>
#include <stdexcept>

namespace tamsel::olap {

class Exception : public std::runtime_error {
public:
    explicit Exception(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// Build and stream failures of the cube.
class ECubeError : public Exception {
    using Exception::Exception;
};
// A build run inside the progress dialog failed; carries the failure's message.
class ECacheError : public Exception {
    using Exception::Exception;
};
// The user pressed Cancel during a build.
class EUserCanceledError : public Exception {
    using Exception::Exception;
};
// A fact row names a member its dimension's lookup table does not list.
class ELookupHasntTheValueError : public Exception {
    using Exception::Exception;
};
// A cube stream is damaged: wrong opener, truncated, inconsistent.
class EStreamReadingError : public Exception {
    using Exception::Exception;
};
// Typed arrays: an index or count out of range, a refused repeat.
class EArrayError : public Exception {
    using Exception::Exception;
};
// A value kind (variant type) that no typed array holds.
class EUnsupportedTypeError : public Exception {
    using Exception::Exception;
};

// The engine's message table: text of code 0..25 ("OK" for 0, empty for an
// unknown code). Texts with a %s placeholder are filled by CubeMessageArg.
QString CubeMessage(int code);
QString CubeMessageArg(int code, const QString& a1, const QString& a2 = QString());

// Messages used by several modules.
QString CancelledMessage();          // "Обработка прервана пользователем"
QString InternalComputationError();  // "Внутренняя ошибка вычислений"
QString StreamErrorMessage(qint64 position);  // "Некорректные данные потока. Позиция %d"
// Throws EArrayError for an index outside a typed array or list.
[[noreturn]] void ArrayIndexError(int index);

}  // namespace tamsel::olap
