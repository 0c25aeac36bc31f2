// The "TolvaEngine.Renderer" natives as the script API's wrappers call them: a missing
// renderer raises, the switch takes the renderer out of the scene, the order is cut to 16 bits.
#include "graphics/renderer/Renderer.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "scripting/ScriptingTestSupport.h"
#include "scripting/bindings/BindingTestSupport.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "shaders/material/Material.h"

using namespace BindingTests;
using Ptr = ScriptingObjectPtr;

namespace
{
// Looks the renderer natives up by their position in this table, so the order of the strings
// matters: moving one makes a test cast a native to the wrong signature. One test passes a null
// renderer to every entry. The others build a game object with a test renderer, call the natives
// on its wrapper and compare the outcome with the renderer's own state.
const char* const kRendererNatives[] = {
    "TolvaEngine.Renderer::set_enabled(System.Boolean)", "TolvaEngine.Renderer::set_sortingLayerName(System.String)",
    "TolvaEngine.Renderer::get_sortingLayerID()", "TolvaEngine.Renderer::get_sortingOrder()",
    "TolvaEngine.Renderer::set_sortingOrder(System.Int32)", "TolvaEngine.Renderer::GetMaterial()",
    "TolvaEngine.Renderer::SetMaterial(TolvaEngine.Material)"};
}

TEST(RendererBindings, ANullRendererRaisesNullReference)
{
    auto setEnabled = Binding<void(Ptr, bool)>(kRendererNatives[0]);
    auto setLayerName = Binding<void(Ptr, Ptr)>(kRendererNatives[1]);
    auto getLayerID = Binding<int32_t(Ptr)>(kRendererNatives[2]);
    auto getOrder = Binding<int32_t(Ptr)>(kRendererNatives[3]);
    auto setOrder = Binding<void(Ptr, int32_t)>(kRendererNatives[4]);
    // The lambdas drop the differing return values, so all seven calls fit one array and are made
    // only inside Catch.
    const std::function<void()> calls[] = {[&] { setEnabled(nullptr, true); }, [&] { setLayerName(nullptr, nullptr); },
                                           [&] { getLayerID(nullptr); }, [&] { getOrder(nullptr); },
                                           [&] { setOrder(nullptr, 1); },
                                           [&] { Binding<Ptr(Ptr)>(kRendererNatives[5])(nullptr); },
                                           [&] { Binding<void(Ptr, Ptr)>(kRendererNatives[6])(nullptr, nullptr); }};
    for (const auto& call : calls)
        EXPECT_EQ(Catch(call).className, "System.NullReferenceException");
}

TEST(RendererBindings, EnabledLayerAndOrderReachTheRenderer)
{
    GameObject* go = CreateGameObjectWithComponents("Drawn", true, {"Transform", "BindingTestRenderer"});
    ASSERT_NE(go, nullptr);
    Renderer* renderer = go->QueryComponent<Renderer>();
    ASSERT_NE(renderer, nullptr);
    Ptr self = GetScriptingWrapper(renderer);
    ASSERT_NE(self, nullptr);
    // The renderer has to be in the scene to begin with, or the -1 after switching it off would
    // prove nothing.
    ASSERT_GE(renderer->GetSceneHandle(), 0);

    Binding<void(Ptr, bool)>(kRendererNatives[0])(self, false);
    EXPECT_FALSE(renderer->GetEnabled());
    EXPECT_EQ(renderer->GetSceneHandle(), -1);
    Binding<void(Ptr, bool)>(kRendererNatives[0])(self, true);
    // Only the sign is checked, as the renderer need not get its earlier handle back.
    EXPECT_GE(renderer->GetSceneHandle(), 0);

    auto setOrder = Binding<void(Ptr, int32_t)>(kRendererNatives[4]);
    auto getOrder = Binding<int32_t(Ptr)>(kRendererNatives[3]);
    // 70000 does not fit a signed 16-bit value; without its upper bits it reads back as 4464.
    setOrder(self, 70000);
    EXPECT_EQ(getOrder(self), 70000 - 65536) << "the managed int is cut to 16 bits";
    setOrder(self, -3);
    EXPECT_EQ(getOrder(self), -3);
    // With the order at -3 the low 16 bits of the key are 0x7FFD, which is 0x8000 - 3.
    EXPECT_EQ(renderer->GetSortingKey(), 0x80007FFDu);

    Binding<void(Ptr, Ptr)>(kRendererNatives[1])(self, ScriptingStringNew(""));
    // The empty layer name is accepted and leaves the renderer on layer ID 0.
    EXPECT_EQ(Binding<int32_t(Ptr)>(kRendererNatives[2])(self), 0);
    DestroyObjectChecked(go, true);
}

// Tries the setter on several slot counts first and the getter last, because the getter puts its
// copy into slot 0 in place of the shared material.
TEST(RendererBindings, MaterialSetterKeepsTheSlotsAndTheGetterMakesTheRenderersOwnCopy)
{
    GameObject* go = CreateGameObjectWithComponents("Drawn", true, {"Transform", "BindingTestRenderer"});
    ASSERT_NE(go, nullptr);
    Renderer* renderer = go->QueryComponent<Renderer>();
    ASSERT_NE(renderer, nullptr);
    Ptr self = GetScriptingWrapper(renderer);
    Material* shared = Material::CreateMaterial(nullptr, 0);
    shared->SetName("Shared");
    Ptr sharedWrapper = GetScriptingWrapper(shared);
    auto getMaterial = Binding<Ptr(Ptr)>(kRendererNatives[5]);
    auto setMaterial = Binding<void(Ptr, Ptr)>(kRendererNatives[6]);

    struct Case
    {
        int32_t slotsBefore;
        int32_t slotsAfter;
    };
    // The setter writes slot 0 and adds a slot only where there is none: 0 becomes 1, while 3
    // stays 3. The last row leaves one slot, which the count after the null material relies on.
    for (const Case c : {Case{0, 1}, Case{3, 3}, Case{1, 1}})
    {
        SCOPED_TRACE(c.slotsBefore);
        renderer->SetMaterialCount(c.slotsBefore);
        setMaterial(self, sharedWrapper);
        EXPECT_EQ(renderer->GetMaterialCount(), c.slotsAfter);
        // Slots hold instance IDs, not pointers, so the comparison is by ID.
        EXPECT_EQ(renderer->GetMaterial(0), shared->GetInstanceID());
    }
    setMaterial(self, nullptr);
    EXPECT_EQ(renderer->GetMaterial(0), 0) << "null stores no material";
    EXPECT_EQ(renderer->GetMaterialCount(), 1);

    // The null above emptied slot 0, and the getter needs a material there to copy.
    setMaterial(self, sharedWrapper);
    Ptr own = getMaterial(self);
    ASSERT_NE(own, nullptr);
    Object* copy = static_cast<Object*>(ScriptingObjectGetCachedPtr(own));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, shared);
    EXPECT_STREQ(copy->GetName(), "Shared (Instance)");
    // The copy has taken the shared material's place in the slot, which is why the second call
    // finds it and makes no other.
    EXPECT_EQ(renderer->GetMaterial(0), copy->GetInstanceID());
    EXPECT_EQ(getMaterial(self), own) << "asked again, the same copy";

    DestroyObjectChecked(go, true);
    // Neither the copy nor the shared material goes away with the game object, so the test
    // destroys both itself.
    DestroySingleObject(copy);
    DestroySingleObject(shared);
}
