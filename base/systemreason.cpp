#include "base/systemreason.h"

#include <cerrno>
#include <cstring>

namespace tamsel::base {

namespace {

struct TKnownReason {
    int errorNumber;
    const char* text; // UTF-8
};

// Several numbers may share one text (two limits of open files).
constexpr TKnownReason kKnownReasons[] = {
    {ENOENT, "Нет такого файла или папки"},
    {ENOTDIR, "Часть пути не является папкой"},
    {EISDIR, "Это папка, а не файл"},
    {EACCES, "Отказано в доступе"},
    {EPERM, "Операция не разрешена"},
    {EROFS, "Файловая система доступна только для чтения"},
    {ENOSPC, "На диске не осталось места"},
    {EFBIG, "Файл слишком велик"},
    {EDQUOT, "Превышена дисковая квота"},
    {EMFILE, "Слишком много открытых файлов"},
    {ENFILE, "Слишком много открытых файлов в системе"},
    {EIO, "Ошибка ввода-вывода"},
    {EINVAL, "Недопустимый аргумент"},
};

// Qt's own words for a folder opened as a file (its save file checks that
// before the system is asked).
constexpr const char* kQtFolderReasons[] = {"Filename refers to a directory", "file to open is a directory"};

} // namespace

QString SystemReason(int errorNumber) {
    for (const TKnownReason& r : kKnownReasons)
        if (r.errorNumber == errorNumber)
            return QString::fromUtf8(r.text);
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

QString SystemReason(const QString& qtReason) {
    if (qtReason.isEmpty())
        return qtReason;
    for (const TKnownReason& r : kKnownReasons) {
        // Both wordings: Qt's (which has texts of its own for some numbers)
        // and the C library's.
        if (qtReason == qt_error_string(r.errorNumber) ||
            qtReason == QString::fromLocal8Bit(std::strerror(r.errorNumber)))
            return QString::fromUtf8(r.text);
    }
    for (const char* folder : kQtFolderReasons)
        if (qtReason.compare(QLatin1String(folder), Qt::CaseInsensitive) == 0)
            return SystemReason(EISDIR);
    return qtReason;
}

} // namespace tamsel::base
