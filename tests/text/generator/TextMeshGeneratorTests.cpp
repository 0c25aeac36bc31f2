// The text mesh cache over a static font whose printable characters are each 10 wide: sharing
// entries, keys that differ in one field, the 5-frame collection, the anchor-9 wildcard,
// overrides on a static font, the origin table, cursor queries and the flush after a font
// texture rebuild.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/LogCapture.h"
#include "text/generator/TextMeshTestSupport.h"
#include "text/legacy/GUIText.h"

using namespace TextRendering;

// Entries are shared by value: two keys built separately from the same text and settings return
// the same pointer, and asking again does not grow the cache.
TEST_F(TextMeshFixture, EqualKeysShareOneEntryAndTwoGUITextsShareIt)
{
    const std::u16string text = U16("Hello");
    TextMeshGenerator* first = TextMeshGenerator::Get(Key(text));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(TextMeshGenerator::Get(Key(text)), first);
    EXPECT_EQ(TextMeshGenerator::GetCacheSize(), 1u);
    ASSERT_NE(first->GetMeshObject(), nullptr);
    EXPECT_EQ(first->GetMeshObject()->GetHideFlags(), 61u);
    EXPECT_FLOAT_EQ(first->GetTextWidth(), 50.0f);
    // Each quad has four vertices, and the mesh holds one quad more than the text has characters:
    // (5 + 1) * 4 = 24.
    EXPECT_EQ(first->GetMeshObject()->GetVertexCount(), 24u);

    TextRenderingPrivate::GUIText* a = MakeObject("A", {"Transform", "GUIText"})->QueryComponent<TextRenderingPrivate::GUIText>();
    TextRenderingPrivate::GUIText* b = MakeObject("B", {"Transform", "GUIText"})->QueryComponent<TextRenderingPrivate::GUIText>();
    for (TextRenderingPrivate::GUIText* g : {a, b})
    {
        g->SetText("Shared");
        g->SetFontInstanceID(font->GetInstanceID());
    }
    // Each GUIText builds its own key from its fields. Equal text and font lead both to one entry,
    // which joins "Hello" in the cache and makes the size 2.
    TextMeshGenerator* shared = a->GetTextMeshGenerator(*font);
    EXPECT_EQ(b->GetTextMeshGenerator(*font), shared);
    EXPECT_EQ(TextMeshGenerator::GetCacheSize(), 2u);
}

TEST_F(TextMeshFixture, AColourChangeMakesANewEntryAndTheOldGoesSixFramesLater)
{
    const std::u16string text = U16("Hi");
    TextMeshKey white = Key(text);
    TextMeshGenerator* old = TextMeshGenerator::Get(white);
    // The mesh is remembered by instance ID because the pointer is of no use once the entry is
    // gone, while looking up the ID can show that the object no longer exists.
    const int32_t oldMesh = old->GetMeshObject()->GetInstanceID();
    TextMeshKey red = white;
    red.color = ColorRGBA32(255, 0, 0, 255);
    TextMeshGenerator* fresh = TextMeshGenerator::Get(red);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(TextMeshGenerator::GetCacheSize(), 2u);
    // One changed byte of any channel is another key.
    TextMeshKey alpha = white;
    alpha.color.a = 254;
    EXPECT_NE(TextMeshGenerator::Get(alpha), old);
    // The flush destroys all three entries, so the pointers taken before it must not be used
    // again. Both entries are fetched anew, and the count starts at 2 without the alpha variant.
    TextMeshGenerator::Flush();
    old = TextMeshGenerator::Get(white);
    const int32_t keptMesh = old->GetMeshObject()->GetInstanceID();
    fresh = TextMeshGenerator::Get(red);

    // The red entry is asked for in each frame and stays fresh; the white one was last used before
    // the loop. At frame 5 its age is 5 and it is kept, at frame 6 it exceeds 5 and goes. Get has
    // to come before GarbageCollect so that the red entry's use is recorded first.
    for (int frame = 1; frame <= 6; ++frame)
    {
        NextFrames(1);
        EXPECT_EQ(TextMeshGenerator::Get(red), fresh);
        TextMeshGenerator::GarbageCollect();
        EXPECT_EQ(TextMeshGenerator::GetCacheSize(), frame < 6 ? 2u : 1u) << "frame " << frame;
    }
    EXPECT_EQ(PPtrToObject(keptMesh), nullptr);
    EXPECT_EQ(PPtrToObject(oldMesh), nullptr);
    EXPECT_NE(fresh->GetMeshObject(), nullptr);
}

TEST_F(TextMeshFixture, AnchorNineMatchesAnyAnchorAndIsStoredAsZero)
{
    const std::u16string text = U16("Anchored");
    TextMeshKey key = Key(text);
    key.anchor = 4;
    key.alignment = 1;
    TextMeshGenerator* placed = TextMeshGenerator::Get(key);
    key.anchor = 9;
    key.alignment = 0;
    // The alignment differs too, 0 against the stored 1, so a request with anchor 9 passes over
    // both fields when it looks for an entry.
    EXPECT_EQ(TextMeshGenerator::Get(key), placed);
    EXPECT_EQ(TextMeshGenerator::GetCacheSize(), 1u);

    const std::u16string other = U16("Other");
    TextMeshKey wildcard = Key(other);
    wildcard.anchor = 9;
    TextMeshGenerator* made = TextMeshGenerator::Get(wildcard);
    EXPECT_EQ(made->GetAnchor(), 0);
    // Another anchor with an exact request does not take the wildcard's entry.
    key.anchor = 3;
    // The key still holds the text of the entry placed at anchor 4, so only an exact comparison of
    // the anchors keeps the two apart.
    key.alignment = 0;
    EXPECT_NE(TextMeshGenerator::Get(key), placed);
}

TEST_F(TextMeshFixture, AStaticFontWarnsOncePerNewEntryAndKeepsItsOwnSize)
{
    LogCapture log;
    const std::u16string text = U16("abc");
    TextMeshKey plain = Key(text);
    TextMeshKey sized = plain;
    sized.fontSize = 12;
    // The warning belongs to making the entry, not to asking for it: the second request with size
    // 12 finds the entry and logs nothing.
    TextMeshGenerator* entry = TextMeshGenerator::Get(sized);
    const char* warning = "Font size and style overrides are only supported for dynamic fonts.";
    EXPECT_EQ(log.Count(warning), 1u);
    EXPECT_EQ(TextMeshGenerator::Get(sized), entry);
    // The size key of a static font is 0: the plain request is the same entry, and silent.
    EXPECT_EQ(TextMeshGenerator::Get(plain), entry);
    EXPECT_EQ(log.Count(warning), 1u);
    // Three characters at 10 each give 30, so the requested size of 12 did not change the layout.
    EXPECT_FLOAT_EQ(entry->GetTextWidth(), 30.0f);

    TextMeshKey styled = plain;
    styled.text = u"xyz";
    styled.fontStyle = 1;
    TextMeshGenerator::Get(styled);
    EXPECT_EQ(log.Count(warning), 2u);
}

// NaN is not equal to itself, so a plain comparison of the floats would miss the entry each time,
// and every request would add another one to the cache. Key comparison must treat two such keys as
// equal.
TEST_F(TextMeshFixture, KeysThatAreNotNumbersStillFindTheirEntry)
{
    const std::u16string text = U16("a\tb");
    TextMeshKey key = Key(text);
    key.tabSize = std::numeric_limits<float>::quiet_NaN();
    key.lineSpacing = std::numeric_limits<float>::quiet_NaN();
    TextMeshGenerator* entry = TextMeshGenerator::Get(key);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(TextMeshGenerator::Get(key), entry);
    EXPECT_EQ(TextMeshGenerator::GetCacheSize(), 1u);
}

TEST_F(TextMeshFixture, AlignmentThreeFollowsTheAnchorColumn)
{
    const std::u16string text = U16("col");
    for (int32_t anchor = 0; anchor <= 8; ++anchor)
    {
        TextMeshKey key = Key(text);
        key.anchor = anchor;
        key.alignment = 3;
        // Anchors run row by row in three columns, so anchor % 3 is the column: 5 is the third
        // column of the second row and gives 2. The value 3 is replaced when the entry is made and
        // is not what GetAlignment returns.
        EXPECT_EQ(TextMeshGenerator::Get(key)->GetAlignment(), anchor % 3) << "anchor " << anchor;
    }
    TextMeshKey five = Key(text);
    five.anchor = 5;
    five.alignment = 3;
    EXPECT_EQ(TextMeshGenerator::Get(five)->GetAlignment(), 2);
}

TEST_F(TextMeshFixture, TheOriginTableForAllNineAnchors)
{
    const std::u16string text = U16("two\nlines");
    const Rectf rect(10.0f, 20.0f, 100.0f, 50.0f);
    for (int32_t anchor = 0; anchor <= 8; ++anchor)
    {
        TextMeshKey key = Key(text);
        key.anchor = anchor;
        TextMeshGenerator* entry = TextMeshGenerator::Get(key);
        const float th = entry->GetTextHeight();
        ASSERT_GT(th, 20.0f);
        // The rectangle spans x from 10 to 110 and y from 20 to 70. The x origin is the left,
        // middle or right of the rectangle itself, without the text's width, while y does allow
        // for the text's height: a height of 30 would give 20, 30 and 40.
        const float xs[3] = {10.0f, 60.0f, 110.0f};
        const float ys[3] = {20.0f, (20.0f + 70.0f - th) * 0.5f, 70.0f - th};
        const Vector2f origin = entry->GetTextOrigin(rect);
        EXPECT_FLOAT_EQ(origin.x, xs[anchor % 3]) << "anchor " << anchor;
        EXPECT_FLOAT_EQ(origin.y, ys[anchor / 3]) << "anchor " << anchor;
    }
    // The offset rounds the origin only when the entry snaps to pixels.
    TextMeshKey key = Key(text);
    key.anchor = 1;
    const Rectf odd(0.0f, 0.0f, 25.0f, 10.0f);
    EXPECT_FLOAT_EQ(TextMeshGenerator::Get(key)->GetTextOffset(odd).x, 12.5f);
    // Snapping is part of the key, so this request gets another entry than the one before. The
    // middle of a width of 25 is 12.5, which it rounds to 13.
    key.pixelCorrect = true;
    EXPECT_FLOAT_EQ(TextMeshGenerator::Get(key)->GetTextOffset(odd).x, 13.0f);
}

TEST_F(TextMeshFixture, CursorQueries)
{
    const std::u16string text = U16("abcd\ncd");
    TextMeshGenerator* entry = TextMeshGenerator::Get(Key(text));
    // This refers to the entry's own array, so it is valid only while the entry lives; nothing
    // here may flush the cache. The seven characters, the line break included, have a position
    // each, and one more marks the end of the text, which gives indices 0 to 7.
    const dynamic_array<Vector2f>& positions = entry->GetCursorPositions();
    ASSERT_GE(positions.size(), 8u);
    const float top = positions[0].y;
    const Rectf rect(0.0f, 0.0f, 200.0f, 100.0f);
    struct Case
    {
        float x, y;
        int32_t index;
    };
    const Case cases[] = {
        {14.0f, top + 1.0f, 1},        // nearer to 'b' (x 10) than to 'c' (x 20)
        {16.0f, top + 1.0f, 2},        // nearer to 'c'
        {-50.0f, top + 1.0f, 0},       // left of the line
        {30.0f, top - 100.0f, 0},      // above the first line
        {11.0f, positions[6].y + 1.0f, 6},  // on the second line, nearest its second character
    };
    for (const Case& c : cases)
        EXPECT_EQ(entry->GetCursorIndexAtPosition(rect, Vector2f(c.x, c.y)), c.index) << c.x << ", " << c.y;

    // Indices outside the text are clamped: -3 gives the first position and 99 the last one, 7.
    EXPECT_EQ(entry->GetCursorPosition(rect, -3), positions[0]);
    EXPECT_EQ(entry->GetCursorPosition(rect, 2), positions[2]);
    EXPECT_EQ(entry->GetCursorPosition(rect, 99), positions[7]);
}

TEST_F(TextMeshFixture, AFontTextureRebuildFlushesTheCacheAndRegeneratesTextMeshes)
{
    SetTextMeshRegenerationFunction(&FlushAndRegenerateTextMeshes);
    Font* dynamicFont = MakeDynamicFont(kDejaVuSans, 16);
    GameObject* go = MakeObject("Label", {"Transform", "MeshRenderer", "TextMesh"});
    TextRenderingPrivate::TextMesh* label = go->QueryComponent<TextRenderingPrivate::TextMesh>();
    label->SetFontInstanceID(dynamicFont->GetInstanceID());
    label->SetText("Hi");
    label->ApplyToMesh();
    Mesh* mesh = label->GetMesh();
    ASSERT_EQ(mesh->GetVertexCount(), 12u);

    const std::u16string text = U16("cached");
    TextMeshKey key = Key(text);
    TextMeshGenerator::Get(key);
    key.font = &dynamicFont->GetImpl();
    TextMeshGenerator::Get(key);
    // The three entries are the label's own, "cached" with the static font and "cached" with the
    // dynamic font.
    ASSERT_EQ(TextMeshGenerator::GetCacheSize(), 3u);
    // The mesh is emptied by hand so that 12 vertices afterwards can only come from a new
    // generation.
    mesh->Clear(false);
    ASSERT_EQ(mesh->GetVertexCount(), 0u);

    // A font loaded anew resets its texture and asks for the regeneration.
    dynamicFont->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    EXPECT_EQ(TextMeshGenerator::GetCacheSize(), 1u) << "only the text mesh's own entry is made again";
    EXPECT_EQ(mesh->GetVertexCount(), 12u);

    mesh->Clear(false);
    // The explicit rebuild must reach the same regeneration as a freshly loaded font, so the mesh
    // is emptied again and checked the same way.
    RebuildAllFontTextures();
    EXPECT_EQ(TextMeshGenerator::GetCacheSize(), 1u);
    EXPECT_EQ(mesh->GetVertexCount(), 12u);
}

TEST_F(TextMeshFixture, WithoutAFontTheBuiltinFontIsLookedUpUntilItLoads)
{
    const std::u16string text = U16("x");
    TextMeshKey key = Key(text);
    key.font = nullptr;
    // A failed lookup is not remembered: each request without a font asks the source again, so the
    // built-in font can turn up later.
    EXPECT_EQ(TextMeshGenerator::Get(key), nullptr);
    EXPECT_EQ(TextMeshGenerator::Get(key), nullptr);
    EXPECT_EQ(TestBuiltinFontLookups(), 2);
    TestBuiltinFont() = font;
    TextMeshGenerator* entry = TextMeshGenerator::Get(key);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetFontInstanceID(), font->GetInstanceID());
    TextMeshGenerator::Get(key);
    // The third lookup found the font. The request after it does not ask again, so the count stays
    // at 3 after four requests.
    EXPECT_EQ(TestBuiltinFontLookups(), 3) << "remembered once loaded";
}
