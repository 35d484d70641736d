/*
 * Keeps a report template's bookkeeping. It maps band types to and from their file names and
 * captions, and finds objects, bands, dialog objects and data sets by name. It also sets default
 * page geometry, loads and saves whole files, and hit-tests prepared pages. Name lookups ignore
 * case and return the first match in page, band and object order. The report owns its dialog
 * objects and points each back at itself when it is added or taken over from another report.
 */
#include "platform/report/reptemplate.h"

#include "base/fileoutput.h"
#include "base/systemreason.h"
#include "platform/report/repdataset.h"
#include "platform/report/repeval.h"

#include <QFile>
#include <algorithm>

namespace tamsel::report {

namespace {
struct BandName {
    TRepBandType type;
    const char* name;
};
// One table serves both directions: a type missing here has no file name, and a name missing here
// is rejected on reading.
constexpr BandName kBandNames[] = {
    {TRepBandType::ReportTitle, "report-title"},   {TRepBandType::ReportSummary, "report-summary"},
    {TRepBandType::PageHeader, "page-header"},     {TRepBandType::PageFooter, "page-footer"},
    {TRepBandType::MasterHeader, "master-header"}, {TRepBandType::MasterData, "master-data"},
    {TRepBandType::MasterFooter, "master-footer"}, {TRepBandType::DetailHeader, "detail-header"},
    {TRepBandType::DetailData, "detail-data"},     {TRepBandType::DetailFooter, "detail-footer"},
    {TRepBandType::GroupHeader, "group-header"},   {TRepBandType::GroupFooter, "group-footer"},
};
} // namespace

QString BandTypeName(TRepBandType type) {
    for (const BandName& b : kBandNames)
        if (b.type == type)
            return QLatin1String(b.name);
    return QString();
}

// The comparison is exact and case-sensitive, and type is left untouched when false is returned.
bool BandTypeFromName(const QString& name, TRepBandType& type) {
    for (const BandName& b : kBandNames)
        if (name == QLatin1String(b.name)) {
            type = b.type;
            return true;
        }
    return false;
}

// Captions for the user; a value outside the listed cases falls through to an empty string.
QString BandTypeCaption(TRepBandType type) {
    switch (type) {
    case TRepBandType::ReportTitle: return QStringLiteral("Заголовок отчета");
    case TRepBandType::ReportSummary: return QStringLiteral("Итог отчета");
    case TRepBandType::PageHeader: return QStringLiteral("Заголовок страницы");
    case TRepBandType::PageFooter: return QStringLiteral("Подвал страницы");
    case TRepBandType::MasterHeader: return QStringLiteral("Заголовок данных 1 уровня");
    case TRepBandType::MasterData: return QStringLiteral("Данные 1 уровня");
    case TRepBandType::MasterFooter: return QStringLiteral("Подвал данных 1 уровня");
    case TRepBandType::DetailHeader: return QStringLiteral("Заголовок данных 2 уровня");
    case TRepBandType::DetailData: return QStringLiteral("Данные 2 уровня");
    case TRepBandType::DetailFooter: return QStringLiteral("Подвал данных 2 уровня");
    case TRepBandType::GroupHeader: return QStringLiteral("Заголовок группы");
    case TRepBandType::GroupFooter: return QStringLiteral("Подвал группы");
    }
    return QString();
}

// Only the master, detail and group headers count; the page header and report title do not.
bool IsHeaderBand(TRepBandType type) {
    return type == TRepBandType::MasterHeader || type == TRepBandType::DetailHeader ||
           type == TRepBandType::GroupHeader;
}

TRepView* TRepBand::FindObject(const QString& name) const {
    for (const auto& v : Objects)
        if (v->Name.compare(name, Qt::CaseInsensitive) == 0)
            return v.get();
    return nullptr;
}

// The defaults are A4 portrait (210 by 297 mm) with 10 mm margins, converted to units.
TRepPage::TRepPage()
    : PaperWidth(MmToUnits(210)), PaperHeight(MmToUnits(297)), LeftMargin(MmToUnits(10)), TopMargin(MmToUnits(10)),
      RightMargin(MmToUnits(10)), BottomMargin(MmToUnits(10)) {}

// The stable sort keeps bands with the same top in their Bands order; the pointers stay owned by
// Bands.
std::vector<TRepBand*> TRepPage::OrderedBands() const {
    std::vector<TRepBand*> out;
    for (const auto& b : Bands)
        out.push_back(b.get());
    std::stable_sort(out.begin(), out.end(), [](const TRepBand* a, const TRepBand* b) { return a->Top < b->Top; });
    return out;
}

TRepReport::TRepReport() = default;
TRepReport::~TRepReport() = default;

void TRepReport::Clear() {
    Title.clear();
    FileName.clear();
    Copies = 1;
    Variables.Clear();
    Pages.clear();
    dialogObjects_.clear();
}

// Pages with no bands count as empty, so a report with pages or dialog objects but no bands is
// still empty.
bool TRepReport::IsEmpty() const {
    for (const auto& p : Pages)
        if (!p->Bands.empty())
            return false;
    return true;
}

// Pages and dialog objects are moved, not copied, out of other. Each moved dialog object still
// refers to other, so it is pointed at this report.
void TRepReport::TakeContents(TRepReport& other) {
    Title = other.Title;
    FileName = other.FileName;
    Copies = other.Copies;
    Variables = other.Variables;
    Pages = std::move(other.Pages);
    dialogObjects_ = std::move(other.dialogObjects_);
    for (auto& o : dialogObjects_)
        o->SetReport(this);
}

void TRepReport::LoadFromFile(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw ERepError(
            QStringLiteral("Не удалось прочитать файл %1: %2").arg(fileName, base::SystemReason(f.errorString())));
    // The whole file is read at once and handed to LoadFromXml.
    LoadFromXml(f.readAll());
}

void TRepReport::SaveToFile(const QString& fileName) const {
    QString reason;
    // WriteWholeFile fills reason on failure, and that reason goes into the error text.
    if (!base::WriteWholeFile(fileName, SaveToXml(), &reason))
        throw ERepError(QStringLiteral("Не удалось записать файл %1: %2").arg(fileName, reason));
}

TRepNonVisualObject* TRepReport::AddDialogObject(std::unique_ptr<TRepNonVisualObject> object) {
    object->SetReport(this);
    // The report takes ownership; the returned pointer stays valid until the object is removed or
    // the report is cleared.
    dialogObjects_.push_back(std::move(object));
    // The name given before adding (a new object's, a read one's) is the
    // name its companions take too.
    dialogObjects_.back()->Renamed();
    return dialogObjects_.back().get();
}

void TRepReport::RemoveDialogObject(TRepNonVisualObject* object) {
    // Erasing destroys the object; a pointer not in the list changes nothing.
    dialogObjects_.erase(std::remove_if(dialogObjects_.begin(), dialogObjects_.end(),
                                        [object](const auto& o) { return o.get() == object; }),
                         dialogObjects_.end());
}

TRepNonVisualObject* TRepReport::FindDialogObject(const QString& name) const {
    for (const auto& o : dialogObjects_)
        if (o->Name.compare(name, Qt::CaseInsensitive) == 0)
            return o.get();
    return nullptr;
}

TRepView* TRepReport::FindView(const QString& name) const {
    for (const auto& p : Pages)
        for (const auto& b : p->Bands)
            if (TRepView* v = b->FindObject(name))
                return v;
    return nullptr;
}

TRepBand* TRepReport::FindBand(const QString& name) const {
    for (const auto& p : Pages)
        for (const auto& b : p->Bands)
            if (b->Name.compare(name, Qt::CaseInsensitive) == 0)
                return b.get();
    return nullptr;
}

// Tries baseName1 to baseName10000 and returns the first name not used by any dialog object, view
// or band, ignoring case. For "Memo" with Memo1 taken, this gives Memo2. All 10000 taken gives an
// empty string.
QString TRepReport::NewObjectName(const QString& baseName) const {
    for (int i = 1; i <= 10000; ++i) {
        const QString name = baseName + QString::number(i);
        if (!FindDialogObject(name) && !FindView(name) && !FindBand(name))
            return name;
    }
    return QString();
}

TRepDataSet* TRepReport::FindDataSet(const QString& name) const {
    // A leading "DialogForm." is stripped, and a dialog object matches with or without a leading
    // underscore. So "DialogForm._Query1" and "Query1" both find Query1. Dialog objects without a
    // data set are passed over, and the global sets are searched with the name as given.
    QString n = name.trimmed();
    if (n.startsWith(QLatin1String("DialogForm."), Qt::CaseInsensitive))
        n = n.mid(11);
    for (const auto& o : dialogObjects_) {
        if (n.compare(o->Name, Qt::CaseInsensitive) == 0 ||
            n.compare(QLatin1Char('_') + o->Name, Qt::CaseInsensitive) == 0)
            if (TRepDataSet* ds = o->ReportDataSet())
                return ds;
    }
    return RepGlobalDataSets::Find(name);
}

QStringList TRepReport::DataSetNames() const {
    QStringList out;
    for (const auto& o : dialogObjects_)
        if (o->ReportDataSet())
            out << QStringLiteral("DialogForm._") + o->Name;
    out << RepGlobalDataSets::Names();
    out.sort(Qt::CaseInsensitive);
    return out;
}

QVariant TRepReport::Calc(const QString& expression) {
    // A temporary evaluator over this report is used only when the report has none of its own.
    if (evaluator_)
        return evaluator_->Calc(expression);
    TRepEvaluator standalone(*this);
    return standalone.Calc(expression);
}

TRepView* TRepPreparedPage::ObjectAt(const QPointF& point) const {
    // Searching from the last object back means an object drawn later, on top, is found first.
    for (auto it = Objects.rbegin(); it != Objects.rend(); ++it) {
        TRepView* v = it->get();
        if (!v->Visible)
            continue;
        // Normalizing lets rectangles with negative width or height still contain points.
        QRectF r = v->Rect().normalized();
        // For example, a horizontal line at y 100 is still hit at y 101.5.
        if (v->Kind() == TRepViewKind::Line)
            r.adjust(-2, -2, 2, 2); // a thin line is still hit near it
        if (r.contains(point))
            return v;
    }
    return nullptr;
}

} // namespace tamsel::report
