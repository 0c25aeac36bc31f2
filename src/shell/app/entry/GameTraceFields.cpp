#include "shell/app/entry/GameTraceFields.h"

#include <map>
#include <vector>

#include "camera/gui/GUITexture.h"
#include "files/scenes/RuntimeScene.h"
#include "files/scenes/RuntimeSceneManager.h"
#include "game/actors/CharacterController2D.h"
#include "objects/gameobject/GameObject.h"
#include "player/time/TimeManager.h"
#include "scriptdata/json/JSONWrite.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "shell/testdriver/FrameTrace.h"
#include "ui/core/Graphic.h"

namespace
{
const char* const kCloneSuffix = "(Clone)";

// The object's character controller script, or null.
const Game::CharacterController2D* FindController(GameObject& object)
{
    for (int i = 0; i < object.GetComponentCount(); ++i)
    {
        Tolva::Component& component = object.GetComponentAtIndex(i);
        if (!component.Is<MonoBehaviour>())
            continue;
        const MonoBehaviour& script = static_cast<const MonoBehaviour&>(component);
        if (script.GetScriptClassName() != "CharacterController2D")
            continue;
        // Script instances are the managed objects themselves.
        const auto* controller = reinterpret_cast<const Game::CharacterController2D*>(script.GetInstance());
        if (controller != nullptr)
            return controller;
    }
    return nullptr;
}

void WriteGrounded(GameObject* object, JSONWrite& out, const char* name)
{
    const Game::CharacterController2D* controller = object != nullptr ? FindController(*object) : nullptr;
    if (controller == nullptr || controller->collisionState.Get() == nullptr)
        return;
    bool grounded = controller->collisionState.Get()->below;
    out.Transfer(grounded, name);
}

// The colour alpha of the object's GUI texture, else of its UI graphic; nothing without either.
void WriteAlpha(GameObject* object, JSONWrite& out, const char* name)
{
    if (object == nullptr)
        return;
    if (const GUITexture* texture = object->QueryComponent<GUITexture>())
    {
        float alpha = texture->GetColor().a;
        out.Transfer(alpha, name);
        return;
    }
    for (int i = 0; i < object->GetComponentCount(); ++i)
    {
        Tolva::Component& component = object->GetComponentAtIndex(i);
        if (!component.Is<MonoBehaviour>())
            continue;
        auto* instance = reinterpret_cast<System::Object*>(static_cast<const MonoBehaviour&>(component).GetInstance());
        cilnat::Ref<System::Object> script(instance);
        if (!cilnat::Is<TolvaEngine::UI::Graphic>(script))
            continue;
        float alpha = static_cast<TolvaEngine::UI::Graphic*>(instance)->get_color().a;
        out.Transfer(alpha, name);
        return;
    }
}

void WriteScripts(GameObject* object, JSONWrite& out, const char* name)
{
    if (object == nullptr)
        return;
    out.TransferNode(name, 0, [&] {
        out.MakeCurrentArray();
        for (int i = 0; i < object->GetComponentCount(); ++i)
        {
            Tolva::Component& component = object->GetComponentAtIndex(i);
            if (!component.Is<MonoBehaviour>())
                continue;
            const MonoBehaviour& script = static_cast<const MonoBehaviour&>(component);
            out.TransferNode("script", 0, [&] {
                core::string className = script.GetScriptClassName();
                bool enabled = script.GetEnabled();
                out.Transfer(className, "class");
                out.Transfer(enabled, "enabled");
            });
        }
    });
}

void WriteTimeScale(GameObject*, JSONWrite& out, const char* name)
{
    TimeManager* time = GetTimeManager();
    if (time == nullptr)
        return;
    float scale = time->GetTimeScale();
    out.Transfer(scale, name);
}

void WriteScene(GameObject*, JSONWrite& out, const char* name)
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManagerPtr();
    RuntimeScene* active = scenes != nullptr ? scenes->GetActiveScene() : nullptr;
    core::string sceneName = active != nullptr ? active->GetName() : core::string();
    out.Transfer(sceneName, name);
}

void WriteClones(GameObject*, JSONWrite& out, const char* name)
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(TypeOf<GameObject>(), objects, true);
    std::map<std::string, int32_t> counts;
    const std::string suffix(kCloneSuffix);
    for (Object* object : objects)
    {
        const std::string objectName(object->GetName());
        if (objectName.size() >= suffix.size() && objectName.compare(objectName.size() - suffix.size(), suffix.size(), suffix) == 0)
            ++counts[objectName];
    }
    out.TransferNode(name, 0, [&] {
        for (auto& [cloneName, count] : counts)
            out.Transfer(count, cloneName.c_str());
    });
}
} // namespace

void RegisterGameTraceFields()
{
    RegisterTraceField("grounded", kTraceObjectField, &WriteGrounded);
    RegisterTraceField("scripts", kTraceObjectField, &WriteScripts);
    RegisterTraceField("alpha", kTraceObjectField, &WriteAlpha);
    RegisterTraceField("timeScale", kTraceFrameField, &WriteTimeScale);
    RegisterTraceField("scene", kTraceFrameField, &WriteScene);
    RegisterTraceField("clones", kTraceFrameField, &WriteClones);
}
