// Function libraries of report expressions and their catalogue.
//
// A library is a class with a list of upper-case function names; a name's
// position in the list is the function number DoFunction receives. It gets
// the arguments (at most three) as their expression texts and evaluates
// those it uses with Calc, so a function decides itself which arguments to
// evaluate and how to convert them. Val starts as the integer 0, which is
// also the answer for a number the library does not handle.
//
// Libraries are registered by class: registering a class creates its one
// instance (whose constructor fills the list and describes its functions
// in the catalogue); registering the same class again does nothing. A call
// looks the upper-cased name up in the libraries in registration order.
// The engine's own library (FORMATFLOAT, FORMATDATETIME, DATE, TIME) is
// always registered first.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <typeinfo>

namespace tamsel::report {

struct TRepFunctionDesc {
    QString Name;
    QString Category;
    QString Description;
};

class TRepFunctionLibrary {
public:
    virtual ~TRepFunctionLibrary();
    QStringList List;
    virtual void DoFunction(int FNo, const QString& P1, const QString& P2, const QString& P3, QVariant& Val) = 0;

protected:
    // Evaluates an argument's text with the expression parser of the report
    // being prepared (or of the evaluation under way); ERepError when none runs.
    static QVariant Calc(const QString& expression);
    // Adds the function to the catalogue the designer's expression builder shows.
    static void AddFunctionDesc(const QString& name, const QString& category, const QString& description);
};

using TRepFunctionLibraryFactory = std::function<std::unique_ptr<TRepFunctionLibrary>()>;
void RegisterFunctionLibraryClass(const char* classKey, const TRepFunctionLibraryFactory& factory);
template <class T> void RegisterFunctionLibrary() {
    RegisterFunctionLibraryClass(typeid(T).name(), [] { return std::make_unique<T>(); });
}

// The library holding the function and its number; false when none does.
bool FindReportFunction(const QString& name, TRepFunctionLibrary*& library, int& number);
// Every registered library, in registration order.
QList<TRepFunctionLibrary*> ReportFunctionLibraries();
// Name, category and description of every described function, in the
// order they were described (the engine's own functions first).
const QList<TRepFunctionDesc>& ReportFunctionCatalogue();

} // namespace tamsel::report
