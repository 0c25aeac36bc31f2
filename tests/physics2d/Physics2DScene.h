/*
 * Sets up a fresh 2D physics manager, world and settings object around each test and takes them
 * down again. SetUp makes the manager and its world first, then registers the settings as a game
 * manager and marks the game world as running. Objects made through MakeObject are remembered by
 * instance ID, and TearDown destroys those that still exist before the manager goes. Received
 * messages collect in a list outside the fixture, which is cleared at both ends so that no test
 * sees another's messages.
 */
#pragma once
// A 2D world with its settings for tests that build scenes with the object model: objects,
// bodies and colliders are made through the component rules and destroyed afterwards.
#include <gtest/gtest.h>

#include <vector>

#include "objects/base/Object.h"
#include "objects/base/ObjectModel.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/GameManager.h"
#include "objects/transform/Transform.h"
#include "physics2d/bodies/Rigidbody2D.h"
#include "physics2d/contacts/ContactRecorder2D.h"
#include "physics2d/settings/Physics2DSettings.h"
#include "physics2d/world/PhysicsManager2D.h"

class Physics2DScene : public testing::Test
{
protected:
    void SetUp() override
    {
        CreatePhysicsManager2D();
        manager = GetPhysicsManager2D();
        manager->CreateWorld(Vector2f(0.0f, -9.81f));
        settings = static_cast<Physics2DSettings*>(
            Object::Produce(TypeOf<Physics2DSettings>(), TypeOf<Physics2DSettings>(), 0, kMemTest, kCreateObjectDefault));
        settings->Reset();
        SetGameManagerByIndex(kPhysics2DSettingsIndex, settings);
        SetIsGameWorldRunning(true);
        ReceivedMessages2D().clear();
    }
    void TearDown() override
    {
        // Newest first, so children made after their parent go before it. The ID lookup skips
        // objects that a test, or an earlier destruction, has already removed.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            if (Object* o = PPtrToObject(*it))
                DestroyObjectChecked(o);
        DestroyPhysicsManager2D();
        // The slot is emptied before the settings are destroyed, so it never holds a dangling
        // pointer.
        SetGameManagerByIndex(kPhysics2DSettingsIndex, nullptr);
        DestroySingleObject(settings);
        SetIsGameWorldRunning(false);
        ReceivedMessages2D().clear();
    }

    GameObject* MakeObject(const char* name, const Vector3f& position, Transform* parent = nullptr)
    {
        GameObject* go = CreateGameObjectWithComponents(name, true, {"Transform"});
        objects.push_back(go->GetInstanceID());
        Transform* t = go->QueryComponent<Transform>();
        if (parent != nullptr)
            t->SetParent(parent);
        // Set after the parent, so the position is applied with the parent already in place.
        t->SetPosition(position);
        return go;
    }
    template<class T>
    T* Add(GameObject& go)
    {
        return static_cast<T*>(AddComponentUnchecked(go, TypeOf<T>()));
    }
    Rigidbody2D* AddBody(GameObject& go, int32_t type = Rigidbody2D::kDynamic)
    {
        Rigidbody2D* body = Add<Rigidbody2D>(go);
        body->SetBodyType(type, false);
        return body;
    }
    static Transform& TransformOf(GameObject& go) { return *go.QueryComponent<Transform>(); }
    void Step(int count = 1)
    {
        // A failed ASSERT_TRUE leaves only this helper: the remaining steps are skipped, but the
        // calling test goes on.
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(manager->Simulate(0.02f));
    }
    // The messages received since the last call.
    std::vector<ReceivedMessage2D> TakeMessages()
    {
        std::vector<ReceivedMessage2D> out;
        // Swapping with an empty vector hands over the messages and clears the shared list in one
        // move.
        out.swap(ReceivedMessages2D());
        return out;
    }

    PhysicsManager2D* manager = nullptr;
    Physics2DSettings* settings = nullptr;
    std::vector<int32_t> objects;
};
