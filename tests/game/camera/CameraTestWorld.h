#pragma once
// The camera scripts' in-process world: the game test world with an 800 x 400 screen, the 3D
// physics manager for the boundary rays, a main camera built natively (orthographic, size 5,
// at (0, 0, -10) unless a test says otherwise) and the frame steps of the player loop.
#include "GameTestWorld.h"

#include "api/components/Camera.h"
#include "api/transforms/Transform.h"
#include "game/camera/FollowCamera2D.h"

class PhysicsManager;

namespace GameTests
{
// Time.smoothDeltaTime and Time.time of this world.
struct CameraTestTime
{
    static float& Smooth();
    static float& Now();
};

class CameraTest : public GameTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An inactive main camera: scripts added to it wake when it is activated.
    Ref<TolvaEngine::GameObject> NewCameraObject(Vector3 position, bool orthographic = true, float size = 5.0f);
    // A follow camera in the XY plane at depth 10 on a new main camera, with the settings made
    // before it wakes.
    Ref<Game::FollowCamera2D> NewFollowCamera(Vector3 position, void (*setUp)(Game::FollowCamera2D&) = nullptr);
    Ref<TolvaEngine::Transform> NewTarget(const char* name, Vector3 position);
    // A 3D box collider on the layer, as boundaries are.
    Ref<TolvaEngine::GameObject> NewBoundary(const char* name, int32_t layer, Vector3 position, Vector3 size);
    // Ends the frame and advances the clocks by the frame time (coroutine waits come due).
    void Step();
    static Vector3 At(const Ref<TolvaEngine::Component>& c) { return c->get_transform()->get_position(); }
    // Whether the clock has reached `seconds`, within its float steps.
    static bool AtOrAfter(float seconds) { return CameraTestTime::Now() >= seconds - 1e-5f; }

private:
    PhysicsManager* m_Physics = nullptr;
};
} // namespace GameTests
