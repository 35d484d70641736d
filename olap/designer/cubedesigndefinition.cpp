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

// Where a field row stands for the writer: its role and place in that
// role's layout list (role 0 for a field in no list), and whether the
// template read in gave it this role.
struct TFieldPlace {
    int role = frNone;
    int listPos = -1;
    bool inTemplate = false;
};

// The order the fields are written in, as positions in the table. The
// table keeps the template's order (new rows at its end), and a save keeps
// it; but the fields of each role must follow their layout list, which is
// the order of the cube's dimensions and facts. Where the two disagree the
// fewest fields move: the largest set of a list's fields that already stand
// in list order keeps its places (fields that had this role in the template
// count first, so that a new or edited field is the one that moves), and
// every other field of the list goes right after the field before it in the
// list (the list's first right before the next).
std::vector<int> WrittenFieldOrder(const std::vector<TFieldPlace>& fields) {
    const int count = int(fields.size());
    std::vector<bool> moved(count, false);
    std::vector<std::vector<int>> lists;
    for (int role = frFilter; role <= frFact; ++role) {
        std::vector<int> list;
        for (int i = 0; i < count; ++i)
            if (fields[i].role == role && fields[i].listPos >= 0)
                list.push_back(i);
        std::stable_sort(list.begin(), list.end(),
                         [&](int a, int b) { return fields[a].listPos < fields[b].listPos; });
        // The heaviest chain of the list whose table positions rise.
        const int n = int(list.size());
        const int templateWeight = n + 1;
        std::vector<int> score(n), previous(n, -1);
        int best = -1;
        for (int k = 0; k < n; ++k) {
            const int weight = fields[list[k]].inTemplate ? templateWeight : 1;
            score[k] = weight;
            for (int j = 0; j < k; ++j)
                if (list[j] < list[k] && score[j] + weight > score[k]) {
                    score[k] = score[j] + weight;
                    previous[k] = j;
                }
            if (best < 0 || score[k] > score[best])
                best = k;
        }
        std::vector<bool> kept(n, false);
        for (int k = best; k >= 0; k = previous[k])
            kept[k] = true;
        for (int k = 0; k < n; ++k)
            moved[list[k]] = !kept[k];
        lists.push_back(std::move(list));
    }

    std::vector<int> order;
    for (int i = 0; i < count; ++i)
        if (!moved[i])
            order.push_back(i);
    for (const std::vector<int>& list : lists) {
        for (int k = 0; k < int(list.size()); ++k) {
            if (!moved[list[k]])
                continue;
            if (k > 0) {
                order.insert(std::find(order.begin(), order.end(), list[k - 1]) + 1, list[k]);
            } else {
                // Before the first of the list that kept its place (one always does).
                auto next = std::find_if(order.begin(), order.end(), [&](int i) {
                    return std::find(list.begin(), list.end(), i) != list.end();
                });
                order.insert(next, list[k]);
            }
        }
    }
    return order;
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
    const QString text = CubeDefinitionText(BuildDefinition());
    if (hasReadText_ && text == CubeDefinitionText(readDefinition_))
        return readText_;
    return text;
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
    auto text = [this](int row, const char* field) {
        return FieldsCds.viewValue(row, FieldsCds.fieldByName(QString::fromLatin1(field)).index()).toString();
    };
    auto number = [this](int row, const char* field) {
        const QVariant v = FieldsCds.viewValue(row, FieldsCds.fieldByName(QString::fromLatin1(field)).index());
        return v.isValid() ? v.toInt() : 0;
    };
    std::vector<TCubeFieldDef> fields;
    std::vector<TFieldPlace> places;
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
        // SORTORDER is role * 10000 + the place in the role's list, or -100.
        const int sortOrder = number(row, "SORTORDER");
        TFieldPlace place;
        if (sortOrder >= 0) {
            place.role = sortOrder / 10000;
            place.listPos = sortOrder % 10000;
        }
        place.inTemplate = std::any_of(readDefinition_.Fields.begin(), readDefinition_.Fields.end(),
                                       [&](const TCubeFieldDef& read) {
                                           return read.VidField == f.VidField &&
                                                  read.FieldName.compare(f.FieldName, Qt::CaseInsensitive) == 0;
                                       });
        fields.push_back(f);
        places.push_back(place);
    }
    for (int row : WrittenFieldOrder(places))
        def.Fields.push_back(fields[row]);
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
