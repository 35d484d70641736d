// TPRepDm: the bridge to the print-form engine.
//
// Print forms are templates of an engine that is not part of the program:
// a plug-in package (kPrintFormPackage) whose two classes, the graphic
// engine kGraphicEngineClass and the text engine kTextEngineClass, follow
// the plug-in object contract. Graphic forms live in MX_REPP, text forms in
// MX_REPPT (tree tables with REPDATA holding the engine's template as an
// opaque text, stored as UTF-8 bytes). The module stores and fetches the
// templates, hands a form to an engine for preview or design by setting the
// engine's properties (REPPRINTERNAME, REPTEMPLATE, REPNAME, REPID) and
// running PREVIEW or DESIGN, and answers the engines' requests (a template
// to save, a function of the host to call) through the properties
// FUNCTION.PAR0..2 and FUNCTION.RESULT.
//
// The packages themselves belong to the workbench's plug-in module, which
// installs itself here as the plug-in host (SetPrintFormPluginHost). With
// no host, no package or no engine class, every routine that needs an
// engine ends with an error saying so instead of calling a missing engine.
// No print-form engine ships with the program.
//
// The module is created at start-up after the plug-in module and destroyed
// before it; it owns the engine objects it created (one of each kind for the
// whole run).
#pragma once

#include "plugins/tamselplugin.h"
#include "script/engine/values.h"

#include <QString>
#include <memory>

namespace tamsel::reports {

inline const QString kPrintFormPackage = QStringLiteral("MxDornal");
inline const QString kGraphicEngineClass = QStringLiteral("MxDornal.Dornal");
inline const QString kTextEngineClass = QStringLiteral("MxDornal.DornalTx");
// The answer of GetPrintFormName and GetTemplate when no row is found.
inline const QString kNoPrintForm = QStringLiteral("--NONE--");

// What the bridge needs of the plug-in module.
class TPrintFormPluginHost {
public:
    virtual ~TPrintFormPluginHost() = default;
    // Loads the package unless it is loaded; a package that cannot be loaded
    // shows its error box and raises.
    virtual void LoadPluginPackage(const QString& name) = 0;
    // A new object of the class with that plug-in name in any loaded
    // package, or nullptr when there is none. The object's package stays
    // loaded while the object lives.
    virtual std::shared_ptr<plugin::TMxPluginObject> CreateOwnedPluginObject(const QString& className) = 0;
};

// Installs host (not owned; nullptr removes it) and returns the previous one.
TPrintFormPluginHost* SetPrintFormPluginHost(TPrintFormPluginHost* host);
TPrintFormPluginHost* PrintFormPluginHost();

class TPRepDm {
public:
    TPRepDm();
    ~TPRepDm();
    TPRepDm(const TPRepDm&) = delete;
    TPRepDm& operator=(const TPRepDm&) = delete;

    // The module created at start-up; null before and after.
    static TPRepDm* Instance();

    plugin::TMxPluginObject* GraphicEngine() const { return graphic_.get(); }
    plugin::TMxPluginObject* TextEngine() const { return text_.get(); }

    // The engine of that kind, made on first use (component name "Tesvik"
    // or "TesvikTx"). Loads the package first (its error box or exception
    // applies). No such class: the error box "Класс не найден: " + the
    // class name, and nullptr.
    plugin::TMxPluginObject* GetEngine(bool IsText);
    // GetEngine, raising an error that names the missing class when there
    // is no engine (after GetEngine's box).
    plugin::TMxPluginObject& RequireEngine(bool IsText);

    // ID of the form (not a folder) whose NAMEUP is the upper-cased name
    // (bound as a parameter); -1 when none.
    int FindPrintForm(const QString& Name, bool IsText);
    // NAME of the form (not a folder) with that id, or kNoPrintForm.
    QString GetPrintFormName(int Id, bool IsText);
    // REPDATA of the row as text; no row: the error box "Форма отчета не
    // найдена: ID=" + id and kNoPrintForm.
    QString GetTemplate(int Id, bool IsText);
    // Stores the template in a transaction. A form that is gone (or a
    // folder) or a database error: rolled back, the cause in an error box,
    // and false.
    bool SaveTemplate(int Id, bool IsText, const QString& Template);
    // ProgramPrinterName := the name of printer ProgramPrinterIndex, empty
    // when the index is -1 or not below the printer count.
    void RefreshProgramPrinterName();
    // Hands the form to the engine's preview / (after asking) designer.
    void PreviewPrintForm(const QString& Name, int Id, bool IsText);
    void DesignPrintForm(const QString& Name, int Id, bool IsText);
    // The engines' request handler (their OnCallScript).
    void HandleEngineRequest(plugin::TMxPluginObject* Engine, const QString& Request);

private:
    void HandOver(const QString& Name, int Id, bool IsText, const QString& method);
    void HandleFunction(plugin::TMxPluginObject& engine, const QString& function);
    void HandleSqlFunction(plugin::TMxPluginObject& engine, const QString& function, const QString& p0,
                           const QString& p1, const QString& p2);

    std::shared_ptr<plugin::TMxPluginObject> graphic_;
    std::shared_ptr<plugin::TMxPluginObject> text_;
    TPRepDm* previous_ = nullptr;
    engine::NativeDispatcher previousDispatcher_ = nullptr;
};

} // namespace tamsel::reports
