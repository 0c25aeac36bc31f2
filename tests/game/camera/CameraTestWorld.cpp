/*
 * Builds the camera fixture's world by replacing engine services with test ones: a fixed-size
 * screen, a real physics manager placed in its manager slot, and a smoothed frame time that tests
 * can write. SetUp installs these on top of the base game world, and TearDown takes them out
 * again. The helpers create native or scripted objects inside that world, and Step closes a frame
 * by hand, so a test decides exactly when coroutines run and when time moves.
 */
#include "CameraTestWorld.h"

#include "api/objects/Object.h"
#include "api/physics/Colliders.h"
#include "api/transforms/Transform.h"
#include "camera/camera/Camera.h"
#include "game/util/GameText.h"
#include "objects/delayedcall/DelayedCallManager.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/GameManager.h"
#include "objects/managers/TagManager.h"
#include "objects/modules/ModuleInterfaces.h"
#include "physics/settings/PhysicsManager.h"
#include "player/platform/ScreenManager.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"

namespace GameTests
{
float& CameraTestTime::Smooth()
{
    // Returned by reference so that a test can assign it. The value outlives a test, which is why
    // SetUp puts it back to 0.02.
    static float smooth = 0.02f;
    return smooth;
}
float& CameraTestTime::Now() { return TestTime::Now(); }

namespace
{
class WideScreen : public NullScreenManager
{
public:
    int32_t GetWidth() override { return 800; }
    int32_t GetHeight() override { return 400; }
};
WideScreen gWideScreen;

float SmoothDeltaTime() { return CameraTestTime::Smooth(); }

// Routes the scripts' smoothDeltaTime to the variable behind CameraTestTime::Smooth(), so an
// assignment in a test changes what they read next.
const EngineTests::TestNatives gCameraNatives([] {
    ScriptingRegisterInternalCall("TolvaEngine.Time::get_smoothDeltaTime", reinterpret_cast<void*>(&SmoothDeltaTime));
});

template<class T>
Ref<T> WrapperOf(::Object* object)
{
    return Ref<T>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(object)));
}
} // namespace

void CameraTest::SetUp()
{
    GameTest::SetUp();
    CameraTestTime::Smooth() = 0.02f;
    CameraTestTime::Now() = 0.0f;
    SetScreenManager(&gWideScreen);
    m_Physics = static_cast<PhysicsManager*>(
        ::Object::Produce(TypeOf<PhysicsManager>(), TypeOf<PhysicsManager>(), 0, kMemTest, kCreateObjectDefault));
    m_Physics->Reset();
    SetGameManagerByIndex(kPhysicsManagerIndex, m_Physics);
    GetTagManager()->RegisterTag(kFirstProjectTagID, "CameraAnchor");
}

// Each pass must remove the found object at once. With a deferred destroy, Find would return the
// same object again and the loop would not end.
void CameraTest::TearDown()
{
    // Follow cameras leave their follow points in the scene, as a scene would until unloaded.
    while (Ref<TolvaEngine::GameObject> point = TolvaEngine::GameObject::Find(Str(Game::Text::kCameraFollowPoint)))
        TolvaEngine::Object::DestroyImmediate(point);
    GameTest::TearDown();
    // The slot is emptied before the manager is destroyed, so it never holds a dangling pointer.
    SetGameManagerByIndex(kPhysicsManagerIndex, nullptr);
    DestroySingleObject(m_Physics);
    SetScreenManager(nullptr);
}

Ref<TolvaEngine::GameObject> CameraTest::NewCameraObject(Vector3 position, bool orthographic, float size)
{
    ::GameObject* go = CreateGameObjectWithComponents("Main Camera", false, {"Transform", "Camera"});
    m_Made.push_back(go->GetInstanceID());
    go->SetTag(kMainCameraTag);
    ::Camera* camera = go->QueryComponent<::Camera>();
    camera->SetOrthographic(orthographic);
    camera->SetOrthographicSize(size);
    Ref<TolvaEngine::GameObject> managed = WrapperOf<TolvaEngine::GameObject>(go);
    managed->get_transform()->set_position(position);
    return managed;
}

Ref<Game::FollowCamera2D> CameraTest::NewFollowCamera(Vector3 position, void (*setUp)(Game::FollowCamera2D&))
{
    Ref<TolvaEngine::GameObject> go = NewCameraObject(position);
    Ref<Game::FollowCamera2D> follow = go->AddComponent<Game::FollowCamera2D>();
    follow->plane = Game::FollowPlane::XY;
    follow->depth = 10.0f;
    // Runs after the plane and depth defaults, so a test's settings can override them.
    if (setUp != nullptr)
        setUp(*follow);
    go->SetActive(true);
    return follow;
}

Ref<TolvaEngine::Transform> CameraTest::NewTarget(const char* name, Vector3 position)
{
    Ref<TolvaEngine::GameObject> go = NewGameObject(name);
    go->get_transform()->set_position(position);
    return go->get_transform();
}

Ref<TolvaEngine::GameObject> CameraTest::NewBoundary(const char* name, int32_t layer, Vector3 position, Vector3 size)
{
    Ref<TolvaEngine::GameObject> go = NewGameObject(name);
    go->set_layer(layer);
    go->get_transform()->set_position(position);
    go->AddComponent<TolvaEngine::BoxCollider>()->set_size(size);
    return go;
}

// End-of-frame work still sees the old time. The clock advances after it, so a coroutine that
// steps here reads the new time on the following Step.
void CameraTest::Step()
{
    // Coroutines waiting for the end of the frame, then the next frame's clock.
    GetDelayedCallManager().Update(kEndOfFrame);
    CameraTestTime::Now() += TestTime::Delta();
    EndFrame();
}
} // namespace GameTests
