#pragma once
// The object model with the 3D physics classes (whose class initialisation starts the kit)
// and the physics module's interfaces, and a PhysicsManager made as a new one is.
#include <gtest/gtest.h>

#include "graphics/mesh/Mesh.h"
#include "graphics/renderer/MeshFilter.h"
#include "graphics/renderer/MeshRenderer.h"
#include "objects/base/ObjectModel.h"
#include "objects/messages/MessageHandler.h"
#include "physics/PhysicsMessageRecorder.h"
#include "physics/init/RegisterPhysicsClasses.h"
#include "physics/settings/PhysicsManager.h"
#include "physics/setup/PhysicsModule.h"
#include "player/time/TimeManager.h"

namespace physicstest
{
class PhysicsEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        InitializeObjectModel([] {
            RegisterPhysicsClasses();
            Mesh::RegisterClass();
            // A box fitted to a statically batched renderer warns.
            Renderer::RegisterClass();
            MeshRenderer::RegisterClass();
            // A mesh collider takes the mesh its GameObject's filter shows.
            MeshFilter::RegisterClass();
            // The controller reads the fixed-step clock.
            TimeManager::RegisterClass();
            PhysicsMessageRecorder::RegisterWithHandlers();
        });
        // The classes start the kit; the module interfaces come with the "Physics" module.
        InstallPhysicsModuleInterfaces();
        PhysicsMessageRecorder::RegisterHandlers();
        GetMessageHandler().ResolveCallbacks();
    }
    void TearDown() override
    {
        RemovePhysicsModuleInterfaces();
        CleanupObjectModel();
    }
};

struct ManagerObject
{
    ManagerObject()
        : manager(static_cast<PhysicsManager*>(Object::Produce(TypeOf<PhysicsManager>(), TypeOf<PhysicsManager>(), 0,
                                                               kMemTest, kCreateObjectDefault)))
    {
        manager->Reset();
    }
    ~ManagerObject() { DestroySingleObject(manager); }
    ManagerObject(const ManagerObject&) = delete;
    ManagerObject& operator=(const ManagerObject&) = delete;
    PhysicsManager* operator->() { return manager; }
    PhysicsManager* manager;
};
} // namespace physicstest
