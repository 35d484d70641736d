// Report object editors that answer as a test tells them: each editor
// calls its function when one is set (the function may change the copy it
// is given and answers for the user), otherwise it answers "cancelled".
// The editors are installed for as long as the object lives.
#pragma once

#include "platform/report/repeditors.h"

#include <functional>

namespace tamsel::test {

// Test double for the report object editors. The constructor installs the instance through
// SetRepObjectEditors and keeps the editors it replaced, and the destructor puts them back. Each
// Edit override forwards to the matching public function member, which a test may set or reset at
// any time. With that member unset, the override returns false and leaves its arguments untouched.
// Otherwise it returns the function's answer, and any changes the function made to the reference
// arguments stay in place.
class TScriptedEditors : public report::TRepObjectEditors {
public:
    using TFields = QList<report::TRepFieldInfo>;
    // Installation happens in the initializer, so the instance serves as the editors from
    // construction on. Nested instances must be destroyed in reverse order, because each one
    // restores exactly the pointer it replaced.
    TScriptedEditors() : previous_(report::SetRepObjectEditors(this)) {}
    ~TScriptedEditors() override { report::SetRepObjectEditors(previous_); }

    // Each function gets the same arguments as its editor and returns true to accept or false to
    // cancel.
    std::function<bool(const QString& caption, QString& text)> Strings;
    std::function<bool(const QString& caption, QStringList& lines)> Sql;
    std::function<bool(const QString& caption, TFields& fields, const TFields& available, const QStringList& dataSets,
                       bool readOnly, bool lookupFields)>
        Fields;
    std::function<bool(const QString& caption, report::TRepReport* report, QList<report::TRepParamInfo>& params,
                       const QStringList& typeNames)>
        Params;
    std::function<bool(const QString& caption, const QStringList& detailFields, const QStringList& masterFields,
                       QList<report::TRepFieldLink>& links)>
        FieldsLink;
    std::function<bool(const QString& caption, QList<report::TRepVariableInfo>& variables,
                       const QList<report::TRepTypeCode>& types)>
        Variables;

    bool EditStrings(const QString& caption, QString& text) override { return Strings && Strings(caption, text); }
    bool EditSql(const QString& caption, QStringList& lines) override { return Sql && Sql(caption, lines); }
    bool EditFields(const QString& caption, TFields& fields, const TFields& available, const QStringList& dataSets,
                    bool readOnly, bool lookupFields) override {
        return Fields && Fields(caption, fields, available, dataSets, readOnly, lookupFields);
    }
    bool EditParams(const QString& caption, report::TRepReport* report, QList<report::TRepParamInfo>& params,
                    const QStringList& typeNames) override {
        return Params && Params(caption, report, params, typeNames);
    }
    bool EditFieldsLink(const QString& caption, const QStringList& detailFields, const QStringList& masterFields,
                        QList<report::TRepFieldLink>& links) override {
        return FieldsLink && FieldsLink(caption, detailFields, masterFields, links);
    }
    bool EditVariables(const QString& caption, QList<report::TRepVariableInfo>& variables,
                       const QList<report::TRepTypeCode>& types) override {
        return Variables && Variables(caption, variables, types);
    }

private:
    // The value SetRepObjectEditors returned when this instance was installed; the destructor
    // hands it back.
    report::TRepObjectEditors* previous_;
};

} // namespace tamsel::test
