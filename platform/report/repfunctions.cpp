/*
 * Keeps the registered function libraries and the function catalogue in two function-local
 * statics, and supplies the engine's own library. Each library is stored under its class key (a
 * typeid name) with its one owned instance. Its constructor appends its descriptions to the
 * catalogue through AddFunctionDesc. Every public entry point calls ensureStd first, so the
 * standard library always sits at the front of the list. FindReportFunction then searches the
 * libraries in that order.
 */
#include "platform/report/repfunctions.h"

#include "platform/report/repcommon.h"
#include "platform/report/repeval.h"
#include "platform/report/repformat.h"

#include <QDate>
#include <QTime>
#include <string>
#include <vector>

namespace tamsel::report {

namespace {

struct Registered {
    std::string key;
    std::unique_ptr<TRepFunctionLibrary> library;
};

std::vector<Registered>& libraries() {
    static std::vector<Registered> list;
    return list;
}

QList<TRepFunctionDesc>& catalogue() {
    static QList<TRepFunctionDesc> list;
    return list;
}

// FORMATFLOAT, FORMATDATETIME, DATE and TIME.
class TRepStdFunctions : public TRepFunctionLibrary {
public:
    // The order of List fixes the numbers DoFunction receives: FORMATFLOAT 0, FORMATDATETIME 1,
    // DATE 2, TIME 3. IIF, SUM and COUNT are only described in the catalogue, not listed, so a
    // lookup never finds them in this library.
    TRepStdFunctions() {
        List << QStringLiteral("FORMATFLOAT") << QStringLiteral("FORMATDATETIME") << QStringLiteral("DATE")
             << QStringLiteral("TIME");
        const QString logic = QStringLiteral("Логические");
        const QString totals = QStringLiteral("Агрегатные");
        const QString format = QStringLiteral("Форматирование");
        const QString dates = QStringLiteral("Дата и время");
        AddFunctionDesc(QStringLiteral("IIF"), logic,
                        QStringLiteral("IIF(<Условие>,<Значение1>,<Значение2>)/Возвращает <Значение1>, если "
                                       "<Условие> истинно, иначе <Значение2>."));
        AddFunctionDesc(QStringLiteral("SUM"), totals,
                        QStringLiteral("SUM(<Выражение>[,<Бэнд данных>])/Возвращает сумму выражения по строкам "
                                       "бэнда данных."));
        AddFunctionDesc(QStringLiteral("COUNT"), totals,
                        QStringLiteral("COUNT([<Бэнд данных>])/Возвращает число строк бэнда данных."));
        AddFunctionDesc(QStringLiteral("FORMATFLOAT"), format,
                        QStringLiteral("FORMATFLOAT(<Формат>,<Число>)/Возвращает число, оформленное по формату, "
                                       "например '#,##0.00'."));
        AddFunctionDesc(QStringLiteral("FORMATDATETIME"), format,
                        QStringLiteral("FORMATDATETIME(<Формат>,<Дата>)/Возвращает дату и время, оформленные по "
                                       "формату, например 'dd.mm.yyyy hh:nn'."));
        AddFunctionDesc(QStringLiteral("DATE"), dates, QStringLiteral("DATE/Возвращает текущую дату."));
        AddFunctionDesc(QStringLiteral("TIME"), dates, QStringLiteral("TIME/Возвращает текущее время."));
    }

    // P3 is ignored, and an unknown FNo leaves Val unchanged.
    void DoFunction(int FNo, const QString& P1, const QString& P2, const QString&, QVariant& Val) override {
        switch (FNo) {
        case 0: {
            bool ok = false;
            // The value is evaluated and checked before the pattern is evaluated, so a non-number
            // raises ERepError even when the pattern is bad. With the default settings,
            // FORMATFLOAT('#,##0.00', 1945) gives "1 945,00".
            const QVariant v = Calc(P2);
            const double d = RepToNumber(v, &ok);
            if (!ok)
                throw ERepError(QStringLiteral("FORMATFLOAT: \"%1\" не число").arg(RepValueToText(v)));
            Val = RepFormatFloat(RepValueToText(Calc(P1)), d);
            break;
        }
        case 1: {
            const QVariant v = Calc(P2);
            // An invalid QDateTime is RepToDateTime's signal that the value does not convert to a
            // date.
            const QDateTime dt = RepToDateTime(v);
            if (!dt.isValid())
                throw ERepError(QStringLiteral("FORMATDATETIME: \"%1\" не дата").arg(RepValueToText(v)));
            Val = RepFormatDateTime(RepValueToText(Calc(P1)), dt);
            break;
        }
        case 2:
            Val = QDate::currentDate();
            break;
        case 3:
            Val = QTime::currentTime();
            break;
        default:
            break;
        }
    }
};

// The key is the same typeid name that RegisterFunctionLibrary<TRepStdFunctions> would use, so
// registering that class again changes nothing.
void ensureStd() {
    static bool done = false;
    if (done)
        return;
    done = true;
    libraries().push_back(Registered{typeid(TRepStdFunctions).name(), std::make_unique<TRepStdFunctions>()});
}

} // namespace

TRepFunctionLibrary::~TRepFunctionLibrary() = default;

// Delegates to whichever evaluator is current, so a library's arguments are only evaluated while
// an expression is being computed.
QVariant TRepFunctionLibrary::Calc(const QString& expression) {
    TRepEvaluator* e = TRepEvaluator::Current();
    if (!e)
        throw ERepError(QStringLiteral("Сейчас не вычисляется ни одно выражение отчета"));
    return e->Calc(expression);
}

void TRepFunctionLibrary::AddFunctionDesc(const QString& name, const QString& category, const QString& description) {
    catalogue().append(TRepFunctionDesc{name, category, description});
}

// ensureStd runs before the duplicate check, so the standard library precedes every other one. A
// key already present returns without calling the factory, so no second instance or catalogue
// entries are made.
void RegisterFunctionLibraryClass(const char* classKey, const TRepFunctionLibraryFactory& factory) {
    ensureStd();
    for (const Registered& r : libraries())
        if (r.key == classKey)
            return;
    libraries().push_back(Registered{classKey, factory()});
}

// Names are upper-cased to match the upper-case lists. The first library in registration order
// wins, so a later library cannot replace a standard function of the same name.
bool FindReportFunction(const QString& name, TRepFunctionLibrary*& library, int& number) {
    ensureStd();
    const QString upper = name.toUpper();
    for (const Registered& r : libraries()) {
        const int i = int(r.library->List.indexOf(upper));
        if (i >= 0) {
            library = r.library.get();
            number = i;
            return true;
        }
    }
    return false;
}

QList<TRepFunctionLibrary*> ReportFunctionLibraries() {
    ensureStd();
    QList<TRepFunctionLibrary*> out;
    for (const Registered& r : libraries())
        out << r.library.get();
    return out;
}

// Returns a reference to the live list: later registrations append to it.
const QList<TRepFunctionDesc>& ReportFunctionCatalogue() {
    ensureStd();
    return catalogue();
}

} // namespace tamsel::report
