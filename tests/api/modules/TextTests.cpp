// The text generator's caching, validation and measuring, and the font's rebuild notification,
// over recording natives.
#include <gtest/gtest.h>

#include "../ApiTestSupport.h"
#include "ModuleNatives.h"
#include "api/text/TextGenerator.h"

using namespace ModuleTests;
using namespace TolvaEngine;
using ApiTests::CatchManaged;
using ApiTests::ClassNameOf;
using ApiTests::MessageOf;

namespace
{
// Gives each test a live font and a new generator over natives that only record. Calls() holds a
// text line for each recorded native call, so the tests compare that log instead of generated
// glyphs, and ModuleState() decides what the natives answer.
class TextModule : public testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before the state is set below, so that the dynamic-font answer is what the test
        // starts with.
        ResetNatives();
        ModuleState().fontDynamic = true;
        font = Live<Font>();
        generator = cilnat::NewObject<TextGenerator>();
        // Done last, so anything recorded while the font and generator were made is dropped.
        // NullFontGivesErrorFourWithoutNativeCallOrLog expects a completely empty log and depends
        // on this.
        Calls().clear();
    }

    // A plain request that a test can change, since it gets its own copy. The braces zero each
    // field not assigned here, which is why the recorded line reads style=0, bestFit=0, v=0, h=0,
    // bounds=0 and oob=0.
    TextGenerationSettings Settings()
    {
        TextGenerationSettings settings{};
        settings.font = font;
        settings.color = Color(1, 1, 1, 1);
        settings.fontSize = 12;
        settings.lineSpacing = 1;
        settings.scaleFactor = 1;
        settings.extents = Vector2(200, 50);
        settings.pivot = Vector2(0.5f, 0.5f);
        return settings;
    }

    // Keeps the generation calls in the order they were made. rfind with position 0 matches only
    // at the start of a line, so a log message that merely contains the word is not counted.
    std::vector<std::string> Populates() const
    {
        std::vector<std::string> found;
        for (const std::string& call : Calls())
            if (call.rfind("Populate", 0) == 0)
                found.push_back(call);
        return found;
    }

    Ref<Font> font;
    Ref<TextGenerator> generator;
};

// What Settings() and the string "Score" look like on arrival at the native. Changing a value in
// Settings() means changing this text too.
const char kPopulated12[] =
    "Populate Score size=12 style=0 scale=1 spacing=1 bestFit=0 v=0 h=0 bounds=0 extents=200,50 pivot=0.5,0.5 oob=0 color=1";
} // namespace

// The first call generates, and the next three must be answered from the cache with the same
// success result. The recorded line still says oob=0, which shows that the changed flag did not
// cause another generation.
TEST_F(TextModule, UnchangedStringAndSettingsGenerateOnce)
{
    TextGenerationSettings settings = Settings();
    EXPECT_TRUE(generator->Populate(Str("Score"), settings));
    EXPECT_TRUE(generator->Populate(Str("Score"), settings));
    settings.generateOutOfBounds = true;   // not part of the settings' equality
    EXPECT_TRUE(generator->Populate(Str("Score"), settings));
    // This is a different float from 1, about 0.99999988, so an exact comparison of the colours
    // would generate again.
    settings.color.r = 1.0f - 1e-7f;       // within approximate equality
    EXPECT_TRUE(generator->Populate(Str("Score"), settings));
    EXPECT_EQ(Populates(), (std::vector<std::string>{kPopulated12}));

    // Another string, another size, or an invalidated generator generate again.
    generator->Populate(Str("Lives"), settings);
    settings.fontSize = 14;
    generator->Populate(Str("Lives"), settings);
    generator->Invalidate();
    generator->Populate(Str("Lives"), settings);
    // One generation from the first half, then one each for the new string, the size of 14 and the
    // invalidation: 1 + 3 = 4.
    EXPECT_EQ(Populates().size(), 4u);
}

// The size of 12 and the best fit are replaced by 0 before the native sees them. The second call
// logs nothing, so the cache must be matched against the settings as the caller passed them;
// matching 12 against the corrected 0 would warn again.
TEST_F(TextModule, NonDynamicFontWarnsOnceAndGeneratesWithSizeZero)
{
    ModuleState().fontDynamic = false;
    TextGenerationSettings settings = Settings();
    settings.bestFit = true;
    generator->Populate(Str("Score"), settings);
    generator->Populate(Str("Score"), settings);
    // The whole log is compared, so both warnings must also come before the generation.
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "Log 2 Font size and style overrides are only supported for dynamic fonts. Font 'Pixel' is not "
                           "dynamic. [context]",
                           "Log 2 Best fit is only supported for dynamic fonts. Font 'Pixel' is not dynamic. [context]",
                           "Populate Score size=0 style=0 scale=1 spacing=1 bestFit=0 v=0 h=0 bounds=0 extents=200,50 "
                           "pivot=0.5,0.5 oob=0 color=1"}));
}

// A width is measured with no limit in either direction. A height depends on where lines break
// within the 200 wide extents, so the horizontal overflow must stay as the caller set it.
TEST_F(TextModule, MeasureWidthUnboundsBothOverflowsMeasureHeightOnlyTheVertical)
{
    ModuleState().extentsWidth = 120;
    ModuleState().extentsHeight = 36;
    TextGenerationSettings settings = Settings();
    // Both start at 0, so a 1 in the recorded lines can only have come from the measuring method.
    settings.horizontalOverflow = 0;
    settings.verticalOverflow = 0;
    // The result is the native's answer of 120, not the 200 of the requested extents.
    EXPECT_FLOAT_EQ(generator->MeasureWidth(Str("Score"), settings), 120);
    EXPECT_FLOAT_EQ(generator->MeasureHeight(Str("Score"), settings), 36);
    EXPECT_EQ(Populates(), (std::vector<std::string>{
                               "Populate Score size=12 style=0 scale=1 spacing=1 bestFit=0 v=1 h=1 bounds=1 extents=200,50 "
                               "pivot=0.5,0.5 oob=0 color=1",
                               "Populate Score size=12 style=0 scale=1 spacing=1 bestFit=0 v=1 h=0 bounds=1 extents=200,50 "
                               "pivot=0.5,0.5 oob=0 color=1"}));
}

// Error 4 shares no bit with 1 (size) or 2 (style), the two errors that have a message in the next
// test, so the call fails silently.
TEST_F(TextModule, NullFontGivesErrorFourWithoutNativeCallOrLog)
{
    TextGenerationSettings settings = Settings();
    settings.font = nullptr;
    EXPECT_EQ(generator->PopulateWithErrorCode(Str("Score"), settings), 4);
    // Forces the second call to check the font again instead of repeating the remembered result.
    generator->Invalidate();
    EXPECT_FALSE(generator->PopulateAndLogErrors(Str("Score"), settings, nullptr));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(TextModule, PopulateAndLogErrorsLogsEachNativeErrorBitAgainstTheContext)
{
    // A handle without its constructor, which would make an engine game object.
    Ref<GameObject> context = Ref<GameObject>::FromObject(cilnat::AllocateObject(cilnat::ClassOf<GameObject>()));
    // A non-null pointer makes the handle count as alive. The object's own address will do, as no
    // engine object stands behind it.
    context->cachedPtr = context.Get();
    struct Case
    {
        uint32_t error;
        std::vector<std::string> logs;
    };
    // The error is a set of bits: 3 is 1 | 2, so it gives both messages, size before style.
    const Case cases[] = {
        {1, {"Log 0 Font 'Pixel (Font)' is not dynamic, which is required to override its size [context]"}},
        {2, {"Log 0 Font 'Pixel (Font)' is not dynamic, which is required to override its style [context]"}},
        {3,
         {"Log 0 Font 'Pixel (Font)' is not dynamic, which is required to override its size [context]",
          "Log 0 Font 'Pixel (Font)' is not dynamic, which is required to override its style [context]"}},
    };
    for (const Case& c : cases)
    {
        ModuleState().populateError = c.error;
        // String and settings are the same in each round, so without this the cache would answer
        // and the new error would never be fetched.
        generator->Invalidate();
        Calls().clear();
        EXPECT_FALSE(generator->PopulateAndLogErrors(Str("Score"), Settings(), context));
        std::vector<std::string> logs;
        // The generation itself is recorded as well, so only the log lines are picked out.
        for (const std::string& call : Calls())
            if (call.rfind("Log", 0) == 0)
                logs.push_back(call);
        EXPECT_EQ(logs, c.logs) << c.error;
    }
    // With the error gone, the same call must report success, again only after invalidating the
    // cached failure.
    ModuleState().populateError = 0;
    generator->Invalidate();
    EXPECT_TRUE(generator->PopulateAndLogErrors(Str("Score"), Settings(), context));
}

// The value is the native character count less one: 0 gives -1 and 6 gives 5. It is read afresh
// each time, as the second read changes with no generation in between.
TEST_F(TextModule, VisibleCharacterCountIsMinusOneBeforeAnyGeneration)
{
    EXPECT_EQ(generator->get_visibleCharacterCount(), -1);
    ModuleState().characterCount = 6;
    EXPECT_EQ(generator->get_visibleCharacterCount(), 5);
}

TEST_F(TextModule, ResultListsAreFilledOnlyWhenReadAfterAGeneration)
{
    // The list bindings are not built: the first read after a generation reaches them.
    generator->Populate(Str("Score"), Settings());
    // Populate above returned normally, so the missing binding is reached by the read alone. The
    // message carries the full signature of the native that could not be found.
    System::Exception* e = CatchManaged([&] { generator->get_lines(); });
    EXPECT_EQ(ClassNameOf(e), "System.MissingMethodException");
    EXPECT_EQ(MessageOf(e), "TolvaEngine.TextGenerator::GetLinesInternal(System.Object)");
}

// Converting either type to its platform-invoke record must raise, and the message must name the
// field that prevents it.
TEST_F(TextModule, SettingsAndGeneratorCannotCrossByValue)
{
    TextGenerationSettings settings = Settings();
    TextGenerationSettings::Record record{};
    System::Exception* e = CatchManaged([&] { TextGenerationSettings::Marshal::ToNative(settings, record); });
    EXPECT_EQ(ClassNameOf(e), "System.Runtime.InteropServices.MarshalDirectiveException");
    EXPECT_EQ(MessageOf(e), "Cannot marshal field 'font' of type 'TextGenerationSettings': Reference type field marshaling is not supported.");
    TextGenerator::Record generatorRecord{};
    e = CatchManaged([&] { TextGenerator::Marshal::ToNative(*generator.Get(), generatorRecord); });
    EXPECT_EQ(MessageOf(e), "Cannot marshal field 'm_LastSettings' of type 'TextGenerator'.");
}

// A vertex that was merely zeroed would give 0 for each of these values, so they prove that the
// initializer has run before simpleVert() is read.
TEST_F(TextModule, UIVertexDefaultsComeFromItsClassInitializer)
{
    UIVertex simple = UIVertex::simpleVert();
    EXPECT_EQ(simple.normal.z, -1.0f);
    EXPECT_EQ(simple.color.a, 255);
    EXPECT_EQ(simple.tangent.w, -1.0f);
    EXPECT_EQ(simple.tangent.x, 1.0f);
}

TEST_F(TextModule, TextureRebuiltRunsStaticSubscribersBeforeTheFontsCallback)
{
    std::vector<std::string> order;
    // The handler captures a local by reference while the subscriber list is static, so it must be
    // removed before the test returns.
    auto subscriber = Font::RebuiltHandler::New([&order](Ref<Font> f) { order.push_back(f.Get() ? "static" : "static null"); });
    Font::add_textureRebuilt(subscriber);
    // Removing a handler that was never added must leave the list alone. The next check finds the
    // one real subscriber still there, as the same object.
    Font::remove_textureRebuilt(Font::RebuiltHandler::New([&order](Ref<Font>) { order.push_back("never"); }));
    EXPECT_EQ(Font::TextureRebuiltHandlers().Get(), subscriber.Get());

    font->rebuildCallback = Font::TextureRebuildCallback::New([&order] { order.push_back("instance"); });
    Font::InvokeTextureRebuilt_Internal(font);
    EXPECT_EQ(order, (std::vector<std::string>{"static", "instance"}));

    order.clear();
    // With a null font the static subscribers still run and receive null. The exception comes
    // afterwards, when the font's own callback is needed.
    System::Exception* e = CatchManaged([] { Font::InvokeTextureRebuilt_Internal(nullptr); });
    Font::remove_textureRebuilt(subscriber);
    EXPECT_EQ(ClassNameOf(e), "System.NullReferenceException");
    EXPECT_EQ(order, (std::vector<std::string>{"static null"}));
    // Removing the last subscriber leaves a null list, not an empty one.
    EXPECT_EQ(Font::TextureRebuiltHandlers().Get(), nullptr);
}

// A subscriber that throws stops the rest of the chain and the font's own callback; the
// exception leaves the method for the engine to report.
TEST_F(TextModule, ASubscriberThatThrowsStopsTheRestOfTheRebuildNotification)
{
    std::vector<std::string> order;
    auto first = Font::RebuiltHandler::New([&order](Ref<Font>) { order.push_back("first"); });
    auto thrower = Font::RebuiltHandler::New([&order](Ref<Font>) {
        order.push_back("thrower");
        // Raised after the name is noted, so the order shows that this subscriber did start.
        cilnat::RaiseNew<System::InvalidOperationException>("rebuild failed");
    });
    auto last = Font::RebuiltHandler::New([&order](Ref<Font>) { order.push_back("last"); });
    for (const auto& subscriber : {first, thrower, last})
        Font::add_textureRebuilt(subscriber);
    font->rebuildCallback = Font::TextureRebuildCallback::New([&order] { order.push_back("instance"); });
    System::Exception* e = CatchManaged([&] { Font::InvokeTextureRebuilt_Internal(font); });
    // The handlers come off before the checks, because the static list would otherwise keep
    // references to this test's local vector.
    for (const auto& subscriber : {first, thrower, last})
        Font::remove_textureRebuilt(subscriber);
    font->rebuildCallback = nullptr;
    EXPECT_EQ(ClassNameOf(e), "System.InvalidOperationException");
    // Neither "last" nor "instance" appears: the exception ended the chain at the second of three
    // subscribers.
    EXPECT_EQ(order, (std::vector<std::string>{"first", "thrower"}));
    EXPECT_EQ(Font::TextureRebuiltHandlers().Get(), nullptr);
}
