// Reading a cube definition into the designer and writing it back, with the
// layout order of the fields.
#include "olap/designer/cubedesignfm.h"

#include "olap/designer/cubelookpage.h"
#include "olap/designer/designvalues.h"
#include "olap/engine/cubedefinition.h"
#include "platform/ini/inifile.h"
#include "olap/grid/xpcontrols.h"

#include <QListWidget>
#include <algorithm>

namespace tamsel::olap {

namespace {

// Posts the table's row through post; a refused row is cancelled before the
// failure goes on, so the table is back in browse state.
template <typename Post>
void PostOrCancel(dataset::TDataSet& table, Post post) {
    try {
        post();
    } catch (...) {
        if (table.state() != dataset::TDataSetState::dsBrowse)
            table.cancel();
        throw;
    }
}

// The text the writer makes of a definition, the fields in the writer's
// layout order: fields without a role (or with an unknown one) first, then
// filter, row and column dimensions and fact sources, each group in its
// own order. Two definitions that give the same text say the same: the
// order of the groups among each other means nothing to a reader.
QString LayoutOrderedText(TCubeDefinition def) {
    auto group = [](const TCubeFieldDef& f) { return f.VidField >= frFilter && f.VidField <= frFact ? f.VidField : 0; };
    std::stable_sort(def.Fields.begin(), def.Fields.end(),
                     [&](const TCubeFieldDef& a, const TCubeFieldDef& b) { return group(a) < group(b); });
    return CubeDefinitionText(def);
}

}  // namespace

void TCubeDesignFm::LoadDefinitionText(const QString& text) {
    ini::IniFile ini;
    ini.setText(text);
    ReadDefinition(ini);
    readText_ = text;
    hasReadText_ = true;
}

// A template saved as the designer read it keeps its text byte for byte
// (its line ends, its key order, the keys the designer does not know); any
// change gives the writer's text.
QString TCubeDesignFm::GetDefinitionText() {
    const TCubeDefinition def = BuildDefinition();
    if (hasReadText_ && LayoutOrderedText(def) == LayoutOrderedText(readDefinition_))
        return readText_;
    return CubeDefinitionText(def);
}

void TCubeDesignFm::ReadDefinition(const ini::IniFile& ini) {
    // The whole text is parsed first: a text that cannot be read leaves the
    // designer as it was.
    const TCubeDefinition def = ReadCubeDefinition(ini, LookPage->ReadStart());
    hasReadText_ = false;
    readText_.clear();
    readDefinition_ = def;

    storeFormulaBox();
    editedNode_ = nullptr;
    ResetTables();
    TreeSum->clear();
    for (int role = frFilter; role <= frFact; ++role)
        LayoutList(role)->clear();

    for (const TCubeDataSourceDef& ds : def.DataSources) {
        DataSetCds.append();
        DataSetCds.fieldByName(QStringLiteral("NAME")).setAsString(ds.Name);
        DataSetCds.fieldByName(QStringLiteral("DESCR")).setAsString(ds.Descr);
        DataSetCds.fieldByName(QStringLiteral("ISMAIN")).setAsInteger(ds.IsMain);
        PostOrCancel(DataSetCds, [this] { PostDataSource(); });
    }

    int position = 0;
    for (const TCubeFieldDef& f : def.Fields) {
        FieldsCds.append();
        rememberFieldRow();
        FieldsCds.fieldByName(QStringLiteral("NAME")).setAsString(f.FieldName);
        FieldsCds.fieldByName(QStringLiteral("TITLE")).setAsString(f.Title.value_or(QString()));
        FieldsCds.fieldByName(QStringLiteral("LOOKUPDBNAME")).setAsString(f.LookupDbName);
        FieldsCds.fieldByName(QStringLiteral("LOOKUPID")).setAsString(f.LookupId);
        FieldsCds.fieldByName(QStringLiteral("LOOKUPIDPARENT")).setAsString(f.LookupIdParent);
        FieldsCds.fieldByName(QStringLiteral("LOOKUPNAME")).setAsString(f.LookupName);
        FieldsCds.fieldByName(QStringLiteral("ISCALC")).setAsInteger(f.IsCalc);
        FieldsCds.fieldByName(QStringLiteral("VIDFIELD")).setAsInteger(f.VidField);
        FieldsCds.fieldByName(QStringLiteral("TYPEFIELD")).setAsString(f.TypeField);
        FieldsCds.fieldByName(QStringLiteral("SORTORDER")).setAsInteger(f.VidField == frNone ? -100
                                                                          : f.VidField * 10000 + position);
        PostOrCancel(FieldsCds, [this] { PostField(); });
        ++position;
    }

    FactLb->clear();
    for (const TCubeFactDef& fact : def.Facts) {
        FactLb->addItem(fact.Caption);
        TXPCheckTreeNode* node = AddOrUpdateFact(fact.Name, fact.Name, fact.Caption, fact.Caption, fact.IsUser);
        if (!node)
            continue;
        TMxSumNodeData d = NodeData(node);
        d.Formula = fact.Formula;
        SetNodeData(node, d);
        // The text says which functions are on: the plain sum a new node
        // starts with is on only when the text lists it.
        for (int m = 0; m < node->childCount(); ++m) {
            TXPCheckTreeNode* fn = node->ChildNode(m);
            SetNodeState(fn, csUnchecked);
            for (int n = 0; n < fn->childCount(); ++n)
                SetNodeState(fn->ChildNode(n), csUnchecked);
        }
        for (const TCubeFunctionDef& f : fact.Functions) {
            TXPCheckTreeNode* fn = node->ChildNode(f.Index);
            if (!fn)
                continue;
            SetNodeState(fn, csChecked);
            for (const TCubeSubFormatDef& s : f.SubFunctions) {
                TXPCheckTreeNode* sub = fn->ChildNode(s.Index);
                if (!sub)
                    continue;
                SetNodeState(sub, csChecked);
                TMxSumNodeData sd = NodeData(sub);
                sd.Format = s.Format;
                SetNodeData(sub, sd);
            }
        }
    }

    LookPage->SetVisual(def.Visual);

    for (int n = 1; n <= FieldsCds.recordCount(); ++n) {
        FieldsCds.setRecNo(n);
        rememberFieldRow();
        FieldsCds.edit();
        PostOrCancel(FieldsCds, [this] { PostField(); });
    }
    if (FieldsCds.recordCount())
        FieldsCds.setRecNo(1);
    if (DataSetCds.recordCount())
        DataSetCds.setRecNo(1);
    SetModified(false);
    UpdateControls();
}

void TCubeDesignFm::ComputeLayoutOrder() {
    for (int n = 1; n <= FieldsCds.recordCount(); ++n) {
        FieldsCds.setRecNo(n);
        rememberFieldRow();
        FieldsCds.edit();
        const int vid = DesignIntOr(FieldsCds.fieldByName(QStringLiteral("VIDFIELD")), 0);
        const int pos = vid == frNone ? -1
                                      : DesignTitleIndex(LayoutList(vid),
                                                         LayoutText(vid, rememberedName_, rememberedTitle_));
        FieldsCds.fieldByName(QStringLiteral("SORTORDER")).setAsInteger(pos < 0 ? -100 : vid * 10000 + pos);
        PostOrCancel(FieldsCds, [this] { PostField(); });
    }
}

TCubeDefinition TCubeDesignFm::BuildDefinition() {
    storeFormulaBox();
    TCubeDefinition def;
    for (int pos = 0; pos < DataSetCds.recordCount(); ++pos) {
        TCubeDataSourceDef ds;
        ds.Name = DataSetCds.viewValue(pos, 0).toString();
        ds.Descr = DataSetCds.viewValue(pos, 1).toString();
        const QVariant isMain = DataSetCds.viewValue(pos, 2);
        ds.IsMain = isMain.isValid() ? isMain.toInt() : 0;
        def.DataSources.push_back(ds);
    }

    ComputeLayoutOrder();
    FieldsCds.setIndexName(QStringLiteral("SORTORDER"));
    auto text = [this](int row, const char* field) {
        return FieldsCds.viewValue(row, FieldsCds.fieldByName(QString::fromLatin1(field)).index()).toString();
    };
    auto number = [this](int row, const char* field) {
        const QVariant v = FieldsCds.viewValue(row, FieldsCds.fieldByName(QString::fromLatin1(field)).index());
        return v.isValid() ? v.toInt() : 0;
    };
    for (int row = 0; row < FieldsCds.recordCount(); ++row) {
        TCubeFieldDef f;
        f.FieldName = text(row, "NAME");
        f.Title = text(row, "TITLE");
        f.LookupDbName = text(row, "LOOKUPDBNAME");
        f.LookupId = text(row, "LOOKUPID");
        f.LookupIdParent = text(row, "LOOKUPIDPARENT");
        f.LookupName = text(row, "LOOKUPNAME");
        f.IsCalc = number(row, "ISCALC");
        f.VidField = number(row, "VIDFIELD");
        f.TypeField = text(row, "TYPEFIELD");
        if (f.TypeField.isEmpty())
            f.TypeField = QStringLiteral("Unknown");
        def.Fields.push_back(f);
    }
    FieldsCds.setIndexName(QString());
    if (FieldsCds.recordCount())
        FieldsCds.setRecNo(1);

    for (int i = 0; i < FactLb->count(); ++i) {
        TXPCheckTreeNode* node = FindNodeByCaption(FactLb->item(i)->text(), false);
        if (!node)
            continue;
        const TMxSumNodeData d = NodeData(node);
        TCubeFactDef fact;
        fact.Caption = node->text(0);
        fact.Name = d.Name;
        fact.Formula = d.Formula;
        fact.IsUser = d.IsUser == 1;
        for (int m = 0; m < node->childCount(); ++m) {
            TXPCheckTreeNode* fn = node->ChildNode(m);
            if (fn->CheckState() != csChecked)
                continue;
            TCubeFunctionDef f;
            f.Index = m;
            for (int n = 0; n < fn->childCount(); ++n)
                if (fn->ChildNode(n)->CheckState() == csChecked)
                    f.SubFunctions.push_back({n, NodeData(fn->ChildNode(n)).Format});
            fact.Functions.push_back(f);
        }
        def.Facts.push_back(fact);
    }
    def.Visual = WriteVisualSettings();
    UpdateControls();
    return def;
}

void TCubeDesignFm::WriteDefinition(ini::IniFile& ini) { WriteCubeDefinition(BuildDefinition(), ini); }

TCubeVisual TCubeDesignFm::WriteVisualSettings() const { return LookPage->Visual(); }

void TCubeDesignFm::ReadVisualSettings(const ini::IniFile& ini) {
    LookPage->SetVisual(ReadCubeVisual(ini, LookPage->ReadStart()));
}

}  // namespace tamsel::olap
