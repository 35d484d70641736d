/*
 * Maps indices to fixed captions. pickName bounds-checks the index against the table size deduced
 * from the array, and converts the UTF-8 entry to a QString.
 */
#include "olap/engine/cubenames.h"

namespace tamsel::olap {

namespace {

template <size_t N>
QString pickName(const char* const (&table)[N], int index) {
    // A negative index or one past the table gives an empty QString rather than reading out of
    // bounds.
    if (index < 0 || index >= int(N))
        return QString();
    return QString::fromUtf8(table[index]);
}

}  // namespace

QString GetFunctionCaption(int index) {
    // There are eleven entries, one for each index below kFunctionCount.
    static const char* const captions[] = {
        "Сумма",     "Колич",     "Среднее",
        "Мин",       "Макс",      "Дисперсия",
        "Среднеквадратичное отклонение", "Среднее отклонение", "Асимметрия",
        "Эксцесс",   "Медиана",
    };
    return pickName(captions, index);
}

QString GetSubFunctionCaption(int index) {
    // There are nine entries, one for each index below kSubFunctionCount.
    static const char* const captions[] = {
        "значение",           "ранг стр.",          "ранг кол.",
        "% стр.",             "% кол.",             "сравн. с пред. стр.",
        "сравн. с пред. кол.", "сумм. по стр.",     "сумм. по кол.",
    };
    return pickName(captions, index);
}

QString GetDimSortCaption(int index) {
    // There are four entries, so indices 0 to 3 are valid.
    static const char* const captions[] = {
        "Пользовательская сортировка",
        "Соритовать по имени",
        "Сортировать по имени по убыв.",
        "Не сортировать",
    };
    return pickName(captions, index);
}

}  // namespace tamsel::olap
