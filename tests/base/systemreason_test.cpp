// The system's reasons in the user's language: the common ones in Russian,
// whether given as a number or in Qt's words; any other kept as worded.
#include "base/systemreason.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace tamsel::base {
namespace {

TEST(SystemReason, CommonReasonsAreGivenInRussianFromTheNumberAndFromQtsWords) {
    const struct {
        int number;
        const char* russian;
    } cases[] = {
        {ENOENT, "Нет такого файла или папки"},
        {EACCES, "Отказано в доступе"},
        {EPERM, "Операция не разрешена"},
        {EROFS, "Файловая система доступна только для чтения"},
        {ENOSPC, "На диске не осталось места"},
        {EISDIR, "Это папка, а не файл"},
        {ENOTDIR, "Часть пути не является папкой"},
        {EMFILE, "Слишком много открытых файлов"},
        {EIO, "Ошибка ввода-вывода"},
    };
    for (const auto& c : cases) {
        const QString russian = QString::fromUtf8(c.russian);
        EXPECT_EQ(SystemReason(c.number), russian) << c.number;
        EXPECT_EQ(SystemReason(qt_error_string(c.number)), russian) << qt_error_string(c.number).toStdString();
        EXPECT_EQ(SystemReason(QString::fromLocal8Bit(std::strerror(c.number))), russian) << c.number;
    }
}

TEST(SystemReason, OtherReasonsKeepTheSystemsWords) {
    EXPECT_EQ(SystemReason(E2BIG), QString::fromLocal8Bit(std::strerror(E2BIG)));
    for (const QString& text : {qt_error_string(E2BIG), QStringLiteral("Unknown error"), QString(),
                                QStringLiteral("compound file: writing the stream failed")})
        EXPECT_EQ(SystemReason(text), text) << text.toStdString();
}

// What a file operation of Qt answers is the same text the table knows.
TEST(SystemReason, QtFileErrorsAreRecognised) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile missing(dir.filePath("no/such/file.txt"));
    EXPECT_FALSE(missing.open(QIODevice::ReadOnly));
    EXPECT_EQ(SystemReason(missing.errorString()), "Нет такого файла или папки");
    QFile folder(dir.path());
    EXPECT_FALSE(folder.open(QIODevice::WriteOnly));
    EXPECT_EQ(SystemReason(folder.errorString()), "Это папка, а не файл") << folder.errorString().toStdString();
}

} // namespace
} // namespace tamsel::base
