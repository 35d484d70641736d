/*
 * Gives every non-visual object its common behaviour and keeps the process-wide class registry.
 * The base answers only the "NAME" property, declares Name and Restrictions to the inspector, and
 * writes and reads an empty record, leaving the rest to subclasses. The deferred list and the
 * registry are small lists searched linearly, with names compared ignoring case.
 */
#include "platform/report/repnonvisual.h"

namespace tamsel::report {

TRepNonVisualObject::~TRepNonVisualObject() = default;

void TRepNonVisualObject::SetProp(const QString& name, const QVariant& value) {
    // Upper-casing makes "name", "Name" and "NAME" all rename; any other name is ignored here.
    if (name.toUpper() == QLatin1String("NAME")) {
        Name = value.toString();
        Renamed();
    }
}

QVariant TRepNonVisualObject::GetProp(const QString& name) {
    if (name.toUpper() == QLatin1String("NAME"))
        return Name;
    return QVariant();
}

QVariant TRepNonVisualObject::DoMethod(const QString&, const QVariant&, const QVariant&, const QVariant&) {
    return QVariant();
}

void TRepNonVisualObject::DeclareProps(QList<TRepPropDecl>& props) const {
    props << TRepPropDecl{QStringLiteral("Name"), TRepPropKind::String, {}, false, {}}
          << TRepPropDecl{QStringLiteral("Restrictions"), TRepPropKind::Untyped, {}, false, {}};
}

void TRepNonVisualObject::SaveRecord(TRepRecordWriter&) {}
void TRepNonVisualObject::LoadRecord(TRepRecordReader&) {}

// A name already present, in any case, is overwritten where it stands, keeping its first position;
// a new name goes at the end.
void TRepNonVisualObject::PutDeferred(const QString& name, const QVariant& value) {
    for (auto& entry : deferred_)
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            entry.second = value;
            return;
        }
    deferred_.append({name, value});
}

QVariant TRepNonVisualObject::Deferred(const QString& name) const {
    for (const auto& entry : deferred_)
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second;
    return QVariant();
}

namespace {
// A function-local static is built on first use, so a registration made during another file's
// static initialisation still finds the list ready.
QList<TRepNonVisualClass>& classes() {
    static QList<TRepNonVisualClass> list;
    return list;
}
} // namespace

void RegisterNonVisualClass(const TRepNonVisualClass& cls) {
    // The first registration of a name wins; a later one under the same name, in any case, is
    // dropped without notice.
    if (!FindNonVisualClass(cls.ClassName))
        classes().append(cls);
}

void UnregisterNonVisualClass(const QString& className) {
    QList<TRepNonVisualClass>& list = classes();
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i).ClassName.compare(className, Qt::CaseInsensitive) == 0) {
            list.removeAt(i);
            return;
        }
}

const TRepNonVisualClass* FindNonVisualClass(const QString& className) {
    for (const TRepNonVisualClass& c : classes())
        if (c.ClassName.compare(className, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QList<TRepNonVisualClass> NonVisualClasses() { return classes(); }

// An empty Create, or one returning null, also ends in the placeholder, which keeps className so
// its record can be written back.
std::unique_ptr<TRepNonVisualObject> CreateNonVisualObject(const QString& className) {
    if (const TRepNonVisualClass* c = FindNonVisualClass(className))
        if (c->Create)
            if (auto obj = c->Create())
                return obj;
    return std::make_unique<TRepUnknownObject>(className);
}

} // namespace tamsel::report
