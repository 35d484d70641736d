// The plug-in module and the PLUGIN unit, with the sample package.
#include "tests/script/host/hostfixture.h"

#include "data/localsettings.h"
#include "support/testfiles.h"
#include "workbench/plugindm.h"

#include <QCoreApplication>
#include <QFile>

using namespace tamsel;
using namespace tamsel::test;

namespace {

QString SamplePackage() { return QCoreApplication::applicationDirPath() + "/../plugins/libtamselsample.so"; }

// True when the process has a file mapped whose path holds part.
bool Mapped(const QString& part) {
    QFile maps("/proc/self/maps");
    return maps.open(QIODevice::ReadOnly) && QString::fromUtf8(maps.readAll()).contains(part);
}

// A program folder whose local ini names "plugins" as the plug-in folder,
// holding the sample package; a copy of it also lies outside that folder.
class PluginTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        const QString root = dir.filePath("program");
        ASSERT_TRUE(writeTextFile(root + "/tamselW.ini", "[Path]\nPluginPath=plugins\n"));
        ASSERT_TRUE(QDir().mkpath(root + "/plugins"));
        ASSERT_TRUE(QDir().mkpath(root + "/outside"));
        ASSERT_TRUE(QFile::copy(SamplePackage(), root + "/plugins/libtamselsample.so")) << SamplePackage().toStdString();
        ASSERT_TRUE(QFile::copy(SamplePackage(), root + "/outside/escaped.so"));
        data::InitLocalIniName(root + "/tamsel");
        plugins = std::make_unique<workbench::TPluginDm>();
    }
    void TearDown() override {
        plugins.reset();
        data::ResetLocalSettings();
        HostTest::TearDown();
    }
    // The message-window line of the last run's error, or "".
    QString errorLine() const {
        for (const QString& line : log.Lines)
            if (line.startsWith(QStringLiteral("Ошибка в модуле: ")))
                return line;
        return {};
    }

    std::unique_ptr<workbench::TPluginDm> plugins;
};

} // namespace

TEST_F(PluginTest, ObjectsExchangePropertiesRunMethodsAndCallScriptProceduresBack) {
    EXPECT_EQ(workbench::TPluginDm::PluginFolder(), dir.filePath("program/plugins"));
    run(R"(uses PLUGIN, LOG;
var h, g: integer;
procedure Changed;
begin
  WriteLog('changed to ' + PlugObjGetProp(h, 'VALUE'));
end;
procedure Limit;
begin
  WriteLog('limit reached');
end;
begin
  if not PlugClassExists('COUNTER') then WriteLog('no class before loading');
  PlugLoadPack('tamselsample');
  PlugLoadPack('TAMSELSAMPLE');
  WriteLog(IntToStr(PlugFindPack(' TamselSample ')) + ' ' + IntToStr(PlugFindPack('other')));
  if PlugClassExists(' counter ') then WriteLog('class after loading');
  h := PlugObjCreate('', 'Counter');
  WriteLog(IntToStr(h) + ' ' + IntToStr(PlugObjFind('_' + IntToStr(h))));
  g := PlugObjCreate('Second', 'COUNTER');
  WriteLog(IntToStr(g) + ' ' + IntToStr(PlugObjCreate('second', 'COUNTER')));
  PlugObjSetProp(h, 'STEP', '5');
  PlugObjSetProp(h, 'LIMIT', '10');
  PlugObjSetProp(h, 'ONCHANGE', 'Changed');
  PlugObjSetProp(h, 'ONLIMIT', 'Limit');
  if PlugObjRunMethod(h, 'INC') then WriteLog('inc ran');
  PlugObjRunMethod(h, 'inc');
  if not PlugObjRunMethod(h, 'NOSUCH') then WriteLog('unknown method: false');
  PlugObjRunMethod(g, 'INC');
  WriteLog(PlugObjGetProp(h, 'VALUE') + ' ' + PlugObjGetProp(g, 'VALUE'));
  WriteLog('[' + PlugObjGetProp(600, 'VALUE') + '][' + PlugObjGetProp(7, 'VALUE') + ']');
  PlugObjSetProp(600, 'VALUE', '1');
  if not PlugObjFree(600) and not PlugObjFree(7) and not PlugObjRunMethod(-1, 'INC') then WriteLog('bad handles');
  if PlugObjFree(g) then WriteLog('freed');
  WriteLog(IntToStr(PlugObjFind('SECOND')) + ' ' + IntToStr(PlugObjCreate('second', 'COUNTER')));
end.)");
    EXPECT_EQ(output(), (QStringList{"no class before loading", "0 -1", "class after loading", "0 0", "1 -1",
                                     "changed to 5", "inc ran", "changed to 10", "limit reached",
                                     "unknown method: false", "10 1", "[][]", "bad handles", "freed", "-1 1"}));
    EXPECT_EQ(errorLine(), "");
    ASSERT_EQ(plugins->PackageCount(), 1);
    EXPECT_EQ(plugins->Package(0).FileName, "tamselsample");
    ASSERT_NE(plugins->PluginObject(0), nullptr);
    EXPECT_EQ(plugins->PluginObject(0)->Name(), "ObjPlugin0");
    EXPECT_EQ(plugins->PluginObject(1)->Name(), "ObjPlugin1");

    // The disconnect clean-up frees the objects; the package stays loaded.
    md->FreeAllObjects();
    EXPECT_EQ(plugins->PluginObject(0), nullptr);
    EXPECT_EQ(plugins->PackageCount(), 1);
    EXPECT_TRUE(plugins->PluginClassExists("COUNTER"));

    // The module's end frees the objects still alive before the packages go.
    run("uses PLUGIN; begin PlugObjCreate('left', 'COUNTER'); end.");
    ASSERT_EQ(md->PluginObjects.find("LEFT"), 0);
    plugins.reset();
    EXPECT_TRUE(md->PluginObjects[0].Name.isEmpty());
    EXPECT_EQ(md->PluginObjects[0].Object, nullptr);
}

TEST_F(PluginTest, RefusalsAndFailuresEndTheCallWithARunTimeError) {
    // A name with a folder part is refused before anything is loaded.
    run("uses PLUGIN; begin PlugLoadPack('../outside/escaped.so'); end.");
    EXPECT_TRUE(errorLine().contains(QStringLiteral("Пакет указывается именем его файла в папке модулей, без папки"))) << errorLine().toStdString();
    EXPECT_FALSE(Mapped("escaped.so"));
    EXPECT_EQ(plugins->PackageCount(), 0);
    // Only the run's own error box shows.
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts().first().startsWith("Script Error")) << boxTexts().first().toStdString();

    // A package that cannot load: the box, then the run-time error.
    ui.shown.clear();
    run("uses PLUGIN; begin PlugLoadPack('nothing'); end.");
    ASSERT_EQ(boxTexts().size(), 2);
    const QString expected = "Ошибка загрузки пакета \"" + dir.filePath("program/plugins/nothing") + "\":";
    EXPECT_TRUE(boxTexts().first().startsWith(expected)) << boxTexts().first().toStdString();
    EXPECT_TRUE(errorLine().contains(expected)) << errorLine().toStdString();
    // Said in the interface's language, not in the loader's.
    EXPECT_EQ(boxTexts().first(), expected + QStringLiteral(" файл пакета не найден."));

    run("uses PLUGIN; begin PlugLoadPack('tamselsample'); PlugObjCreate('a', 'NOCLASS'); end.");
    EXPECT_TRUE(errorLine().endsWith("Класс не найден:NOCLASS")) << errorLine().toStdString();

    // An exception of the plug-in's own code reaches the script.
    run("uses PLUGIN; var h: integer; begin h := PlugObjCreate('a', 'COUNTER'); PlugObjSetProp(h, 'VALUE', 'abc'); end.");
    EXPECT_TRUE(errorLine().endsWith("COUNTER: not a number: abc")) << errorLine().toStdString();

    // A package whose classes have objects stays loaded.
    run("uses PLUGIN; begin PlugUnLoadPackByName('TAMSELSAMPLE'); end.");
    EXPECT_TRUE(errorLine().contains("cannot be unloaded while 1 object(s)")) << errorLine().toStdString();
    EXPECT_EQ(plugins->PackageCount(), 1);
    run(R"(uses PLUGIN, LOG;
begin
  PlugUnLoadPack(5);
  if PlugObjFree(PlugObjFind('A')) then PlugUnLoadPack(0);
  WriteLog(IntToStr(PlugFindPack('tamselsample')));
  if not PlugClassExists('COUNTER') then WriteLog('class gone');
end.)");
    EXPECT_EQ(errorLine(), "");
    EXPECT_EQ(output(), (QStringList{"-1", "class gone"}));
}

TEST_F(PluginTest, AnObjectFreedByItsOwnCallBackGoesWhenTheCallReturns) {
    run(R"(uses PLUGIN, LOG;
var h: integer;
procedure Changed;
begin
  WriteLog('freeing ' + PlugObjGetProp(h, 'VALUE'));
  PlugObjFree(h);
  WriteLog('[' + PlugObjGetProp(h, 'VALUE') + ']');
end;
begin
  PlugLoadPack('libtamselsample.so');
  h := PlugObjCreate('', 'COUNTER');
  PlugObjSetProp(h, 'ONCHANGE', 'Changed');
  PlugObjSetProp(h, 'LIMIT', '1');
  PlugObjSetProp(h, 'ONLIMIT', 'Changed');
  if PlugObjRunMethod(h, 'INC') then WriteLog('returned');
  PlugUnLoadPack(0);
  WriteLog(IntToStr(PlugFindPack('libtamselsample.so')));
end.)");
    // The object left its slot at once, so the second call back found nothing.
    EXPECT_EQ(output(), (QStringList{"freeing 1", "[]", "freeing ", "[]", "returned", "-1"}));
    EXPECT_EQ(errorLine(), "");
}

TEST_F(PluginTest, WithoutThePluginModuleTheUnitIsNotAvailable) {
    plugins.reset();
    run("uses PLUGIN; begin PlugLoadPack('tamselsample'); end.");
    EXPECT_TRUE(errorLine().endsWith("PLUGIN.PLUGLOADPACK is not available yet")) << errorLine().toStdString();
}
