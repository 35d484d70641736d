// The cube designer's ties to the rest of the cube layer: the template store
// opens it and stores what it writes, and its preview is a cube window kept
// out of the window list. The designer and the store know each other only
// through the handlers installed here.
#include "olap/window/cubewindow.h"

#include "olap/cubedm.h"
#include "olap/designer/cubedesignfm.h"
#include "olap/designer/cubedesignhandlers.h"

#include <QApplication>
#include <memory>

namespace tamsel::olap {

namespace {

// One designer window as the template store drives it.
class TDesignerPort final : public TCubeDesignerPort {
public:
    TDesignerPort() : fm_(std::make_unique<TCubeDesignFm>(QApplication::activeWindow())) {}

    void Prepare(const QString& Caption, const QString& Name, int CubeId) override {
        fm_->setWindowTitle(Caption);
        fm_->TemplateName = Name;
        fm_->TemplateId = CubeId;
    }
    void LoadDefinitionText(const QString& Text) override { fm_->LoadDefinitionText(Text); }
    void ShowModal() override { fm_->exec(); }

private:
    std::unique_ptr<TCubeDesignFm> fm_;
};

QString templateText(int id) {
    TCubeDm* dm = TCubeDm::Instance();
    return dm ? dm->GetCubeDefinition(id) : kNoCube;
}

}  // namespace

void InstallCubeDesignerHandlers() {
    SetCubeDesignerFactory([] { return std::unique_ptr<TCubeDesignerPort>(new TDesignerPort); });
    // A store that fails tells why: the designer shows it and keeps the
    // template marked as changed.
    SetCubeDefinitionStore([](int templateId, const QString& text) {
        TCubeDm* dm = TCubeDm::Instance();
        if (!dm)
            return false;
        dm->StoreCubeDefinition(templateId, text);
        return true;
    });
    SetCubePreviewHandler([](QWidget*, int templateId, const QString& templateName, const QString& text) {
        TCubeWindowRequest request;
        request.CubeId = templateId;
        request.Name = templateName;
        request.Number = 0;
        request.IsModal = true;
        request.Definition = text;
        if (TCubeDm* dm = TCubeDm::Instance())
            request.TitleLines = dm->TitleLines;
        request.CanAddToWindowList = false;
        request.GetCubeDefinition = templateText;
        OpenCubeWindow(request);
    });
}

}  // namespace tamsel::olap
