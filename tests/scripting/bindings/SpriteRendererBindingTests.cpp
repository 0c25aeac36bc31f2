// TolvaEngine.SpriteRenderer's natives: the sprite a renderer draws and its tint, and the
// null-reference exception for a missing renderer.
#include <gtest/gtest.h>

#include "core/math/Color.h"
#include "graphics/sprites/Sprite.h"
#include "graphics/sprites/SpriteRenderer.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/ScriptingTestSupport.h"
#include "scripting/bindings/BindingTestSupport.h"

using namespace BindingTests;
using Ptr = ScriptingObjectPtr;

// Calls the four sprite and colour natives first with a null renderer, where each must raise, and
// then on the wrapper of a real one. Every setter is checked twice, through the native object and
// through the matching getter, so an error shared by a getter and setter pair would still be seen.
TEST(SpriteRendererBindings, TheSpriteAndTintOfARenderer)
{
    auto getSprite = Binding<Ptr(Ptr)>("TolvaEngine.SpriteRenderer::GetSprite_INTERNAL()");
    auto setSprite = Binding<void(Ptr, Ptr)>("TolvaEngine.SpriteRenderer::SetSprite_INTERNAL(TolvaEngine.Sprite)");
    auto getColor = Binding<void(Ptr, ColorRGBAf*)>("TolvaEngine.SpriteRenderer::INTERNAL_get_color(TolvaEngine.Color&)");
    auto setColor = Binding<void(Ptr, const ColorRGBAf*)>("TolvaEngine.SpriteRenderer::INTERNAL_set_color(TolvaEngine.Color&)");
    // Four different components, so a swapped channel would fail the comparison.
    ColorRGBAf colour(0.25f, 0.5f, 0.75f, 1.0f);
    EXPECT_EQ(Catch([&] { getSprite(nullptr); }).className, "System.NullReferenceException");
    EXPECT_EQ(Catch([&] { setSprite(nullptr, nullptr); }).className, "System.NullReferenceException");
    EXPECT_EQ(Catch([&] { getColor(nullptr, &colour); }).className, "System.NullReferenceException");
    EXPECT_EQ(Catch([&] { setColor(nullptr, &colour); }).className, "System.NullReferenceException");

    SpriteRenderer* renderer = MakeNative<SpriteRenderer>();
    Sprite* sprite = MakeNative<Sprite>();
    ASSERT_TRUE(renderer != nullptr && sprite != nullptr);
    Ptr self = GetScriptingWrapper(renderer);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(getSprite(self), nullptr);
    setSprite(self, GetScriptingWrapper(sprite));
    // The renderer holds the sprite's instance ID and not a pointer, so the getter has to lead
    // from that ID back to the same managed wrapper.
    EXPECT_EQ(renderer->GetSprite(), sprite->GetInstanceID());
    EXPECT_EQ(getSprite(self), GetScriptingWrapper(sprite));

    ColorRGBAf read;
    getColor(self, &read);
    // A renderer whose tint was never set reads as opaque white.
    EXPECT_EQ(read, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    setColor(self, &colour);
    EXPECT_EQ(renderer->GetColor(), colour);
    getColor(self, &read);
    EXPECT_EQ(read, colour);

    setSprite(self, nullptr);
    // Assigning null stores ID 0, which the getter answers with null.
    EXPECT_EQ(renderer->GetSprite(), 0);
    EXPECT_EQ(getSprite(self), nullptr);
    DestroySingleObject(renderer);
    DestroySingleObject(sprite);
}
