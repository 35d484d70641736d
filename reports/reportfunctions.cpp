/*
 * Provides two function libraries for report expressions: general, system and message-window
 * functions in one, number spelling in the other. Each constructor fills List with the function
 * names and registers the descriptions found for them in one shared catalogue. DoFunction receives
 * the number of the called function and up to three parameter expressions, evaluates them with
 * Calc and sets Val; the case numbers follow the order of List. Values that must be integers or
 * amounts go through converters that raise ERepError naming the function.
 * RegisterReportFunctionLibraries registers both libraries with the engine.
 */
#include "reports/reportfunctions.h"

#include "data/loginstate.h"
#include "data/messagebox.h"
#include "data/messagewindow.h"
#include "data/strutils.h"
#include "platform/report/repcommon.h"
#include "platform/report/repeval.h"
#include "platform/report/repformat.h"
#include "reports/repdatamd.h"
#include "reports/speller.h"
#include "script/host/hoststate.h"
#include "script/host/libsupport.h"
#include "script/host/scriptdm.h"

#include <cmath>

namespace tamsel::reports {

using report::ERepError;

namespace {

// One catalogue entry: the function name, the category it is grouped under and its text, a
// signature and description split by '/'.
struct TDesc {
    QString name, category, text;
};

// The catalogue entries, as the designer's expression builder shows them.
const QList<TDesc>& descriptions() {
    static const QList<TDesc> list = {
    {QStringLiteral("CHECKBOX"), QStringLiteral("Объекты"), QStringLiteral("CHECKBOX(<Значение>)/Возвращает X если <Згначение>=1, иначе пустую строку.")},
    {QStringLiteral("TEXTFRAME"), QStringLiteral("Объекты"), QStringLiteral("TEXTFRAME(<Высота>,<Ширина>,<Вид обрамления>)/Возвращает текстовую рамку,<Вид обрамления определяет будут ли углы этой рамки содержать символ +>.")},
    {QStringLiteral("TEXTTOLEN"), QStringLiteral("Строковые"), QStringLiteral("TEXTTOLEN(<Строка>,<Длина>)/Возвращает текстовую строку, длиной <Длина>")},
    {QStringLiteral("SYSUSER"), QStringLiteral("Системная информация"), QStringLiteral("SYSUSER()/Возвращает имя пользователя InterBase.")},
    {QStringLiteral("SYSLOGINDATETIME"), QStringLiteral("Системная информация"), QStringLiteral("SYSLOGINDATETIME()/Возвращает время начала сеанса работы пользователя с базой данных.")},
    {QStringLiteral("SYSLOGINID"), QStringLiteral("Системная информация"), QStringLiteral("SYSLOGINID()/Возвращает код сеанса работы.")},
    {QStringLiteral("SYSUSERGROUPID"), QStringLiteral("Системная информация"), QStringLiteral("SYSUSERGROUPID()/Возвращает код группы пользователя.")},
    {QStringLiteral("SYSUSERROLE"), QStringLiteral("Системная информация"), QStringLiteral("SYSUSERROLE()/Возвращает имя роли InterBase пользователя.")},
    {QStringLiteral("SYSCOMPUTERNAME"), QStringLiteral("Системная информация"), QStringLiteral("SYSCOMPUTERNAME()/Возвращает имя компьютера пользователя.")},
    {QStringLiteral("SYSREPID"), QStringLiteral("Системная информация"), QStringLiteral("SYSREPID()/Возвращает ID текущего загруженного отчета.")},
    {QStringLiteral("SYSREPNAME"), QStringLiteral("Системная информация"), QStringLiteral("SYSREPNAME()/Возвращает наименование текущего загруженного отчета.")},
    {QStringLiteral("SYSTEMPPATH"), QStringLiteral("Системная информация"), QStringLiteral("SYSTEMPPATH()/Возвращает каталог для временных файлов (см. ini-файлы программы).")},
    {QStringLiteral("REPLACEMACROTEXT"), QStringLiteral("Строковые"), QStringLiteral("REPLACEMACROTEXT(Text,NameMacro,ValueMacro)/Заменяет в строке Text макрос NameMacro на значение ValueMacro.")},
    {QStringLiteral("SHOWOK"), QStringLiteral("Диалоги"), QStringLiteral("ShowOk(Text:string)/Показывает окно диалога с текстом Text.")},
    {QStringLiteral("ClearLog"), QStringLiteral("Окно сообщений"), QStringLiteral("ClearLog/Очищает окно сообщений")},
    {QStringLiteral("HideLog"), QStringLiteral("Окно сообщений"), QStringLiteral("HideLog/Скрывает окно сообщений")},
    {QStringLiteral("LogSize"), QStringLiteral("Окно сообщений"), QStringLiteral("LogSize(Width,Height)/Изменение размера окна сообщений" "\n\r" " Width - ширина окна " "\n\r" " Height - высота окна в пикселях " "\n\r" " окно сообщений будет выравнено по центру экрана")},
    {QStringLiteral("LogSizeScreen"), QStringLiteral("Окно сообщений"), QStringLiteral("LogSizeScreen(Scale)/  Изменение размера окна Log " "\n\r" " пропорционально размеру экрана " "\n\r" " изменяет размер окна пропорционально " "\n\r" " размеру экрана и коэфициента Scale " "\n\r" " если Scale=2, то ширина окна сообщений будет 1/2 ширины экрана " "\n\r" " высота - будет 1/2 высоты экрана " "\n\r" " если Scale=4, то ширина окна сообщений будет 1/4 ширины экрана " "\n\r" " высота - будет 1/4 высоты экрана " "\n\r" " окно сообщений будет выравнено по центру экрана ")},
    {QStringLiteral("ShowLog"), QStringLiteral("Окно сообщений"), QStringLiteral("ShowLog/Показывает окно сообщений")},
    {QStringLiteral("WriteLog"), QStringLiteral("Окно сообщений"), QStringLiteral("WriteLog(logtext)/пишет текст logtext в окно сообщений")},
    {QStringLiteral("WriteLogTrace"), QStringLiteral("Окно сообщений"), QStringLiteral("WriteLogTrace(logtext)/пишет текст logtext в окно сообщений" "\n\r" " выводом текста можно управлять с помощью процедуры" "\n\r" " SetWriteLogTrace." "\n\r" " Всегда выводит текст в окно сообщений, если скрипт запущен" "\n\r" " в режиме трассировки, вне зависимости" "\n\r" " от выполнения процедуры SetWriteLogTrace")},
    {QStringLiteral("SetWriteLogTrace"), QStringLiteral("Окно сообщений"), QStringLiteral("SetWriteLogTrace(On)/Установка возможности записи  в лог процедурой WriteLogTrace " "\n\r" "  Если параметр pOn=True, тогда процедура WriteLogTrace " "\n\r" "  пишет текст в окно сообщений, " "\n\r" "  иначе запись не производится. " "\n\r" "  см. WriteLogTrace ")},
    {QStringLiteral("ScriptRun"), QStringLiteral("Скрипт"), QStringLiteral("ScriptRun(ProcName)/Запуск процедуры с именем ProcName  из скрипта Pas-интерпритатора, возвращает пустую строку в случае успеха запуска, при отсутствии в скрипте указанной процедуры не выдает ошибки" "\n\r" "при возникновении ошибки возвращает текст ошибки")},
    {QStringLiteral("INTPROPIS"), QStringLiteral("Пропись"), QStringLiteral("INTPROPIS(<Число>,<Шкала>)/Возвращает целое число прописью по шкале.")},
    {QStringLiteral("SUMPROPIS"), QStringLiteral("Пропись"), QStringLiteral("SUMPROPIS(<Число>,<Шкала>)/Возвращает сумму прописью по шкале.")},
    };
    return list;
}

// Each description of a function in names, in the table's order.
template <class Add> void describe(const QStringList& names, Add&& add) {
    // Names are upper-cased before the lookup, so the entry ClearLog matches CLEARLOG in List; a
    // name in List without an entry, such as SUMPROPISVAL, gets no description.
    for (const TDesc& d : descriptions())
        if (names.contains(d.name.toUpper()))
            add(d);
}

// The value must be a finite number within the 32-bit signed magnitude; it is then rounded to the
// nearest integer, so 3.6 gives 4 and 2147483648 raises the error.
qint64 toInteger(const QVariant& v, const char* function) {
    bool ok = false;
    const double d = report::RepToNumber(v, &ok);
    // Non-numeric, infinite or too large values all raise the same error, quoting the value as
    // text.
    if (!ok || !std::isfinite(d) || std::fabs(d) > 2147483647.0)
        throw ERepError(QStringLiteral("%1: \"%2\" не целое число").arg(QLatin1String(function), report::RepValueToText(v)));
    return qint64(std::llround(d));
}

// An amount as exact ten-thousandths: texts and integers convert without a
// detour through a double, reals round once at the fourth decimal.
TCurrency toCurrency(const QVariant& v, const char* function) {
    // The outer try turns any conversion failure, including an out-of-range amount, into the one
    // error below.
    try {
        switch (v.typeId()) {
        case QMetaType::QString:
            try {
                // A text that FromText rejects leaves the switch and is tried once more as a
                // number the report engine reads.
                return TCurrency::FromText(v.toString());
            } catch (const std::exception&) {
                break; // other number texts the report engine reads
            }
        case QMetaType::Int:
        case QMetaType::LongLong:
        // Integers become whole units without passing through a double.
        case QMetaType::UInt: return TCurrency::FromUnits(v.toLongLong());
        default: break;
        }
        // Every other type, and texts that FromText refused, are read as a real and rounded once
        // by FromReal.
        bool ok = false;
        const double d = report::RepToNumber(v, &ok);
        if (ok && std::isfinite(d))
            return TCurrency::FromReal(d);
    } catch (const std::exception&) {
        // out of range: reported below
    }
    throw ERepError(QStringLiteral("%1: \"%2\" не число").arg(QLatin1String(function), report::RepValueToText(v)));
}

// Null while no report data module exists; the spelling functions receive it as it is.
TFormatSpeller* speller() {
    TRepDataMd* md = TRepDataMd::Instance();
    return md ? md->Speller() : nullptr;
}

} // namespace

// The id and name of the report shown, printed or designed last, as kept by the dispatch and
// drill-down code.
int GetSysRepId() { return LastReportId(); }
QString GetSysRepName() { return LastReportName(); }

// Draws a frame of h text lines by w characters, lines joined by a carriage return; e.g. h=3, w=4
// with corners gives *--*, |  |, *--*, and without corners the corners are '-'.
QString TextFrame(int h, int w, bool corners) {
    const QChar cr(13);
    QStringList lines;
    if (h >= 2 && w >= 2) {
        const QChar c = corners ? QLatin1Char('*') : QLatin1Char('-');
        const QString edge = c + QString(w - 2, QLatin1Char('-')) + c;
        lines << edge;
        for (int i = 0; i < h - 2; ++i)
            lines << QLatin1Char('|') + QString(w - 2, QLatin1Char(' ')) + QLatin1Char('|');
        lines << edge;
    } else if (h == 1 && w >= 2) {
        const QChar c = corners ? QLatin1Char('*') : QLatin1Char('-');
        lines << c + QString(w - 2, QLatin1Char('-')) + c;
    } else {
        const QChar c = corners ? QLatin1Char('*') : QLatin1Char('|');
        lines << QString(c);
        for (int i = 0; i < std::max(h - 1, 0); ++i)
            lines << QStringLiteral("|");
        lines << QString(c);
    }
    return lines.join(cr);
}

// Cuts or pads with spaces to exactly length characters; "abc" with 5 gives "abc  ", "abcdef" with
// 4 gives "abcd", and a negative length gives an empty text.
QString TextToLen(const QString& text, int length) {
    QString out = text.left(std::max(0, length));
    if (out.size() < length)
        out += QString(length - out.size(), QLatin1Char(' '));
    return out;
}

// The position of each name here is the number DoFunction receives, so names may only be added at
// the end or together with the switch.
TMxFrFunctionLibrary::TMxFrFunctionLibrary() {
    List << QStringLiteral("CHECKBOX") << QStringLiteral("SYSCOMPUTERNAME") << QStringLiteral("SYSLOGINDATETIME")
         << QStringLiteral("SYSLOGINID") << QStringLiteral("SYSUSER") << QStringLiteral("SYSUSERGROUPID")
         << QStringLiteral("SYSUSERROLE") << QStringLiteral("TEXTFRAME") << QStringLiteral("TEXTTOLEN")
         << QStringLiteral("SYSREPID") << QStringLiteral("SYSREPNAME") << QStringLiteral("SYSTEMPPATH")
         << QStringLiteral("REPLACEMACROTEXT") << QStringLiteral("SHOWOK") << QStringLiteral("CLEARLOG")
         << QStringLiteral("HIDELOG") << QStringLiteral("LOGSIZE") << QStringLiteral("LOGSIZESCREEN")
         << QStringLiteral("SHOWLOG") << QStringLiteral("WRITELOG") << QStringLiteral("WRITELOGTRACE")
         << QStringLiteral("SETWRITELOGTRACE") << QStringLiteral("SCRIPTRUN");
    describe(List, [](const TDesc& d) { AddFunctionDesc(d.name, d.category, d.text); });
}

// The parameters are expression texts; only the ones a function uses are evaluated, each with
// Calc.
void TMxFrFunctionLibrary::DoFunction(int FNo, const QString& P1, const QString& P2, const QString& P3, QVariant& Val) {
    auto text = [](const QString& p) { return report::RepValueToText(Calc(p)); };
    switch (FNo) {
    // A value that is not an integer raises the CHECKBOX error; 1.4 rounds to 1 and gives X, any
    // other integer a space.
    case 0: Val = toInteger(Calc(P1), "CHECKBOX") == 1 ? QStringLiteral("X") : QStringLiteral(" "); break;
    case 1: Val = data::GetSysComputerName(); break;
    // The login time is kept as a count of days and converted to a date and time for the report.
    case 2: Val = report::RepDaysToDateTime(data::GetSysLoginDateTime()); break;
    case 3: Val = data::GetSysLoginId(); break;
    case 4: Val = data::GetSysUser(); break;
    case 5: Val = data::GetSysUserGroupId(); break;
    case 6: Val = data::GetSysUserRole(); break;
    case 7:
        // The third parameter decides whether the corners are drawn with '*'.
        Val = TextFrame(int(toInteger(Calc(P1), "TEXTFRAME")), int(toInteger(Calc(P2), "TEXTFRAME")),
                        report::RepToBool(Calc(P3)));
        break;
    case 8: Val = TextToLen(text(P1), int(toInteger(Calc(P2), "TEXTTOLEN"))); break;
    case 9: Val = GetSysRepId(); break;
    case 10: Val = GetSysRepName(); break;
    case 11: Val = data::GetSysTempPath(); break;
    case 12: {
        QString t = text(P1);
        // ReplaceMacroText changes t in place, and the changed copy is the result.
        data::ReplaceMacroText(t, text(P2), text(P3));
        Val = t;
        break;
    }
    // Shows the text in an information box; the function itself always answers true.
    case 13: data::ShowInfo(text(P1)); Val = true; break;
    case 14: host::ClearLog(); Val = true; break;
    case 15:
        if (data::MessageLog())
            data::MessageLog()->HideLog();
        Val = true;
        break;
    case 16:
    case 17: Val = true; break;
    case 18:
        if (data::MessageLog())
            data::MessageLog()->ShowLocked();
        Val = true;
        break;
    // Goes to the message window through the script host, unconditionally.
    case 19: host::WriteLog(text(P1)); Val = true; break;
    case 20: {
        const QString line = text(P1);
        // The text is evaluated even when no trace target is set, and then goes nowhere.
        if (host::WriteLogTraceTarget)
            host::WriteLogTraceTarget(line);
        Val = true;
        break;
    }
    // The host gets 1 or 0 from the parameter's boolean value.
    case 21: host::SetWriteLogTrace(report::RepToBool(Calc(P1)) ? 1 : 0); Val = true; break;
    case 22: {
        const QString name = text(P1);
        // An empty result means success, and also that no script host exists; a failing procedure
        // leaves its error message as the result instead.
        Val = QString();
        try {
            if (host::TScriptDm* h = host::TScriptDm::Instance())
                host::CallProcedureByName(h->Engine(), name);
        } catch (const std::exception& e) {
            Val = host::ExceptionMessage(e);
        }
        break;
    }
    default: break;
    }
}

TMxFrFunPropisLib::TMxFrFunPropisLib() {
    // SUMPROPISVAL has no catalogue entry, so only the first two get descriptions.
    List << QStringLiteral("INTPROPIS") << QStringLiteral("SUMPROPIS") << QStringLiteral("SUMPROPISVAL");
    describe(List, [](const TDesc& d) { AddFunctionDesc(d.name, d.category, d.text); });
}

// The case numbers follow the order of List above; the third parameter is unused.
void TMxFrFunPropisLib::DoFunction(int FNo, const QString& P1, const QString& P2, const QString&, QVariant& Val) {
    auto text = [](const QString& p) { return report::RepValueToText(Calc(p)); };
    switch (FNo) {
    // The first parameter is the number to spell, the second the name of the scale.
    case 0: Val = SpellIntegerByScale(speller(), qint32(toInteger(Calc(P1), "INTPROPIS")), text(P2)); break;
    // The amount is converted exactly by toCurrency before it is spelled by the scale named in the
    // second parameter.
    case 1: Val = SpellMoneyByScale(speller(), text(P2), toCurrency(Calc(P1), "SUMPROPIS")); break;
    case 2: {
        // The currency table is empty unless a scale is given one: a code
        // also names a money scale directly.
        const TCurrency amount = toCurrency(Calc(P1), "SUMPROPISVAL");
        const QString code = text(P2).trimmed();
        TFormatSpeller* s = speller();
        // A code missing from the currency codes is accepted when it names a money scale, and
        // spelled by that scale; otherwise it raises the error.
        if (s && !s->ValutaCode().contains(code, Qt::CaseInsensitive)) {
            if (!s->MoneyNames().contains(code, Qt::CaseInsensitive))
                throw ERepError(QStringLiteral("SUMPROPISVAL: код валюты \"%1\" не найден").arg(code));
            Val = SpellMoneyByScale(s, code, amount);
        } else {
            // Reached with a known currency code, or when no speller exists.
            Val = SpellMoneyByCurrencyCode(s, code, amount);
        }
        break;
    }
    default: break;
    }
}

// Registers the general library first, then the spelling one.
void RegisterReportFunctionLibraries() {
    report::RegisterFunctionLibrary<TMxFrFunctionLibrary>();
    report::RegisterFunctionLibrary<TMxFrFunPropisLib>();
}

} // namespace tamsel::reports
