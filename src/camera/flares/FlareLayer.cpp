/*
 * Registers the flare layer class and, as the layer enters or leaves its manager, lists or unlists
 * the Camera found on the same game object.
 */
#include "camera/flares/FlareLayer.h"

#include "camera/camera/Camera.h"
#include "camera/flares/FlareManager.h"
#include "objects/gameobject/GameObject.h"
#include "objects/transfer/ObjectTransfer.h"

void FlareLayer::RegisterClass()
{
    ObjectClassDescription description{"FlareLayer", "", kFlareLayerClassID, false, false, nullptr, nullptr, nullptr};
    description.module = "Core";
    RegisterObjectClass<FlareLayer>(description);
}

void FlareLayer::AddToManager()
{
    GameObject* go = GetGameObjectPtr();
    // Without a game object or a Camera on it, the layer lists nothing.
    if (Camera* camera = go != nullptr ? go->QueryComponent<Camera>() : nullptr)
        FlareManager::Get().AddCamera(*camera);
}

void FlareLayer::RemoveFromManager()
{
    GameObject* go = GetGameObjectPtr();
    if (Camera* camera = go != nullptr ? go->QueryComponent<Camera>() : nullptr)
        FlareManager::Get().RemoveCamera(*camera);
}

TOLVA_INSTANTIATE_OBJECT_TRANSFER(FlareLayer)
TOLVA_IMPLEMENT_OBJECT_TRANSFER(FlareLayer)
