// The ENTERDLG unit without the workbench: no dialog is installed, so every
// routine ends the script with a clear error; and the engine reference the
// dialog holds its engine by.
#include "hostfixture.h"

#include "script/host/engineref.h"
#include "script/host/lib_enterdlg.h"

using namespace tamsel;
using namespace tamsel::test;

TEST_F(HostTest, EnterDlgWithoutADialogIsNotAvailableYet) {
    ASSERT_EQ(host::EnterDlg(), nullptr);
    run("uses ENTERDLG;\nbegin\n  EnterInit;\nend.");
    EXPECT_TRUE(log.Lines.contains("Ошибка в модуле: MAIN(32) ENTERDLG.ENTERINIT is not available yet"))
        << log.Lines.join('|').toStdString();
}

TEST(EngineRef, LetsGoWhenTheEngineResetsOrEndsAndOnlyThen) {
    engine::TScriptEngine first, second;
    host::TEngineRef ref;
    ref.Reset(&first);
    ASSERT_EQ(ref.Get(), &first);
    first.ResetRuntime();
    EXPECT_EQ(ref.Get(), nullptr);

    // Moving to another engine leaves nothing behind in the first.
    ref.Reset(&first);
    ref.Reset(&second);
    first.ResetRuntime();
    EXPECT_EQ(ref.Get(), &second);
    {
        auto gone = std::make_unique<engine::TScriptEngine>();
        ref.Reset(gone.get());
    }
    EXPECT_EQ(ref.Get(), nullptr);
    second.ResetRuntime();

    // A reference that ends first leaves nothing to call in its engine.
    {
        host::TEngineRef shortLived;
        shortLived.Reset(&first);
    }
    first.ResetRuntime();
}
