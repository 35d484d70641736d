/*
 * Builds the engine's user-facing message texts and the base exception that carries them.
 * Exception keeps its message as UTF-8 inside std::runtime_error, and message() decodes what()
 * back, so a QString round-trips through the standard exception. CubeMessage looks a code up in a
 * fixed table of 26 texts, and CubeMessageArg fills that text's %s placeholders. The remaining
 * functions return single fixed texts, and ArrayIndexError always throws EArrayError.
 */
#include "olap/engine/cubeerrors.h"

#include <array>

namespace tamsel::olap {

// The text is stored as UTF-8 bytes because message() decodes what() as UTF-8; any other encoding
// would garble the Russian texts.
Exception::Exception(const QString& message) : std::runtime_error(message.toUtf8().toStdString()) {}

namespace {

// The function-local static table is built once, on first use, and is then shared by every later
// call.
const std::array<const char*, 26>& messageTable() {
    static const std::array<const char*, 26> table = {
        "OK",
        "Нет соединения с базой данных",
        "Dimension map isn't defined",
        "Не определены измерения",
        "Не определены факты",
        "Невозможно выполнить запрос.\r\n\r\nОШИБКА:\r\n",
        "Невозможно подключиться к базе данных",
        "Невозможно открыть таблицу поиска",
        "Ошибка чтения таблицы поиска",
        "The Lookup table has a wrong ID Field\r\nLookup Source: %s\r\nID Field: %s",
        "Пустая таблица поиска\r\nТаблица: %s",
        "Couldn't allocate summary\r\nThe summary: %s\r\n\r\nOriginal Error:\r\n",
        "Не загружено ни одного измерения",
        "Error reading dimension data\r\nData source: %s\r\n\r\n",
        "Источник данных слишком большой",
        "Unable set Lookup table because the field is not a dimension",
        "Wrong component is defined as a Lookup table",
        "Невозможно открыть Microsoft Excel.\r\nУстановите Microsoft Office.",
        "Не определен источник данных для Куба.\r\nУстановите свойство DataSet",
        "No Active Summary",
        "Summary is not found",
        "Can't activate summary (%s)",
        "Неверный тип измерения: %s",
        "Слишком много измерений. Не может быть больше чем 32 активных измерений в Кубе.",
        "Too large cube active capacity. Decrease the number of active dimensions or or dimension "
        "capacity.",
        "Невозможно сохранить не активный Куб в поток",
    };
    return table;
}

}  // namespace

QString CubeMessage(int code) {
    // Codes outside 0..25, such as -1 or 26, give an empty string instead of indexing past the
    // table.
    if (code < 0 || code >= int(messageTable().size()))
        return QString();
    return QString::fromUtf8(messageTable()[size_t(code)]);
}

QString CubeMessageArg(int code, const QString& a1, const QString& a2) {
    QString text = CubeMessage(code);
    // Fill the %s placeholders in order, without reading the arguments as
    // patterns themselves.
    const QString args[2] = {a1, a2};
    int next = 0;
    QString out;
    // Each "%s" takes the next argument, and at most two are used. For example, code 13 with a1
    // "Sales" gives "...Data source: Sales". A third "%s", a lone "%" or a trailing "%" is copied
    // as it stands. Argument text is appended without being scanned, so an argument that contains
    // "%s" stays literal.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('%') && i + 1 < text.size() && text[i + 1] == QLatin1Char('s') &&
            next < 2) {
            out += args[next++];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

QString CancelledMessage() { return QStringLiteral("Обработка прервана пользователем"); }

QString InternalComputationError() { return QStringLiteral("Внутренняя ошибка вычислений"); }

QString StreamErrorMessage(qint64 position) {
    return QStringLiteral("Некорректные данные потока. Позиция %1").arg(position);
}

// This function never returns; callers can rely on it, as its [[noreturn]] declaration says.
void ArrayIndexError(int index) {
    throw EArrayError(QStringLiteral("Индекс вышел из диапазона массива: %1").arg(index));
}

}  // namespace tamsel::olap
