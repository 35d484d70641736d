// cubeprobe: builds a cube from a connection section and an SQL text and
// prints its members and the value of every cell (totals included) for a
// chosen aggregate function, so that anyone can check the figures against
// SQL.
//
//   cubeprobe --ini CONNECTIONS.ini --section NAME [--layer 1..5] [--drivers FILE]
//             [--user NAME] --sql TEXT --dim FIELD... --fact FIELD...
//             [--lookup FIELD=ID,NAME,PARENT:SQL]... [--function 0..10] [--ignore-missing]
//
// The layer is the connection file's database layer (1 BDE, 2 dbExpress, 3
// Advantage, 4 Oracle, 5 ADO; 2 by default); the password is read from
// TAMSEL_PASSWORD. A lookup names a dimension's lookup table: the SQL text
// that lists its members and its key, caption and parent-key columns (the
// last two may be empty). Every dimension is active; a cell line lists the
// member captions of each dimension in the view's order ("*" for the total
// over it) and the value; empty cells are not listed.
#include "olap/engine/cubeerrors.h"
#include "olap/engine/cubenames.h"
#include "olap/engine/cubeview.h"
#include "olap/engine/hiercube.h"
#include "platform/ini/inifile.h"
#include "platform/sqldb/connection.h"
#include "platform/sqldb/drivertype.h"
#include "platform/sqldb/layersettings.h"
#include "platform/sqldb/sectionkeys.h"
#include "platform/sqldb/sqlprovider.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <memory>

using namespace tamsel;
using namespace tamsel::olap;

namespace {

// Writes the line as UTF-8 bytes straight to stdout with a newline added, so the output does not
// depend on the console's locale.
void Print(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

// Reports the message on stderr, prefixed with "cubeprobe: ", and returns 2 so that main can hand
// the result back as its exit status.
int Fail(const QString& message) {
    const QByteArray bytes = ("cubeprobe: " + message).toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    return 2;
}

struct Lookup {
    QString field, id, name, parent, sql;
};

struct Options {
    QString ini, section, drivers, user, sql;
    int layer = sqldb::dtDbExpress;
    QStringList dims, facts;
    std::vector<Lookup> lookups;
    int function = FunctionSum;
    bool ignoreMissing = false;
};

// FIELD=ID,NAME,PARENT:SQL
bool ParseLookup(const QString& text, Lookup& out) {
    // The field must be at least one character long and a colon must follow the '='. For
    // "G=ID,NAME:SELECT ...", the column list is "ID,NAME", and columns.value(2) yields an empty
    // parent.
    const qsizetype eq = text.indexOf('='), colon = text.indexOf(':');
    if (eq <= 0 || colon < eq)
        return false;
    const QStringList columns = text.mid(eq + 1, colon - eq - 1).split(',');
    out.field = text.left(eq);
    out.id = columns.value(0);
    out.name = columns.value(1);
    out.parent = columns.value(2);
    out.sql = text.mid(colon + 1);
    return !out.id.isEmpty() && !out.sql.isEmpty();
}

// Returns an empty string on success, otherwise the message to print. Every option takes a value,
// including --ignore-missing, which is on only when its value is "1". Repeated --dim, --fact and
// --lookup options accumulate in the order given.
QString ParseArgs(const QStringList& args, Options& o) {
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // An option in last place with no value after it stops parsing here.
        if (i + 1 >= args.size())
            return "missing value after " + a;
        const QString v = args[++i];
        if (a == "--ini") o.ini = v;
        else if (a == "--section") o.section = v;
        else if (a == "--layer") o.layer = v.toInt();
        else if (a == "--drivers") o.drivers = v;
        else if (a == "--user") o.user = v;
        else if (a == "--sql") o.sql = v;
        else if (a == "--dim") o.dims << v;
        else if (a == "--fact") o.facts << v;
        else if (a == "--function") o.function = v.toInt();
        else if (a == "--ignore-missing") { o.ignoreMissing = v == "1"; }
        else if (a == "--lookup") {
            Lookup l;
            if (!ParseLookup(v, l))
                return "bad lookup " + v;
            o.lookups.push_back(l);
        } else {
            return "unexpected argument " + a;
        }
    }
    if (o.ini.isEmpty() || o.section.isEmpty() || o.sql.isEmpty() || o.dims.isEmpty() || o.facts.isEmpty())
        return "usage: cubeprobe --ini FILE --section NAME --sql TEXT --dim FIELD... --fact FIELD... "
               "[--layer N] [--drivers FILE] [--user NAME] [--lookup FIELD=ID,NAME,PARENT:SQL]... "
               "[--function 0..10] [--ignore-missing 1]";
    // Only the function number is range-checked; the layer number is passed on as given.
    if (o.function < 0 || o.function >= kFunctionCount)
        return "the function must be 0..10";
    return QString();
}

// A data set of the connection that runs an SQL text when it opens.
std::unique_ptr<dataset::TDataSet> Query(sqldb::SqlProvider& provider, const QString& sql, const QString& name) {
    // Only configures the data set; the SQL runs when the cube opens it. The provider must outlive
    // the returned data set.
    auto ds = std::make_unique<dataset::TDataSet>();
    ds->name = name;
    ds->setProvider(&provider);
    ds->setCommandText(sql);
    return ds;
}

// Up to 15 significant digits with trailing zeros dropped, so 1234.50 prints as "1234.5".
QString Number(double v) { return QString::number(v, 'g', 15); }

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options o;
    const QString problem = ParseArgs(app.arguments(), o);
    if (!problem.isEmpty())
        return Fail(problem);
    if (!QFile::exists(o.ini))
        return Fail("no connection file " + o.ini);
    // Any std::exception thrown while reading the files, connecting or building the cube ends the
    // run through Fail with status 2.
    try {
        ini::IniFile connections(o.ini);
        const QStringList lines = connections.sectionValues(o.section);
        if (lines.isEmpty())
            return Fail("no section " + o.section + " in " + o.ini);
        QStringList driverLines;
        // The driver lines come from the drivers file's section named by the connection section's
        // DriverName key.
        if (!o.drivers.isEmpty())
            driverLines = ini::IniFile(o.drivers).sectionValues(sqldb::SectionKeys(lines).text("DriverName"));
        const sqldb::LayerSettings settings =
            sqldb::readLayerSettings(o.layer, sqldb::SectionKeys(lines), sqldb::SectionKeys(driverLines));
        sqldb::Connection connection(settings.params);
        if (!connection.open(o.user, qEnvironmentVariable("TAMSEL_PASSWORD")))
            return Fail("cannot connect: " + connection.lastError());
        // The provider reaches the connection through a reference capture, so the connection,
        // declared first, must outlive it.
        sqldb::SqlProvider provider([&]() -> sqldb::Connection& { return connection; }, sqldb::SourceKind::Query);

        // The data sets are declared before the cube and are therefore destroyed after it, so the
        // cube never holds a dangling data-set pointer.
        auto facts = Query(provider, o.sql, "FACTS");
        std::vector<std::unique_ptr<dataset::TDataSet>> lookups;
        THierCube cube;
        cube.Options.ShowProgressBar = false;
        // Chooses whether a fact key missing from a lookup table is skipped or raises an
        // exception, which the catch below reports.
        cube.Options.SetLookupHasntTheValue(o.ignoreMissing ? lvIgnoreSumValue : lvException);
        cube.SetDataSet(facts.get());
        // The dimension map is updated before fields are chosen; all dimensions go on the rows,
        // and an unknown field ends the run.
        cube.UpdateDimensionMap();
        for (const QString& d : o.dims)
            if (!cube.UseFieldAsDimension(d, dgRow))
                return Fail("no field " + d);
        for (const QString& f : o.facts)
            if (!cube.UseFieldAsSummary(f))
                return Fail("no field " + f);
        for (const Lookup& l : o.lookups) {
            // A lookup may name only a field already chosen as a dimension. Its data set is kept
            // in lookups so that the pointer handed to the cube stays valid.
            TDimSum* e = cube.DimensionMap.FindByFieldName(l.field);
            if (!e)
                return Fail("no field " + l.field);
            lookups.push_back(Query(provider, l.sql, "LOOKUP_" + l.field));
            e->SetLookupDataSet(lookups.back().get());
            e->ID_Field = l.id;
            e->Name_Field = l.name;
            e->ParentID_Field = l.parent;
        }
        cube.SetActive(true);

        for (int i = 0; i < cube.Cache.DimensionCount(); ++i) {
            const TDimension& d = *cube.GetDimension(i);
            Print(QString("dimension %1 %2: %3 members").arg(i).arg(d.FieldName).arg(d.GetMemberCount()));
            for (int m = 0; m < d.GetMemberCount(); ++m) {
                QString line = QString("  %1 %2").arg(m).arg(d.GetMemberCaption(m));
                // A parent is shown only when the hierarchy is built and the member has one, that
                // is, Parent(m) >= 0.
                if (d.HierarchyBuilt && d.Parent(m) >= 0)
                    line += " < " + d.GetMemberCaption(d.Parent(m));
                Print(line);
            }
        }
        // The indices 0..n-1, so every dimension is active in cache order.
        std::vector<int> active(size_t(cube.Cache.DimensionCount()));
        for (int i = 0; i < int(active.size()); ++i)
            active[size_t(i)] = i;
        TCubeView view(&cube);
        view.SetActiveDimensions(active);
        view.ComputeTotals();
        QStringList order;
        for (int d : view.ActiveDimensions())
            order << cube.GetDimension(d)->FieldName;
        Print(QString("function %1 (%2); cells by %3").arg(o.function).arg(GetFunctionCaption(o.function), order.join(", ")));
        const int k = view.ActiveCount();
        for (int fact = 0; fact < view.FactCount(); ++fact) {
            // The fact's field name is taken from the cache's summaries at the same index as the
            // view's fact.
            Print("fact " + (*cube.Cache.Summaries)[size_t(fact)]->FieldName);
            // v holds one member index per active dimension, with -1 standing for the total. It
            // counts like an odometer, last dimension fastest. With 2 and 3 members the sequence
            // runs (-1,-1), (-1,0), (-1,1), (-1,2), (0,-1) and so on, covering 3×4 = 12 cells.
            std::vector<int> v(size_t(k), -1);
            for (;;) {
                double value = 0;
                // A false result means an empty cell, and no line is printed.
                if (view.GetAggregateValue(fact, v, value, o.function)) {
                    QStringList cells;
                    for (int i = 0; i < k; ++i)
                        cells << (v[size_t(i)] < 0 ? QString("*")
                                                   : cube.GetDimension(view.ActiveDimensions()[size_t(i)])
                                                         ->GetMemberCaption(v[size_t(i)]));
                    Print("  " + cells.join(" | ") + " = " + Number(value));
                }
                // The last index is stepped; when it passes its member count it resets to -1 (the
                // total), and the step carries into the dimension before it.
                int i = k - 1;
                while (i >= 0) {
                    const int n = cube.GetDimension(view.ActiveDimensions()[size_t(i)])->GetMemberCount();
                    if (++v[size_t(i)] < n)
                        break;
                    v[size_t(i)] = -1;
                    --i;
                }
                // The first dimension has wrapped, so every combination has been visited.
                if (i < 0)
                    break;
            }
        }
    } catch (const std::exception& e) {
        return Fail(QString::fromUtf8(e.what()));
    }
    return 0;
}
