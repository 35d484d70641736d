// cubedialogs WHICH
//
// Shows one cube dialog modally over a small built cube (goods on the rows
// with a hierarchy, colours on the columns, facts V and Q and a user fact)
// and prints what it answered and what the view holds afterwards:
//   members-tree   the members of the goods (a hierarchy)
//   members-list   the members of the colours (flat)
//   facts          the facts dialog
//   formula        the formula dialog for the user fact
//   name           the designer's name prompt (shown twice)
//   editor         the designer's formula editor
#include "dialogfixture.h"

#include "olap/dialogs/aggregatesfm.h"
#include "olap/dialogs/cubedesignertreeedfm.h"
#include "olap/dialogs/cubeformulaeditorfm.h"
#include "olap/dialogs/dimvaluesfrm.h"
#include "olap/dialogs/formulafm.h"
#include "olap/engine/dimensionstate.h"
#include "olap/engine/formula.h"
#include "olap/engine/summarysettings.h"
#include "olap/grid/xpcontrols.h"

#include <QApplication>
#include <QLineEdit>
#include <QTextStream>

using namespace tamsel::olap;

namespace {

QTextStream out(stdout);

void printVisible(dlgtest::Shop& shop, int dimension) {
    const TDimension* d = shop.cube.GetDimension(dimension);
    for (int i = 0; i < d->GetMemberCount(); ++i)
        out << d->GetMemberCaption(i) << (shop.state(dimension)->Visible.GetBit(i) ? " shown" : " hidden") << "\n";
    out << "total V " << shop.total() << "\n";
}

void printFacts(dlgtest::Shop& shop) {
    const TSummarySettings& s = shop.view.SummarySettings();
    for (int i = 0; i < s.Count(); ++i) {
        const TSummaryInfo* f = s.GetItem(i);
        out << f->DisplayName() << (f->IsUserFact() ? " = " + f->Formula() : QString()) << ":";
        for (int k = 0; k < kFunctionCount; ++k)
            for (int j = 0; j < kSubFunctionCount; ++j)
                if (f->Function(k).SubFunction(j).Visible)
                    out << " " << GetFunctionCaption(k) << "/" << GetSubFunctionCaption(j) << "["
                        << f->Function(k).SubFunction(j).FormatString << "]";
        out << "\n";
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    dlgtest::Shop shop;
    TSummaryInfo* user = shop.view.SummarySettings().AddSummary("Двойная", "\"V\"*2");
    if (which.startsWith("members")) {
        const int dimension = which == "members-tree" ? dlgtest::Shop::G : dlgtest::Shop::C;
        TDimValuesFRM dialog;
        dialog.Setup(shop.state(dimension), &shop.view);
        out << "answer " << dialog.exec() << "\n";
        printVisible(shop, dimension);
    } else if (which == "facts") {
        TfmAggregates dialog;
        out << "answer " << dialog.Execute(shop.view) << "\n";
        printFacts(shop);
    } else if (which == "formula") {
        TfmFormula dialog;
        const auto parser = dialog.EditFormula(&shop.view, user);
        out << "answer " << (parser ? parser->Text() : QStringLiteral("(cancelled)")) << "\n";
    } else if (which == "name") {
        TCubeDesignerTreeEdFm prompt;
        for (int i = 0; i < 2; ++i)
            out << "answer " << prompt.exec() << " " << prompt.Edit->text() << "\n";
    } else if (which == "editor") {
        TXPCheckTreeView source;
        for (const char* fact : {"V", "Q"}) {
            TXPCheckTreeNode* node = source.AddNode(nullptr, QString::fromLatin1(fact));
            for (int k = 0; k < kFunctionCount; ++k)
                source.AddNode(node, GetFunctionCaption(k));
        }
        source.AddNode(source.AddNode(nullptr, "Двойная"), GetFunctionCaption(0));
        TCubeFormulaEditorFm editor;
        editor.SetSourceTree(&source);
        editor.LoadTreeA->trigger();
        editor.SetText(user->Formula());
        out << "answer " << editor.exec() << "\n" << editor.Text() << "\n";
    } else {
        out << "usage: cubedialogs members-tree|members-list|facts|formula|name|editor\n";
        return 2;
    }
    out.flush();
    return 0;
}
