/*
 * Keeps a template's named string list in a StringListCore and maps report property reads,
 * property writes and method calls onto it. SetProp and GetProp cover the whole-list views (Text,
 * CommaText, DelimitedText) and the flags. DoMethod covers line access and name=value access, and
 * checked and index turn list and index errors into ERepError. SaveRecord and LoadRecord keep the
 * record order text, CaseSensitive, Sorted. DesignerEdit edits the lines in a dialog and marks the
 * report modified only after a real change.
 */
#include "reports/mxstringlist.h"

#include "platform/report/repcommon.h"
#include "platform/report/repeditors.h"
#include "platform/report/repformat.h"
#include "platform/report/reptemplate.h"

namespace tamsel::reports {

const QString TfrMXStringList::kClassName = QStringLiteral("TfrMXStringList");

namespace {

// An Outcome that failed raises ERepError with its error text, so a bad index reaches the report
// as an error instead of a default value.
template <class T> T checked(const engine::rtl::Outcome<T>& outcome) {
    if (!outcome.ok())
        throw report::ERepError(outcome.errorText);
    return outcome.value;
}

// Any value that converts to int is taken, so 3 and "3" both give 3. A text such as "abc" throws,
// quoting the value's text.
int index(const QVariant& v) {
    bool ok = false;
    const int i = v.toInt(&ok);
    if (!ok)
        throw report::ERepError(QStringLiteral("\"%1\" не номер строки").arg(report::RepValueToText(v)));
    return i;
}

// A null value becomes an empty string instead of whatever RepValueToText gives for null.
QString text(const QVariant& v) { return v.isNull() ? QString() : report::RepValueToText(v); }

// A real bool is used as is. Otherwise the trimmed, upper-cased text decides: "TRUE" is true,
// "FALSE" and empty are false, and any other text is true only when it converts to a nonzero
// number. So "1" is true, while "0" and "yes" are false.
bool boolean(const QVariant& v) {
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString t = text(v).trimmed().toUpper();
    return t == QLatin1String("TRUE") || (t != QLatin1String("FALSE") && !t.isEmpty() && v.toDouble() != 0);
}

// CR LF is the line separator of the stored record text.
QString recordText(const engine::rtl::StringListCore& list) { return list.lines().join(QStringLiteral("\r\n")); }

} // namespace

TfrMXStringList::TfrMXStringList() { NoUndo = true; }

// Returns the text after the first '=': "K=a=b" gives "a=b", and a line without '=' gives an empty
// value.
QString TfrMXStringList::valueFromIndex(int i) const {
    const QString line = checked(List.get(i));
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

void TfrMXStringList::setValueFromIndex(int i, const QString& value) {
    // As name=value lists do: an empty value removes the line.
    if (value.isEmpty()) {
        if (i >= 0)
            checked(List.remove(i));
        return;
    }
    // A negative index with a non-empty value appends a new line and fills it.
    if (i < 0)
        i = int(List.add(QString()));
    // Keeps the line's name and replaces everything after it, so "K=old" with "new" becomes
    // "K=new".
    checked(List.set(i, checked(List.name(i)) + QLatin1Char('=') + value));
}

void TfrMXStringList::SetProp(const QString& name, const QVariant& value) {
    // The base class handles the property first. Count has no branch here: it is read-only.
    TRepNonVisualObject::SetProp(name, value);
    const QString n = name.toUpper();
    if (n == QLatin1String("TEXT"))
        List.setText(text(value));
    else if (n == QLatin1String("CASESENSITIVE"))
        List.setCaseSensitive(boolean(value));
    else if (n == QLatin1String("SORTED"))
        List.setSorted(boolean(value));
    else if (n == QLatin1String("COMMATEXT"))
        List.setCommaText(text(value));
    else if (n == QLatin1String("DELIMITEDTEXT"))
        List.setDelimitedText(text(value));
}

QVariant TfrMXStringList::GetProp(const QString& name) {
    // A non-null value from the base class wins over the list's own properties.
    QVariant v = TRepNonVisualObject::GetProp(name);
    if (!v.isNull())
        return v;
    const QString n = name.toUpper();
    if (n == QLatin1String("TEXT")) return List.text();
    if (n == QLatin1String("COUNT")) return int(List.count());
    if (n == QLatin1String("CASESENSITIVE")) return List.caseSensitive();
    if (n == QLatin1String("SORTED")) return List.sorted();
    if (n == QLatin1String("COMMATEXT")) return List.commaText();
    if (n == QLatin1String("DELIMITEDTEXT")) return List.delimitedText();
    return v;
}

QVariant TfrMXStringList::DoMethod(const QString& name, const QVariant& a1, const QVariant& a2,
                                   const QVariant& a3) {
    QVariant v = TRepNonVisualObject::DoMethod(name, a1, a2, a3);
    const QString n = name.toUpper();
    // For the indexed-property calls, a1 names the property (upper-cased) and a2 is its index or
    // name.
    const QString what = text(a1).toUpper();
    if (n == QLatin1String("SETINDEXPROPERTY")) {
        if (what == QLatin1String("VALUES"))
            List.setValue(text(a2), text(a3));
        else if (what == QLatin1String("VALUEFROMINDEX"))
            setValueFromIndex(index(a2), text(a3));
    } else if (n == QLatin1String("GETINDEXPROPERTY")) {
        if (what == QLatin1String("NAMES")) return checked(List.name(index(a2)));
        // Values is looked up by name and does not go through checked, so a missing name is not an
        // error here.
        if (what == QLatin1String("VALUES")) return List.value(text(a2));
        if (what == QLatin1String("VALUEFROMINDEX")) return valueFromIndex(index(a2));
    } else if (n == QLatin1String("GETVALUEFROMINDEX")) {
        return valueFromIndex(index(a1));
    } else if (n == QLatin1String("SETVALUEFROMINDEX")) {
        setValueFromIndex(index(a1), text(a2));
    } else if (n == QLatin1String("GETVALUE")) {
        return List.value(text(a1));
    } else if (n == QLatin1String("SETVALUE")) {
        List.setValue(text(a1), text(a2));
    } else if (n == QLatin1String("GETNAME")) {
        return checked(List.name(index(a1)));
    } else if (n == QLatin1String("ADD")) {
        List.add(text(a1));
    } else if (n == QLatin1String("CLEAR")) {
        List.clear();
    } else if (n == QLatin1String("DELETE")) {
        checked(List.remove(index(a1)));
    } else if (n == QLatin1String("INSERT")) {
        checked(List.insert(index(a1), text(a2)));
    } else if (n == QLatin1String("INDEXOF") || n == QLatin1String("FIND")) {
        return int(List.indexOf(text(a1)));
    } else if (n == QLatin1String("SORT")) {
        List.sort();
    }
    // Setters and mutating calls return the base class's result.
    return v;
}

void TfrMXStringList::DeclareProps(QList<report::TRepPropDecl>& props) const {
    TRepNonVisualObject::DeclareProps(props);
    using report::TRepPropDecl;
    using report::TRepPropKind;
    props << TRepPropDecl{QStringLiteral("Text"), TRepPropKind::Editor, {}, true, {}}
          << TRepPropDecl{QStringLiteral("Count"), TRepPropKind::Untyped, {}, false, {}}
          << TRepPropDecl{QStringLiteral("CaseSensitive"), TRepPropKind::Boolean, {}, false, {}}
          << TRepPropDecl{QStringLiteral("Sorted"), TRepPropKind::Boolean, {}, false, {}}
          << TRepPropDecl{QStringLiteral("CommaText"), TRepPropKind::Untyped, {}, false, {}}
          << TRepPropDecl{QStringLiteral("DelimitedText"), TRepPropKind::Untyped, {}, false, {}};
}

void TfrMXStringList::SaveRecord(report::TRepRecordWriter& writer) {
    TRepNonVisualObject::SaveRecord(writer);
    const QString joined = recordText(List);
    // The limit is counted in UTF-8 bytes: 65535 bytes are saved and 65536 are refused. The check
    // runs before this object's text is written.
    const qsizetype bytes = joined.toUtf8().size();
    if (bytes > 0xffff)
        throw report::ERepError(QStringLiteral("Список строк %1 содержит %2 байт текста; шаблон хранит не более "
                                               "65535 байт")
                                    .arg(Name)
                                    .arg(bytes));
    writer.WriteString(joined);
    writer.WriteBool(List.caseSensitive());
    writer.WriteBool(List.sorted());
}

void TfrMXStringList::LoadRecord(report::TRepRecordReader& reader) {
    ClearDeferred();
    TRepNonVisualObject::LoadRecord(reader);
    List.clear();
    // Sorted is switched off before the text is loaded, so lines go in as stored. The stored
    // Sorted flag is applied last and may then sort them.
    List.setSorted(false);
    List.setText(reader.ReadString());
    List.setCaseSensitive(reader.ReadBool());
    List.setSorted(reader.ReadBool());
}

void TfrMXStringList::DesignerEdit() {
    // The dialog gets the lines joined by LF. Cancel, an unchanged text or rrDontModify leave both
    // the list and the report untouched.
    QString edited = List.lines().join(QLatin1Char('\n'));
    const QString before = edited;
    if (!report::RepObjectEditors().EditStrings(Name, edited))
        return;
    if ((Restrictions & report::rrDontModify) || edited == before)
        return;
    List.setText(edited);
    if (report::TRepReport* r = Report())
        r->Modified();
}

} // namespace tamsel::reports
