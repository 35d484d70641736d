// The string-list object: a named list of texts kept inside a template,
// read and changed from report expressions (values by name, lines by index),
// for instance [SL.GetValue('K')] or [SL.Values['K']].
//
// Its record holds the text (lines joined by CR LF), then CaseSensitive and
// Sorted. The text is a string of the record, whose two-byte length cannot
// hold 65536 bytes or more: such a list refuses to be saved (the error names
// the object) instead of being cut.
#pragma once

#include "platform/report/repnonvisual.h"
#include "script/engine/rtl_stringlist.h"

namespace tamsel::reports {

class TfrMXStringList : public report::TRepNonVisualObject {
public:
    static const QString kClassName; // "TfrMXStringList"
    QString ClassName() const override { return kClassName; }

    TfrMXStringList();

    engine::rtl::StringListCore List;

    void SetProp(const QString& name, const QVariant& value) override;
    QVariant GetProp(const QString& name) override;
    // Index errors raise ERepError.
    QVariant DoMethod(const QString& name, const QVariant& a1, const QVariant& a2, const QVariant& a3) override;
    void DeclareProps(QList<report::TRepPropDecl>& props) const override;
    void SaveRecord(report::TRepRecordWriter& writer) override;
    void LoadRecord(report::TRepRecordReader& reader) override;
    void DesignerEdit() override;

private:
    QString valueFromIndex(int index) const;
    void setValueFromIndex(int index, const QString& value);
};

} // namespace tamsel::reports
