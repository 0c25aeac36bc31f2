#include "CameraFrameTestSupport.h"

#include "objects/messages/MessageHandler.h"
#include "objects/transfer/ObjectTransfer.h"

namespace cameratest
{
void RecordMessage(Object* receiver, int messageID, MessageData&)
{
    const MessageIdentifier* message = GetMessageHandler().GetMessageByID(messageID);
    // The unchecked cast holds because this callback is registered for CameraEventRecorder alone,
    // which is a Component.
    GameObject* go = static_cast<Tolva::Component*>(receiver)->GetGameObjectPtr();
    const std::string name = message != nullptr ? message->messageName : "?";
    CameraEventLog().push_back(name + ":" + (go != nullptr ? go->GetName() : ""));
    if (CameraEventHook() && go != nullptr)
        CameraEventHook()(name, *go);
}

void CameraEventRecorderClassInit()
{
    // One callback serves all four messages; the message ID it receives tells them apart.
    for (MessageIdentifier* message : {&kOnPreCull, &kOnPreRender, &kOnPostRender, &kOnWillRenderObject})
        GetMessageHandler().RegisterMessageCallback(TypeOf<CameraEventRecorder>(), *message, &RecordMessage, nullptr);
}

void RegisterCameraTestClasses()
{
    CameraEventRecorder::RegisterClass();
}

std::vector<std::string>& CameraEventLog()
{
    static std::vector<std::string> log;
    return log;
}

std::function<void(const std::string&, GameObject&)>& CameraEventHook()
{
    static std::function<void(const std::string&, GameObject&)> hook;
    return hook;
}

void RecordingScriptEvents::Record(const char* event, Camera& camera)
{
    const GameObject* go = camera.GetGameObjectPtr();
    CameraEventLog().push_back(std::string(event) + ":" + (go != nullptr ? go->GetName() : ""));
}

void RecordingScriptEvents::CallOnRenderObject(Behaviour& behaviour)
{
    const GameObject* go = behaviour.GetGameObjectPtr();
    CameraEventLog().push_back(std::string("OnRenderObject:") + (go != nullptr ? go->GetName() : ""));
    if (onRenderObject)
        onRenderObject(behaviour);
}

void RecordingScriptEvents::DoRenderLoop(Object& asset, Camera* const* cameras, int32_t count, void* context)
{
    CameraEventLog().push_back("DoRenderLoop:" + std::to_string(count));
    if (onRenderLoop)
        onRenderLoop(asset, cameras, count, context);
}

void RecordingScriptEvents::AddImageFilters(GameObject& gameObject)
{
    imageFilterObjects.push_back(gameObject.GetName());
}

void RecordingPerform::Perform(Camera* camera, int32_t renderingPath, CullResults*)
{
    // A null camera is still logged, with an empty name (path 1 gives "Perform::1"), but the hook,
    // which takes a reference, is skipped.
    const GameObject* go = camera != nullptr ? camera->GetGameObjectPtr() : nullptr;
    CameraEventLog().push_back("Perform:" + std::string(go != nullptr ? go->GetName() : "") + ":" +
                               std::to_string(renderingPath));
    if (hook && camera != nullptr)
        hook(*camera);
}
} // namespace cameratest

void CameraEventRecorder::RegisterClass()
{
    RegisterObjectClass<CameraEventRecorder>(ObjectClassDescription{"CameraEventRecorder", "", 90160, false, false,
                                                                    &cameratest::CameraEventRecorderClassInit, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(CameraEventRecorder)
