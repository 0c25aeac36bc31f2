// Gizmos, the graphics entry points, the legacy GUI elements and the GUI state cache.
#include <gtest/gtest.h>

#include "api/RecordingNatives.h"
#include "api/ui/GUIElement.h"
#include "api/ui/GUIStateCache.h"
#include "api/ui/Graphics.h"

using namespace ApiTests;
using namespace TolvaEngine;

namespace
{
// Kept apart from the log because SetUp clears that before each test, while the class
// constructor's call happens once per process.
int gMaxCountCalls = 0;

void NativeDrawWireSphere(Vector3* center, float radius)
{
    Record(Format("DrawWireSphere (%g, %g, %g) %g", double(center->x), double(center->y), double(center->z), double(radius)));
}
void NativeGizmoColor(Color* color)
{
    // Only green is recorded, so a test has to put its distinguishing value there.
    Record(Format("Gizmos color %g", double(color->g)));
}
int32_t NativeMaxDrawMeshInstanceCount()
{
    ++gMaxCountCalls;
    return 1023;
}
void NativeDrawTexture(Internal_DrawTextureArguments* arguments)
{
    Record(Format("DrawTexture pass %d", arguments->pass));
}
// The sign of x decides the answer, so a test picks hit or miss by position: 4 hits, -4 misses,
// and 0 would miss as well.
bool NativeElementHitTest(System::Object* element, Vector3* position, System::Object* camera)
{
    Record(Format("element %s (%g, %g) camera %s", element != nullptr ? "set" : "null", double(position->x), double(position->y),
                  camera != nullptr ? "set" : "null"));
    return position->x > 0;
}
void NativeGetColor(System::Object*, Color* result)
{
    // Inspects the result storage before filling it, to show whether the caller cleared it. Red
    // and alpha are the two channels checked.
    Record(result->r == 0 && result->a == 0 ? "get color cleared" : "get color dirty");
    *result = Color(0.25f, 0.5f, 0.75f, 1.0f);
}
void NativeSetPixelInset(System::Object*, Rect* inset)
{
    Record(Format("set pixelInset %g %g %g %g", double(inset->get_x()), double(inset->get_y()), double(inset->get_width()),
                  double(inset->get_height())));
}

class ApiGuiElements : public testing::Test
{
public:
    // Runs once, before the first test of this fixture. The names carry full parameter lists, with
    // & for arguments passed by address, which is why the matching functions take pointers.
    static void SetUpTestSuite()
    {
        RegisterNative("TolvaEngine.Gizmos::INTERNAL_CALL_DrawWireSphere(TolvaEngine.Vector3&,System.Single)", &NativeDrawWireSphere);
        RegisterNative("TolvaEngine.Gizmos::INTERNAL_set_color(TolvaEngine.Color&)", &NativeGizmoColor);
        RegisterNative("TolvaEngine.Graphics::Internal_GetMaxDrawMeshInstanceCount()", &NativeMaxDrawMeshInstanceCount);
        RegisterNative("TolvaEngine.Graphics::Internal_DrawTexture(TolvaEngine.Internal_DrawTextureArguments&)", &NativeDrawTexture);
        RegisterNative("TolvaEngine.GUIElement::INTERNAL_CALL_HitTest(TolvaEngine.GUIElement,TolvaEngine.Vector3&,TolvaEngine.Camera)",
                       &NativeElementHitTest);
        RegisterNative("TolvaEngine.GUITexture::INTERNAL_get_color(TolvaEngine.Color&)", &NativeGetColor);
        RegisterNative("TolvaEngine.GUITexture::INTERNAL_set_pixelInset(TolvaEngine.Rect&)", &NativeSetPixelInset);
    }
    // Lets each test compare the whole log with exactly its own calls.
    void SetUp() override { NativeLog().clear(); }
};

TEST_F(ApiGuiElements, GizmosAndGraphicsReachTheirBindings)
{
    Gizmos::DrawWireSphere(Vector3(1, 2, 3), 0.5f);
    Gizmos::set_color(Color(0, 1, 0, 1));
    Internal_DrawTextureArguments arguments;
    arguments.pass = 2;
    Graphics::Internal_DrawTexture(arguments);
    EXPECT_EQ(NativeLog(), (std::vector<std::string>{"DrawWireSphere (1, 2, 3) 0.5", "Gizmos color 1", "DrawTexture pass 2"}));

    // Asked of the engine once, by the class constructor.
    EXPECT_EQ(Graphics::maxDrawMeshInstanceCount.Get(), 1023);
    EXPECT_EQ(Graphics::maxDrawMeshInstanceCount.Get(), 1023);
    // Two reads but one native call: the value is held in a static field after the first request.
    EXPECT_EQ(gMaxCountCalls, 1);
}

TEST_F(ApiGuiElements, DrawArgumentsAndHitsNeverCrossPlatformInvoke)
{
    Internal_DrawTextureArguments arguments;
    Internal_DrawTextureArguments::Record record{};
    System::Exception* e = CatchManaged([&] { Internal_DrawTextureArguments::Marshal::ToNative(arguments, record); });
    EXPECT_EQ(ClassNameOf(e), "System.Runtime.InteropServices.MarshalDirectiveException");
    EXPECT_EQ(MessageOf(e),
              "Cannot marshal field 'texture' of type 'Internal_DrawTextureArguments': Reference type field marshaling is not supported.");
    e = CatchManaged([&] { Internal_DrawTextureArguments::Marshal::FromNative(record, arguments); });
    EXPECT_EQ(ClassNameOf(e), "System.Runtime.InteropServices.MarshalDirectiveException");
    // Cleanup must also cope with a record that ToNative never filled, because the conversion
    // raised.
    Internal_DrawTextureArguments::Marshal::Cleanup(record);
}

TEST_F(ApiGuiElements, ElementsHitTestThroughTheirBindings)
{
    Ref<GUITexture> texture = LiveHandle<GUITexture>();
    // The overload without a camera passes null for it, as the recorded lines below confirm.
    EXPECT_TRUE(texture->HitTest(Vector3(4, 5, 6)));
    EXPECT_FALSE(texture->HitTest(Vector3(-4, 5, 6)));

    // (The layer's hit test is driven by the mouse-event tests.)
    EXPECT_EQ(texture->get_color(), Color(0.25f, 0.5f, 0.75f, 1.0f));
    texture->set_pixelInset(Rect(1, 2, 3, 4));
    EXPECT_EQ(NativeLog(), (std::vector<std::string>{"element set (4, 5) camera null", "element set (-4, 5) camera null",
                                                     "get color cleared", "set pixelInset 1 2 3 4"}));
    // This fixture registers no native for the texture getter, so the call raises. Adding such a
    // registration to SetUpTestSuite would change this result.
    System::Exception* e = CatchManaged([&] { texture->get_texture(); });
    EXPECT_EQ(ClassNameOf(e), "System.MissingMethodException");
}

// The cache is keyed by control id, and the type is checked against the stored object: asking for
// the same type returns that object, while another type replaces it.
TEST_F(ApiGuiElements, StateCacheKeepsOneObjectPerControlOfTheAskedType)
{
    Ref<System::Type> probeType = System::TypeOps::Of<Probe>();
    Ref<System::Type> moverType = System::TypeOps::Of<Mover>();
    Ref<System::Object> first = GUIStateCache::GetOrCreate(probeType, 7);
    ASSERT_NE(first.Get(), nullptr);
    EXPECT_EQ(first->GetClass(), Probe::StaticClass());
    EXPECT_EQ(GUIStateCache::GetOrCreate(probeType, 7).Get(), first.Get());
    EXPECT_NE(GUIStateCache::GetOrCreate(probeType, 8).Get(), first.Get());

    // Same id 7 with another type, so the Probe stored there gives way to a new Mover.
    Ref<System::Object> other = GUIStateCache::GetOrCreate(moverType, 7);
    EXPECT_EQ(other->GetClass(), Mover::StaticClass());
    EXPECT_EQ(GUIStateCache::GetOrCreate(moverType, 7).Get(), other.Get());
    // The first object was replaced and is forgotten.
    Ref<System::Object> again = GUIStateCache::GetOrCreate(probeType, 7);
    // Holding first keeps the old object alive, so the new one cannot reuse its address and the
    // pointer comparison is reliable.
    EXPECT_NE(again.Get(), first.Get());

    // A type without a parameterless constructor raises and stores nothing.
    System::Exception* e = CatchManaged([] { GUIStateCache::GetOrCreate(System::TypeOps::Of<System::String>(), 7); });
    EXPECT_NE(e, nullptr);
    // The failed request used the same id 7, so getting the same Probe back shows that the entry
    // was left untouched when creation raised.
    EXPECT_EQ(GUIStateCache::GetOrCreate(probeType, 7).Get(), again.Get());
}
} // namespace
