/*
 * Drives game and engine features from small behaviours and writes what they observe to the debug
 * log, as lines of text that a test can compare. A probe acts on a set frame, a key press, a
 * condition in the scene or an engine message, then works through the same script API as game
 * code. What has to last between frames, such as step counters and run-once flags, sits in the
 * probe's own fields. RegisterTestProbes enters the classes in the image.
 */
#include "TestProbes.h"

#include "inputmap/InputMap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "api/imgui/GUI.h"
#include "api/imgui/GUIContent.h"
#include "api/imgui/GUISkin.h"
#include "api/logging/Debug.h"
#include "api/math/Quaternion.h"
#include "api/objects/Object.h"
#include "api/rendering/Shader.h"
#include "api/time/Time.h"
#include "api/transforms/Transform.h"
#include "cilnat/Registration.h"
#include "core/math/Random.h"
#include "game/actors/CharacterController2D.h"
#include "inputmap/InputMap.h"
#include "game/actors/Damageable.h"
#include "game/actors/EnemyHealth.h"
#include "game/actors/WeaponShot.h"
#include "game/flow/GameFlowManager.h"
#include "game/flow/LevelManager.h"
#include "game/actors/PlayerController.h"
#include "game/actors/StompBoss.h"
#include "game/demos/SavedSpawner.h"
#include "game/level/SpawnerNest.h"
#include "game/util/GameText.h"
#include "game/progress/SpawnRegistry.h"
#include "savekit/api/SaveKit.h"
#include "savekit/api/SaveKitTyped.h"
#include "savekit/SaveKitText.h"
#include "savekit/io/SaveKitReader.h"
#include "savekit/io/SaveKitReaderTyped.h"
#include "savekit/io/SaveKitWriter.h"
#include "savekit/registry/SaveKitTypeRegistry.h"
#include "cilnat/System/IO/BinaryStreams.h"

namespace TestProbes
{
// Writes one contact as "probe <frame> <own name> <message> <other name> <x> <y>", with the word
// null where there is no other collider. snprintf stops at the buffer's 256 bytes, so very long
// names cut off the end of the line instead of running past it.
void ContactProbe::Report(const char* message, Ref<TolvaEngine::Collider2D> other, TolvaEngine::Vector2 relativeVelocity)
{
    const std::string self = get_name()->ToUtf8();
    const std::string otherName = other != nullptr ? other->get_name()->ToUtf8() : std::string("null");
    char line[256];
    snprintf(line, sizeof line, "probe %d %s %s %s %.4f %.4f", TolvaEngine::Time::get_frameCount(), self.c_str(), message,
             otherName.c_str(), double(relativeVelocity.x), double(relativeVelocity.y));
    TolvaEngine::Debug::Log(System::String::New(line));
}

// Reduces a collision to its collider and relative velocity, so that collision and trigger lines
// share one format. The collision itself must not be null.
void ContactProbe::ReportCollision(const char* message, Ref<TolvaEngine::Collision2D> collision)
{
    Report(message, collision->get_collider(), collision->get_relativeVelocity());
}

void ContactProbe::OnCollisionEnter2D(Ref<TolvaEngine::Collision2D> collision) { ReportCollision("OnCollisionEnter2D", collision); }
void ContactProbe::OnCollisionStay2D(Ref<TolvaEngine::Collision2D> collision) { ReportCollision("OnCollisionStay2D", collision); }
void ContactProbe::OnCollisionExit2D(Ref<TolvaEngine::Collision2D> collision) { ReportCollision("OnCollisionExit2D", collision); }
// A trigger message brings a collider without a relative velocity; zeros fill the two columns so
// the line keeps its shape.
void ContactProbe::OnTriggerEnter2D(Ref<TolvaEngine::Collider2D> other) { Report("OnTriggerEnter2D", other, TolvaEngine::Vector2(0.0f, 0.0f)); }
void ContactProbe::OnTriggerStay2D(Ref<TolvaEngine::Collider2D> other) { Report("OnTriggerStay2D", other, TolvaEngine::Vector2(0.0f, 0.0f)); }
void ContactProbe::OnTriggerExit2D(Ref<TolvaEngine::Collider2D> other) { Report("OnTriggerExit2D", other, TolvaEngine::Vector2(0.0f, 0.0f)); }

// Hits the boss on a steady schedule that starts at wakeFrame. That frame wakes the boss and sets
// the first due time without hitting. Woken at 2.0 s with an interval of 0.5, the boss has hits
// due at 2.5, 3.0 and 3.5 s.
void HitterProbe::HitEveryInterval()
{
    if (boss == nullptr)
        return;
    Ref<Game::Damageable> health = boss->GetComponent<Game::Damageable>();
    const float now = TolvaEngine::Time::get_time();
    if (TolvaEngine::Time::get_frameCount() == wakeFrame)
    {
        // Set before the boss is woken, and the first hit is one full interval away.
        m_NextHit = now + hitInterval;
        if (activate)
            boss->SetActive(true);
        else
            health->SendWakeMessage();
        return;
    }
    // A negative m_NextHit holds the hits back; the wake frame replaces it with a real time.
    if (m_NextHit < 0.0f || now < m_NextHit)
        return;
    // The interval is added to the due time and not to now, so frame length causes no drift: a hit
    // due at 2.5 that lands at 2.51 still leaves the next due at 3.0. One update gives one hit at
    // most, so hits missed in a long frame follow on the next updates.
    m_NextHit += hitInterval;
    // The probe is the attacker, so a knockback has a place to be thrown away from.
    health->TakeDamage(get_gameObject(), nullptr, 1.0f);
}

// Has no timer of its own: the boss is hit on each update where it is vulnerable, on the ground
// and not invulnerable, so those flags set the pace. The nest is handled after that, whatever
// state the boss is in. The boss must carry both components, since neither is tested for null.
void HitterProbe::HitWhileVulnerable()
{
    Ref<Game::StompBoss> stomping = boss->GetComponent<Game::StompBoss>();
    Ref<Game::Damageable> health = boss->GetComponent<Game::Damageable>();
    if (stomping->vulnerable && stomping->grounded && !health->invulnerable)
        health->TakeDamage(get_gameObject(), nullptr, vulnerableHit);
    if (nest == nullptr || TolvaEngine::Time::get_frameCount() < nestFrame)
        return;
    // From nestFrame on the nest takes nestHit on each update until it reports itself dead.
    Ref<Game::SpawnerNest> target = nest->GetComponent<Game::SpawnerNest>();
    if (target != nullptr && !target->isDead)
        target->TakeDamage(nestHit);
}

// Chooses one of three modes from the fields. A positive vulnerableHit wins over a positive
// hitInterval, and with neither set the probe follows a fixed list of frames.
void HitterProbe::Update()
{
    if (vulnerableHit > 0.0f)
    {
        HitWhileVulnerable();
        return;
    }
    if (hitInterval > 0.0f)
    {
        HitEveryInterval();
        return;
    }
    const int32_t frame = TolvaEngine::Time::get_frameCount();
    // Lets frames 10, 20, 30, 40, 50 and 60 through: the first three hit the foe for 1, the last
    // three hit the boss for 1.
    if (frame % 10 != 0 || frame < 10 || frame > 60)
        return;
    if (frame <= 30)
    {
        foe->GetComponent<Game::EnemyHealth>()->TakeDamage(1);
        return;
    }
    Ref<Game::Damageable> health = boss->GetComponent<Game::Damageable>();
    // No attacker is passed in this mode, and the health bar is refreshed explicitly after the
    // hit.
    health->TakeDamage(nullptr, nullptr, 1.0f);
    health->UpdateHealthBar();
}

// Drops prepared pieces on the boss, one an update at most, reading frames and slots in step
// through m_Dropped. An entry in frames is the earliest frame for its drop: while the boss is off
// the ground or in a jump state, the same piece is tried again on the next update.
void DebrisDropProbe::Update()
{
    // The length tests stand before the index, so neither array is read past its end once the
    // shorter one is used up.
    if (m_Dropped >= frames->Length() || m_Dropped >= slots->Length() || TolvaEngine::Time::get_frameCount() < (*frames)[m_Dropped])
        return;
    Ref<Game::StompBoss> stomping = boss->GetComponent<Game::StompBoss>();
    const TolvaEngine::AnimatorStateInfo state = stomping->animator->GetCurrentAnimatorStateInfo(0);
    if (!stomping->grounded || state.IsName(System::String::New(Game::Text::kStompJumpState)) ||
        state.IsName(System::String::New(Game::Text::kStompJumpTwoState)))
        return;
    // The piece is the slot's first child, so each slot used needs at least one.
    Ref<TolvaEngine::GameObject> piece = (*slots)[m_Dropped]->get_transform()->GetChild(0)->get_gameObject();
    const TolvaEngine::Vector3 above = boss->get_transform()->get_position();
    // The piece is moved before it is switched on, so it becomes active already above the boss.
    // Its downward velocity is set once it is active.
    piece->get_transform()->set_position(TolvaEngine::Vector3(above.x, above.y + height, 0.0f));
    piece->SetActive(true);
    piece->GetComponent<TolvaEngine::Rigidbody2D>()->set_velocity(TolvaEngine::Vector2(0.0f, -fallSpeed));
    ++m_Dropped;
}

// Puts a fixed progress into the flow manager once and then loads the hub. It waits for frame 5
// and for the manager to exist, and does nothing while the manager reports a save, so progress
// that was loaded is not overwritten.
void FlowProbe::Update()
{
    Ref<Game::GameFlowManager> flow = Game::GameFlowManager::Instance;
    if (started || TolvaEngine::Time::get_frameCount() < 5 || flow == nullptr || flow->hasSave)
        return;
    // Set before the work, so later updates cannot start a second load.
    started = true;
    flow->coins = 23;
    flow->UnlockWeaponSet(1);
    flow->levelCompleted->Set(System::String::New("Level1"), true);
    // The coroutine is started by its name, after the coins, weapon set and level flag are in
    // place.
    flow->StartCoroutine(System::String::New("LoadSceneRoutine"), System::String::New("Hub"));
}

// Begins loading levelName through the manager's own routine; Update then lets the loaded scene
// take over.
void LevelEntryProbe::Start()
{
    Ref<Game::GameFlowManager> flow = Game::GameFlowManager::Instance;
    if (flow != nullptr)
        flow->StartCoroutine(System::String::New("LoadSceneRoutine"), levelName);
}

// The permission is repeated on each frame, so the probe need not know when the load has come far
// enough to use it.
void LevelEntryProbe::Update()
{
    Ref<Game::GameFlowManager> flow = Game::GameFlowManager::Instance;
    if (flow != nullptr)
        flow->AllowSceneActivation();
}

// Invoke finds the method by its name, so the string has to change along with ReportResults. The
// results follow half a second after the call.
void TimeUpProbe::TimeUpDeath() { Invoke(System::String::New("ReportResults"), 0.5f); }

// The HUD is looked up when the delay has passed. Without one nothing happens; one that is found
// must carry a LevelManager.
void TimeUpProbe::ReportResults()
{
    Ref<TolvaEngine::GameObject> hud = TolvaEngine::GameObject::Find(System::String::New("HUD"));
    if (hud != nullptr)
        hud->GetComponent<Game::LevelManager>()->ShowResults();
}

// Fires one shot from the muzzle for each press of F, already turned towards its target.
void FireProbe::Update()
{
    if (!TolvaEngine::Input::GetKeyDown(TolvaEngine::KeyCode::F))
        return;
    // The count is read before it is raised: with fired at 0 and 1 the shot goes to firstTarget,
    // from 2 on to secondTarget.
    Ref<TolvaEngine::GameObject> target = fired < 2 ? firstTarget : secondTarget;
    ++fired;
    const TolvaEngine::Vector3 from = muzzle->get_transform()->get_position();
    const TolvaEngine::Vector3 to = target->get_transform()->get_position();
    // atan2 gives radians in the right quadrant, and also works when the target is straight above;
    // the factor is 180 / pi. A target one unit right and one unit up gives 45 degrees about z.
    const float angle = std::atan2(to.y - from.y, to.x - from.x) * 57.29578f;
    Ref<TolvaEngine::GameObject> fresh =
        TolvaEngine::Object::Instantiate(shot, from, TolvaEngine::Quaternion::Euler(0.0f, 0.0f, angle));
    fresh->GetComponent<Game::WeaponShot>()->EjectCasing();
}

// On frames divisible by 30, casts a ray down from the object against the Ground layer and logs
// what it meets within 100 units.
void GroundProbe::Update()
{
    const int32_t frame = TolvaEngine::Time::get_frameCount();
    if (frame % 30 != 0)
        return;
    const int32_t layer = TolvaEngine::LayerMask::NameToLayer(System::String::New("Ground"));
    // A negative index means there is no such layer; returning here also keeps it out of the shift
    // below, where a negative count is undefined.
    if (layer < 0)
        return;
    const TolvaEngine::Vector3 p = get_transform()->get_position();
    // The cast takes a mask and not an index: layer 8 becomes 1 << 8 = 256.
    const TolvaEngine::RaycastHit2D hit =
        TolvaEngine::Physics2D::Raycast(TolvaEngine::Vector2(p.x, p.y), TolvaEngine::Vector2(0.0f, -1.0f), 100.0f, 1 << layer);
    Ref<TolvaEngine::Collider2D> collider = hit.get_collider();
    const std::string self = get_name()->ToUtf8();
    const std::string name = collider != nullptr ? collider->get_name()->ToUtf8() : std::string("none");
    char line[200];
    // The name none comes with a distance of -1, which no real hit can give.
    snprintf(line, sizeof line, "ground %d %s %s %.4f", frame, self.c_str(), name.c_str(),
             collider != nullptr ? double(hit.get_distance()) : -1.0);
    TolvaEngine::Debug::Log(System::String::New(line));
}

// Names the leg of the current step: up to 30 is x, 31 to 61 is z, from 62 on ramp. The same
// bounds choose the motion in FixedUpdate, so both places have to change together.
const char* ControllerProbe::Leg() const
{
    return m_Step <= 30 ? "x" : m_Step <= 61 ? "z" : "ramp";
}

// Walks the controller through three legs, one move a fixed step, and logs the returned flags and
// the position after each. Every motion includes 0.2 downwards, which keeps the controller pressed
// to the floor. The probe stops after step 102.
void ControllerProbe::FixedUpdate()
{
    Ref<TolvaEngine::CharacterController> controller = GetComponent<TolvaEngine::CharacterController>();
    if (controller == nullptr || m_Step >= 102)
        return;
    ++m_Step;
    TolvaEngine::Vector3 motion(0.1f, -0.2f, 0.0f);
    // Steps 31 and 62 open a new leg from the same point, so where the previous leg ended has no
    // effect on the next.
    if (m_Step == 31 || m_Step == 62)
        get_transform()->set_position(TolvaEngine::Vector3(0.0f, 1.08f, 0.0f));
    if (m_Step > 30)
        motion = m_Step <= 61 ? TolvaEngine::Vector3(0.0f, -0.2f, 0.1f) : TolvaEngine::Vector3(-0.1f, -0.2f, 0.0f);
    // m_Step was raised before this call, so hit lines written during the move carry the same leg
    // as the line below.
    const int32_t flags = controller->Move(motion);
    const TolvaEngine::Vector3 p = get_transform()->get_position();
    char line[160];
    snprintf(line, sizeof line, "ctl %s %d %.4f %.4f %.4f", Leg(), flags, double(p.x), double(p.y), double(p.z));
    TolvaEngine::Debug::Log(System::String::New(line));
}

// Logs a controller contact as "cch <leg> <collider>" with six numbers: the contact point, then
// the surface normal.
void ControllerProbe::OnControllerColliderHit(Ref<TolvaEngine::ControllerColliderHit> hit)
{
    Ref<TolvaEngine::Collider> collider = hit->get_collider();
    const std::string name = collider != nullptr ? collider->get_name()->ToUtf8() : std::string("null");
    const TolvaEngine::Vector3 p = hit->get_point(), n = hit->get_normal();
    char line[200];
    snprintf(line, sizeof line, "cch %s %s %.4f %.4f %.4f %.4f %.4f %.4f", Leg(), name.c_str(), double(p.x), double(p.y),
             double(p.z), double(n.x), double(n.y), double(n.z));
    TolvaEngine::Debug::Log(System::String::New(line));
}

// Joins the line as a std::string and not in a fixed buffer, so a long text argument is kept
// whole.
void AnimationEventProbe::Report(const char* method, const std::string& value)
{
    const std::string line = "aev " + get_name()->ToUtf8() + " " + method + " " + value;
    TolvaEngine::Debug::Log(System::String::New(line.c_str()));
}

// A dash stands for a handler with no value to show, which keeps the number of columns the same.
void AnimationEventProbe::OnStep() { Report("OnStep", "-"); }
void AnimationEventProbe::OnFloat(float value) { Report("OnFloat", std::to_string(value)); }
void AnimationEventProbe::OnInt(int32_t value) { Report("OnInt", std::to_string(value)); }
void AnimationEventProbe::OnText(Ref<System::String> value) { Report("OnText", value != nullptr ? value->ToUtf8() : "null"); }
void AnimationEventProbe::OnObject(Ref<TolvaEngine::Object> value) { Report("OnObject", value != nullptr ? value->get_name()->ToUtf8() : "null"); }
// Reports the float parameter and two facts about identity: whether this event object is the one
// received last time, and whether its state sender is the first sender seen. A first event with a
// sender and the value 0.5 gives "0.500000 new sender".
void AnimationEventProbe::OnEvent(Ref<TolvaEngine::AnimationEvent> value)
{
    if (value == nullptr)
    {
        Report("OnEvent", "null");
        return;
    }
    // Compared before m_LastEvent is replaced; the other way round each event would count as the
    // same.
    const bool fresh = value != m_LastEvent;
    m_LastEvent = value;
    // Every event of the one state names the same managed state as its sender.
    if (m_FirstSender == nullptr)
        m_FirstSender = value->m_StateSender;
    // The null test comes first: until some event brings a sender, m_FirstSender is null too, and
    // a missing sender would otherwise compare equal to it.
    const char* sender = value->m_StateSender == nullptr ? " no-sender" : value->m_StateSender == m_FirstSender ? " sender" : " other-sender";
    Report("OnEvent", std::to_string(value->m_FloatParameter) + (fresh ? " new" : " same") + sender);
}
void AnimationEventProbe::OnTwo(float, int32_t) { Report("OnTwo", "-"); }
void AnimationEventProbe::OnWrap(TolvaEngine::WrapMode value) { Report("OnWrap", std::to_string(int32_t(value))); }

// Space plays the state named in the field, passed as a hash. Without an Animator the key has no
// effect.
void AnimatorStateProbe::Update()
{
    if (!TolvaEngine::Input::GetKeyDown(TolvaEngine::KeyCode::Space))
        return;
    Ref<TolvaEngine::Animator> animator = GetComponent<TolvaEngine::Animator>();
    if (animator != nullptr)
        animator->Play(TolvaEngine::Animator::StringToHash(state));
}

// Subscribes to the controller's trigger event, so its contacts reach the log through
// TriggerEntered.
void ControllerDriverProbe::Start()
{
    Ref<Game::CharacterController2D> controller = GetComponent<Game::CharacterController2D>();
    if (controller != nullptr)
        controller->triggerEnteredEvent.Add(Game::CharacterController2D::TriggerHandler::New(this, &ControllerDriverProbe::TriggerEntered));
}

void ControllerDriverProbe::TriggerEntered(Ref<TolvaEngine::Collider2D> other)
{
    TolvaEngine::Debug::Log("Trigger entered " + other->get_name());
}

// Drives the controller like a simple player. Horizontal speed is set afresh from the raw axis,
// while vertical speed is kept in m_Velocity and builds up from frame to frame.
void ControllerDriverProbe::Update()
{
    Ref<Game::CharacterController2D> controller = GetComponent<Game::CharacterController2D>();
    if (controller == nullptr)
        return;
    const float frameTime = TolvaEngine::Time::get_deltaTime();
    m_Velocity.x = walkSpeed * TolvaEngine::Input::GetAxisRaw(System::String::New("Horizontal"));
    m_Velocity.y += -25.0f * frameTime;
    // Tested after gravity is added, so a jump starts with the full 11. Against 25 units per
    // second squared it rises for about 11 / 25 = 0.44 s and some 2.4 units.
    if (TolvaEngine::Input::GetKeyDown(TolvaEngine::KeyCode::Space) && controller->get_isGrounded())
        m_Velocity.y = 11.0f;
    controller->Move(m_Velocity * frameTime);
    // The move may have destroyed the controller's object (a handler of its events).
    if (controller == nullptr)
        return;
    // Touching floor or ceiling ends the vertical speed. Otherwise gravity would pile up while
    // standing, and a bumped head would stay at the ceiling until the jump speed had worn off.
    if (controller->collisionState->below || controller->collisionState->above)
        m_Velocity.y = 0.0f;
}

// Passes the visibility change on to the scripts of the same object as a message of the configured
// name; a null name turns that direction off.
void VisibilityRelayProbe::OnBecameVisible()
{
    if (shownMessage != nullptr)
        get_gameObject()->SendMessage(shownMessage);
}

void VisibilityRelayProbe::OnBecameInvisible()
{
    if (hiddenMessage != nullptr)
        get_gameObject()->SendMessage(hiddenMessage);
}

// Makes a copy of the prefab and logs where the references inside it lead. The parent's name shows
// which object the copied part belongs to. A copy without a PrefabPartProbe logs its name alone.
void SpawnProbe::Start()
{
    Ref<TolvaEngine::GameObject> copy = TolvaEngine::Object::Instantiate(prefab, TolvaEngine::Vector3(1.0f, 2.0f, 0.0f),
                                                                         TolvaEngine::Quaternion::get_identity());
    Ref<PrefabPartProbe> probe = copy->GetComponent<PrefabPartProbe>();
    std::string line = "spawn " + copy->get_name()->ToUtf8();
    if (probe != nullptr)
    {
        // A missing part and a part without a parent both end up as null in the line.
        Ref<TolvaEngine::Transform> parent = probe->part != nullptr ? probe->part->get_parent() : nullptr;
        line += " part " + (parent != nullptr ? parent->get_name()->ToUtf8() : std::string("null"));
        line += " other " + (probe->other != nullptr ? probe->other->get_name()->ToUtf8() : std::string("null"));
    }
    TolvaEngine::Debug::Log(System::String::New(line.c_str()));
}

// Looks up each name of a comma-separated list and logs whether a shader was found. Names are used
// as written, so a space after a comma becomes part of the name.
void ShaderFindProbe::Start()
{
    const std::string list = names != nullptr ? names->ToUtf8() : std::string();
    for (size_t start = 0; start <= list.size();)
    {
        // Without a further comma find gives npos, which min brings down to the list's size. For
        // "A,B" the names are cut at 0 to 1 and 2 to 3; start then becomes 4, past the size of 3,
        // and the loop ends. Since the loop also runs at start equal to size, an empty list still
        // makes one lookup.
        const size_t end = std::min(list.find(',', start), list.size());
        const std::string name = list.substr(start, end - start);
        Ref<TolvaEngine::Shader> shader = TolvaEngine::Shader::Find(System::String::New(name.c_str()));
        const std::string line = "shader " + name + (shader != nullptr ? " found " + shader->get_name()->ToUtf8() : std::string(" null"));
        TolvaEngine::Debug::Log(System::String::New(line.c_str()));
        start = end + 1;
    }
}

// The cast wraps negative seeds instead of refusing them: -1 becomes 4294967295.
void RandomSeedProbe::Awake() { GetGlobalRandomState().SetSeed(uint32_t(seed)); }

// Sends the message to the targets once, on the update whose number equals frame. The count is of
// this probe's own updates, so time spent inactive does not advance it, unlike the engine's frame
// count.
void ParkProbe::Update()
{
    if (++m_Updates != frame)
        return;
    for (int32_t i = 0; i < targets->Length(); ++i)
        (*targets)[i]->SendMessage(message, nullptr, TolvaEngine::SendMessageOptions::RequireReceiver);
}

// Draws a fixed set of controls with their styles taken from the current skin. The values the
// controls return are dropped, so the toggle stays on and the scrollbar stays put, and repeated
// calls draw the same picture.
void GUIWindowProbe::OnGUI()
{
    using TolvaEngine::GUI;
    using TolvaEngine::Rect;
    Ref<TolvaEngine::GUISkin> skin = GUI::get_skin();
    // Positions inside the group count from its corner: the second bar at (0, 24) lands at (10,
    // 34). The group has to be closed before the box, whose position counts from the screen again.
    GUI::BeginGroup(Rect(10.0f, 10.0f, 140.0f, 60.0f));
    GUI::DrawTexture(Rect(0.0f, 0.0f, 120.0f, 16.0f), bar, TolvaEngine::TextureScaleMode::Stretch);
    GUI::DrawTexture(Rect(0.0f, 24.0f, 60.0f, 30.0f), bar, TolvaEngine::TextureScaleMode::Fit);
    GUI::EndGroup();
    GUI::Box(Rect(170.0f, 10.0f, 60.0f, 40.0f), TolvaEngine::GUIContent::none, skin->get_box());
    GUI::Button(Rect(240.0f, 10.0f, 70.0f, 24.0f), cilnat::NewObject<TolvaEngine::GUIContent>(System::String::New("Go")),
                skin->get_button());
    GUI::Toggle(Rect(10.0f, 80.0f, 90.0f, 20.0f), true, cilnat::NewObject<TolvaEngine::GUIContent>(System::String::New("On")),
                skin->get_toggle());
    // The thumb starts at 30 and is 20 long on a range of 0 to 100, so it covers 30 to 50, a fifth
    // of the track.
    GUI::HorizontalScrollbar(Rect(10.0f, 120.0f, 140.0f, 16.0f), 30.0f, 20.0f, 0.0f, 100.0f,
                             skin->get_horizontalScrollbar());
    GUI::Window(1, Rect(170.0f, 70.0f, 140.0f, 90.0f), GUI::WindowFunction::New(this, &GUIWindowProbe::DrawWindow),
                cilnat::NewObject<TolvaEngine::GUIContent>(System::String::New("Status")), skin->get_window());
}

// Positions count from the window's corner: with the window at (170, 70) the label lands at (180,
// 100).
void GUIWindowProbe::DrawWindow(int32_t)
{
    TolvaEngine::GUI::Label(TolvaEngine::Rect(10.0f, 30.0f, 120.0f, 20.0f),
                            cilnat::NewObject<TolvaEngine::GUIContent>(System::String::New("Ready")),
                            TolvaEngine::GUI::get_skin()->get_label());
}

// Shows the toggle in both states, a button and a window, with the skin's own styles.
void GUISkinProbe::OnGUI()
{
    using TolvaEngine::GUI;
    using TolvaEngine::GUIContent;
    using TolvaEngine::Rect;
    Ref<TolvaEngine::GUISkin> skin = GUI::get_skin();
    GUI::Toggle(Rect(10.0f, 10.0f, 100.0f, 20.0f), false, cilnat::NewObject<GUIContent>(System::String::New("Off")),
                skin->get_toggle());
    GUI::Toggle(Rect(10.0f, 40.0f, 100.0f, 20.0f), true, cilnat::NewObject<GUIContent>(System::String::New("On")),
                skin->get_toggle());
    GUI::Button(Rect(10.0f, 80.0f, 80.0f, 30.0f), cilnat::NewObject<GUIContent>(System::String::New("Go")), skin->get_button());
    GUI::Window(1, Rect(130.0f, 10.0f, 160.0f, 100.0f), GUI::WindowFunction::New(this, &GUISkinProbe::DrawWindow),
                cilnat::NewObject<GUIContent>(System::String::New("Status")), skin->get_window());
}

// The window call needs a function; an empty one leaves the frame and title by themselves.
void GUISkinProbe::DrawWindow(int32_t) {}

// Adds the player and its controller before declaring the kit ready, so code that waits for
// readiness finds both. A null controller name is passed on as empty text.
void KitReadyProbe::Awake()
{
    const std::string name = controllerName == nullptr ? std::string() : controllerName->ToUtf8();
    inputmap::Kit::AddPlayer(playerId)->AddCustomController(name, buttonCount);
    inputmap::Kit::SetReady(true);
}

// Works over two runs. The first finds no kit.sav, writes an integer, a dictionary and a float,
// and returns; a later run finds the file, loads the three and logs them. Nothing here deletes the
// file, so writing again requires removing it first.
void KitProbe::Start()
{
    using savekit::SaveKit;
    using Flags = System::Collections::Generic::Dictionary<Ref<System::String>, bool>;
    // The three paths name one file and differ in the tag, which keeps the entries apart; the
    // existence test uses the bare file name.
    const Ref<System::String> count = System::String::New("kit.sav?tag=count");
    const Ref<System::String> flags = System::String::New("kit.sav?tag=flags");
    const Ref<System::String> angle = System::String::New("kit.sav?tag=angle");
    if (!SaveKit::Exists(System::String::New("kit.sav")))
    {
        SaveKit::Save<int32_t>(23, count);
        Ref<Flags> levels = Flags::New();
        levels->Add(System::String::New("L1"), true);
        SaveKit::Save(levels, flags);
        SaveKit::Save<float>(-30.0f, angle);
        return;
    }
    // Stays false if the key is missing, so a lost entry differs in the log from the stored true.
    bool first = false;
    SaveKit::LoadDictionary<Ref<System::String>, bool>(flags)->TryGetValue(System::String::New("L1"), first);
    TolvaEngine::Debug::Log(System::String::New("kit ") + SaveKit::Load<int32_t>(count) + " " + first + " " + SaveKit::Load<float>(angle));
}

// Saves a 64 KiB block and appends a 16-byte log entry on each update. The block is filled with
// one byte value, the low byte of frame, so a block with mixed values would reveal a partly
// replaced save. Frame 257 fills it with 1.
void SaveLoopProbe::Update()
{
    using savekit::SaveKit;
    ++frame;
    Ref<cilnat::Array<uint8_t>> block = cilnat::Array<uint8_t>::New(64 * 1024);
    std::fill(block->begin(), block->end(), uint8_t(frame));
    Ref<savekit::SaveKitSettings> settings = cilnat::NewObject<savekit::SaveKitSettings>();
    settings->bufferMode = bufferMode;
    SaveKit::Save(block, System::String::New("loop.sav?tag=a"), settings);
    Ref<cilnat::Array<uint8_t>> entry = cilnat::Array<uint8_t>::New(16);
    // Writes the frame number four times over, lowest byte first: frame 258 gives 2, 1, 0, 0 in
    // each group of four.
    for (int32_t i = 0; i < 16; ++i)
        (*entry)[i] = uint8_t(uint32_t(frame) >> (8 * (i % 4)));
    SaveKit::AppendRaw(entry, System::String::New("loop.log"));
    // Logged last, so the line for a frame means that both calls for it have returned.
    TolvaEngine::Debug::Log(System::String::New("saved ") + frame);
}

// Changes the scene in several ways, by moving, renaming, switching off and spawning objects, as
// long as no autosave.sav exists. Once the file is there the scene is left alone, so these changes
// cannot be mistaken for restored ones. The probe itself saves nothing.
void AutosaveProbe::Start()
{
    if (savekit::SaveKit::Exists(System::String::New("autosave.sav")))
        return;
    a->get_transform()->set_position(TolvaEngine::Vector3(3, 4, 0));
    b->set_name(System::String::New("B2"));
    d->SetActive(false);
    for (int32_t i = 0; i < 2; ++i)
        TolvaEngine::Object::Instantiate(prefab);
}

namespace
{
// A texture of the size, its pixels row after row, with the sampling settings given.
Ref<TolvaEngine::Texture2D> MaterialProbeTexture(int32_t width, int32_t height, std::initializer_list<TolvaEngine::Color> pixels,
                                                 TolvaEngine::FilterMode filter, int32_t aniso, TolvaEngine::TextureWrapMode wrap, float bias)
{
    Ref<TolvaEngine::Texture2D> texture = cilnat::NewObject<TolvaEngine::Texture2D>(width, height);
    // The list must hold width times height colours: a 2 by 2 texture takes four.
    Ref<cilnat::Array<TolvaEngine::Color>> colors = cilnat::Array<TolvaEngine::Color>::New(int32_t(pixels.size()));
    std::copy(pixels.begin(), pixels.end(), colors->begin());
    texture->SetPixels(colors);
    texture->Apply();
    texture->set_filterMode(filter);
    texture->set_anisoLevel(aniso);
    texture->set_wrapMode(wrap);
    texture->set_mipMapBias(bias);
    return texture;
}

// Describes a texture and its placement on the material in one piece of text, so that two stages
// can be compared by their lines.
std::string MaterialProbeDescribe(Ref<TolvaEngine::Material> material, Ref<System::String> property, Ref<TolvaEngine::Texture> texture)
{
    const TolvaEngine::Vector2 offset = material->GetTextureOffset(property);
    const TolvaEngine::Vector2 scale = material->GetTextureScale(property);
    char part[256];
    std::snprintf(part, sizeof part, "%s %dx%d filter %d aniso %d wrap %d bias %g offset %g %g scale %g %g", texture->GetClass()->name.c_str(),
                  texture->get_width(), texture->get_height(), int(texture->get_filterMode()), texture->get_anisoLevel(),
                  int(texture->get_wrapMode()), double(texture->get_mipMapBias()), double(offset.x), double(offset.y), double(scale.x),
                  double(scale.y));
    std::string text = part;
    // Compares the exact class, so other kinds of texture leave here, before the cast and the
    // pixel read.
    if (texture->GetClass() != cilnat::ClassOf<TolvaEngine::Texture2D>())
        return text;
    text += " pixels";
    Ref<cilnat::Array<TolvaEngine::Color>> pixels = cilnat::Cast<TolvaEngine::Texture2D>(Ref<System::Object>(texture))->GetPixels();
    for (const TolvaEngine::Color& c : *pixels)
    {
        // Channels are rounded to 0 to 255, which hides tiny float differences: 0.2, 0.4, 0.6 and
        // 1 print as 51,102,153,255. The buffer can be reused because text already holds a copy of
        // its earlier content.
        std::snprintf(part, sizeof part, " %ld,%ld,%ld,%ld", std::lround(c.r * 255.0f), std::lround(c.g * 255.0f), std::lround(c.b * 255.0f),
                      std::lround(c.a * 255.0f));
        text += part;
    }
    return text;
}

// "mat <case> <stage> <property> <texture>" for each property of the kit's texture list that
// holds a texture.
void MaterialProbeLogTextures(const char* name, const char* stage, Ref<TolvaEngine::Material> material)
{
    for (const char* listed : savekit::text::kMaterialTextures)
    {
        Ref<System::String> property = System::String::New(listed);
        // Properties the shader lacks are passed over before they are read, so the set of lines
        // depends on the shader.
        if (!material->HasProperty(property))
            continue;
        Ref<TolvaEngine::Texture> texture = material->GetTexture(property);
        if (!TolvaEngine::Object::op_Implicit(texture))
            continue;
        TolvaEngine::Debug::Log(System::String::New(std::string("mat ") + name + " " + stage + " " + listed + " " +
                                                    MaterialProbeDescribe(material, property, texture)));
    }
}
} // namespace

// Builds two materials on the same shader and sends both through RoundTrip: one with textures made
// from pixels, one with the render texture and cubemap from the probe's fields.
void MaterialProbe::Start()
{
    using TolvaEngine::Color;
    using TolvaEngine::FilterMode;
    using TolvaEngine::TextureWrapMode;
    Ref<TolvaEngine::Shader> shader = TolvaEngine::Shader::Find(shaderName);
    Ref<TolvaEngine::Material> textured = cilnat::NewObject<TolvaEngine::Material>(shader);
    Ref<System::String> mainTex = System::String::New("_MainTex");
    Ref<System::String> detailTex = System::String::New("_DetailTex");
    textured->SetTexture(mainTex, MaterialProbeTexture(2, 2, {Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1), Color(1, 1, 1, 0)},
                                                       FilterMode::Point, 3, TextureWrapMode::Clamp, 0.5f));
    textured->SetTextureOffset(mainTex, TolvaEngine::Vector2(0.25f, 0.5f));
    textured->SetTextureScale(mainTex, TolvaEngine::Vector2(2, 3));
    // Differs from the first texture in size, filter, anisotropy, wrap, bias, offset and scale, so
    // values swapped between the two properties would show in the log.
    textured->SetTexture(detailTex, MaterialProbeTexture(3, 1, {Color(0.2f, 0.4f, 0.6f, 1), Color(0, 0, 0, 1), Color(1, 1, 1, 1)},
                                                         FilterMode::Trilinear, 5, TextureWrapMode::Mirror, -1.5f));
    textured->SetTextureOffset(detailTex, TolvaEngine::Vector2(0, 0.75f));
    textured->SetTextureScale(detailTex, TolvaEngine::Vector2(1, 0.5f));
    RoundTrip("textured", textured);

    Ref<TolvaEngine::Material> rendered = cilnat::NewObject<TolvaEngine::Material>(shader);
    rendered->SetTexture(mainTex, renderTexture);
    rendered->SetTexture(System::String::New("_ToonShade"), cubemap);
    RoundTrip("rendered", rendered);
}

// Writes the material to memory and reads it back, logging its textures as "set" before and "got"
// after. Between them come the stored texture count, marked k, and the name of the shader that was
// read.
void MaterialProbe::RoundTrip(const char* name, Ref<TolvaEngine::Material> material)
{
    MaterialProbeLogTextures(name, "set", material);
    Ref<savekit::SaveKitSettings> settings = cilnat::NewObject<savekit::SaveKitSettings>(savekit::SaveKitSettings::kMemory);
    settings->encrypt = false;
    Ref<savekit::SaveKitTypeSerializer> serializer = savekit::SaveKitTypeRegistry::GetType(System::TypeOps::Of<TolvaEngine::Material>());
    Ref<savekit::SaveKitWriter> writer = savekit::SaveKitWriter::Create(settings);
    serializer->Write(Ref<System::Object>(material), writer);
    // Fetched before the writer is disposed of; both readers below work on this one array.
    Ref<cilnat::Array<uint8_t>> body = writer->storage->GetBytes();
    writer->Dispose();

    // The stored texture count follows the shader's name, the property count and the main colour.
    Ref<savekit::SaveKitReader> counter = cilnat::NewObject<savekit::SaveKitReader>(body, settings);
    // The reads advance through the bytes, so their order and types must match what the serializer
    // wrote. The colour is read just when the flag before it is true; otherwise the count would be
    // taken from the wrong place.
    counter->ReadText();
    counter->binaryReader->ReadByte();
    if (counter->binaryReader->ReadBoolean())
        counter->Read<TolvaEngine::Color>();
    TolvaEngine::Debug::Log(System::String::New(std::string("mat ") + name + " k " + std::to_string(counter->binaryReader->ReadInt32())));
    counter->Dispose();

    // The counter has moved past the start of the data, so the real read needs a new reader at the
    // first byte.
    Ref<savekit::SaveKitReader> reader = cilnat::NewObject<savekit::SaveKitReader>(body, settings);
    Ref<TolvaEngine::Material> read = cilnat::Cast<TolvaEngine::Material>(serializer->Read(reader));
    reader->Dispose();
    Ref<TolvaEngine::Shader> shader = read->get_shader();
    const std::string shaderText = TolvaEngine::Object::op_Implicit(shader) ? shader->get_name()->ToUtf8() : std::string("null");
    TolvaEngine::Debug::Log(System::String::New(std::string("mat ") + name + " shader " + shaderText));
    MaterialProbeLogTextures(name, "got", read);
}

// On one exact frame moves one object, hides another and spawns a third through the registry, so
// the three changes fall into the same update.
void MoverProbe::Update()
{
    if (TolvaEngine::Time::get_frameCount() != frame)
        return;
    mover->get_transform()->set_position(moveTo);
    hidden->SetActive(false);
    Game::SpawnRegistry::Spawn(spawnName, spawnAt, TolvaEngine::Quaternion::get_identity());
}

// Takes the cart through its ride: boarding and the finale on set frames, then placing the rider
// once the level is completed.
void CartProbe::Update()
{
    const int32_t frame = TolvaEngine::Time::get_frameCount();
    if (frame == boardFrame)
    {
        // Switched off before Board, so the rider has no active player control when the cart takes
        // over.
        cart->rider->GetComponent<Game::PlayerController>()->set_enabled(false);
        cart->Board();
    }
    if (frame == finaleFrame)
        cart->StartFinaleRun();
    // completed can stay true for many frames; placed makes sure PlaceRider runs once.
    if (!placed && level->completed)
    {
        placed = true;
        cart->PlaceRider();
    }
}

// Logs the transforms of the spawner's copies on logFrame and on pauseFrame, one line a copy in
// list order.
void SpawnerProbe::Update()
{
    const int32_t now = TolvaEngine::Time::get_frameCount();
    if (now != logFrame && now != pauseFrame)
        return;
    // Sent before the list is read, so the lines show the copies as they stand after the pause
    // message. The flag is boxed because the message argument is passed as an object.
    if (now == pauseFrame)
        spawner->SendMessage(System::String::New("OnApplicationPause"), cilnat::Box(true), TolvaEngine::SendMessageOptions::RequireReceiver);
    Ref<Game::SavedSpawner> saved = spawner->GetComponent<Game::SavedSpawner>();
    for (int32_t i = 0; i < saved->instances->Count(); ++i)
    {
        Ref<TolvaEngine::Transform> t = (*saved->instances)[i]->get_transform();
        const TolvaEngine::Vector3 p = t->get_position();
        const TolvaEngine::Quaternion r = t->get_rotation();
        const TolvaEngine::Vector3 s = t->get_localScale();
        char line[256];
        // After the index come position x y z, rotation x y z w and scale x y z, ten numbers in
        // all.
        std::snprintf(line, sizeof line, "copy %d %.5f %.5f %.5f %.5f %.5f %.5f %.5f %.5f %.5f %.5f", i, p.x, p.y, p.z, r.x, r.y, r.z, r.w,
                      s.x, s.y, s.z);
        TolvaEngine::Debug::Log(System::String::New(line));
    }
}

// Enters the probes under the names of their C++ classes. A new probe needs a line here besides
// its class.
void RegisterTestProbes(cilnat::ImageBuilder& image)
{
    image.Class<SpawnerProbe>("", "SpawnerProbe");
    image.Class<CartProbe>("", "CartProbe");
    image.Class<AutosaveProbe>("", "AutosaveProbe");
    image.Class<AnimatorStateProbe>("", "AnimatorStateProbe");
    image.Class<AnimationEventProbe>("", "AnimationEventProbe");
    image.Class<ContactProbe>("", "ContactProbe");
    image.Class<ControllerDriverProbe>("", "ControllerDriverProbe");
    image.Class<ControllerProbe>("", "ControllerProbe");
    image.Class<GroundProbe>("", "GroundProbe");
    image.Class<ParkProbe>("", "ParkProbe");
    image.Class<PrefabPartProbe>("", "PrefabPartProbe");
    image.Class<RandomSeedProbe>("", "RandomSeedProbe");
    image.Class<HitterProbe>("", "HitterProbe");
    // The stomp boss's run.
    image.Class<DebrisDropProbe>("", "DebrisDropProbe");
    image.Class<FlowProbe>("", "FlowProbe");
    image.Class<TimeUpProbe>("", "TimeUpProbe");
    image.Class<LevelEntryProbe>("", "LevelEntryProbe");
    image.Class<FireProbe>("", "FireProbe");
    image.Class<ShaderFindProbe>("", "ShaderFindProbe");
    image.Class<SpawnProbe>("", "SpawnProbe");
    image.Class<VisibilityRelayProbe>("", "VisibilityRelayProbe");
    image.Class<GUIWindowProbe>("", "GUIWindowProbe");
    image.Class<GUISkinProbe>("", "GUISkinProbe");
    image.Class<KitReadyProbe>("", "KitReadyProbe");
    image.Class<KitProbe>("", "KitProbe");
    image.Class<SaveLoopProbe>("", "SaveLoopProbe");
    image.Class<MoverProbe>("", "MoverProbe");
    image.Class<MaterialProbe>("", "MaterialProbe");
}
} // namespace TestProbes
