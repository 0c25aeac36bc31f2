#include "shell/app/entry/GameTraceFields.h"

#include <map>
#include <vector>

#include "camera/gui/GUITexture.h"
#include "files/scenes/RuntimeScene.h"
#include "files/scenes/RuntimeSceneManager.h"
#include "game/actors/CharacterController2D.h"
#include "game/actors/Damageable.h"
#include "game/actors/EnemyHealth.h"
#include "objects/gameobject/GameObject.h"
#include "player/time/TimeManager.h"
#include "scriptdata/json/JSONWrite.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "shell/testdriver/FrameTrace.h"
#include "ui/core/Graphic.h"
#include "ui/core/Image.h"

namespace
{
const char* const kCloneSuffix = "(Clone)";

// The object's first script of the class, or null.
template<class Script>
const Script* FindScript(GameObject* object, const char* className)
{
    if (object == nullptr)
        return nullptr;
    for (int i = 0; i < object->GetComponentCount(); ++i)
    {
        Tolva::Component& component = object->GetComponentAtIndex(i);
        if (!component.Is<MonoBehaviour>())
            continue;
        const MonoBehaviour& script = static_cast<const MonoBehaviour&>(component);
        if (script.GetScriptClassName() != className)
            continue;
        // Script instances are the managed objects themselves.
        if (const auto* instance = reinterpret_cast<const Script*>(script.GetInstance()))
            return instance;
    }
    return nullptr;
}

void WriteGrounded(GameObject* object, JSONWrite& out, const char* name)
{
    const auto* controller = FindScript<Game::CharacterController2D>(object, "CharacterController2D");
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

void WriteHealth(GameObject* object, JSONWrite& out, const char* name)
{
    if (const auto* damageable = FindScript<Game::Damageable>(object, "Damageable"))
    {
        float health = damageable->health;
        out.Transfer(health, name);
    }
}

void WriteHitPoints(GameObject* object, JSONWrite& out, const char* name)
{
    if (const auto* enemy = FindScript<Game::EnemyHealth>(object, "EnemyHealth"))
    {
        int32_t hitPoints = enemy->hitPoints;
        out.Transfer(hitPoints, name);
    }
}

// The fill of the object's UI image; nothing without one.
void WriteFillAmount(GameObject* object, JSONWrite& out, const char* name)
{
    if (object == nullptr)
        return;
    for (int i = 0; i < object->GetComponentCount(); ++i)
    {
        Tolva::Component& component = object->GetComponentAtIndex(i);
        if (!component.Is<MonoBehaviour>())
            continue;
        auto* instance = reinterpret_cast<System::Object*>(static_cast<const MonoBehaviour&>(component).GetInstance());
        if (!cilnat::Is<TolvaEngine::UI::Image>(cilnat::Ref<System::Object>(instance)))
            continue;
        float fill = static_cast<TolvaEngine::UI::Image*>(instance)->get_fillAmount();
        out.Transfer(fill, name);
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
    RegisterTraceField("health", kTraceObjectField, &WriteHealth);
    RegisterTraceField("hitPoints", kTraceObjectField, &WriteHitPoints);
    RegisterTraceField("fillAmount", kTraceObjectField, &WriteFillAmount);
    RegisterTraceField("timeScale", kTraceFrameField, &WriteTimeScale);
    RegisterTraceField("scene", kTraceFrameField, &WriteScene);
    RegisterTraceField("clones", kTraceFrameField, &WriteClones);
}
