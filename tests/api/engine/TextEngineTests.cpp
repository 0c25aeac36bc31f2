// The text natives over real fonts and GUI texts: GUIText's text, the font queries, and the
// script text generator's life, populate and result lists (the class library's list layout).
#include "EngineTestWorld.h"

#include "api/text/Font.h"
#include "api/text/TextGenerator.h"
#include "files/modules/ModuleCallbacks.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/services/ObjectServices.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "shaders/material/Material.h"
#include "text/fonts/Font.h"
#include "text/fonts/FontImpl.h"
#include "text/legacy/GUIText.h"
#include "text/module/TextRenderingModule.h"

namespace EngineTests
{
namespace
{
using System::Collections::Generic::List;

// The text classes belong to the text rendering module's assembly, as its registration says.
const TestScripts gNameTextModule([](cilnat::ImageBuilder&) {
    // The registration wants a callbacks object to work on. This one is local and goes away with
    // the lambda, since the tests need just the other effects of registering.
    ModuleCallbacks scratch;
    TextRendering::RegisterTextRenderingModule(scratch);
});

// Makes a bare native object of type T. It has no script wrapper yet, which the texture rebuild
// test relies on, and it is not entered in m_Made: callers do that themselves.
template<class T>
T* MakeNative()
{
    return static_cast<T*>(::Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

class TextEngineTest : public EngineTest
{
protected:
    // A static font whose printable characters are 10 wide, with a default material.
    TextRendering::Font* MakeFont()
    {
        TextRendering::Font* font = MakeNative<TextRendering::Font>();
        // Reset comes before the fields are set, so that the values below are not overwritten by
        // it.
        font->Reset();
        m_Made.push_back(font->GetInstanceID());
        font->SetFontSize(16);
        font->SetLineSpacing(20.0f);
        TextRendering::FontImpl& impl = font->GetImpl();
        // Ascent and descent span 15 + 5 = 20 units, the same as the line spacing.
        impl.m_Ascent = 15.0f;
        impl.m_Descent = -5.0f;
        // Covers codes 32 to 126. Neither 127 nor the line feed gets a glyph, and FontQueries uses
        // 127 as its character without one.
        for (int c = 32; c < 127; ++c)
        {
            TextRendering::CharacterInfo info;
            info.index = uint32_t(c);
            info.uv = Rectf(float(c) / 256.0f, 0.0f, 1.0f / 256.0f, 1.0f);
            // The height is negative: the glyph's box starts at y = 12 and goes down 14 to -2. Its
            // left edge at 1 is the x the generator test expects for the first vertex.
            info.vert = Rectf(1.0f, 12.0f, 8.0f, -14.0f);
            // The advance is wider than the glyph's 8 units, so tests can tell a cursor step from
            // a drawn width.
            info.advance = 10.0f;
            impl.m_CharacterRects.push_back(info);
        }
        // Runs last, once the metrics and characters are filled in, as for a font whose data has
        // been read from disk.
        font->AwakeAfterLoad(kDidLoadFromDisk);
        return font;
    }
    // Returns the font's script object. GetScriptingWrapper makes it if the font has none, so
    // calling Wrap changes the font's state.
    static Ref<TolvaEngine::Font> Wrap(TextRendering::Font* font)
    {
        return Ref<TolvaEngine::Font>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(font)));
    }
    static TolvaEngine::TextGenerationSettings Settings(Ref<TolvaEngine::Font> font)
    {
        // The braces zero the fields that are not set below, so size and style carry no override
        // for the static font.
        TolvaEngine::TextGenerationSettings settings{};
        settings.font = font;
        settings.color = TolvaEngine::Color(1, 1, 1, 1);
        settings.lineSpacing = 1;
        settings.scaleFactor = 1;
        settings.richText = true;
        // Roomy enough for the test text: three characters take 30 of the 200 units, and two lines
        // of 20 fit into the height of 50.
        settings.extents = TolvaEngine::Vector2(200, 50);
        // The pivot at the top left makes that corner the origin: x starts at 0 and the text goes
        // down into negative y.
        settings.pivot = TolvaEngine::Vector2(0, 1);
        return settings;
    }
};

TEST_F(TextEngineTest, GUITextReadsAndReplacesItsText)
{
    ::GameObject* go = CreateGameObjectWithComponents("Label", true, {"Transform", "GUIText"});
    m_Made.push_back(go->GetInstanceID());
    auto* native = go->QueryComponent<TextRenderingPrivate::GUIText>();
    Ref<TolvaEngine::GUIText> guiText =
        Ref<TolvaEngine::GUIText>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(native)));
    ASSERT_NE(guiText.Get(), nullptr);
    // The text has five characters but takes seven bytes in UTF-8, so a conversion that confused
    // the two lengths would show up in one of the two reads.
    guiText->set_text(Str("Grüße"));
    EXPECT_EQ(native->GetText(), "Grüße");
    EXPECT_EQ(Text(guiText->get_text()), "Grüße");

    // Destroys the native component while the script object is still held. Using that object
    // afterwards has to raise and not reach the freed component.
    DestroyImmediateChecked(native, true);
    EXPECT_EQ(Catch([&] { guiText->get_text(); }).className, "System.NullReferenceException");
}

TEST_F(TextEngineTest, FontQueries)
{
    TextRendering::Font* font = MakeFont();
    Ref<TolvaEngine::Font> managed = Wrap(font);
    ASSERT_NE(managed.Get(), nullptr);
    EXPECT_FALSE(managed->get_dynamic());
    EXPECT_EQ(managed->get_fontSize(), 16);
    EXPECT_TRUE(managed->HasCharacter(u'a'));
    EXPECT_FALSE(managed->HasCharacter(u'\x7f'));
    // There is no material until one is set by its instance ID below; the getter then returns that
    // material's own wrapper.
    EXPECT_EQ(managed->get_material().Get(), nullptr);
    ::Material* material = MakeNative<::Material>();
    m_Made.push_back(material->GetInstanceID());
    font->SetDefaultMaterialInstanceID(material->GetInstanceID());
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(managed->get_material().Get()), GetScriptingWrapper(material));

    DestroyImmediateChecked(font, true);
    EXPECT_EQ(Catch([&] { managed->get_fontSize(); }).className, "System.NullReferenceException");
}

TEST_F(TextEngineTest, ARebuiltTextureReachesScriptsOnlyForAFontTheyHold)
{
    TextRendering::Font* font = MakeFont();
    // Raw pointers will do here: the one font expected in the list is kept alive by the reference
    // made below.
    std::vector<ScriptingObjectPtr> seen;
    auto subscriber = TolvaEngine::Font::RebuiltHandler::New(
        [&seen](Ref<TolvaEngine::Font> f) { seen.push_back(reinterpret_cast<ScriptingObjectPtr>(f.Get())); });
    // The event is static and the subscriber writes into a local vector, so it has to be removed
    // before the test returns. No fatal assertion stands between adding and removing.
    TolvaEngine::Font::add_textureRebuilt(subscriber);

    font->GetImpl().NotifyTextureRebuilt();
    // With no script object for the font there is nobody to tell, and the notice must not create a
    // wrapper just to pass it on.
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(font->GetScriptingHandle().Resolve(), nullptr) << "no wrapper was made for the notice";

    Ref<TolvaEngine::Font> managed = Wrap(font);
    font->GetImpl().NotifyTextureRebuilt();
    TolvaEngine::Font::remove_textureRebuilt(subscriber);
    // One entry is expected: the second notice, with the wrapper scripts hold. The first one is
    // not delivered late.
    EXPECT_EQ(seen, std::vector<ScriptingObjectPtr>{reinterpret_cast<ScriptingObjectPtr>(managed.Get())});
}

TEST_F(TextEngineTest, GeneratorPopulatesAndFillsTheResultLists)
{
    Ref<TolvaEngine::Font> font = Wrap(MakeFont());
    Ref<TolvaEngine::TextGenerator> generator = cilnat::NewObject<TolvaEngine::TextGenerator>(0);
    EXPECT_EQ(generator->get_characterCount(), 0);
    EXPECT_EQ(generator->get_lineCount(), 0);

    EXPECT_TRUE(generator->Populate(Str("abc\nde"), Settings(font)));
    // The text has six characters, counting the line feed; the generator reports one more than
    // that.
    EXPECT_EQ(generator->get_characterCount(), 7);
    EXPECT_EQ(generator->get_lineCount(), 2);
    const TolvaEngine::Rect extents = generator->get_rectExtents();
    // The extents are the 200 units asked for, not the 30 that the widest line takes.
    EXPECT_NEAR(extents.get_width(), 200.0f, 0.001f);

    // The list made for no characters is short: its array is replaced by one of the result's length.
    Ref<List<TolvaEngine::UIVertex>> vertices = generator->get_vertices();
    const int32_t vertexCount = vertices->Count();
    // Five letters are drawn with four vertices each, which makes at least 20.
    EXPECT_GE(vertexCount, 20);
    EXPECT_EQ(vertices->Capacity(), vertexCount);
    EXPECT_GT(vertices->Version(), 0);
    // y grows upwards: the first quad lies below the top-left pivot.
    const auto* first = reinterpret_cast<const TolvaEngine::UIVertex*>(vertices->_items->Data());
    EXPECT_LE(first[0].position.y, 0.0f);
    EXPECT_FLOAT_EQ(first[0].position.x, 1.0f);

    Ref<List<TolvaEngine::UICharInfo>> characters = generator->get_characters();
    ASSERT_EQ(characters->Count(), 7);
    const auto* chars = reinterpret_cast<const TolvaEngine::UICharInfo*>(characters->_items->Data());
    // The second character starts one advance of 10 after the first. The width is that advance
    // too, not the glyph's 8.
    EXPECT_FLOAT_EQ(chars[1].cursorPos.x, 10.0f);
    EXPECT_FLOAT_EQ(chars[1].charWidth, 10.0f);
    Ref<List<TolvaEngine::UILineInfo>> lines = generator->get_lines();
    ASSERT_EQ(lines->Count(), 2);
    const auto* lineRecords = reinterpret_cast<const TolvaEngine::UILineInfo*>(lines->_items->Data());
    // The first line holds a, b, c and the line feed at indices 0 to 3, so the second starts at 4.
    EXPECT_EQ(lineRecords[1].startCharIdx, 4);
    EXPECT_GT(lineRecords[0].topY, lineRecords[1].topY);

    // A long enough list keeps its array; the version moves on at each fill.
    const int32_t version = lines->Version();
    const int32_t capacity = lines->Capacity();
    // Passes the same list in again, so the array and version noted above can be compared with the
    // refilled ones.
    generator->GetLines(lines);
    EXPECT_EQ(lines->Capacity(), capacity);
    EXPECT_EQ(lines->Version(), version + 1);
}

TEST_F(TextEngineTest, GeneratorErrors)
{
    TextRendering::Font* native = MakeFont();
    Ref<TolvaEngine::Font> font = Wrap(native);
    Ref<TolvaEngine::TextGenerator> generator = cilnat::NewObject<TolvaEngine::TextGenerator>(4);

    // The null list is refused although this generator was never populated.
    const Raised nullList = Catch([&] { generator->GetVertices(nullptr); });
    EXPECT_EQ(nullList.className, "System.ArgumentException");
    EXPECT_EQ(nullList.message, "The results list cannot be null");

    // A destroyed font passed to the native populate raises NullReferenceException.
    Ref<TolvaEngine::TextGenerator> other = cilnat::NewObject<TolvaEngine::TextGenerator>(4);
    using PopulateFn = bool(System::Object*, System::Object*, System::Object*, TolvaEngine::Color*, int32_t, float, float, int32_t,
                            bool, bool, int32_t, int32_t, int32_t, int32_t, bool, int32_t, float, float, float, float, bool,
                            bool, uint32_t*);
    void* slot = nullptr;
    // PopulateFn is written by hand and has to match this signature parameter by parameter, since
    // the cast checks nothing. The two enums are passed as int32_t, and the by-reference colour
    // and flags as pointers.
    auto* populate = reinterpret_cast<PopulateFn*>(cilnat::ResolveInternalCallOrRaise(
        &slot, "TolvaEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp(TolvaEngine.TextGenerator,System.String,"
               "TolvaEngine.Font,TolvaEngine.Color&,System.Int32,System.Single,System.Single,TolvaEngine.FontStyle,"
               "System.Boolean,System.Boolean,System.Int32,System.Int32,System.Int32,System.Int32,System.Boolean,"
               "TolvaEngine.TextAnchor,System.Single,System.Single,System.Single,System.Single,System.Boolean,"
               "System.Boolean,System.UInt32&)"));
    uint32_t flags = 0;
    TolvaEngine::Color white(1, 1, 1, 1);
    // Overrides on a static font (the managed side drops them first; native callers get the
    // flags): size 20 and bold give error flags 1 and 2.
    EXPECT_TRUE(populate(other.Get(), Str("abc").Object(), font.Object(), &white, 20, 1.0f, 1.0f, 1, true, false, 0, 0, 0, 0,
                         false, 0, 100.0f, 100.0f, 0.0f, 1.0f, false, false, &flags));
    // 1 | 2 = 3: both errors are reported together, and the call still returns true.
    EXPECT_EQ(flags, 3u);
    DestroyImmediateChecked(native, true);
    // Size and style are 0 this time, so no override is involved and the destroyed font is the one
    // thing left to refuse.
    const Raised destroyed = Catch([&] {
        populate(other.Get(), Str("abc").Object(), font.Object(), &white, 0, 1.0f, 1.0f, 0, true, false, 0, 0, 0, 0, false, 0,
                 100.0f, 100.0f, 0.0f, 1.0f, false, false, &flags);
    });
    EXPECT_EQ(destroyed.className, "System.NullReferenceException");

    // After Dispose the managed generator has no native object.
    generator->Dispose();
    const Raised disposed = Catch([&] { generator->get_characterCount(); });
    EXPECT_EQ(disposed.className, "System.NullReferenceException");
    EXPECT_EQ(disposed.message, "GetRef");
    // Disposing a second time has to do nothing; outside Catch, an exception would fail the test.
    generator->Dispose();
}
} // namespace
} // namespace EngineTests
