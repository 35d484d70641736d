// The DIALOGS script library's dispatcher, called from a running script.
#include "data/languagesettings.h"
#include "data/messagebox.h"
#include "data/messageboxui.h"
#include "script/engine/engine.h"
#include "script/host/lib_dialogs.h"

#include <gtest/gtest.h>

using namespace tamsel::data;
using namespace tamsel::engine;
using tamsel::host::DispatchDialogs;

namespace {

// Answers the engine's unit requests: SYSTEM gets the standard library, DIALOGS gets its three
// routines, and any other name returns erUnitNotFound. All three routines share DispatchDialogs
// with no extra data, so the dispatcher has to tell them apart by the declaration each was
// registered with.
quint16 dialogsUnit(void*, TScriptEngine* engine, const QString& name) {
    if (name == QLatin1String("SYSTEM")) {
        engine->RegisterStdLibrary(false);
        return 0;
    }
    if (name != QLatin1String("DIALOGS"))
        return erUnitNotFound;
    engine->RegisterNativeFunction(DispatchDialogs, "procedure ShowError(ErrorString:string)", nullptr);
    engine->RegisterNativeFunction(DispatchDialogs, "function ShowYesNo(Text:string):Integer", nullptr);
    engine->RegisterNativeFunction(DispatchDialogs, "procedure ShowOk(Text:string)", nullptr);
    return 0;
}

} // namespace

TEST(DialogsLibrary, ScriptsShowBoxesAndGetTheAnswerAsAnInteger) {
    ResetLanguageSettings();
    SetLanguageLoaded(true);
    RecordingMessageBoxUi boxes;
    ScopedMessageBoxUi scoped(boxes);
    // ShowOk and ShowError take the first two answers, so the two ShowYesNo calls get mrNo and
    // mrYes, which is what A and B are expected to hold below.
    boxes.answers = {mrOk, mrOk, mrNo, mrYes}; // one answer per box, in order
    TScriptEngine engine;
    engine.OnUnitRequest = dialogsUnit;
    const QString text = "uses DIALOGS; var a, b: integer;\n"
                         "begin ShowOk('Готово'); ShowError('Сбой'); a := ShowYesNo('Да?'); b := ShowYesNo('Ещё?'); end.";
    ASSERT_EQ(engine.LoadSource(text), 0) << engine.LastErrorParam().toStdString();
    engine.ExecuteMain();
    EXPECT_EQ(engine.LastErrorCode(), 0) << engine.LastErrorParam().toStdString();
    EXPECT_EQ(GetVarInteger(engine.LookupVariable("A")), mrNo);
    EXPECT_EQ(GetVarInteger(engine.LookupVariable("B")), mrYes);
    ASSERT_EQ(boxes.shown.size(), 4u);
    EXPECT_EQ(boxes.shown[0].request.style, msInformation);
    EXPECT_EQ(boxes.shown[0].request.text, "Готово");
    EXPECT_EQ(boxes.shown[1].request.style, msError);
    EXPECT_EQ(boxes.shown[2].request.style, msConfirm);
    EXPECT_EQ(boxes.shown[3].request.text, "Ещё?");
    // Clears the engine's run state, then the language settings the test changed, so later tests
    // start from the defaults.
    engine.ResetRuntime();
    ResetLanguageSettings();
}
