#include "workbench/reportmodules.h"

#include "data/messageboxui.h"
#include "olap/cubedm.h"
#include "olap/engine/cubedefinition.h"
#include "olap/window/cubewindow.h"
#include "reports/prepdm.h"
#include "reports/repdatamd.h"

#include <memory>

namespace tamsel::workbench {

namespace {

// The cube designer of an unattended run: loaded as the designer loads a
// template (so that a broken definition is reported), never shown.
class TUnattendedCubeDesigner : public olap::TCubeDesignerPort {
public:
    void Prepare(const QString& Caption, const QString&, int) override { caption_ = Caption; }
    void LoadDefinitionText(const QString& text) override { (void)olap::ReadCubeDefinition(text); }
    void ShowModal() override { data::PrintUnattendedLine(caption_ + reports::kNotShownUnattended); }

private:
    QString caption_;
};

} // namespace

std::function<void()> CreateReportDataModule(bool unattended) {
    auto* reports = new reports::TRepDataMd;
    reports->Unattended = unattended;
    return [reports] { delete reports; };
}

std::function<void()> CreatePrintFormModule() {
    auto* printForms = new reports::TPRepDm;
    return [printForms] { delete printForms; };
}

std::function<void()> CreateCubeDataModule(bool unattended) {
    auto* cubes = new olap::TCubeDm;
    // The cube window's dialogs and build progress, the window itself and
    // the designer.
    olap::InstallCubeHandlers();
    olap::InstallCubeDesignerHandlers();
    if (unattended) {
        olap::SetCubeWindowOpener([](const olap::TCubeWindowRequest& request) {
            data::PrintUnattendedLine(QStringLiteral("Куб OLAP (%1) - %2").arg(request.Number).arg(request.Name) +
                                      reports::kNotShownUnattended);
        });
        olap::SetCubeDesignerFactory([] { return std::make_unique<TUnattendedCubeDesigner>(); });
    }
    return [cubes] { delete cubes; };
}

} // namespace tamsel::workbench
