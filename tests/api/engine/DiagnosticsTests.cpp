// The engine's entry points of the script world: stack-trace texts, the wall clock and the
// attribute queries over script classes.
#include "EngineTestWorld.h"

#include "api/attributes/RequiredComponentAttribute.h"
#include "api/components/AttributeHelperEngine.h"
#include "api/components/ComponentAttributes.h"
#include "api/components/MonoBehaviour.h"
#include "api/diagnostics/StackTraceUtility.h"
#include "api/logging/Debug.h"
#include "api/diagnostics/WallClock.h"
#include "cilnat/System/Diagnostics.h"

namespace EngineTests
{
// ---- Script classes of the tests ---------------------------------------------------------------
// A method in the global namespace that asks for its caller's stack.
class Tracer : public System::Object
{
    CIL_CLASS(Tracer, System::Object)
public:
    Tracer() {}
    // The parameters are there only to give the frame a parameter list to print, "(Int32,
    // String)". The macro makes the method known to the runtime, so that FindMethod can look it up
    // by name.
    CIL_STATIC_METHOD(public, Ref<System::String>, Traced, (int32_t count, Ref<System::String> name))
    {
        (void)count;
        (void)name;
        return TolvaEngine::StackTraceUtility::ExtractStackTrace();
    }
};

// A frame that knows its source file, and a trace made of such frames, as a runtime that
// records file information would hand them over.
class SourceFrame : public System::Diagnostics::StackFrame
{
    // The overrides below stand in for recorded file information, while the method of the frame
    // still comes from the inherited m_Method, which the test fills in.
    CIL_CLASS(SourceFrame, System::Diagnostics::StackFrame)
public:
    SourceFrame() {}
    CIL_OVERRIDE_METHOD(public, Ref<System::String>, GetFileName, ()) { return file; }
    CIL_OVERRIDE_METHOD(public, int32_t, GetFileLineNumber, ()) { return line; }
    CIL_FIELD(public, Ref<System::String>, file);
    CIL_FIELD(public, int32_t, line) = 0;
};

class SourceTrace : public System::Diagnostics::StackTrace
{
    // The trace answers from sourceFrames alone. That field must be set before the trace is used,
    // since both overrides follow it without a null check.
    CIL_CLASS(SourceTrace, System::Diagnostics::StackTrace)
public:
    SourceTrace() {}
    CIL_OVERRIDE_METHOD(public, int32_t, get_FrameCount, ()) { return sourceFrames->Length(); }
    CIL_OVERRIDE_METHOD(public, Ref<System::Diagnostics::StackFrame>, GetFrame, (int32_t index))
    {
        // The array holds SourceFrame references, so the element is rewrapped as the base type
        // that the overridden signature returns.
        return Ref<System::Diagnostics::StackFrame>((*sourceFrames)[index]);
    }
    CIL_FIELD(public, Ref<cilnat::Array<Ref<SourceFrame>>>, sourceFrames);
};

// Makes an empty script class with a public constructor. The classes differ only in their base and
// in the attributes attached when they are registered below, and those two things are what the
// attribute queries look at.
#define TEST_SCRIPT(Name, Base)      \
    class Name : public Base         \
    {                                \
        CIL_CLASS(Name, Base)        \
    public:                          \
        Name() {}                    \
    };
TEST_SCRIPT(NeedA, TolvaEngine::MonoBehaviour)
TEST_SCRIPT(NeedB, TolvaEngine::MonoBehaviour)
TEST_SCRIPT(NeedC, TolvaEngine::MonoBehaviour)
TEST_SCRIPT(RequiresOne, TolvaEngine::MonoBehaviour)
TEST_SCRIPT(RequiresTwo, TolvaEngine::MonoBehaviour)
TEST_SCRIPT(RequiresMore, RequiresTwo)
TEST_SCRIPT(PlainBase, TolvaEngine::MonoBehaviour)
TEST_SCRIPT(RequiresNulls, PlainBase)
TEST_SCRIPT(SingleBase, TolvaEngine::MonoBehaviour)
TEST_SCRIPT(SingleDerived, SingleBase)
TEST_SCRIPT(OrderedBase, TolvaEngine::MonoBehaviour)
TEST_SCRIPT(OrderedDerived, OrderedBase)
TEST_SCRIPT(EditBase, TolvaEngine::MonoBehaviour)
TEST_SCRIPT(EditDerived, EditBase)
#undef TEST_SCRIPT

const TestScripts gDiagnosticsScripts([](cilnat::ImageBuilder& image) {
    using cilnat::Attr;
    using cilnat::TypeArgument;
    using TolvaEngine::RequiredComponentAttribute;
    // The empty namespace is what makes the formatted frame start with "Tracer:" and no prefix.
    image.Class<Tracer>("", "Tracer");
    image.Class<SourceFrame>("Tests", "SourceFrame");
    image.Class<SourceTrace>("Tests", "SourceTrace");
    image.Class<NeedA>("Tests", "NeedA");
    image.Class<NeedB>("Tests", "NeedB");
    image.Class<NeedC>("Tests", "NeedC");
    // One type argument fills one of the attribute's three slots and leaves the other two null,
    // which the expected "NeedA", "null", "null" shows.
    image.Class<RequiresOne>("Tests", "RequiresOne").Attribute<Attr<RequiredComponentAttribute, TypeArgument<NeedA>{}>>();
    image.Class<RequiresTwo>("Tests", "RequiresTwo")
        .Attribute<Attr<RequiredComponentAttribute, TypeArgument<NeedA>{}, TypeArgument<NeedB>{}>>();
    // The class names only NeedC itself; NeedA and NeedB must come from the attribute of its base,
    // RequiresTwo.
    image.Class<RequiresMore>("Tests", "RequiresMore").Attribute<Attr<RequiredComponentAttribute, TypeArgument<NeedC>{}>>();
    image.Class<PlainBase>("Tests", "PlainBase");
    // The attribute is present but names no type, which is a different case from PlainBase, which
    // has no attribute at all.
    image.Class<RequiresNulls>("Tests", "RequiresNulls").Attribute<Attr<RequiredComponentAttribute, nullptr>>();
    // Base and derived class both carry the attribute, so the test can tell a search that stops at
    // the nearest class from one that goes on to the most-base one.
    image.Class<SingleBase>("Tests", "SingleBase").Attribute<TolvaEngine::DisallowMultipleInclusionAttribute>();
    image.Class<SingleDerived>("Tests", "SingleDerived").Attribute<TolvaEngine::DisallowMultipleInclusionAttribute>();
    // Only the base has an order, so a result of -7 for OrderedDerived can only be inherited.
    // EditBase and EditDerived are paired in the same way.
    image.Class<OrderedBase>("Tests", "OrderedBase").Attribute<Attr<TolvaEngine::DefaultExecutionOrder, -7>>();
    image.Class<OrderedDerived>("Tests", "OrderedDerived");
    image.Class<EditBase>("Tests", "EditBase").Attribute<TolvaEngine::RunInEditModeAttribute>();
    image.Class<EditDerived>("Tests", "EditDerived");
});

namespace
{
using System::TypeOps;
using TolvaEngine::AttributeHelperEngine;
using TolvaEngine::StackTraceUtility;

// Null elements become the text "null", so an array with empty slots can be compared with plain
// strings. The array itself must not be null; the tests check that case with Get() instead.
std::vector<std::string> Names(Ref<cilnat::Array<Ref<System::Type>>> types)
{
    std::vector<std::string> names;
    for (Ref<System::Type>& type : *types)
        names.push_back(type.Get() != nullptr ? type->m_Impl->name : "null");
    return names;
}

class DiagnosticsTest : public EngineTest
{
protected:
    void TearDown() override
    {
        // A folder set by one test stays in StackTraceUtility after it, and would shorten the
        // paths that a later test expects.
        StackTraceUtility::SetProjectFolder(Str(""));
        EngineTest::TearDown();
    }
};

TEST_F(DiagnosticsTest, RequiredComponents)
{
    // The two results with empty slots come from classes directly below MonoBehaviour, which get
    // the three slots as they stand. RequiresMore and RequiresNulls sit one class further down and
    // get an array without gaps: {NeedC, NeedA, NeedB} for the first, no elements for the second.
    EXPECT_EQ(Names(AttributeHelperEngine::GetRequiredComponents(TypeOps::Of<RequiresOne>())),
              (std::vector<std::string>{"NeedA", "null", "null"}));
    EXPECT_EQ(Names(AttributeHelperEngine::GetRequiredComponents(TypeOps::Of<RequiresTwo>())),
              (std::vector<std::string>{"NeedA", "NeedB", "null"}));
    EXPECT_EQ(Names(AttributeHelperEngine::GetRequiredComponents(TypeOps::Of<RequiresMore>())),
              (std::vector<std::string>{"NeedC", "NeedA", "NeedB"}))
        << "compacted, the class's own types first";
    EXPECT_EQ(Names(AttributeHelperEngine::GetRequiredComponents(TypeOps::Of<RequiresNulls>())), std::vector<std::string>{})
        << "attributes holding only nulls give an empty array";
    // A class without the attribute on itself or a base gives no array, so callers must tell null
    // apart from the empty array of RequiresNulls.
    EXPECT_EQ(AttributeHelperEngine::GetRequiredComponents(TypeOps::Of<PlainBase>()).Get(), nullptr);
    EXPECT_EQ(AttributeHelperEngine::GetRequiredComponents(TypeOps::Of<TolvaEngine::MonoBehaviour>()).Get(), nullptr);
    EXPECT_EQ(AttributeHelperEngine::GetRequiredComponents(nullptr).Get(), nullptr);
}

TEST_F(DiagnosticsTest, DisallowEditModeAndExecutionOrder)
{
    // Turns a missing class into the text "null", so that found and not found can be compared in
    // the same way.
    auto disallowing = [](Ref<System::Type> type) {
        Ref<System::Type> found = AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(type);
        return found.Get() != nullptr ? found->m_Impl->name : std::string("null");
    };
    EXPECT_EQ(disallowing(TypeOps::Of<SingleDerived>()), "SingleBase") << "the most-base class that disallows";
    EXPECT_EQ(disallowing(TypeOps::Of<SingleBase>()), "SingleBase");
    EXPECT_EQ(disallowing(TypeOps::Of<PlainBase>()), "null");
    EXPECT_EQ(disallowing(nullptr), "null");

    // EditDerived has no attribute of its own, so the answer has to come from EditBase.
    EXPECT_TRUE(AttributeHelperEngine::CheckIsEditorScript(TypeOps::Of<EditDerived>()));
    EXPECT_FALSE(AttributeHelperEngine::CheckIsEditorScript(TypeOps::Of<PlainBase>()));
    EXPECT_FALSE(AttributeHelperEngine::CheckIsEditorScript(nullptr));

    EXPECT_EQ(AttributeHelperEngine::GetDefaultExecutionOrderFor(TypeOps::Of<OrderedDerived>()), -7) << "inherited";
    EXPECT_EQ(AttributeHelperEngine::GetDefaultExecutionOrderFor(TypeOps::Of<OrderedBase>()), -7);
    // 0 is the answer when no class in the chain sets an order.
    EXPECT_EQ(AttributeHelperEngine::GetDefaultExecutionOrderFor(TypeOps::Of<PlainBase>()), 0);
    // Unlike the other queries here, which answer a null type with null or false, this one raises,
    // so a caller has to check the type first.
    EXPECT_EQ(Catch([] { AttributeHelperEngine::GetDefaultExecutionOrderFor(nullptr); }).className, "System.NullReferenceException");
}

TEST_F(DiagnosticsTest, ExceptionTextFollowsInnerExceptions)
{
    // Writes the trace and the inner exception straight into the fields. Nothing is thrown, so the
    // trace texts are exactly the ones given here.
    auto make = [](System::Exception* e, const char* trace, System::Exception* inner) {
        e->_stackTraceString = Str(trace);
        e->_innerException = inner;
        return e;
    };
    System::Exception* innermost =
        make(cilnat::NewException(cilnat::ClassOf<System::InvalidOperationException>(), "deep"), "  at Game.Inner ()", nullptr);
    // The message is two spaces, neither empty nor null, to show that blank text is treated as no
    // message: the level reads "Rethrow as FormatException" without a colon.
    System::Exception* middle = make(cilnat::NewException(cilnat::ClassOf<System::FormatException>(), "  "), "  at Game.Middle ()", innermost);
    System::Exception* outer = make(cilnat::NewException(cilnat::ClassOf<System::Exception>(), "top"), "  at Game.Outer ()", middle);

    Ref<System::String> message;
    Ref<System::String> trace;
    // The message comes from the innermost exception. The trace starts there too and works
    // outwards, and each outer level puts its "Rethrow as" line before its own frames.
    StackTraceUtility::ExtractStringFromExceptionInternal(Ref<System::Object>(outer), message, trace);
    EXPECT_EQ(Text(message), "InvalidOperationException: deep");
    // A blank message is left out of its level's line.
    EXPECT_EQ(Text(trace), "  at Game.Inner ()\nRethrow as FormatException\n  at Game.Middle ()\nRethrow as Exception: top\n  at Game.Outer ()\n");

    // Null and an object that is no exception are refused with the same exception class.
    EXPECT_EQ(Catch([&] { StackTraceUtility::ExtractStringFromExceptionInternal(nullptr, message, trace); }).className,
              "System.ArgumentException");
    EXPECT_EQ(Catch([&] { StackTraceUtility::ExtractStringFromExceptionInternal(Ref<System::Object>(Str("x")), message, trace); }).className,
              "System.ArgumentException");
}

TEST_F(DiagnosticsTest, PostprocessingTable)
{
    // The folder is given with backslashes, yet the row with a file expects "Assets/Player.cs":
    // this function turns the slashes round as well as cutting the folder off.
    StackTraceUtility::SetProjectFolder(Str("C:\\proj\\"));
    struct Case
    {
        const char* in;
        bool strip;
        const char* out;
    };
    // With strip set, the second row loses its indentation, the "at " and the blank line, and ends
    // at the InvokeMoveNext frame, so Game.B never shows. The third row keeps that frame because
    // strip is off. The wrapper row drops its whole line, and the last row is cut at the address,
    // which leaves the space before it in the result.
    const Case cases[] = {
        {nullptr, true, ""},
        {"  at Game.A (Int32)\n\n  at TolvaEngine.SetupCoroutine.InvokeMoveNext ()\n  at Game.B ()", true, "Game.A (Int32)\n"},
        {"  at Game.A (Int32)\n  at TolvaEngine.SetupCoroutine.InvokeMoveNext ()", false,
         "Game.A (Int32)\nTolvaEngine.SetupCoroutine.InvokeMoveNext ()\n"},
        // A run of system frames shows as its last one, cut before its address.
        {"at System.A ()\nat System.B () [0x0001]\nat Game.C ()", true, "System.B ()\nGame.C ()\n"},
        {"at System.A ()\nat System.B () [0x0001]\nat Game.C ()", false, "System.A ()\nSystem.B ()\nGame.C ()\n"},
        {"at Game.D () (wrapper managed-to-native)\nat Game.E ()", false, "Game.E ()\n"},
        {"at Game.Player:Jump () in: C:\\proj\\Assets\\Player.cs:12", false, "Game.Player:Jump () (at Assets/Player.cs:12)\n"},
        {"at Game.F () [0x00012] <filename unknown>", false, "Game.F () \n"},
    };
    // A null input is passed on as a null string, not as text, and the row's input is printed on
    // failure to show which case broke.
    for (const Case& c : cases)
        EXPECT_EQ(Text(StackTraceUtility::PostprocessStacktrace(c.in ? Str(c.in) : nullptr, c.strip)), c.out) << (c.in ? c.in : "null");

    EXPECT_TRUE(StackTraceUtility::IsSystemStacktraceType(Ref<System::Object>(Str("at System.String.Concat ()"))));
    EXPECT_FALSE(StackTraceUtility::IsSystemStacktraceType(Ref<System::Object>(Str("at Game.Player.Jump ()"))));
    // The parameter is a plain object, so a boxed number gets through the compiler and fails only
    // at the cast to a string.
    EXPECT_EQ(Catch([] { StackTraceUtility::IsSystemStacktraceType(cilnat::Box<int32_t>(3)); }).className, "System.InvalidCastException");
}

TEST_F(DiagnosticsTest, FormattedFramesOfTheCallersStack)
{
    const cilnat::MethodInfo* traced = TypeOps::FindMethod(cilnat::ClassOf<Tracer>(), "Traced",
                                                           System::Reflection::BindingFlags::Static | System::Reflection::BindingFlags::Public);
    // A failed lookup has to stop the test here, because the pointer is used to make the call
    // below.
    ASSERT_NE(traced, nullptr);
    // Reflection takes its arguments as an array of objects, so the number is boxed. The values do
    // not matter, since a frame prints parameter types and not what was passed.
    Ref<cilnat::Array<Ref<System::Object>>> args = cilnat::Array<Ref<System::Object>>::New(2);
    (*args)[0] = cilnat::Box<int32_t>(1);
    (*args)[1] = Str("n");
    // Traced is static, so the target is null. Calling it through the runtime is what puts a
    // managed frame on the stack for ExtractStackTrace to find.
    Ref<System::Object> text = System::Reflection::MethodInfo::For(traced)->Invoke(nullptr, Ref<System::Array>::FromObject(args.Object()));
    // A method of the global namespace has no namespace prefix; without file information the
    // line ends after the parameter list.
    EXPECT_EQ(Text(cilnat::Cast<System::String>(text)), "Tracer:Traced(Int32, String)\n");
    // Called outside any managed frame: nothing to show.
    EXPECT_EQ(Text(StackTraceUtility::ExtractStackTrace()), "");
}

TEST_F(DiagnosticsTest, FileLocationsAreCutToTheProjectFolderExceptForLogWriters)
{
    const cilnat::MethodInfo* traced = TypeOps::FindMethod(cilnat::ClassOf<Tracer>(), "Traced",
                                                           System::Reflection::BindingFlags::Static | System::Reflection::BindingFlags::Public);
    // The parameter list picks the Log that takes a single Object, which is the frame printed as
    // "Log(Object)" below.
    const cilnat::MethodInfo* log = TypeOps::FindMethod(cilnat::ClassOf<TolvaEngine::Debug>(), "Log",
                                                        System::Reflection::BindingFlags::Static | System::Reflection::BindingFlags::Public,
                                                        {cilnat::ClassOf<System::Object>()});
    ASSERT_NE(traced, nullptr);
    ASSERT_NE(log, nullptr);
    struct Row
    {
        const cilnat::MethodInfo* method;
        const char* file;
        int32_t line;
    };
    const Row rows[] = {
        {traced, "C:\\proj\\Assets\\Player.cs", 12},   // under the project folder, written with backslashes
        {traced, "/usr/src/Other.cs", 7},                 // elsewhere: the whole path
        {log, "C:\\proj\\Engine\\Debug.cs", 40},       // a log writer: no location at all
        {traced, nullptr, 0},                             // no file information
    };
    Ref<SourceTrace> trace = cilnat::NewObject<SourceTrace>();
    // get_FrameCount reports the length of this array, so it has to match the number of rows
    // exactly; an unfilled element would be a null frame.
    trace->sourceFrames = cilnat::Array<Ref<SourceFrame>>::New(int32_t(std::size(rows)));
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        Ref<SourceFrame> frame = cilnat::NewObject<SourceFrame>();
        // The formatter prints class, method and parameters from this field, so no code of the
        // method has to run.
        frame->m_Method = rows[i].method;
        // A missing file stays a null reference, as a frame without file information would report
        // it.
        frame->file = rows[i].file != nullptr ? Str(rows[i].file) : nullptr;
        frame->line = rows[i].line;
        (*trace->sourceFrames)[int32_t(i)] = frame;
    }
    StackTraceUtility::SetProjectFolder(Str("C:\\proj\\"));
    // The path is cut to "Assets\Player.cs" and keeps its backslashes here, whereas
    // PostprocessStacktrace turns them into forward slashes. The Log row has a file under the
    // project folder as well, so only its method can be the reason that no location is printed.
    EXPECT_EQ(Text(StackTraceUtility::ExtractFormattedStackTrace(Ref<System::Diagnostics::StackTrace>(trace))),
              "Tracer:Traced(Int32, String) (at Assets\\Player.cs:12)\n"
              "Tracer:Traced(Int32, String) (at /usr/src/Other.cs:7)\n"
              "TolvaEngine.Debug:Log(Object)\n"
              "Tracer:Traced(Int32, String)\n");
}

TEST_F(DiagnosticsTest, WallClockEpoch)
{
    const System::DateTime epoch = TolvaEngine::WallClock::epoch.Get();
    EXPECT_EQ(epoch.Year(), 1970);
    EXPECT_EQ(epoch.Month(), 1);
    EXPECT_EQ(epoch.Day(), 1);
    // Ticks are steps of 100 nanoseconds since the start of year 1. The 719162 days up to 1970, at
    // 864000000000 ticks a day, give this number.
    EXPECT_EQ(epoch.Ticks(), 621355968000000000);
    // 1 is DateTimeKind.Utc, so the epoch is not taken for local time.
    EXPECT_EQ(int32_t(epoch.Kind()), 1);
    EXPECT_GT(TolvaEngine::WallClock::get_now().Ticks(), epoch.Ticks());
}
} // namespace
} // namespace EngineTests
