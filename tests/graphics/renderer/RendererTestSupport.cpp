/*
 * Gives the renderer tests two component classes, a list of visibility messages and an update
 * function for the update manager. Initialising the recorder class hooks one callback to both
 * visibility messages, and the callback appends to a single list that tests clear and compare. The
 * update function writes matrices and bounds and counts its refreshes in the renderer. The classes
 * must be registered before objects are made, because components are created by name.
 */
#include "graphics/renderer/RendererTestSupport.h"

#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/TagManager.h"
#include "objects/managers/TagManagerTransfer.h"
#include "objects/messages/MessageHandler.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "objects/transform/Transform.h"
#include "serialize/transfer/TransferUtility.h"

namespace
{
// An unknown message is written as "?" and a component without a game object leaves the part after
// the colon empty, so neither case drops an entry.
void RecordVisibility(Object* receiver, int messageID, MessageData&)
{
    const MessageIdentifier* message = GetMessageHandler().GetMessageByID(messageID);
    const GameObject* go = static_cast<Tolva::Component*>(receiver)->GetGameObjectPtr();
    VisibilityMessages().push_back(std::string(message != nullptr ? message->messageName : "?") + ":" +
                                   (go != nullptr ? go->GetName() : ""));
}

void VisibilityRecorderClassInit()
{
    GetMessageHandler().RegisterMessageCallback(TypeOf<VisibilityRecorder>(), kOnBecameVisible, &RecordVisibility, nullptr);
    GetMessageHandler().RegisterMessageCallback(TypeOf<VisibilityRecorder>(), kOnBecameInvisible, &RecordVisibility, nullptr);
}
} // namespace

void TestRenderer::RegisterClass()
{
    RegisterObjectClass<TestRenderer>(ObjectClassDescription{"TestRenderer", "", 90150, false, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(TestRenderer)

void VisibilityRecorder::RegisterClass()
{
    RegisterObjectClass<VisibilityRecorder>(
        ObjectClassDescription{"VisibilityRecorder", "", 90151, false, false, &VisibilityRecorderClassInit, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(VisibilityRecorder)

std::vector<std::string>& VisibilityMessages()
{
    static std::vector<std::string> messages;
    return messages;
}

void RegisterRendererTestClasses()
{
    TestRenderer::RegisterClass();
    VisibilityRecorder::RegisterClass();
}

// Entries without a transform, game object or test renderer are skipped.
void UpdateTestRenderers(RendererUpdateJobData* data, uint32_t, const TransformAccess* transforms, uint64_t, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        Transform* transform = transforms[i].hierarchy->transforms[transforms[i].index];
        GameObject* go = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        TestRenderer* renderer = go != nullptr ? go->QueryComponent<TestRenderer>() : nullptr;
        if (renderer == nullptr)
            continue;
        const Matrix4x4f matrix = transform->GetLocalToWorldMatrix();
        RendererTransformInfo& info = renderer->GetWritableTransformInfo();
        if (renderer->GetTransformFrameStamp() != data->frameIndex)
        {
            // Runs once per frame and renderer, so two moves in one frame, y 0 to 1 to 2, still
            // leave 0 as the previous position. At stamp -1 there is no earlier matrix, and the
            // current one is used so that no motion appears.
            info.previousWorldMatrix = renderer->GetTransformFrameStamp() == -1 ? matrix : info.worldMatrix;
            renderer->SetTransformFrameStamp(data->frameIndex);
        }
        info.worldMatrix = matrix;
        AABB bounds;
        bounds.center = transform->GetPosition();
        bounds.extent = Vector3f(0.5f, 0.5f, 0.5f);
        info.worldBounds = bounds;
        // The handle is -1 when a renderer outside the scene is updated on its own.
        data->BoundsOf(renderer->GetSceneHandle()) = bounds;
        ++renderer->refreshed;
    }
}

GameObject* MakeRendererObject(const char* name, const std::vector<std::string>& components)
{
    // The Transform goes first, so named components start at index 1.
    std::vector<std::string> all = {"Transform"};
    all.insert(all.end(), components.begin(), components.end());
    return CreateGameObjectWithComponents(name, true, all);
}

TestRenderer* RendererOf(GameObject& go) { return go.QueryComponent<TestRenderer>(); }

void DestroyRendererObject(GameObject* go)
{
    if (go != nullptr)
        DestroyObjectChecked(go, true);
}

