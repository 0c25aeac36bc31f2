#pragma once
// "TestProbes.dll": script classes for the end-to-end runs of the player's tests, written
// against the engine script API like any game script. The contact probe logs one line per
// 2D collision or trigger message its GameObject receives.
#include <string>

#include "api/animation/Animator.h"
#include "api/curves/AnimationCurve.h"
#include "api/components/MonoBehaviour.h"
#include "api/rendering/Material.h"
#include "api/rendering/Texture.h"
#include "api/input/Input.h"
#include "api/physics2d/Collision2D.h"
#include "api/physics/RaycastHit.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/math/Vector3.h"
#include "api/objects/GameObject.h"
#include "api/transforms/Transform.h"
#include "game/flow/LevelManager.h"
#include "game/level/RideableCart.h"

namespace cilnat
{
class ImageBuilder;
}

namespace TestProbes
{
using cilnat::Ref;

// "probe <frame> <own name> <message> <other collider's name> <relative velocity x> <y>";
// a trigger message has no relative velocity (0 0).
class ContactProbe : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(ContactProbe, TolvaEngine::MonoBehaviour)
public:
    ContactProbe() {}
    CIL_METHOD(private, void, OnCollisionEnter2D, (Ref<TolvaEngine::Collision2D> collision));
    CIL_METHOD(private, void, OnCollisionStay2D, (Ref<TolvaEngine::Collision2D> collision));
    CIL_METHOD(private, void, OnCollisionExit2D, (Ref<TolvaEngine::Collision2D> collision));
    CIL_METHOD(private, void, OnTriggerEnter2D, (Ref<TolvaEngine::Collider2D> other));
    CIL_METHOD(private, void, OnTriggerStay2D, (Ref<TolvaEngine::Collider2D> other));
    CIL_METHOD(private, void, OnTriggerExit2D, (Ref<TolvaEngine::Collider2D> other));

private:
    void Report(const char* message, Ref<TolvaEngine::Collider2D> other, TolvaEngine::Vector2 relativeVelocity);
    void ReportCollision(const char* message, Ref<TolvaEngine::Collision2D> collision);
};

// Every 30th frame casts a ray straight down from its GameObject's position against the
// "Ground" layer alone and logs "ground <frame> <own name> <hit collider's name> <distance>"
// ("none -1" without a hit).
class GroundProbe : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(GroundProbe, TolvaEngine::MonoBehaviour)
public:
    GroundProbe() {}
    CIL_METHOD(private, void, Update, ());
};

// Walks its GameObject's character controller over a course in the fixed update: 30 moves
// of (0.1, -0.2, 0), then from the start again 30 moves of (0, -0.2, 0.1), then 40 moves of
// (-0.1, -0.2, 0). Logs "ctl <leg> <flags> <x> <y> <z>" after each move and
// "cch <leg> <collider's name> <point x y z> <normal x y z>" for each hit.
class ControllerProbe : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(ControllerProbe, TolvaEngine::MonoBehaviour)
public:
    ControllerProbe() {}
    CIL_METHOD(private, void, FixedUpdate, ());
    CIL_METHOD(private, void, OnControllerColliderHit, (Ref<TolvaEngine::ControllerColliderHit> hit));

    CIL_FIELD(private, int32_t, m_Step) = 0;

private:
    const char* Leg() const;
};

// Receives animation events: logs "aev <own name> <method> <value>" for each call, the value
// being what the method's parameter received ("-" for none, "null" for a null reference; for
// an AnimationEvent its float parameter and whether it is a new object).
class AnimationEventProbe : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(AnimationEventProbe, TolvaEngine::MonoBehaviour)
public:
    AnimationEventProbe() {}
    CIL_METHOD(private, void, OnStep, ());
    CIL_METHOD(private, void, OnFloat, (float value));
    CIL_METHOD(private, void, OnInt, (int32_t value));
    CIL_METHOD(private, void, OnText, (Ref<System::String> value));
    CIL_METHOD(private, void, OnObject, (Ref<TolvaEngine::Object> value));
    CIL_METHOD(private, void, OnEvent, (Ref<TolvaEngine::AnimationEvent> value));
    CIL_METHOD(private, void, OnWrap, (TolvaEngine::WrapMode value));
    CIL_METHOD(private, void, OnTwo, (float a, int32_t b));

    CIL_FIELD(private, Ref<TolvaEngine::AnimationEvent>, m_LastEvent);
    CIL_FIELD(private, Ref<TolvaEngine::AnimationState>, m_FirstSender);

private:
    void Report(const char* method, const std::string& value);
};

// When the space key goes down, plays the state its "state" field names on its game object's
// animator, by hashed name, the way a game script does.
class AnimatorStateProbe : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(AnimatorStateProbe, TolvaEngine::MonoBehaviour)
public:
    AnimatorStateProbe() {}
    CIL_METHOD(private, void, Update, ());

    CIL_FIELD(public, Ref<System::String>, state);
};

// Drives its game object's 2D character controller every frame the way the player character
// does: x velocity walkSpeed (3) times the raw "Horizontal" axis, gravity -25, a jump speed of 11 when the
// space key goes down while grounded, and vertical speed 0 after a move that met something
// above or below; moves by the velocity times the frame time. Logs "Trigger entered <name>"
// for each trigger the controller reports.
class ControllerDriverProbe : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(ControllerDriverProbe, TolvaEngine::MonoBehaviour)
public:
    ControllerDriverProbe() {}
    CIL_METHOD(private, void, Start, ());
    CIL_METHOD(private, void, Update, ());
    CIL_METHOD(private, void, TriggerEntered, (Ref<TolvaEngine::Collider2D> other));
    // The walking speed while "Horizontal" is held, in units a second.
    CIL_FIELD(public, float, walkSpeed) = 3.0f;
    CIL_FIELD(private, TolvaEngine::Vector3, m_Velocity);
};

// A part of a prefab: names one of its prefab's own objects and another prefab.
class PrefabPartProbe : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(PrefabPartProbe, TolvaEngine::MonoBehaviour)
public:
    PrefabPartProbe() {}
    CIL_FIELD(public, Ref<TolvaEngine::Transform>, part);
    CIL_FIELD(public, Ref<TolvaEngine::GameObject>, other);
};

// At Start makes a copy of its prefab with Object.Instantiate and logs "spawn <copy's name>
// part <the copy's part's parent> other <the copy's other>" from the copy's PrefabPartProbe.
class SpawnProbe : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(SpawnProbe, TolvaEngine::MonoBehaviour)
public:
    SpawnProbe() {}
    CIL_FIELD(public, Ref<TolvaEngine::GameObject>, prefab);
    CIL_METHOD(private, void, Start, ());
};

// At Start logs "shader <name> found <shader's name>" or "shader <name> null" for each name
// of `names` (separated by commas), as Shader.Find gives them.
class ShaderFindProbe : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(ShaderFindProbe, TolvaEngine::MonoBehaviour)
public:
    ShaderFindProbe() {}
    CIL_FIELD(public, Ref<System::String>, names);
    CIL_METHOD(private, void, Start, ());
};

// Seeds the engine's random generator with `seed` in Awake, so a run's random draws repeat.
class RandomSeedProbe : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(RandomSeedProbe, TolvaEngine::MonoBehaviour)
public:
    RandomSeedProbe() {}
    CIL_FIELD(public, int32_t, seed) = 1;
    CIL_METHOD(private, void, Awake, ());
};

// Makes the input-mapping kit ready in its Awake, with one player and one custom controller.
class KitReadyProbe : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(KitReadyProbe, TolvaEngine::MonoBehaviour)
public:
    KitReadyProbe() {}
    CIL_FIELD(public, int32_t, playerId) = 0;
    CIL_FIELD(public, Ref<System::String>, controllerName);
    CIL_FIELD(public, int32_t, buttonCount) = 3;
    CIL_METHOD(private, void, Awake, ());
};

// Saves through the save kit at its Start: on a first run (no "kit.sav") an int 23, the
// dictionary {"L1": true} and a float -30 under three tags; on a later run loads them and logs
// "kit <int> <L1> <float>".
class KitProbe : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(KitProbe, TolvaEngine::MonoBehaviour)
public:
    KitProbe() {}
    CIL_METHOD(private, void, Start, ());
};

// Every frame f (counted from 1) saves 64 KiB of the byte f under "loop.sav?tag=a" with the
// given buffer mode, appends f as 16 bytes (four little-endian int32) to "loop.log", then logs
// "saved <f>": a run killed at any moment leaves both files whole.
class SaveLoopProbe : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(SaveLoopProbe, TolvaEngine::MonoBehaviour)
public:
    SaveLoopProbe() {}
    CIL_FIELD(public, int32_t, bufferMode) = 0;
    CIL_METHOD(private, void, Update, ());

private:
    CIL_FIELD(private, int32_t, frame) = 0;
};

// At Start, when "autosave.sav" does not exist yet: moves `a` to (3, 4, 0), renames `b` "B2",
// deactivates `d` and makes two copies of `prefab`. A later run, which finds the save, changes
// nothing, so what it shows comes from the load.
class AutosaveProbe : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(AutosaveProbe, TolvaEngine::MonoBehaviour)
public:
    AutosaveProbe() {}
    CIL_FIELD(public, Ref<TolvaEngine::GameObject>, a);
    CIL_FIELD(public, Ref<TolvaEngine::GameObject>, b);
    CIL_FIELD(public, Ref<TolvaEngine::GameObject>, d);
    CIL_FIELD(public, Ref<TolvaEngine::GameObject>, prefab);
    CIL_METHOD(private, void, Start, ());
};

// At Start writes two materials on the shader `shaderName` finds through the kit's material
// serializer and reads each body back into a new material. "textured" holds two 2D textures of
// their own size and settings under "_MainTex" and "_DetailTex" (with offset and scale);
// "rendered" holds only `renderTexture` under "_MainTex" and `cubemap` under "_ToonShade". Logs,
// per case, "mat <case> set <property> <texture>" for each texture property of the kit's list
// that holds a texture before the write, "mat <case> k <count>" (the body's stored texture
// count), "mat <case> shader <name>" of the read material and "mat <case> got <property>
// <texture>" for its textures; <texture> is "<class> <width>x<height> filter <f> aniso <a> wrap
// <w> bias <b> offset <x> <y> scale <x> <y>", a 2D texture's followed by "pixels" and r,g,b,a
// of each pixel in 0 to 255.
class MaterialProbe : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(MaterialProbe, TolvaEngine::MonoBehaviour)
public:
    MaterialProbe() {}
    CIL_FIELD(public, Ref<System::String>, shaderName);
    CIL_FIELD(public, Ref<TolvaEngine::Texture>, renderTexture);
    CIL_FIELD(public, Ref<TolvaEngine::Texture>, cubemap);
    CIL_METHOD(private, void, Start, ());

private:
    void RoundTrip(const char* name, Ref<TolvaEngine::Material> material);
};

// In its `frame`-th Update sends `message` to each object of `targets` (requiring a receiver),
// so a run can change the scripts of other objects on a frame it chooses.
class ParkProbe : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(ParkProbe, TolvaEngine::MonoBehaviour)
public:
    ParkProbe() {}
    CIL_FIELD(public, Ref<cilnat::Array<Ref<TolvaEngine::GameObject>>>, targets);
    CIL_FIELD(public, Ref<System::String>, message);
    CIL_FIELD(public, int32_t, frame) = 2;
    CIL_METHOD(private, void, Update, ());

    CIL_FIELD(private, int32_t, m_Updates) = 0;
};

// Hits the foe's hit points by 1 at frames 10, 20 and 30, and the boss's health by 1 at frames
// 40, 50 and 60, each boss hit followed by a foe bar update, as the weapon shots do. With a hit
// interval it instead wakes the boss at the wake frame (the wake message of its health, or, with
// `activate`, by activating the boss's object, for a boss that hides itself until its entrance)
// and from then on takes 1 of its health every interval of game time, as the attacker.
class HitterProbe : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(HitterProbe, TolvaEngine::MonoBehaviour)
public:
    HitterProbe() {}
    CIL_FIELD(public, Ref<TolvaEngine::GameObject>, foe);
    CIL_FIELD(public, Ref<TolvaEngine::GameObject>, boss);
    CIL_FIELD(public, float, hitInterval) = 0.0f;
    CIL_FIELD(public, int32_t, wakeFrame) = 1;
    CIL_FIELD(public, bool, activate) = false;
    CIL_METHOD(private, void, Update, ());

private:
    void HitEveryInterval();
    CIL_FIELD(private, float, m_NextHit) = -1.0f;
};

// On a fresh install only (the flow manager found no save): at frame 5 gives the player 23
// coins and weapon set 1, marks "Level1" completed and starts the manager's scene-load
// routine with "Hub", once.
class FlowProbe : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(FlowProbe, TolvaEngine::MonoBehaviour)
public:
    FlowProbe() {}
    CIL_FIELD(public, bool, started) = false;
    CIL_METHOD(private, void, Update, ());
};

// Stands in for the first-play card and the hub's choice of a level: as its scene starts it
// starts the flow manager's scene-load routine with `levelName`, and each frame lets the held
// load finish, as the hub's transition does at its end.
class LevelEntryProbe : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(LevelEntryProbe, TolvaEngine::MonoBehaviour)
public:
    LevelEntryProbe() {}
    CIL_FIELD(public, Ref<System::String>, levelName);
    CIL_METHOD(private, void, Start, ());
    CIL_METHOD(private, void, Update, ());
};

// Stands in for the player's time-up death on a level's player: told "TimeUpDeath" by the level
// manager, it reports the results 0.5 s later as the player's death animation event does.
class TimeUpProbe : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(TimeUpProbe, TolvaEngine::MonoBehaviour)
public:
    TimeUpProbe() {}
    CIL_METHOD(public, void, TimeUpDeath, ());
    CIL_METHOD(public, void, ReportResults, ());
};

// Fires a copy of `shot` from the muzzle each time the F key goes down, turned toward
// `firstTarget` for the first two shots and toward `secondTarget` after, and lets it eject its
// casing, as the player does.
class FireProbe : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(FireProbe, TolvaEngine::MonoBehaviour)
public:
    FireProbe() {}
    CIL_FIELD(public, Ref<TolvaEngine::GameObject>, shot);
    CIL_FIELD(public, Ref<TolvaEngine::GameObject>, muzzle);
    CIL_FIELD(public, Ref<TolvaEngine::GameObject>, firstTarget);
    CIL_FIELD(public, Ref<TolvaEngine::GameObject>, secondTarget);
    CIL_FIELD(private, int32_t, fired) = 0;
    CIL_METHOD(private, void, Update, ());
};

// Tells the other scripts of its object, by name, when the object comes into a camera's view
// and when it leaves every view: the scene data's way to give a script's operations the
// visibility messages.
class VisibilityRelayProbe : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(VisibilityRelayProbe, TolvaEngine::MonoBehaviour)
public:
    VisibilityRelayProbe() {}
    CIL_FIELD(public, Ref<System::String>, shownMessage);
    CIL_FIELD(public, Ref<System::String>, hiddenMessage);
    CIL_METHOD(private, void, OnBecameVisible, ());
    CIL_METHOD(private, void, OnBecameInvisible, ());
};

// On frame `frame` changes the saveable objects of the scene once: `mover` goes to `moveTo`,
// `hidden` is deactivated and a copy of the prefab named `spawnName` is spawned through the
// spawn registry at `spawnAt`.
class MoverProbe : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(MoverProbe, TolvaEngine::MonoBehaviour)
public:
    MoverProbe() {}
    CIL_FIELD(public, int32_t, frame) = 30;
    CIL_FIELD(public, Ref<TolvaEngine::GameObject>, mover);
    CIL_FIELD(public, TolvaEngine::Vector3, moveTo);
    CIL_FIELD(public, Ref<TolvaEngine::GameObject>, hidden);
    CIL_FIELD(public, Ref<System::String>, spawnName);
    CIL_FIELD(public, TolvaEngine::Vector3, spawnAt);
    CIL_METHOD(private, void, Update, ());
};

// Rides the player in the cart as the player's own boarding does: at frame `boardFrame` turns
// the player's controller off and boards, at `finaleFrame` starts the finale run, and puts the
// rider out at the exit once the level manager reports the level finished.
class CartProbe : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(CartProbe, TolvaEngine::MonoBehaviour)
public:
    CartProbe() {}
    CIL_FIELD(public, Ref<Game::RideableCart>, cart);
    CIL_FIELD(public, Ref<Game::LevelManager>, level);
    CIL_FIELD(public, int32_t, boardFrame) = 20;
    CIL_FIELD(public, int32_t, finaleFrame) = 300;
    CIL_FIELD(private, bool, placed) = false;
    CIL_METHOD(private, void, Update, ());
};

// At frame `pauseFrame` sends the application pause (true) to `spawner`; at that frame and at
// `logFrame` logs "copy <i> <position> <rotation> <scale>" for each copy its SavedSpawner keeps,
// in list order.
class SpawnerProbe : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(SpawnerProbe, TolvaEngine::MonoBehaviour)
public:
    SpawnerProbe() {}
    CIL_FIELD(public, Ref<TolvaEngine::GameObject>, spawner);
    CIL_FIELD(public, int32_t, logFrame) = 2;
    CIL_FIELD(public, int32_t, pauseFrame) = 60;
    CIL_METHOD(private, void, Update, ());
};

// The image's classes, into an image named "TestProbes.dll".
void RegisterTestProbes(cilnat::ImageBuilder& image);
// Draws one of each kind of script GUI every GUI pass: a group holding a health bar texture
// stretched and fitted, a box, a button, a toggle that is on, a horizontal scrollbar and a
// window with a label, for the headless picture of the GUI window scene.
class GUIWindowProbe : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(GUIWindowProbe, TolvaEngine::MonoBehaviour)
public:
    GUIWindowProbe() {}
    CIL_FIELD(public, Ref<TolvaEngine::Texture2D>, bar);
    CIL_METHOD(private, void, OnGUI, ());
    CIL_METHOD(private, void, DrawWindow, (int32_t id));
};

// Draws the built-in skin's controls every GUI pass for the headless pictures of the skin: a
// toggle that is off and one that is on, a button (pressed while a touch holds it) and a window
// with a title.
class GUISkinProbe : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(GUISkinProbe, TolvaEngine::MonoBehaviour)
public:
    GUISkinProbe() {}
    CIL_METHOD(private, void, OnGUI, ());
    CIL_METHOD(private, void, DrawWindow, (int32_t id));
};

} // namespace TestProbes
