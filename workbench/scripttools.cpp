/*
 * Registers the workbench's script tools with the lower layers at start-up and removes them at
 * shutdown. InstallTracerLink fills the global TTracerLink with lambdas that look up the tracer
 * window through TTracerFm::Existing on every call. With no tracer window they give false or an
 * empty name, or do nothing. Only LoadAndShow and Show create the window, through Ensure.
 */
#include "workbench/scripttools.h"

#include "data/toolbarutils.h"
#include "data/windowlist.h"
#include "script/host/lib_commonform.h"
#include "workbench/adminwindows.h"
#include "workbench/cubetreefm.h"
#include "workbench/cubetreefm.h"
#include "workbench/reptreefm.h"
#include "workbench/scripteditorfm.h"
#include "workbench/sqlviewfm.h"
#include "workbench/tracerfm.h"
#include "workbench/tracerlink.h"
#include "workbench/viewtracevariablefm.h"
#include "workbench/windowprocedures.h"

namespace tamsel::workbench {

namespace {

void InstallTracerLink() {
    TTracerLink& link = TracerLink();
    link.Exists = [] { return TTracerFm::Existing() != nullptr; };
    link.HasLoadedScript = [] {
        TTracerFm* tracer = TTracerFm::Existing();
        return tracer && tracer->Tracer().Loaded();
    };
    link.ScriptName = [] {
        TTracerFm* tracer = TTracerFm::Existing();
        return tracer ? tracer->Tracer().ScriptName() : QString();
    };
    link.ClearLoaded = [] {
        if (TTracerFm* tracer = TTracerFm::Existing()) {
            tracer->Tracer().ClearLoaded();
            tracer->UpdateActions();
        }
    };
    link.StopAndUnload = [] {
        if (TTracerFm* tracer = TTracerFm::Existing())
            tracer->StopAndUnload();
    };
    link.Tracing = [] {
        TTracerFm* tracer = TTracerFm::Existing();
        return tracer && tracer->Tracer().Tracing();
    };
    link.Running = [] {
        TTracerFm* tracer = TTracerFm::Existing();
        return tracer && tracer->Tracer().Running();
    };
    link.LoadAndShow = [](const QString& name) {
        TTracerFm* tracer = TTracerFm::Ensure();
        tracer->Tracer().LoadScript(name);
        tracer->UpdateActions();
        data::BringWindowToFront(tracer);
    };
    link.Unload = [] {
        if (TTracerFm* tracer = TTracerFm::Existing()) {
            tracer->Tracer().UnloadScript();
            tracer->UpdateActions();
        }
    };
    link.Show = [] { data::BringWindowToFront(TTracerFm::Ensure()); };
    link.Hide = [] {
        if (TTracerFm* tracer = TTracerFm::Existing())
            tracer->hide();
    };
}

} // namespace

void InstallScriptTools() {
    // Every request gets a new TScriptEditorFm from the factory.
    data::SetTextEditorFactory([]() -> data::TTextEditorWindow* { return new TScriptEditorFm; });
    // SQLRunnerShow is registered with both an opener and a factory. Uninstalling clears it
    // through host::SetCommonFormHandler.
    InstallWindowProcedure(QStringLiteral("SQLRunnerShow"), [] { OpenSQLRunner(); }, [] { return NewSQLRunner(); });
    InstallTracerLink();
    InstallAdminWindows();
    InstallReportTrees();
    InstallCubeTree();
}

void UninstallScriptTools() {
    data::SetTextEditorFactory(nullptr);
    host::SetCommonFormHandler(QStringLiteral("SQLRunnerShow"), nullptr);
    UninstallAdminWindows();
    // Resetting the link to a default value empties every callback before the tracer is deleted,
    // so calls through the link no longer reach that window.
    TracerLink() = TTracerLink();
    // The tracer gives the host engine back before the host goes.
    delete TTracerFm::Existing();
    delete TViewTraceVariableFm::Existing();
    UninstallReportTrees();
    UninstallCubeTree();
}

} // namespace tamsel::workbench
