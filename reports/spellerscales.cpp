/*
 * Turns MX_STR records into scale rows and provides the fixed number words and the built-in scales
 * the speller starts with. Each table is a function-local static, built once on first call and
 * returned by reference, so every caller shares one copy. The built-in rows come from two helpers
 * that turn UTF-8 literals into the ten texts of a row. The integer helper leaves the four subunit
 * texts empty.
 */
#include "reports/spellerscales.h"

namespace tamsel::reports {

TSpellerScaleRow ScaleRowFromRecord(const QVariantMap& columns) {
    // Scans every column for a name that matches ignoring case, so "code" and "Code" both fill
    // Code. When the map holds two such keys, the one first in the map's key order wins. A null
    // value and a missing column both give an empty text.
    auto value = [&columns](const char* name) -> QString {
        for (auto it = columns.cbegin(); it != columns.cend(); ++it)
            if (it.key().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return it.value().isNull() ? QString() : it.value().toString().trimmed();
        return QString();
    };
    TSpellerScaleRow row;
    row.Code = value("CODE");
    row.Descr = value("DESCR");
    row.OName1 = value("ONAME1");
    row.OName2 = value("ONAME2");
    row.OName3 = value("ONAME3");
    row.OPol = value("OPOL");
    row.DName1 = value("DNAME1");
    row.DName2 = value("DNAME2");
    row.DName3 = value("DNAME3");
    row.DPol = value("DPOL");
    return row;
}

// The list order is the index layout given in the header, so inserting or moving an entry shifts
// every later index; the thousand forms, for instance, must stay at 40-42.
const QStringList& SpellerNumberWords() {
    static const QStringList words = {
        QStringLiteral("Ноль"),
        QStringLiteral("Один"), QStringLiteral("Одна"), QStringLiteral("Одно"),
        QStringLiteral("Два"), QStringLiteral("Две"),
        QStringLiteral("Три"), QStringLiteral("Четыре"), QStringLiteral("Пять"),
        QStringLiteral("Шесть"), QStringLiteral("Семь"), QStringLiteral("Восемь"),
        QStringLiteral("Девять"),
        QStringLiteral("Десять"), QStringLiteral("Одиннадцать"), QStringLiteral("Двенадцать"),
        QStringLiteral("Тринадцать"), QStringLiteral("Четырнадцать"),
        QStringLiteral("Пятнадцать"), QStringLiteral("Шестнадцать"),
        QStringLiteral("Семнадцать"), QStringLiteral("Восемнадцать"),
        QStringLiteral("Девятнадцать"),
        QStringLiteral("Двадцать"), QStringLiteral("Тридцать"), QStringLiteral("Сорок"),
        QStringLiteral("Пятьдесят"), QStringLiteral("Шестьдесят"),
        QStringLiteral("Семьдесят"), QStringLiteral("Восемьдесят"),
        QStringLiteral("Девяносто"),
        QStringLiteral("Сто"), QStringLiteral("Двести"), QStringLiteral("Триста"),
        QStringLiteral("Четыреста"), QStringLiteral("Пятьсот"), QStringLiteral("Шестьсот"),
        QStringLiteral("Семьсот"), QStringLiteral("Восемьсот"), QStringLiteral("Девятьсот"),
        QStringLiteral("Тысяча"), QStringLiteral("Тысячи"), QStringLiteral("Тысяч"),
        QStringLiteral("Миллион"), QStringLiteral("Миллиона"), QStringLiteral("Миллионов"),
        QStringLiteral("Миллиард"), QStringLiteral("Миллиарда"), QStringLiteral("Миллиардов"),
        QStringLiteral("Триллион"), QStringLiteral("Триллиона"), QStringLiteral("Триллионов"),
    };
    return words;
}

namespace {

// Fills the ten fields in declaration order: Code, Descr, the three unit forms, OPol, the three
// subunit forms, DPol.
TSpellerScaleRow money(const char* code, const char* descr, const char* o1, const char* o2,
                       const char* o3, const char* opol, const char* d1, const char* d2,
                       const char* d3, const char* dpol) {
    return {QString::fromUtf8(code), QString::fromUtf8(descr), QString::fromUtf8(o1),
            QString::fromUtf8(o2), QString::fromUtf8(o3), QString::fromUtf8(opol),
            QString::fromUtf8(d1), QString::fromUtf8(d2), QString::fromUtf8(d3),
            QString::fromUtf8(dpol)};
}

TSpellerScaleRow integer(const char* code, const char* descr, const char* o1, const char* o2,
                         const char* o3, const char* opol) {
    // Integer scales have no subunit, so all four subunit texts are empty.
    return money(code, descr, o1, o2, o3, opol, "", "", "", "");
}

} // namespace

const QList<TSpellerScaleRow>& BuiltInMoneyScales() {
    // Position here is the scale index: RUR, first, is money scale 0, the one current when the
    // speller starts, and SelectMoneyScaleByIndex counts from it. Each pol text pairs a gender
    // letter (M, F or N) with a spell letter (S or D). EUR repeats one word in all three forms and
    // is neuter.
    static const QList<TSpellerScaleRow> scales = {
        money("RUR", "Рубли и коп.", "Рубль", "Рубля", "Рублей", "MS", "Коп.", "Коп.", "Коп.", "FD"),
        money("RUR1", "Рубли и копейки", "Рубль", "Рубля", "Рублей", "MS", "Копейка", "Копейки",
              "Копеек", "FD"),
        money("USD", "Доллары и центы", "Доллар", "Доллара", "Долларов", "MS", "Цент", "Цента",
              "Центов", "MD"),
        money("DM", "Марки и сотые", "Марка", "Марки", "Марок", "FS", "Сотая", "Сотые", "Сотых",
              "FD"),
        money("DEM", "Марки и пфенниги", "Марка", "Марки", "Марок", "FS", "Пфенниг", "Пфеннига",
              "Пфеннигов", "MD"),
        money("UE", "Условные единицы", "Условная единица", "Условные единицы",
              "Условных единиц", "FS", "Сотая", "Сотые", "Сотых", "MD"),
        money("EUR", "Евро и сотые", "Евро", "Евро", "Евро", "NS", "Сотая", "Сотые", "Сотых", "MD"),
    };
    return scales;
}

const QList<TSpellerScaleRow>& BuiltInIntScales() {
    // PIECE, first here, is the integer scale current at start and index 0 for
    // SelectIntScaleByIndex; every DName and DPol of these rows is empty.
    static const QList<TSpellerScaleRow> scales = {
        integer("PIECE", "Штуки", "Штука", "Штуки", "Штук", "FS"),
        integer("UNIT", "Единицы", "Единица", "Единицы", "Единиц", "FS"),
        integer("POS", "Позиции", "Позиция", "Позиции", "Позиций", "FS"),
        integer("NAME", "Наименования", "Наименование", "Наименования", "Наименований", "NS"),
        integer("ITEM", "Пункты", "Пункт", "Пункта", "Пунктов", "MS"),
        integer("VIEW", "Виды", "Вид", "Вида", "Видов", "MS"),
        integer("SORT", "Сорта", "Сорт", "Сорта", "Сортов", "MS"),
        integer("SIZE", "Размеры", "Размер", "Размера", "Размеров", "MS"),
        integer("EX", "Экземпляры", "Экземпляр", "Экземпляра", "Экземпляров", "MS"),
        integer("SUBJ", "Предметы", "Предмет", "Предмета", "Предметов", "MS"),
        integer("PACK", "Упаковки", "Упаковка", "Упаковки", "Упаковок", "FS"),
    };
    return scales;
}

} // namespace tamsel::reports
