/*
 * Turns live game and engine state into named JSON values for the trace of a test run.
 * RegisterGameTraceFields ties each writer to a field name and marks it as a field of a traced
 * object or of the whole frame. The object writers look for a script or component on the object
 * they are given, copy its members into locals and transfer them; the frame writers ignore the
 * object and start from singletons, managers or a search over loaded objects. A writer that
 * doesn't find its source mostly leaves its key out, so a missing key differs from a zero or
 * false. Nothing is kept between calls, so each value is the one at the moment of writing.
 */
#include "shell/app/entry/GameTraceFields.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <vector>

#include "audio/mixer/AudioMixer.h"
#include "audio/mixer/AudioMixerConstant.h"
#include "audio/mixer/AudioMixerRuntime.h"
#include "camera/gui/GUITexture.h"
#include "files/scenes/RuntimeScene.h"
#include "files/scenes/RuntimeSceneManager.h"
#include "game/actors/CharacterController2D.h"
#include "game/input/TouchButtons.h"
#include "cilnat/Runtime.h"
#include "inputmap/InputMap.h"
#include "game/actors/Damageable.h"
#include "game/actors/PlayerController.h"
#include "game/actors/EnemyHealth.h"
#include "game/actors/SideEntryBoss.h"
#include "game/actors/StagedBoss.h"
#include "game/actors/WaypointBoss.h"
#include "game/actors/StompBoss.h"
#include "game/flow/GameFlowManager.h"
#include "game/flow/LevelManager.h"
#include "game/progress/GameProgressManager.h"
#include "game/progress/PersistentSaveManager.h"
#include "game/util/GameText.h"
#include "game/actors/PlayerController.h"
#include "objects/gameobject/GameObject.h"
#include "objects/transform/Transform.h"
#include "player/time/TimeManager.h"
#include "scriptdata/json/JSONWrite.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "shell/testdriver/FrameTrace.h"
#include "ui/core/Graphic.h"
#include "ui/controls/Slider.h"
#include "ui/controls/Toggle.h"
#include "ui/core/Image.h"
#include "ui/core/Text.h"

namespace
{
const char* const kCloneSuffix = "(Clone)";

// The object's first script of one of the classes, as that script's class, or null.
template<class T>
const T* FindScript(GameObject& object, std::initializer_list<const char*> classNames)
{
    // Component order decides which script is first, not the order of classNames. Names are
    // compared for equality, so a script of a derived class with another name is not found.
    for (int i = 0; i < object.GetComponentCount(); ++i)
    {
        Tolva::Component& component = object.GetComponentAtIndex(i);
        if (!component.Is<MonoBehaviour>())
            continue;
        const MonoBehaviour& script = static_cast<const MonoBehaviour&>(component);
        const core::string className = script.GetScriptClassName();
        for (const char* name : classNames)
            // Script instances are the managed objects themselves.
            if (className == name && script.GetInstance() != nullptr)
                return reinterpret_cast<const T*>(script.GetInstance());
    }
    return nullptr;
}

// The object's first script of the class, or null (also for no object).
template<class T>
const T* FindScript(GameObject* object, const char* className)
{
    // The braces make a one-name list, which selects the overload above; the null test has to come
    // first because that overload takes a reference.
    return object != nullptr ? FindScript<T>(*object, {className}) : nullptr;
}

void WriteGrounded(GameObject* object, JSONWrite& out, const char* name)
{
    // A controller whose collision state is still null is treated like no controller: the key is
    // left out instead of being written as false.
    const auto* controller = FindScript<Game::CharacterController2D>(object, "CharacterController2D");
    if (controller == nullptr || controller->collisionState.Get() == nullptr)
        return;
    // The flag is copied into a local first, as in the other writers, so Transfer gets no
    // reference into the script object itself.
    bool grounded = controller->collisionState.Get()->below;
    out.Transfer(grounded, name);
}

void WritePressed(GameObject* object, JSONWrite& out, const char* name)
{
    // Both button classes are read through PairedTouchButton, so the pressed member must sit in
    // that shared type. If an object carried one of each, the earlier component would be the one
    // written.
    const auto* button = object != nullptr ? FindScript<Game::PairedTouchButton>(*object, {"PairedTouchButtonA", "PairedTouchButtonB"}) : nullptr;
    if (button == nullptr)
        return;
    bool pressed = button->pressed;
    out.Transfer(pressed, name);
}

void WriteHeld(GameObject* object, JSONWrite& out, const char* name)
{
    // This calls the list form of FindScript, which needs an object, hence the null test here.
    const auto* target = object != nullptr ? FindScript<Game::HeldTouchTarget>(*object, {"HeldTouchTarget"}) : nullptr;
    if (target == nullptr)
        return;
    bool held = target->held;
    out.Transfer(held, name);
}

// A button's value; a value callback that raises is reported and reads as false.
bool ButtonValue(const inputmap::CustomController& controller, int32_t index)
{
    try
    {
        // The callback behind a button can run script code. Catching its exception here keeps the
        // button's place in the array, so the values after it stay at their own indices. C++
        // exceptions of other types still pass through.
        return controller.GetButtonValue(index);
    }
    catch (const cilnat::CilnatExceptionWrapper& raised)
    {
        cilnat::LogUnhandledException(raised.GetException());
        return false;
    }
}

// Every kit controller by name, with its button values in button order.
void WriteInputKit(GameObject*, JSONWrite& out, const char* name)
{
    // The result is one object with a key per controller and an array under each, such as "Pad":
    // [false, true] for two buttons with the second one down. Controllers of different players sit
    // side by side, with no level for the player.
    out.TransferNode(name, 0, [&] {
        for (const inputmap::Player* player : inputmap::Kit::Players())
            for (const inputmap::CustomController* controller : player->Controllers())
                out.TransferNode(controller->Name().c_str(), 0, [&] {
                    // Marked as an array before the loop, so that a controller with no buttons
                    // still gives an array.
                    out.MakeCurrentArray();
                    bool value = false;
                    for (int32_t i = 0; i < controller->ButtonCount(); ++i)
                    {
                        value = ButtonValue(*controller, i);
                        out.Transfer(value, "data");
                    }
                });
    });
}

// The colour alpha of the object's GUI texture, else of its UI graphic; nothing without either.
void WriteAlpha(GameObject* object, JSONWrite& out, const char* name)
{
    if (object == nullptr)
        return;
    // The GUI texture wins: when the object has one, its scripts are not looked at, and a UI
    // graphic on the same object is not written.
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
        // This tests the managed type rather than the class name that FindScript compares, so
        // scripts of different classes match as long as they are graphics.
        if (!cilnat::Is<TolvaEngine::UI::Graphic>(script))
            continue;
        float alpha = static_cast<TolvaEngine::UI::Graphic*>(instance)->get_color().a;
        out.Transfer(alpha, name);
        // Stops at the first graphic, so the key is written once even if the object has several.
        return;
    }
}

void WriteHealth(GameObject* object, JSONWrite& out, const char* name)
{
    // This is the float health of a Damageable script. The player's own integer health is a
    // different member, which WritePlayer puts inside its node.
    if (const auto* damageable = FindScript<Game::Damageable>(object, "Damageable"))
    {
        float health = damageable->health;
        out.Transfer(health, name);
    }
}

void WriteHitPoints(GameObject* object, JSONWrite& out, const char* name)
{
    // Independent of WriteHealth: an object with both scripts can give both fields, here as an
    // integer.
    if (const auto* enemy = FindScript<Game::EnemyHealth>(object, "EnemyHealth"))
    {
        int32_t hitPoints = enemy->hitPoints;
        out.Transfer(hitPoints, name);
    }
}

// The phase of the object's side-entry, waypoint or stomp boss, else the stage of its staged boss.
void WriteBossPhase(GameObject* object, JSONWrite& out, const char* name)
{
    // The tests run in the order side-entry, staged, waypoint, stomp, and the first hit ends the
    // chain. An object with two of these scripts therefore writes one value, under one key.
    if (const auto* boss = FindScript<Game::SideEntryBoss>(object, "SideEntryBoss"))
    {
        int32_t phase = boss->phase;
        out.Transfer(phase, name);
    }
    else if (const auto* staged = FindScript<Game::StagedBoss>(object, "StagedBoss"))
    {
        // The stage goes out under the same key as a phase, so a reader of the trace needs the
        // "scripts" field, or knowledge of the object, to tell which of the two it is.
        int32_t stage = staged->stage;
        out.Transfer(stage, name);
    }
    else if (const auto* flying = FindScript<Game::WaypointBoss>(object, "WaypointBoss"))
    {
        int32_t phase = flying->phase;
        out.Transfer(phase, name);
    }
    else if (const auto* stomping = FindScript<Game::StompBoss>(object, "StompBoss"))
    {
        int32_t phase = stomping->phase;
        out.Transfer(phase, name);
    }
}

// How many child transforms the object has.
void WriteChildren(GameObject* object, JSONWrite& out, const char* name)
{
    const Transform* transform = object != nullptr ? object->QueryTransform() : nullptr;
    if (transform == nullptr)
        return;
    // An object with a transform but no children writes 0; the key is missing just when there is
    // no object or no transform.
    int32_t children = transform->GetChildrenCount();
    out.Transfer(children, name);
}

// The waypoint boss's current waypoint; nothing on other objects.
void WriteWaypointIndex(GameObject* object, JSONWrite& out, const char* name)
{
    // WriteBossPhase reads the phase from this same script, so a waypoint boss can be traced under
    // both fields.
    if (const auto* boss = FindScript<Game::WaypointBoss>(object, "WaypointBoss"))
    {
        int32_t index = boss->waypointIndex;
        out.Transfer(index, name);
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
        // The first image in component order decides, by the same walk that FirstScriptOf makes
        // below. The type test must pass before the cast, since other scripts on the object have
        // no fill to read.
        if (!cilnat::Is<TolvaEngine::UI::Image>(cilnat::Ref<System::Object>(instance)))
            continue;
        float fill = static_cast<TolvaEngine::UI::Image*>(instance)->get_fillAmount();
        out.Transfer(fill, name);
        return;
    }
}

// The object's first script that is a T (a UI library class), or null.
template<class T>
T* FirstScriptOf(GameObject* object)
{
    if (object == nullptr)
        return nullptr;
    for (int i = 0; i < object->GetComponentCount(); ++i)
    {
        Tolva::Component& component = object->GetComponentAtIndex(i);
        if (!component.Is<MonoBehaviour>())
            continue;
        // The instance is viewed as a plain managed object until the type test passes, which is
        // what makes the cast to T valid. Derived classes of T match too.
        auto* instance = reinterpret_cast<System::Object*>(static_cast<const MonoBehaviour&>(component).GetInstance());
        if (cilnat::Is<T>(cilnat::Ref<System::Object>(instance)))
            return static_cast<T*>(instance);
    }
    return nullptr;
}

// A null string becomes an empty one, so the trace doesn't tell the two apart.
std::string Utf8(const cilnat::Ref<System::String>& text) { return text != nullptr ? text->ToUtf8() : std::string(); }

void WriteText(GameObject* object, JSONWrite& out, const char* name)
{
    // An image or slider on the same object doesn't get in the way, because the search goes on
    // until a script is a Text. A Text with a null string still writes its key, with an empty
    // value.
    if (TolvaEngine::UI::Text* text = FirstScriptOf<TolvaEngine::UI::Text>(object))
    {
        core::string shown = Utf8(text->get_text());
        out.Transfer(shown, name);
    }
}

void WriteSliderValue(GameObject* object, JSONWrite& out, const char* name)
{
    if (TolvaEngine::UI::Slider* slider = FirstScriptOf<TolvaEngine::UI::Slider>(object))
    {
        // Written as the getter gives it, not scaled to the slider's range.
        float value = slider->get_value();
        out.Transfer(value, name);
    }
}

void WriteToggleOn(GameObject* object, JSONWrite& out, const char* name)
{
    // False in the trace means a toggle that is off; an object without a toggle has no key.
    if (TolvaEngine::UI::Toggle* toggle = FirstScriptOf<TolvaEngine::UI::Toggle>(object))
    {
        bool on = toggle->get_isOn();
        out.Transfer(on, name);
    }
}

// The name of the sprite the object's UI image shows; empty for none.
void WriteImageSprite(GameObject* object, JSONWrite& out, const char* name)
{
    if (TolvaEngine::UI::Image* image = FirstScriptOf<TolvaEngine::UI::Image>(object))
    {
        cilnat::Ref<TolvaEngine::Sprite> sprite = image->get_sprite();
        // The key is written even without a sprite, so an image that shows none can be told from
        // an object that has no image.
        core::string spriteName = sprite != nullptr ? Utf8(sprite->get_name()) : std::string();
        out.Transfer(spriteName, name);
    }
}

void WriteNumbers(JSONWrite& out, const char* name, const cilnat::Ref<cilnat::Array<int32_t>>& numbers)
{
    // The node is opened whether or not the array exists, so null and empty both give an empty
    // array and the key stays in place for the reader.
    out.TransferNode(name, 0, [&] {
        out.MakeCurrentArray();
        // The null test is part of the loop condition and comes before Length(), so a null array
        // ends the loop before its first step.
        for (int32_t i = 0; numbers != nullptr && i < numbers->Length(); ++i)
        {
            int32_t number = (*numbers)[i];
            out.Transfer(number, "data");
        }
    });
}

// The flow manager's progress; nothing while there is none.
void WriteFlow(GameObject*, JSONWrite& out, const char* name)
{
    // The static is read once and this reference serves the whole node, so all the values come
    // from the same manager.
    cilnat::Ref<Game::GameFlowManager> flow = Game::GameFlowManager::Instance;
    if (flow == nullptr)
        return;
    out.TransferNode(name, 0, [&] {
        int32_t coins = flow->coins;
        int32_t progressLevel = flow->progressLevel;
        int32_t reachedStage = flow->reachedStage;
        // Just the number of weapons is written, with 0 for a missing collection; their levels are
        // in "weaponLevels".
        int32_t weapons = flow->weapons != nullptr ? flow->weapons->Count() : 0;
        out.Transfer(coins, "coins");
        out.Transfer(progressLevel, "progressLevel");
        WriteNumbers(out, "weaponLevels", flow->weaponLevels);
        out.Transfer(weapons, "weapons");
        out.TransferNode("completed", 0, [&] {
            out.MakeCurrentArray();
            // Tested after the node has become an array, so a missing dictionary gives an empty
            // "completed" instead of no key.
            if (flow->levelCompleted == nullptr)
                return;
            // Entries whose value is false are dropped and the rest are listed by key: with A true
            // and B false the array holds just A. The order is that of the dictionary, not sorted.
            for (auto entry : *flow->levelCompleted)
                if (entry.Value)
                {
                    core::string level = Utf8(entry.Key);
                    out.Transfer(level, "data");
                }
        });
        out.Transfer(reachedStage, "reachedStage");
    });
}

// The level manager's countdown, pause, goal and the total its results show.
void WriteLevel(GameObject* object, JSONWrite& out, const char* name)
{
    // Looks on the traced object itself, unlike TracedLevelManager, which the frame fields use to
    // search all loaded scripts.
    const auto* level = FindScript<Game::LevelManager>(object, "LevelManager");
    if (level == nullptr)
        return;
    out.TransferNode(name, 0, [&] {
        float timeLeft = level->timeLeft;
        bool paused = level->paused;
        bool goalReached = level->goalReached;
        int32_t totalShown = level->totalShown;
        out.Transfer(timeLeft, "timeLeft");
        out.Transfer(paused, "paused");
        out.Transfer(goalReached, "goalReached");
        out.Transfer(totalShown, "totalShown");
    });
}

// The object's progress manager's map and item progress, with the save manager's counters.
void WriteProgress(GameObject* object, JSONWrite& out, const char* name)
{
    const auto* progress = FindScript<Game::GameProgressManager>(object, "GameProgressManager");
    if (progress == nullptr)
        return;
    // The save manager is a singleton apart from the traced object and may be missing while the
    // progress manager exists. Both counters are then written as 0, so a 0 here can also mean that
    // there is no save manager.
    cilnat::Ref<Game::PersistentSaveManager> saves = Game::PersistentSaveManager::instance;
    out.TransferNode(name, 0, [&] {
        int32_t first = saves != nullptr ? saves->firstCounter : 0;
        int32_t second = saves != nullptr ? saves->secondCounter : 0;
        int32_t map = progress->mapCounter;
        out.Transfer(first, "firstCounter");
        out.Transfer(second, "secondCounter");
        WriteNumbers(out, "itemLevels", progress->itemLevels);
        out.TransferNode("progressTable", 0, [&] {
            out.MakeCurrentArray();
            const cilnat::Ref<Game::GameProgressManager::Table>& table = progress->progressTable;
            // The two-dimensional table is flattened row by row, and its dimensions are not
            // written. With 2 rows of 3 columns, cell (1, 0) lands at index 1 * 3 + 0 = 3. A null
            // table fails the outer condition first, so the inner loop never reaches it.
            for (int32_t row = 0; table != nullptr && row < table->GetLength(0); ++row)
                for (int32_t column = 0; column < table->GetLength(1); ++column)
                {
                    int32_t cell = (*table)(row, column);
                    out.Transfer(cell, "data");
                }
        });
        WriteNumbers(out, "stageProgress", progress->stageProgress);
        out.Transfer(map, "mapCounter");
    });
}

// The player's health, whether hazards hurt it, its input lock, movement factor, dash and weapon.
void WritePlayer(GameObject* object, JSONWrite& out, const char* name)
{
    const auto* player = FindScript<Game::PlayerController>(object, "PlayerController");
    if (player == nullptr)
        return;
    // The values sit in a node of their own, so "health" here doesn't clash with the field of that
    // name that WriteHealth writes for a Damageable on the same object.
    out.TransferNode(name, 0, [&] {
        int32_t health = player->health;
        bool vulnerable = player->vulnerable;
        float lockTimer = player->lockTimer;
        bool inputLocked = player->inputLocked;
        float moveInput = player->moveInput;
        bool dashing = player->dashing;
        int32_t weaponIndex = player->weaponIndex;
        out.Transfer(health, "health");
        out.Transfer(vulnerable, "vulnerable");
        out.Transfer(lockTimer, "lockTimer");
        out.Transfer(inputLocked, "inputLocked");
        out.Transfer(moveInput, "moveInput");
        out.Transfer(dashing, "dashing");
        out.Transfer(weaponIndex, "weaponIndex");
    });
}

void WriteScripts(GameObject* object, JSONWrite& out, const char* name)
{
    if (object == nullptr)
        return;
    out.TransferNode(name, 0, [&] {
        out.MakeCurrentArray();
        // Lists scripts in component order and, unlike FindScript, includes those without a
        // managed instance. An object with no scripts gives an empty array, while no object at all
        // gives no key.
        for (int i = 0; i < object->GetComponentCount(); ++i)
        {
            Tolva::Component& component = object->GetComponentAtIndex(i);
            if (!component.Is<MonoBehaviour>())
                continue;
            const MonoBehaviour& script = static_cast<const MonoBehaviour&>(component);
            out.TransferNode("script", 0, [&] {
                core::string className = script.GetScriptClassName();
                // This is the flag of the script component itself; the state of its game object is
                // not written.
                bool enabled = script.GetEnabled();
                out.Transfer(className, "class");
                out.Transfer(enabled, "enabled");
            });
        }
    });
}

void WriteTimeScale(GameObject*, JSONWrite& out, const char* name)
{
    // Without a time manager the key is left out, so a 0 in the trace is a real time scale of
    // zero, as a paused game may have.
    TimeManager* time = GetTimeManager();
    if (time == nullptr)
        return;
    float scale = time->GetTimeScale();
    out.Transfer(scale, name);
}

// Per loaded mixer by name, the value the mixer now gives the parameter each of the game's
// two audio levels drives (after the mixer's update); nothing for a mixer without its graph.
void WriteMixers(GameObject*, JSONWrite& out, const char* name)
{
    std::vector<Object*> mixers = TracedObjectsOfType(TypeOf<AudioMixer>());
    // Sorting by instance ID makes the order of the mixers in the trace independent of the order
    // in which the search returns them.
    std::sort(mixers.begin(), mixers.end(), [](Object* a, Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    out.TransferNode(name, 0, [&] {
        for (Object* object : mixers)
        {
            const AudioMixerRuntime* runtime = static_cast<AudioMixer*>(object)->GetRuntime();
            const audiomixer::AudioMixerConstant* constant = static_cast<AudioMixer*>(object)->GetConstant();
            // Both halves are needed below: the runtime finds the parameter and holds its value,
            // and the constant maps one to the other.
            if (runtime == nullptr || constant == nullptr)
                continue;
            out.TransferNode(object->GetName(), 0, [&] {
                // Each parameter is looked up by itself, and one that the mixer doesn't expose is
                // skipped. A mixer with neither still gets a node under its name, with nothing in
                // it.
                for (const char* parameter : {Game::Text::kLevelAParameter, Game::Text::kLevelBParameter})
                    if (const int32_t position = runtime->FindExposedParameter(parameter); position >= 0)
                    {
                        // The position counts within the list of exposed parameters and is not the
                        // index of the value; exposedParameterIndices translates it. For example,
                        // position 1 in a list of 7 and 4 reads value 4.
                        float value = runtime->GetCurrentValue(constant->exposedParameterIndices.Get()[position]);
                        out.Transfer(value, parameter);
                    }
            });
        }
    });
}

void WriteScene(GameObject*, JSONWrite& out, const char* name)
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManagerPtr();
    // A missing manager and a missing active scene both end in an empty name, and the key is still
    // written, unlike in most of the other writers.
    RuntimeScene* active = scenes != nullptr ? scenes->GetActiveScene() : nullptr;
    core::string sceneName = active != nullptr ? active->GetName() : core::string();
    out.Transfer(sceneName, name);
}

void WriteClones(GameObject*, JSONWrite& out, const char* name)
{
    // An ordered map, so the names come out sorted and two traces can be compared line by line
    // whatever order the objects were found in.
    std::map<std::string, int32_t> counts;
    const std::string_view suffix(kCloneSuffix);
    for (Object* object : TracedObjectsOfType(TypeOf<GameObject>()))
    {
        // The view points into the object's own name, so it serves within this step of the loop;
        // the key of the map is a copy.
        const std::string_view objectName(object->GetName());
        // The length is tested first because the unsigned subtraction would wrap for a shorter
        // name and substr would throw. The suffix has 7 characters, so for "Coin(Clone)" with 11
        // the comparison starts at 4 and matches. "Coin(Clone) 2" does not count, and
        // "Coin(Clone)(Clone)" is counted under its own full name.
        if (objectName.size() >= suffix.size() && objectName.substr(objectName.size() - suffix.size()) == suffix)
            ++counts[std::string(objectName)];
    }
    out.TransferNode(name, 0, [&] {
        for (auto& [cloneName, count] : counts)
            out.Transfer(count, cloneName.c_str());
    });
}
// The scene's level manager: the one with the lowest instance ID, should there be more; null
// without one.
const Game::LevelManager* TracedLevelManager()
{
    const MonoBehaviour* first = nullptr;
    // The search is made anew on each call, once for each of the two writers below, so no pointer
    // to a level manager outlives its frame.
    for (Object* object : TracedObjectsOfType(TypeOf<MonoBehaviour>()))
    {
        const auto* script = static_cast<const MonoBehaviour*>(object);
        // A script with a higher ID than the best so far can't replace it, so it is dropped before
        // the class name has to be fetched and compared.
        if (first != nullptr && script->GetInstanceID() > first->GetInstanceID())
            continue;
        // A level manager without an instance is not a candidate; otherwise it could hide a usable
        // one with a higher ID and the function would return null.
        if (script->GetInstance() == nullptr || script->GetScriptClassName() != "LevelManager")
            continue;
        first = script;
    }
    return first != nullptr ? reinterpret_cast<const Game::LevelManager*>(first->GetInstance()) : nullptr;
}
// The level's finish: the completed flag of the scene's level manager; nothing without one.
void WriteLevelFinished(GameObject*, JSONWrite& out, const char* name)
{
    if (const Game::LevelManager* level = TracedLevelManager())
    {
        // This is another member than goalReached, which WriteLevel writes from the same class;
        // the two may differ in a frame.
        bool finished = level->completed;
        out.Transfer(finished, name);
    }
}
// The level's end, won, timed out or knocked out: the ended flag of the scene's level manager.
void WriteLevelEnded(GameObject*, JSONWrite& out, const char* name)
{
    if (const Game::LevelManager* level = TracedLevelManager())
    {
        // Written apart from the completed flag, so a trace can show a level that ended without
        // being completed.
        bool ended = level->ended;
        out.Transfer(ended, name);
    }
}
// The player controller's swipe flags; nothing without one.
void WritePressedInput(GameObject* object, JSONWrite& out, const char* name)
{
    const auto* player = FindScript<Game::PlayerController>(object, "PlayerController");
    if (player == nullptr)
        return;
    // The three flags are read from the same script as in WritePlayer but form a field of their
    // own, so a test can trace them without the rest of the player's state.
    out.TransferNode(name, 0, [&] {
        bool left = player->leftPressed;
        bool right = player->rightPressed;
        bool up = player->upPressed;
        out.Transfer(left, "leftPressed");
        out.Transfer(right, "rightPressed");
        out.Transfer(up, "upPressed");
    });
}
} // namespace

void RegisterGameTraceFields()
{
    // The kind must fit the writer. Writers that use their object are registered with
    // kTraceObjectField, and those that leave the parameter unnamed with kTraceFrameField. A new
    // field needs a writer with this same signature and a line here.
    RegisterTraceField("grounded", kTraceObjectField, &WriteGrounded);
    RegisterTraceField("scripts", kTraceObjectField, &WriteScripts);
    RegisterTraceField("pressed", kTraceObjectField, &WritePressed);
    RegisterTraceField("held", kTraceObjectField, &WriteHeld);
    RegisterTraceField("inputKit", kTraceFrameField, &WriteInputKit);
    RegisterTraceField("alpha", kTraceObjectField, &WriteAlpha);
    RegisterTraceField("health", kTraceObjectField, &WriteHealth);
    RegisterTraceField("hitPoints", kTraceObjectField, &WriteHitPoints);
    RegisterTraceField("fillAmount", kTraceObjectField, &WriteFillAmount);
    RegisterTraceField("bossPhase", kTraceObjectField, &WriteBossPhase);
    RegisterTraceField("waypointIndex", kTraceObjectField, &WriteWaypointIndex);
    RegisterTraceField("children", kTraceObjectField, &WriteChildren);
    RegisterTraceField("timeScale", kTraceFrameField, &WriteTimeScale);
    RegisterTraceField("mixers", kTraceFrameField, &WriteMixers);
    RegisterTraceField("scene", kTraceFrameField, &WriteScene);
    RegisterTraceField("clones", kTraceFrameField, &WriteClones);
    RegisterTraceField("flow", kTraceFrameField, &WriteFlow);
    RegisterTraceField("level", kTraceObjectField, &WriteLevel);
    RegisterTraceField("player", kTraceObjectField, &WritePlayer);
    RegisterTraceField("text", kTraceObjectField, &WriteText);
    // The short names "value", "on" and "image" stand for a slider's value, a toggle's state and
    // the name of an image's sprite.
    RegisterTraceField("value", kTraceObjectField, &WriteSliderValue);
    RegisterTraceField("on", kTraceObjectField, &WriteToggleOn);
    RegisterTraceField("image", kTraceObjectField, &WriteImageSprite);
    // The swipe pad's flags on the player.
    RegisterTraceField("pressedInput", kTraceObjectField, &WritePressedInput);
    RegisterTraceField("progress", kTraceObjectField, &WriteProgress);
    // The cart and the level exits.
    RegisterTraceField("levelFinished", kTraceFrameField, &WriteLevelFinished);
    RegisterTraceField("levelEnded", kTraceFrameField, &WriteLevelEnded);
}
