// The camera's script members over real cameras: settings and viewport through their
// bindings, the conversions, the main camera, the picking ray casts with their refusals, and
// scripts with OnRenderImage placed among the camera's image filters by their attributes.
#include "EngineTestWorld.h"

#include "api/components/Camera.h"
#include "api/components/MonoBehaviour.h"
#include "api/rendering/ImageEffectAttributes.h"
#include "camera/camera/Camera.h"
#include "camera/imagefilters/ImageFilters.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/transform/Transform.h"
#include "player/platform/ScreenManager.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/player/ScriptingCameraEvents.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/services/ScriptComponents.h"
#include "support/NullPhysics2D.h"

namespace EngineTests
{
namespace
{
using TolvaEngine::Ray;
using TolvaEngine::Rect;
using TolvaEngine::Vector3;

// The fixed 1136 by 640 screen is what the expected numbers below rest on: the aspect 1136 / 640 =
// 1.775 and the screen centre (568, 320).
class CameraScreen : public NullScreenManager
{
public:
    int32_t GetWidth() override { return 1136; }
    int32_t GetHeight() override { return 640; }
};

// Ray casts that record what they were asked and hit one game object.
class PickRecorder : public IRaycast
{
public:
    // The hit structure is left unfilled, because the picked object is reported by
    // GetHitGameObject instead. A null hit makes the cast a miss.
    bool Raycast(const Vector3f& origin, const Vector3f& direction, int32_t layerMask, int32_t, PhysicsRaycastHit&,
                 float maxDistance) override
    {
        // The call is recorded before the answer is given, so misses are counted as well as hits.
        calls.push_back({origin, direction, layerMask, maxDistance});
        return hit != nullptr;
    }
    void RaycastAll(const Vector3f&, const Vector3f&, int32_t, int32_t, dynamic_array<PhysicsRaycastHit>&, float) override {}
    GameObject* GetHitGameObject(const PhysicsRaycastHit&) override { return hit; }

    struct Call
    {
        Vector3f origin, direction;
        int32_t mask;
        float distance;
    };
    // One entry for each cast that got this far. An empty list therefore shows that the camera
    // refused the ray before asking the physics interface.
    std::vector<Call> calls;
    ::GameObject* hit = nullptr;
};

class PickRecorder2D : public NullPhysics2D
{
public:
    // The 2D counterpart of PickRecorder. It keeps only the mask and the direction, and leaves the
    // result buffer unwritten since the hit comes from GetHitGameObject.
    bool GetRayIntersectionIntoBuffer(const Vector3f&, const Vector3f& direction, int32_t layerMask, void*, float) override
    {
        masks.push_back(layerMask);
        directions.push_back(direction);
        return hit != nullptr;
    }
    ::GameObject* GetHitGameObject(const void*) override { return hit; }

    std::vector<int32_t> masks;
    std::vector<Vector3f> directions;
    ::GameObject* hit = nullptr;
};

// Image filter scripts: no attribute; opaque beside after-scale; after-scale turning the
// chain to LDR. Each OnRenderImage records its class and whether it was given textures.
std::vector<std::string>& FilterCalls()
{
    // A function-local static, so it is built on first use and then shared by everything in the
    // process. A test that compares the whole list has to clear it first.
    static std::vector<std::string> calls;
    return calls;
}
void RecordFilterCall(const char* name, Ref<TolvaEngine::RenderTexture> source, Ref<TolvaEngine::RenderTexture> destination)
{
    // The null form is written only when both textures are null; a single null texture still
    // counts as "(textures)".
    FilterCalls().push_back(std::string(name) + (source.Get() == nullptr && destination.Get() == nullptr ? " (null, null)" : " (textures)"));
}

class PlainCameraFilter : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(PlainCameraFilter, TolvaEngine::MonoBehaviour)
public:
    PlainCameraFilter() {}
    // With no attribute on the method, the filter is expected in the final list with the plain
    // final kind.
    CIL_METHOD(public, void, OnRenderImage, (Ref<TolvaEngine::RenderTexture> source, Ref<TolvaEngine::RenderTexture> destination))
    {
        RecordFilterCall("PlainCameraFilter", source, destination);
    }
};
class OpaqueScaledCameraFilter : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(OpaqueScaledCameraFilter, TolvaEngine::MonoBehaviour)
public:
    OpaqueScaledCameraFilter() {}
    // It carries two attributes that ask for different places in the chain, so the test can tell
    // which of them decides. The opaque one does, and the filter must not turn up in the final
    // list too.
    CIL_METHOD(public, void, OnRenderImage, (Ref<TolvaEngine::RenderTexture> source, Ref<TolvaEngine::RenderTexture> destination),
               TolvaEngine::ImageEffectAfterScale, TolvaEngine::ImageEffectOpaque)
    {
        RecordFilterCall("OpaqueScaledCameraFilter", source, destination);
    }
};
class ScaledLDRCameraFilter : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(ScaledLDRCameraFilter, TolvaEngine::MonoBehaviour)
public:
    ScaledLDRCameraFilter() {}
    // These attributes do not compete: one sets the filter's place after the others, the other
    // sets its transformsToLDR flag.
    CIL_METHOD(public, void, OnRenderImage, (Ref<TolvaEngine::RenderTexture> source, Ref<TolvaEngine::RenderTexture> destination),
               TolvaEngine::ImageEffectAfterScale, TolvaEngine::ImageEffectTransformsToLDR)
    {
        RecordFilterCall("ScaledLDRCameraFilter", source, destination);
    }
};

// A namespace-scope object, so it is constructed before the tests run. Its lambda adds the three
// filter classes to the image, each under its own class name.
const TestScripts gCameraFilterScripts([](cilnat::ImageBuilder& image) {
    image.Class<PlainCameraFilter>("", "PlainCameraFilter");
    image.Class<OpaqueScaledCameraFilter>("", "OpaqueScaledCameraFilter");
    image.Class<ScaledLDRCameraFilter>("", "ScaledLDRCameraFilter");
});

// Puts a fixed screen under every camera and gives back the physics interfaces after each test. A
// test may therefore install its own recorders, or none at all, without affecting the next one.
class CameraEngineTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        SetScreenManager(&m_Screen);
        // The interfaces present before the test are remembered here, since the picking test
        // replaces both of them.
        m_PreviousRaycast = GetIRaycast();
        m_PreviousPhysics2D = GetIPhysics2D();
    }
    void TearDown() override
    {
        // The recorders are locals of the test body and are gone by now, so the previous
        // interfaces go back before the base teardown runs any engine code.
        SetIRaycast(m_PreviousRaycast);
        SetIPhysics2D(m_PreviousPhysics2D);
        EngineTest::TearDown();
        // The screen is taken away last, so that the base teardown still runs with a screen
        // manager in place. m_Screen is a member of the fixture and lives until after this call.
        SetScreenManager(nullptr);
    }
    ::Camera* MakeCamera(const char* name)
    {
        ::GameObject* go = CreateGameObjectWithComponents(name, true, {"Transform", "Camera"});
        // The instance ID is kept rather than the pointer, so the entry holds no stale address
        // when a test destroys the camera itself, as the first one does.
        m_Made.push_back(go->GetInstanceID());
        return go->QueryComponent<::Camera>();
    }
    // A script component of class T on the camera's game object, as the script API adds it.
    template<class T>
    static Ref<T> AddFilterScript(::Camera& camera)
    {
        // TypeOps::Of gives the managed type object for T, which is what the engine takes to
        // choose the script class. The casts only change between the engine's and the runtime's
        // pointer types for the same object.
        ScriptingObjectPtr added =
            AddComponentWithType(camera.GetGameObject(), reinterpret_cast<ScriptingObjectPtr>(System::TypeOps::Of<T>().Object()));
        return Ref<T>::FromObject(reinterpret_cast<System::Object*>(added));
    }
    // Gives the managed object that stands for an engine object. The cast does not check the
    // class, so T has to match the engine object passed in. Tests compare the Object() of two
    // wrappers to tell whether they mean the same engine object.
    template<class T>
    static Ref<T> Wrapper(::Object* object)
    {
        return Ref<T>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(object)));
    }

    CameraScreen m_Screen;
    IRaycast* m_PreviousRaycast = nullptr;
    IPhysics2D* m_PreviousPhysics2D = nullptr;
};

TEST_F(CameraEngineTest, SettingsAndViewportThroughTheBindings)
{
    ::Camera* camera = MakeCamera("Camera");
    // The top bit is set on purpose: the script property is a signed int, so the mask has to come
    // back with the same bits as a negative number, -2147483647.
    camera->SetCullingMask(0x80000001u);
    camera->SetClearFlags(kClearSolidColor);
    camera->SetTargetDisplay(3);
    Ref<TolvaEngine::Camera> managed = Wrapper<TolvaEngine::Camera>(camera);
    // The clip planes, the projection, the depth and the event mask are never set in this test, so
    // these lines pin the values of a new camera.
    EXPECT_FLOAT_EQ(managed->get_nearClipPlane(), 0.3f);
    EXPECT_FLOAT_EQ(managed->get_farClipPlane(), 1000.0f);
    EXPECT_FLOAT_EQ(managed->get_aspect(), 1.775f);
    EXPECT_FALSE(managed->get_orthographic());
    EXPECT_EQ(managed->get_depth(), 0.0f);
    EXPECT_EQ(managed->get_cullingMask(), int32_t(0x80000001u));
    // As a signed int, -1 has all 32 bits set, so a new camera's event mask covers every layer.
    EXPECT_EQ(managed->get_eventMask(), -1);
    EXPECT_EQ(managed->get_clearFlags(), TolvaEngine::CameraClearFlags::SolidColor);
    // The engine keeps the 3 that was set, while the script property reports the display actually
    // used.
    EXPECT_EQ(camera->GetStoredTargetDisplay(), 3);
    EXPECT_EQ(managed->get_targetDisplay(), 0) << "every camera renders to display 0";
    EXPECT_EQ(managed->get_targetTexture().Get(), nullptr);
    managed->set_orthographicSize(2.5f);
    EXPECT_EQ(camera->GetOrthographicSize(), 2.5f);
    EXPECT_FLOAT_EQ(managed->get_orthographicSize(), 2.5f);

    // Only the width and height are set. The check on the engine side expects x and y to be 0.
    Rect half;
    half.set_width(0.5f);
    half.set_height(1.0f);
    managed->set_rect(half);
    EXPECT_EQ(camera->GetNormalizedViewportRect(), Rectf(0, 0, 0.5f, 1));
    const Rect pixels = managed->get_pixelRect();
    // Half of 1136 is 568, and the full height stays 640. The aspect follows the viewport rather
    // than the screen: 568 / 640 = 0.8875.
    EXPECT_EQ(pixels.get_width(), 568.0f);
    EXPECT_EQ(pixels.get_height(), 640.0f);
    EXPECT_FLOAT_EQ(managed->get_aspect(), 0.8875f);

    // A destroyed camera raises the missing-object error.
    DestroyObjectChecked(&camera->GetGameObject());
    EXPECT_EQ(Catch([&] { managed->get_nearClipPlane(); }).className, "System.NullReferenceException");
}

TEST_F(CameraEngineTest, ConversionsThroughTheBindings)
{
    ::Camera* camera = MakeCamera("Camera");
    Ref<TolvaEngine::Camera> managed = Wrapper<TolvaEngine::Camera>(camera);
    // The camera has not been moved and looks along +z, so a point straight ahead lands in the
    // middle of the screen, at 1136 / 2 = 568 and 640 / 2 = 320. The z that comes back is the
    // distance from the camera, 10.
    const Vector3 screen = managed->WorldToScreenPoint(Vector3(0, 0, 10));
    EXPECT_NEAR(screen.x, 568.0f, 1e-3f);
    EXPECT_NEAR(screen.y, 320.0f, 1e-3f);
    EXPECT_NEAR(screen.z, 10.0f, 1e-4f);
    const Vector3 viewport = managed->WorldToViewportPoint(Vector3(0, 0, 10));
    EXPECT_NEAR(viewport.x, 0.5f, 1e-5f);
    // 160 of 640 pixels is 0.25 of the height.
    EXPECT_NEAR(managed->ScreenToViewportPoint(Vector3(284, 160, 1)).y, 0.25f, 1e-5f);
    // The way back from the viewport: the centre at distance 10 must give the world point the test
    // started from.
    const Vector3 world = managed->ViewportToWorldPoint(Vector3(0.5f, 0.5f, 10));
    EXPECT_NEAR(world.z, 10.0f, 1e-4f);
    EXPECT_NEAR(world.x, 0.0f, 1e-4f);
    // The z of 99 must have no effect on the ray, which starts on the near plane at 0.3 and points
    // straight ahead through the screen centre.
    const Ray ray = managed->ScreenPointToRay(Vector3(568, 320, 99));
    EXPECT_NEAR(ray.get_origin().z, 0.3f, 1e-4f);
    EXPECT_NEAR(ray.get_direction().z, 1.0f, 1e-5f);
    // Viewport (1, 1) is the top right corner, so the direction has to lean towards both +x and
    // +y.
    const Ray corner = managed->ViewportPointToRay(Vector3(1, 1, 0));
    EXPECT_GT(corner.get_direction().x, 0.0f);
    EXPECT_GT(corner.get_direction().y, 0.0f);
    // A null reference has to raise the same managed exception as a destroyed camera.
    EXPECT_EQ(Catch([&] { Ref<TolvaEngine::Camera>()->WorldToScreenPoint(Vector3(0, 0, 1)); }).className,
              "System.NullReferenceException");
}

TEST_F(CameraEngineTest, TheMainCameraSkipsADisabledOne)
{
    // No camera has been made yet, and the answer is null rather than an exception.
    EXPECT_EQ(TolvaEngine::Camera::get_main().Get(), nullptr);
    ::Camera* second = MakeCamera("Second");
    second->GetGameObject().SetTag(kMainCameraTag);
    ::Camera* first = MakeCamera("First");
    first->GetGameObject().SetTag(kMainCameraTag);
    first->SetEnabled(false);
    // Both cameras carry the tag, so only the enabled state can make the difference here.
    EXPECT_EQ(TolvaEngine::Camera::get_main().Object(), Wrapper<TolvaEngine::Camera>(second).Object());
    first->SetEnabled(true);
    // With both enabled, the answer changes to the camera that was made and enabled last.
    EXPECT_EQ(TolvaEngine::Camera::get_main().Object(), Wrapper<TolvaEngine::Camera>(first).Object());
}

TEST_F(CameraEngineTest, PickingRayCastsRefuseShortRaysAndUseTheCamerasMasks)
{
    ::Camera* camera = MakeCamera("Camera");
    // The two masks overlap only in part, which shows that both are applied: 0xFF AND 0x3C is
    // 0x3C, and clearing the bit of layer 2 (0x04) leaves 0x38.
    camera->SetCullingMask(0xFFu);
    camera->SetEventMask(0x3Cu);
    ::GameObject* target = CreateGameObjectWithComponents("Target", true, {"Transform"});
    m_Made.push_back(target->GetInstanceID());
    Ref<TolvaEngine::Camera> managed = Wrapper<TolvaEngine::Camera>(camera);
    // The direction has length 4, so the recorded (0, 0, 1) further down shows that it is
    // normalised before the cast.
    const Ray forward(Vector3(0, 0, 0), Vector3(0, 0, 4));
    const Ray zero(Vector3(0, 0, 0), Vector3(0, 0, 0));

    // Without the physics modules there is nothing to hit.
    SetIRaycast(nullptr);
    SetIPhysics2D(nullptr);
    EXPECT_EQ(managed->RaycastTry(forward, 10.0f, -1).Get(), nullptr);
    EXPECT_EQ(managed->RaycastTry2D(forward, 10.0f, -1).Get(), nullptr);

    PickRecorder picks;
    // The recorders are set to hit from the start, so a null result below can come only from a
    // refusal and not from a miss.
    picks.hit = target;
    PickRecorder2D picks2D;
    picks2D.hit = target;
    SetIRaycast(&picks);
    SetIPhysics2D(&picks2D);
    // Each function gets one ray with no distance and one with no direction.
    EXPECT_EQ(managed->RaycastTry(forward, 0.0f, -1).Get(), nullptr);
    EXPECT_EQ(managed->RaycastTry(zero, 10.0f, -1).Get(), nullptr);
    EXPECT_EQ(managed->RaycastTry2D(forward, 0.0f, -1).Get(), nullptr);
    EXPECT_EQ(managed->RaycastTry2D(zero, 10.0f, -1).Get(), nullptr);
    EXPECT_TRUE(picks.calls.empty());
    EXPECT_TRUE(picks2D.masks.empty());

    // A mask of 1 would allow layer 0 only, which shares no bit with 0x38, so a cast that used the
    // argument would be recorded differently.
    const Ref<TolvaEngine::GameObject> hit = managed->RaycastTry(forward, 10.0f, 1);
    EXPECT_EQ(hit.Object(), Wrapper<TolvaEngine::GameObject>(target).Object());
    ASSERT_EQ(picks.calls.size(), 1u);
    EXPECT_EQ(picks.calls[0].mask, 0x38) << "culling AND event mask, without layer 2; the argument is not used";
    EXPECT_EQ(picks.calls[0].direction, Vector3f(0, 0, 1));
    // The distance is passed on as given and is not scaled by the length of the ray's direction.
    EXPECT_EQ(picks.calls[0].distance, 10.0f);
    EXPECT_EQ(managed->RaycastTry2D(forward, 10.0f, 1).Object(), Wrapper<TolvaEngine::GameObject>(target).Object());
    // Comparing the whole list also shows that exactly one 2D cast was made.
    EXPECT_EQ(picks2D.masks, std::vector<int32_t>{0x38});
    picks.hit = nullptr;
    EXPECT_EQ(managed->RaycastTry(forward, 10.0f, 1).Get(), nullptr);
}

// Scripts are added in the order plain, opaque, scaled. The test then reads the camera's two
// filter lists, calls the stored render functions by hand, and toggles one script.
TEST_F(CameraEngineTest, OnRenderImageScriptsBecomeImageFiltersByTheirAttributes)
{
    // The events are installed before the first script is added, and the last line of the test
    // removes them again.
    InstallScriptingCameraEvents();
    ::Camera* camera = MakeCamera("Filtered Camera");
    Ref<PlainCameraFilter> plain = AddFilterScript<PlainCameraFilter>(*camera);
    Ref<OpaqueScaledCameraFilter> opaque = AddFilterScript<OpaqueScaledCameraFilter>(*camera);
    Ref<ScaledLDRCameraFilter> scaled = AddFilterScript<ScaledLDRCameraFilter>(*camera);
    ASSERT_TRUE(plain.Get() != nullptr && opaque.Get() != nullptr && scaled.Get() != nullptr);
    // This is a reference to the camera's own lists, so the later checks see scripts leave and
    // return without fetching it again.
    const ImageFilters& filters = camera->GetImageFilters();

    ASSERT_EQ(filters.GetOpaqueFilters().size(), 1u) << "ImageEffectOpaque wins over ImageEffectAfterScale";
    // userData is the engine pointer behind the script, which ties each entry to one particular
    // script instance.
    EXPECT_EQ(filters.GetOpaqueFilters()[0].userData, opaque->cachedPtr);
    EXPECT_EQ(filters.GetOpaqueFilters()[0].kind, kImageFilterOpaque);
    EXPECT_FALSE(filters.GetOpaqueFilters()[0].transformsToLDR);
    ASSERT_EQ(filters.GetFinalFilters().size(), 2u);
    EXPECT_EQ(filters.GetFinalFilters()[0].userData, plain->cachedPtr);
    EXPECT_EQ(filters.GetFinalFilters()[0].kind, kImageFilterFinal);
    EXPECT_FALSE(filters.GetFinalFilters()[0].transformsToLDR);
    EXPECT_EQ(filters.GetFinalFilters()[1].userData, scaled->cachedPtr) << "after-scale filters run after the others";
    EXPECT_EQ(filters.GetFinalFilters()[1].kind, kImageFilterAfterScale);
    EXPECT_TRUE(filters.GetFinalFilters()[1].transformsToLDR);

    // The render function calls the script's OnRenderImage with the textures' wrappers.
    FilterCalls().clear();
    // The after-scale filter is called before the opaque one, the reverse of their order among the
    // added scripts, so the recorded names must follow the calls made here.
    filters.GetFinalFilters()[1].render(filters.GetFinalFilters()[1].userData, nullptr, nullptr);
    filters.GetOpaqueFilters()[0].render(filters.GetOpaqueFilters()[0].userData, nullptr, nullptr);
    EXPECT_EQ(FilterCalls(), (std::vector<std::string>{"ScaledLDRCameraFilter (null, null)", "OpaqueScaledCameraFilter (null, null)"}));

    // Disabling a script through its enabled property takes it out of the list, enabling puts it back.
    plain->set_enabled(false);
    // Only the after-scale filter is left in the final list, and it moves up from index 1 to index
    // 0.
    ASSERT_EQ(filters.GetFinalFilters().size(), 1u);
    EXPECT_EQ(filters.GetFinalFilters()[0].userData, scaled->cachedPtr);
    plain->set_enabled(true);
    EXPECT_EQ(filters.GetFinalFilters().size(), 2u);
    RemoveScriptingCameraEvents();
}
} // namespace
} // namespace EngineTests
