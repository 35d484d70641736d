// Memory of a run: storage is freed as soon as nothing refers to it (while
// references into freed storage stay safe), a run that outgrows its budget
// ends in "out of memory", and exceptions never leave the engine.
#include "script/engine/memory.h"
#include "script_harness.h"
#include "support/peakmemory.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <new>
#include <stdexcept>
#include <vector>

using namespace tamsel::engine;
using tamsel::engine::test::ScriptHarness;
using tamsel::engine::test::ScriptRun;

namespace {

std::vector<qint64> g_marks;

quint16 mark(TScriptEngine*, void*, TProcedure*, TVarList*, TScriptVariant*) {
    g_marks.push_back(memory::Held());
    return 0;
}

// What MarkArray saw: the account, and the length and capacity of the global array A.
struct ArrayMark { qint64 held; qsizetype length, capacity; };
std::vector<ArrayMark> g_arrayMarks;

quint16 markArray(TScriptEngine* engine, void*, TProcedure*, TVarList*, TScriptVariant*) {
    const QList<TScriptVariant*>* list = engine->LookupVariable(QStringLiteral("A"))->list;
    g_arrayMarks.push_back({memory::Held(), list->size(), list->capacity()});
    return 0;
}

quint16 failing(TScriptEngine*, void*, TProcedure* proc, TVarList*, TScriptVariant*) {
    if (proc->name == QLatin1String("EXHAUST")) throw std::bad_alloc();
    throw std::runtime_error("disk on fire");
}

// The harness's units and PROBE: Mark records the bytes scripts hold,
// Exhaust and Burn throw from inside a native routine.
quint16 units(void* context, TScriptEngine* engine, const QString& name) {
    if (name != QLatin1String("PROBE")) return tamsel::engine::test::HarnessUnitRequest(context, engine, name);
    engine->RegisterNativeFunction(mark, QStringLiteral("procedure Mark"), nullptr);
    engine->RegisterNativeFunction(markArray, QStringLiteral("procedure MarkArray"), nullptr);
    engine->RegisterNativeFunction(failing, QStringLiteral("procedure Exhaust"), nullptr);
    engine->RegisterNativeFunction(failing, QStringLiteral("procedure Burn"), nullptr);
    return 0;
}

struct ProbeHarness : ScriptHarness {
    ProbeHarness() { engine.OnUnitRequest = units; }
};

TEST(EngineMemory, LoopsThatFreeOrReplaceStorageRunInFlatMemory) {
    // Each kind of loop runs a little, marks, runs twenty times as long,
    // marks again: what the longer run left behind must be nothing.
    const char* const loops[] = {
        "o := TItem.Create; with o do SetArrayLength(data, 10); o.Free;",
        "o := TItem.Create; with o do SetArrayLength(data, 10);", // replaced, never freed
        "a := b;",
        "SetArrayLength(a, 0); SetArrayLength(a, 100);",
        "s := s + 'x'; s := Copy(s, 2, 1000);",
    };
    for (const char* body : loops) {
        SCOPED_TRACE(body);
        const QString text = QStringLiteral(
                                 "uses PROBE;\n"
                                 "type TItem = class data: array of integer; end;\n"
                                 "var o: TItem; a, b: array of integer; s: string; short, long: integer;\n"
                                 "procedure Loop(n: integer); var i: integer;\n"
                                 "begin for i := 1 to n do begin %1 end; Mark; end;\n"
                                 "begin\n  SetArrayLength(b, 100); s := Replicate('s', 1000);\n"
                                 "  short := 100; long := 1000; Loop(short); Loop(long);\nend.")
                                 .arg(QString::fromUtf8(body));
        ProbeHarness h;
        g_marks.clear();
        ScriptRun r = h.run(text);
        ASSERT_EQ(r.code, 0) << r.message.toStdString();
        ASSERT_EQ(g_marks.size(), 2u);
        EXPECT_EQ(g_marks[1], g_marks[0]);
    }
}

// An array grown one element at a time keeps spare slots, so that its
// storage moves only now and then (its capacity doubles), and keeps them
// when it shrinks, until it shrinks to a quarter of them. The account holds
// every element and every spare slot, and gets them all back.
TEST(EngineMemory, ArraysGrownOneByOneKeepSpareSlotsOnTheAccount) {
    for (const char* elementType : {"integer", "string", "TPair"}) {
        SCOPED_TRACE(elementType);
        const QString text = QStringLiteral(
                                 "uses PROBE;\ntype TPair = record k: integer; s: string; end;\n"
                                 "var a: array of %1; i: integer;\n"
                                 "begin\n  MarkArray;\n"
                                 "  for i := 1 to 1000 do begin SetArrayLength(a, GetArrayLength(a) + 1); MarkArray; end;\n"
                                 "  for i := 1 to 1000 do begin SetArrayLength(a, GetArrayLength(a) - 1); MarkArray; end;\n"
                                 "  SetArrayLength(a, 700); MarkArray; SetArrayLength(a, -5); MarkArray;\nend.")
                                 .arg(QString::fromLatin1(elementType));
        ProbeHarness h;
        g_arrayMarks.clear();
        ScriptRun r = h.run(text);
        ASSERT_EQ(r.code, 0) << r.message.toStdString();
        // The reset takes it all: a second run ends where the first did.
        const qint64 afterFirst = memory::Held();
        h.run(text);
        EXPECT_EQ(memory::Held(), afterFirst);
        ASSERT_EQ(g_arrayMarks.size(), 2 * 2003u);
        g_arrayMarks.resize(2003); // the first run's
        const ArrayMark empty = g_arrayMarks[0];
        EXPECT_EQ(empty.length, 0);
        // Growing: a new capacity only when the old one is full, twice as large.
        int moves = 0;
        for (size_t i = 1; i <= 1000; ++i) {
            const ArrayMark& m = g_arrayMarks[i];
            const ArrayMark& before = g_arrayMarks[i - 1];
            EXPECT_EQ(m.length, qsizetype(i));
            if (m.capacity != before.capacity) {
                ++moves;
                EXPECT_EQ(before.length, before.capacity) << i;
                EXPECT_GE(m.capacity, 2 * before.capacity) << i;
            }
        }
        EXPECT_LE(moves, 10);
        // Shrinking: the capacity stays while the length is above a quarter of it.
        for (size_t i = 1001; i <= 2000; ++i) {
            const ArrayMark& m = g_arrayMarks[i];
            const ArrayMark& before = g_arrayMarks[i - 1];
            if (m.length > before.capacity / 4) EXPECT_EQ(m.capacity, before.capacity) << m.length;
            else EXPECT_EQ(m.capacity, m.length) << m.length;
        }
        EXPECT_EQ(g_arrayMarks[2000].capacity, 0);
        // Every element and every spare slot on the account: from one call
        // to the next in each loop, the account moves by what they hold.
        const qint64 perElement = kValueBytes * (QLatin1String(elementType) == QLatin1String("TPair") ? 3 : 1);
        auto held = [&](const ArrayMark& m) {
            return m.length * perElement + qint64(m.capacity - m.length) * qint64(sizeof(void*));
        };
        for (size_t i = 2; i <= 2000; ++i) {
            if (i == 1001) continue; // the first call of the second loop
            EXPECT_EQ(g_arrayMarks[i].held - g_arrayMarks[i - 1].held, held(g_arrayMarks[i]) - held(g_arrayMarks[i - 1]))
                << i;
        }
        EXPECT_EQ(g_arrayMarks[2001].capacity, 700);
    }
}

// Near the budget, where doubling the capacity no longer fits, an array
// grown one element at a time still moves its storage only now and then:
// its capacity grows by what the budget can still hold, it fills nearly
// all of the budget, and the element that does not fit ends the run with
// "out of memory" at once.
TEST(EngineMemory, ArraysGrownOneByOneUpToTheBudgetMoveOnlyNowAndThen) {
    // Budgets where the last doubling leaves much or little of the budget.
    for (const int megabytes : {3, 4, 5, 6}) {
        for (const char* elementType : {"integer", "TPair"}) {
            SCOPED_TRACE(elementType);
            SCOPED_TRACE(megabytes);
            const qint64 budget = qint64(megabytes) << 20;
            ProbeHarness h;
            h.engine.MaxMemory = budget;
            g_arrayMarks.clear();
            ScriptRun r = h.run(QStringLiteral("uses PROBE;\ntype TPair = record k: integer; s: string; end;\n"
                                               "var a: array of %1;\n"
                                               "begin\n  while true do begin SetArrayLength(a, GetArrayLength(a) + 1); "
                                               "MarkArray; end;\nend.")
                                    .arg(QString::fromLatin1(elementType)));
            EXPECT_EQ(r.code, erOutOfMemory) << r.message.toStdString();
            ASSERT_GT(g_arrayMarks.size(), 1000u);
            int moves = 0;
            for (size_t i = 1; i < g_arrayMarks.size(); ++i)
                if (g_arrayMarks[i].capacity != g_arrayMarks[i - 1].capacity) {
                    ++moves;
                    EXPECT_EQ(g_arrayMarks[i - 1].length, g_arrayMarks[i - 1].capacity) << i;
                }
            EXPECT_LE(moves, 24);
            // Within the budget, and most of it taken by the elements.
            const ArrayMark& last = g_arrayMarks.back();
            const qint64 perElement = kValueBytes * (QLatin1String(elementType) == QLatin1String("TPair") ? 3 : 1);
            EXPECT_LE(last.held, budget);
            EXPECT_GE(last.length * perElement, budget * 3 / 4) << last.length;
        }
    }
}

TEST(EngineMemory, ReferencesIntoFreedStorageStaySafe) {
    struct Case { const char* text; const char* output; quint16 code; };
    const Case cases[] = {
        // A var parameter whose element the callee frees.
        {"var a: array of integer;\n"
         "procedure P(var x: integer); begin SetArrayLength(a, 0); x := 5; WriteLog(IntToStr(x)); end;\n"
         "begin SetArrayLength(a, 4); P(a[3]); WriteLog(IntToStr(GetArrayLength(a))); end.",
         "5\n0\n", 0},
        // A right side that frees the element being assigned.
        {"var a: array of integer;\n"
         "function Shrink: integer; begin SetArrayLength(a, 0); Result := 9; end;\n"
         "begin SetArrayLength(a, 3); a[2] := Shrink; WriteLog(IntToStr(GetArrayLength(a))); end.",
         "0\n", 0},
        // An index that frees the row it indexes.
        {"type TRow = array of integer;\nvar m: array of TRow; x: integer;\n"
         "function Drop: integer; begin SetArrayLength(m, 0); Result := 1; end;\n"
         "begin SetArrayLength(m, 1); SetArrayLength(m[0], 2); m[0][1] := 4;\n"
         "  x := m[0][Drop]; WriteLog(IntToStr(x) + ' ' + IntToStr(GetArrayLength(m)));\n"
         "  SetArrayLength(m, 1); SetArrayLength(m[0], 2); m[0][Drop] := 3; end.",
         "4 0\n", 0},
        // A WITH entry on an element of an array replaced in the WITH body.
        {"type R = record n: integer; end;\nvar a, b: array of R;\n"
         "begin SetArrayLength(a, 1); SetArrayLength(b, 1); a[0].n := 1; b[0].n := 2;\n"
         "  with a[0] do begin a := b; n := 7; WriteLog(IntToStr(n) + IntToStr(a[0].n)); end; end.",
         "72\n", 0},
        // A slot of an instance that only a temporary refers to.
        {"type T = class v: integer; constructor Make; end;\n"
         "constructor T.Make; begin v := 3; end;\nvar x: integer;\n"
         "begin x := T.Make.v; WriteLog(IntToStr(x)); T.Make.v := 4; end.",
         "3\n", 0},
        // A var parameter into an instance the callee frees and forgets.
        {"type T = class v: integer; end;\nvar o: T;\n"
         "procedure P(var x: integer); begin o.Free; o := nil; x := 8; WriteLog(IntToStr(x)); end;\n"
         "begin o := T.Create; with o do P(v); if Assigned(o) then WriteLog('live') else WriteLog('gone'); end.",
         "8\ngone\n", 0},
        // A property whose instance the right side frees.
        {"type T = class private f: integer; procedure SetF(x: integer);\n"
         "  public property P: integer read f write SetF; end;\n"
         "procedure T.SetF(x: integer); begin f := x; end;\nvar o: T;\n"
         "function Kill: integer; begin o.Free; o := nil; Result := 1; end;\n"
         "begin o := T.Create; o.P := Kill; end.",
         "", erClassFreed},
        // A method pointer keeps its instance; a freed one is still known as freed.
        {"type T = class v: integer; procedure Show; end; TShow = procedure of object;\n"
         "procedure T.Show; begin WriteLog(IntToStr(v)); end;\nvar o, p: T; m: TShow;\n"
         "begin o := T.Create; o.v := 6; m := @o.Show; o := nil; m^;\n"
         "  p := T.Create; o := p; p.Free; p := nil; o.v := 1; end.",
         "6\n", erClassFreed},
        // Objects that refer to each other are left to the reset.
        {"type T = class other: T; end;\nvar a, b: T;\n"
         "begin a := T.Create; b := T.Create; a.other := b; b.other := a; a := nil; b := nil; WriteLog('ok'); end.",
         "ok\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScriptHarness h;
        const QString text = QStringLiteral("uses LOG;\n") + QString::fromUtf8(c.text);
        ScriptRun r = h.run(text);
        EXPECT_EQ(r.code, c.code) << r.message.toStdString();
        EXPECT_EQ(r.output, QString::fromUtf8(c.output));
        // The reset leaves nothing of a run behind: a second run ends where the first did.
        const qint64 afterFirst = memory::Held();
        ASSERT_EQ(h.compile(text), 0);
        h.engine.ExecuteMain();
        h.engine.ResetRuntime();
        EXPECT_EQ(memory::Held(), afterFirst);
    }
}

TEST(EngineMemory, RunsThatOutgrowTheBudgetEndInOutOfMemory) {
    constexpr qint64 kBudget = qint64(4) << 20;
    struct Case { const char* body; const char* output; quint16 code; };
    const Case cases[] = {
        {"s := 'x'; for i := 1 to 40 do s := s + s;", "", erOutOfMemory},
        {"s := 'x'; for i := 1 to 40 do Insert(s, s, 1);", "", erOutOfMemory},
        {"s := 'x'; SetLength(s, 100000000);", "", erOutOfMemory},
        {"SetArrayLength(m, 1000); for i := 0 to 999 do SetArrayLength(m[i], 16000000);", "", erOutOfMemory},
        {"SetArrayLength(m, 1000); for i := 0 to 999 do SetArrayLength(m[i], 10000);", "", erOutOfMemory},
        {"SetArrayLength(t, 1000); for i := 0 to 999 do t[i] := Replicate('x', 500000);", "", erOutOfMemory},
        {"SetArrayLength(t, 1000); s := Replicate('x', 500000); for i := 0 to 999 do t[i] := s + '';", "",
         erOutOfMemory},
        {"SetArrayLength(a, 20000); b := a; c := b;", "", erOutOfMemory},
        // Growing one element at a time; what grew is given back when the error is caught.
        {"while true do SetArrayLength(m, GetArrayLength(m) + 1);", "", erOutOfMemory},
        {"try while true do SetArrayLength(t, GetArrayLength(t) + 1); except WriteLog(GetLastErrorAsString); end;\n"
         "i := GetArrayLength(t); SetArrayLength(t, 0); SetArrayLength(t, i); WriteLog(IntToStr(GetArrayLength(t) - i));",
         "out of memory\n0\n", 0},
        // The texts a string list holds count too.
        {"l := TScriptStringList.Create; s := Replicate('x', 500000); for i := 1 to 100 do l.Add(s);", "",
         erOutOfMemory},
        // Objects too; and a script can catch the error, let go of what it held and go on.
        {"try SetArrayLength(a, 1000000); except WriteLog(GetLastErrorAsString); end;\n"
         "try while true do begin n := TNode.Create; n.next := head; head := n; end;\n"
         "except head := nil; n := nil; WriteLog(IntToStr(GetLastErrorCode)); end;\n"
         "SetArrayLength(a, 1000); WriteLog('on');",
         "out of memory\n32778\non\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        ScriptHarness h;
        h.engine.MaxMemory = kBudget;
        ASSERT_EQ(h.compile(QStringLiteral("uses LOG;\n"
                                           "type TRow = array of integer; TNode = class next: TNode; pad: string; end;\n"
                                           "var s: string; i: integer; a, b, c: TRow; m: array of TRow;\n"
                                           "  t: array of string; n, head: TNode; l: TScriptStringList;\nbegin\n") +
                            QString::fromUtf8(c.body) + QStringLiteral("\nend.")),
                  0);
        qint64 afterReset = -1;
        for (int round = 0; round < 2; ++round) {
            const qint64 before = memory::Held();
            h.output.clear();
            h.engine.ExecuteMain();
            EXPECT_EQ(h.engine.LastErrorCode(), c.code)
                << ErrorCodeToText(h.engine.LastErrorCode(), h.engine.LastErrorParam()).toStdString();
            EXPECT_EQ(h.output, QString::fromUtf8(c.output));
            // Refused before it was taken: the run held no more than its
            // budget and the last text it stored.
            EXPECT_LE(memory::Held() - before, kBudget + (qint64(2) << 20));
            h.engine.ResetRuntime();
            // The second run ends where the first did: the reset took all.
            if (round == 1) {
                EXPECT_EQ(memory::Held(), afterReset);
            }
            afterReset = memory::Held();
        }
    }
}

// The compile counts against the budget too: the tokens of a text too large
// for it are refused with "out of memory", and a text beyond the largest
// the engine compiles is refused before it is read. Neither leaves anything
// to run, and the engine compiles the next text as usual.
TEST(EngineMemory, CompilesThatOutgrowTheBudgetAreRefused) {
    QString text = QStringLiteral("begin\n");
    const QString line = QStringLiteral("  x := x + 1; y := y * 2 + x - 3; z := x + y;\n");
    text.reserve(line.size() * 200000 + 64);
    for (int i = 0; i < 200000; ++i) text += line; // 9 MB, 5 million tokens
    text += QStringLiteral("end.");
    ScriptHarness h;
    h.engine.MaxMemory = qint64(32) << 20;
    const qint64 before = memory::Held();
    EXPECT_EQ(h.compile(QStringLiteral("var x, y, z: integer;\n") + text), erOutOfMemory);
    EXPECT_EQ(h.engine.MainPosition, -1);
    EXPECT_LT(memory::Held() - before, qint64(64) << 10); // the tokens are gone again
    h.engine.MaxMemory = qint64(1) << 30;
    EXPECT_EQ(h.compile(QStringLiteral("var x, y, z: integer;\n") + text), 0);
    EXPECT_GT(memory::Held() - before, qint64(32) << 20);

    const QString huge(int(kMaxSourceBytes / 2 + 1), QChar(0x0416)); // two UTF-8 bytes each
    EXPECT_EQ(h.compile(huge), erCustom);
    EXPECT_EQ(h.engine.LastErrorParam(), QStringLiteral("the script text is larger than 64 MB"));
    EXPECT_EQ(h.engine.MainPosition, -1);
    EXPECT_LT(memory::Held() - before, qint64(64) << 10);
    EXPECT_EQ(h.run(QStringLiteral("uses LOG; begin WriteLog('small'); end.")).output, QStringLiteral("small\n"));
}

namespace {

qint64 heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks) + qint64(m.hblkhd);
}

} // namespace

// A long script compiled and run once takes a few bytes for each byte of
// its source: its tokens, and no notes for statements that run only once.
// Both what stays after the run and (where the system tells) the peak of
// the resident memory while it compiles and runs.
TEST(EngineMemory, LongScriptsRunOnceTakeAFewBytesPerByteOfSource) {
    struct Case { const char* name; QString line; };
    const Case cases[] = {
        {"dense", QStringLiteral("x:=x+1;").repeated(10) + QLatin1Char('\n')},
        {"commented", QStringLiteral("  x := x + 1; { padding padding padding }\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = QStringLiteral("uses LOG;\nvar x: integer;\nbegin\n") +
                             c.line.repeated((qsizetype(2) << 20) / c.line.size()) +
                             QStringLiteral("WriteLog(IntToStr(x));\nend.\n");
        const double size = double(Utf8Size(text));
        ScriptHarness h;
        h.engine.MaxMemory = qint64(1) << 30;
        malloc_trim(0);
        const qint64 before = heapInUse();
        qint64 after = 0;
        const qint64 peak = tamsel::test::PeakGrowthOf([&] {
            EXPECT_EQ(h.run(text).code, 0);
            after = heapInUse();
        });
        EXPECT_LT(double(after - before) / size, 12.0);
        if (peak >= 0) {
            EXPECT_LT(double(peak) / size, 24.0);
        }
    }
}

// The notes the interpreter makes of what it ran are counted apart from what
// scripts hold and made only while both stay within the run's budget: past
// it the statements are read from their tokens, the run gives what it gives
// without them, and it does not stop for want of memory.
TEST(EngineMemory, NotesAreMadeOnlyWithinTheRunsBudget) {
    QString text = QStringLiteral("uses LOG;\nvar x, y, i: integer;\nbegin\n  for i := 1 to 3 do begin\n");
    for (int k = 0; k < 20000; ++k)
        text += QStringLiteral("    x := x + %1; if x > y then y := x - i;\n").arg(k % 7);
    text += QStringLiteral("  end;\n  WriteLog(IntToStr(x) + ' ' + IntToStr(y));\nend.\n");
    const qint64 budget = qint64(4) << 20;
    QString expected;
    {
        ScriptHarness h;
        h.engine.ExecutionCaches = false;
        const ScriptRun r = h.run(text);
        ASSERT_EQ(r.code, 0) << r.message.toStdString();
        expected = r.output;
    }
    ScriptHarness h;
    h.engine.ExecutionCaches = true;
    h.engine.MaxMemory = budget;
    malloc_trim(0);
    const qint64 before = heapInUse();
    const qint64 notesBefore = memory::CacheHeld();
    const ScriptRun r = h.run(text);
    EXPECT_EQ(r.code, 0) << r.message.toStdString();
    EXPECT_EQ(r.output, expected);
    EXPECT_GT(memory::CacheHeld() - notesBefore, 0);
    EXPECT_LE(memory::CacheHeld() - notesBefore, budget);
    // The tokens and the notes, and no more.
    EXPECT_LT(heapInUse() - before, 2 * budget);
}

// Variants that hold arrays that hold Variants ..., as deep as they come:
// copying them ends in the run-time error once the stack is used up, not in
// a stack overflow, and freeing them never nests the stack.
TEST(EngineMemory, DeeplyNestedVariantArraysAreCopiedAndFreedSafely) {
    const QString text = QStringLiteral("uses LOG;\nvar v, w: variant; a: array of variant; i: integer;\n"
                                        "begin\n  if i = 0 then begin\n    v := 0;\n"
                                        "    for i := 1 to 500 do begin SetArrayLength(a, 1); a[0] := v; v := a; end;\n"
                                        "  end;\n  w := v;\n  WriteLog('copied');\nend.");
    {
        // Made by the script, one level at a time: copied and freed.
        ScriptHarness h;
        const ScriptRun r = h.run(text);
        EXPECT_EQ(r.code, 0) << r.message.toStdString();
        EXPECT_EQ(r.output, QStringLiteral("copied\n"));
    }
    // A million levels (a script takes long to build them level by level,
    // each one copying those below it): made here, handed to the script.
    ScriptHarness h;
    ASSERT_EQ(h.compile(text), 0);
    auto global = [&](const char* name) {
        return h.engine.Globals()[size_t(h.engine.FindGlobal(QString::fromLatin1(name), MakeHash(QString::fromLatin1(name))))].value;
    };
    TScriptVariant* v = global("V");
    TTypeRec* arrayType = global("A")->type;
    TScriptVariant* inner = nullptr;
    for (int level = 0; level < 1000000; ++level) {
        TScriptVariant* array = CreateVariant(arrayType);
        TScriptVariant* box = CreateVariant(v->type);
        box->ref = inner;
        array->list->append(box);
        inner = array;
    }
    v->ref = inner;
    global("I")->u = 1;
    EXPECT_FALSE(h.engine.ExecuteMain());
    EXPECT_EQ(h.engine.LastErrorCode(), erOutOfMemory);
    EXPECT_EQ(h.output, QString());
    h.engine.ResetRuntime(); // frees the nesting (and what the copy had made of it)
}

int g_memoryHookCalls = 0;
quint16 throwingHook(void*, TScriptEngine*, qint32) {
    if (++g_memoryHookCalls == 2) throw std::bad_alloc();
    return 0;
}

TEST(EngineMemory, ExceptionsNeverLeaveTheEngine) {
    struct Case { const char* body; const char* output; quint16 code; const char* message; };
    const Case cases[] = {
        {"WriteLog('a'); Exhaust; WriteLog('b');", "a\n", erOutOfMemory, "out of memory"},
        {"Burn;", "", erCustom, "disk on fire"},
        {"try Exhaust; except WriteLog(GetLastErrorAsString); end;", "out of memory\n", 0, "no error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        ProbeHarness h;
        ScriptRun r = h.run(QStringLiteral("uses LOG, PROBE;\nbegin\n") + QString::fromUtf8(c.body) +
                            QStringLiteral("\nend."));
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.message, QString::fromUtf8(c.message));
        EXPECT_EQ(r.output, QString::fromUtf8(c.output));
    }

    // From the host's own line hook, at the main block and in a called procedure.
    ProbeHarness h;
    ASSERT_EQ(h.compile(QStringLiteral("uses LOG; procedure P; begin WriteLog('p'); end;\n"
                                       "begin WriteLog('1'); WriteLog('2'); end.")),
              0);
    h.engine.OnLine = throwingHook;
    g_memoryHookCalls = 0;
    EXPECT_FALSE(h.engine.ExecuteMain());
    EXPECT_EQ(h.engine.LastErrorCode(), erOutOfMemory);
    EXPECT_EQ(h.output, QStringLiteral("1\n"));
    g_memoryHookCalls = 1;
    TVarList none;
    EXPECT_EQ(h.engine.CallScriptProcedure(h.engine.FindScriptProcedure(QStringLiteral("P")), &none), nullptr);
    EXPECT_EQ(h.engine.LastErrorCode(), erOutOfMemory);
    h.engine.ResetRuntime();
}

} // namespace
