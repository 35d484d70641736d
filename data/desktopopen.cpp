/*
 * Turns a failure report from the desktop opener into a sentence and shows it in the error box.
 * OpenForUser hands the path to os::OpenDocument with a callback that runs only on failure, and
 * OpenWrittenFile adds the lead text for exported files.
 */
#include "data/desktopopen.h"

#include "data/messagebox.h"

namespace tamsel::data {

// Kinds other than Exit answer at once with fixed text. An Exit falls through to the second
// switch, where the exit status picks the words and is then appended in brackets: Code 3 gives the
// "no program for such files" words plus " (xdg-open: 3)". Any status outside 1..5 gets the
// generic words.
QString OpenFailureReason(const os::TOpenFailure& failure) {
    using TKind = os::TOpenFailure::TKind;
    switch (failure.Kind) {
    case TKind::NoOpener: return QStringLiteral("программа открытия файлов xdg-open не установлена");
    case TKind::NotStarted: return QStringLiteral("программа открытия файлов xdg-open не запускается");
    case TKind::Signal:
        return QStringLiteral("программа открытия файлов прервана сигналом %1 (xdg-open)").arg(failure.Code);
    case TKind::Exit: break;
    }
    QString words;
    switch (failure.Code) {
    case 1: words = QStringLiteral("программа открытия файлов не приняла команду"); break;
    case 2: words = QStringLiteral("файл не найден"); break;
    case 3: words = QStringLiteral("нет программы, открывающей файлы такого типа"); break;
    case 4: words = QStringLiteral("программа, открывающая файлы такого типа, не смогла его открыть"); break;
    case 5: words = QStringLiteral("нет права читать файл"); break;
    default: words = QStringLiteral("программа открытия файлов завершилась с ошибкой"); break;
    }
    return words + QStringLiteral(" (xdg-open: %1)").arg(failure.Code);
}

void OpenForUser(const QString& path, const QString& failureText) {
    // The lambda captures failureText by value because it runs later, once the opener has ended,
    // when this call has long returned.
    os::OpenDocument(path, [failureText](const os::TOpenFailure& failure) {
        ShowError(failureText + QStringLiteral(": ") + OpenFailureReason(failure));
    });
}

void OpenWrittenFile(const QString& path) {
    // QChar(13) puts the second sentence on its own line in the box; OpenForUser then appends ": "
    // and the reason after it.
    OpenForUser(path, QStringLiteral("Файл записан: ") + path + QChar(13) + QStringLiteral("Открыть его не удалось"));
}

} // namespace tamsel::data
