/*
 * Takes a map node from locked to completed and then through its celebration. A tap hands the
 * current entry to the map, and AdvanceEntry moves on to the next until none is left.
 * StartCelebration runs the wobble and the flash as two coroutines side by side; SlowMotionReveal
 * leads through a delayed call to EndSlowMotion and Reveal. Reveal raises the orbiting flag that
 * Update waits for, and Update gives the map its buttons back when the orbit ends. Awake must come
 * first, since it fetches the audio source, the shaders and the base colour that the later steps
 * use.
 */
#include "game/progress/StageNode.h"

#include <cmath>

#include "api/logging/Debug.h"
#include "api/math/Mathf.h"
#include "api/math/Quaternion.h"
#include "api/math/Random.h"
#include "api/objects/Object.h"
#include "api/time/Time.h"
#include "api/time/YieldInstructions.h"
#include "cilnat/Coroutine.h"
#include "game/camera/ShakeEffect.h"
#include "game/flow/GameFlowManager.h"
#include "game/progress/LevelEntry.h"
#include "game/progress/LevelSelectManager.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;
using System::Collections::IEnumerator;
using TolvaEngine::GameObject;
using TolvaEngine::Random;
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;

namespace
{
constexpr float kNodeVolume = 0.5f;
constexpr float kNodeStep = 0.03f;
constexpr float kNodeWobble = 1.2f;
constexpr int32_t kNodeFlashes = 33;
constexpr float kNodeWobbleStart = 0.1f;
constexpr float kNodeMostScaleJitter = 1.5f;
constexpr float kNodeMostAngleJitter = 40.0f;
constexpr float kNodeOrbitLength = 6.0f;
// The orbit's and the reveal's centre sits this far above the node's origin.
constexpr float kNodeCentreHeight = 8.0f;
constexpr float kNodeSlowMotion = 0.1f;
constexpr float kNodeHatchShake = 0.5f;
constexpr float kNodeHatchShakeLength = 0.25f;
constexpr float kNodeRevealShake = 4.0f;
constexpr float kNodeRevealShakeLength = 0.5f;
constexpr int32_t kNodeSparkleSpread = 8;
constexpr int32_t kNodeSparkleHeight = 16;
constexpr int32_t kNodeBurstSpread = 8;
constexpr int32_t kNodeAmbientWidth = 88;
constexpr int32_t kNodeAmbientHeight = 64;
// Each offset is half the height, so the box keeps its bottom edge on the node's origin: 32 high
// at offset 16 spans 0 to 32, and 16 high at offset 8 spans 0 to 16.
const Vector2 kUnlockedSize(16.0f, 32.0f);
const Vector2 kUnlockedOffset(0.0f, 16.0f);
const Vector2 kHatchedSize(16.0f, 16.0f);
const Vector2 kHatchedOffset(0.0f, 8.0f);

Ref<TolvaEngine::WaitForSeconds> NodeWait() { return cilnat::NewObject<TolvaEngine::WaitForSeconds>(kNodeStep); }

Ref<GameObject> CameraObject() { return GameObject::Find(Named(Text::kMainCameraName)); }

// Looks the camera up by name on each call; the scene needs an object of that name with a
// ShakeEffect on it.
void ShakeCamera(float magnitude, float duration) { CameraObject()->GetComponent<ShakeEffect>()->Shake(magnitude, duration); }

void ShowLook(const Ref<TolvaEngine::SpriteRenderer>& renderer, const Ref<TolvaEngine::Shader>& shader, TolvaEngine::Color color)
{
    renderer->get_material()->set_shader(shader);
    renderer->set_color(color);
}
} // namespace

void StageNode::Awake()
{
    // An animator assigned in the scene is kept as it is, enabled or not; only one looked up here
    // is switched on.
    if (animator == nullptr)
    {
        animator = GetComponent<TolvaEngine::Animator>();
        animator->set_enabled(true);
    }
    audioSource = GetComponent<TolvaEngine::AudioSource>();
    flashShader = TolvaEngine::Shader::Find(Named(Text::kFlashShaderName));
    normalShader = TolvaEngine::Shader::Find(Named(Text::kSpriteShaderName));
    // Read before any flash changes the look, because FlashRoutine uses it as the normal colour.
    baseColor = nodeRenderer->get_color();
}

void StageNode::CheckUnlock()
{
    // Reaching the threshold is enough: with 5 required, a progress of 4 stops here and 5 goes on.
    // A node without a prerequisite needs the progress alone.
    if (GameFlowManager::Instance->progressLevel < requiredProgress)
        return;
    if (prerequisite != nullptr && !prerequisite->completed)
        return;
    Unlock();
}

void StageNode::Unlock()
{
    locked = false;
    if (unlockedMarker != nullptr)
        unlockedMarker->SetActive(true);
    nodeCollider->set_size(kUnlockedSize);
    nodeCollider->set_offset(kUnlockedOffset);
}

void StageNode::OnMouseDown()
{
    // A tap on a locked node ends here, so it cannot unlock the node itself; CheckUnlock has to
    // have passed in an earlier call. Running it again below only sets the marker and the collider
    // once more.
    if (completed || locked)
        return;
    CheckUnlock();
    PlayNamedState(animator, Text::kMapSelectState);
    levelSelect->currentNode = get_gameObject();
    (*entries)[entryIndex]->GetComponent<LevelEntry>()->LevelEntrySelect();
}

void StageNode::AdvanceEntry()
{
    TolvaEngine::Debug::Log(Named(Text::kEntryAdvancedText));
    // The index stops at the array's length. With three entries the third call takes it from 2 to
    // 3 and completes the node; a further call leaves it at 3 and plays the completed state again.
    // An empty array completes on the first call.
    if (entryIndex < entries->Length())
        ++entryIndex;
    if (entryIndex >= entries->Length())
    {
        completed = true;
        PlayNamedState(animator, Text::kNodeCompletedState);
    }
}

void StageNode::Update()
{
    if (!orbiting)
        return;
    const Vector3 centre = get_transform()->get_position();
    for (int32_t i = 0; i < orbiters->Length(); ++i)
    {
        // Sine drives x and cosine y, so angle 0 is straight above the centre and the motion runs
        // clockwise. The spacing is in radians.
        const float a = TolvaEngine::Time::get_time() + orbitSpacing * float(i);
        (*orbiters)[i]->set_position(Vector3(centre.x + std::sin(a) * orbitRadius, centre.y + kNodeCentreHeight + std::cos(a) * orbitRadius, 0.0f));
        // The radius grows with each orbiter placed, not once a frame, which makes a spiral: from
        // 1.0 with a growth of 0.1, three orbiters sit at 1.0, 1.1 and 1.2, and the next frame
        // starts at 1.3.
        orbitRadius += orbitGrowth;
        // The timer runs once per orbiter placed: the orbit lasts 6 s divided by their number.
        orbitTimer += TolvaEngine::Time::get_deltaTime();
        if (orbitTimer > kNodeOrbitLength)
        {
            audioSource->PlayOneShot(orbitEndClip, kNodeVolume);
            levelSelect->EnableButtons();
            orbiting = false;
        }
    }
}

void StageNode::StartCelebration()
{
    celebrated = true;
    Ref<TolvaEngine::Transform> first = (*orbiters)[0];
    // The first orbiter stands in with the node's current sprite until Reveal gives it its own.
    first->GetComponent<TolvaEngine::SpriteRenderer>()->set_sprite(nodeRenderer->get_sprite());
    first->get_gameObject()->SetActive(true);
    // Activating an object can run other scripts, so the method stops if this node did not survive
    // it.
    GAME_RETURN_IF_GONE();
    if (unlockedMarker->get_activeSelf())
        unlockedMarker->SetActive(false);
    PlayNamedState(animator, Text::kNodeCompletedState);
    StartCoroutine(WobbleRoutine(kNodeWobble));
    StartCoroutine(FlashRoutine(kNodeFlashes));
}

Ref<IEnumerator> StageNode::WobbleRoutine(float duration)
{
    // Counted in double: 1.2 s of 1/60 s frames is 72 steps, not 73 by a float remainder.
    double remaining = duration;
    double elapsed = 0.0;
    while (remaining > 0.0)
    {
        // Only the delta of the frame that resumes the routine is counted, not the whole wait. The
        // 72 steps of a 1.2 s wobble at 60 frames a second therefore take at least 72 * 0.03 =
        // 2.16 s.
        const double dt = TolvaEngine::Time::get_deltaTime();
        elapsed += dt;
        // Squaring makes the jitter build up slowly, after a tiny dip to zero at 0.1 s. At 0.6 s
        // elapsed, t is 0.5 and its square 0.25, so the scale varies by 0.375 and the angle by 10
        // degrees. From 1.1 s on, Lerp holds both at their most, 1.5 and 40 degrees.
        const float t = float(elapsed) - kNodeWobbleStart;
        const float s = TolvaEngine::Mathf::Lerp(0.0f, kNodeMostScaleJitter, t * t);
        const float r = TolvaEngine::Mathf::Lerp(0.0f, kNodeMostAngleJitter, t * t);
        Ref<TolvaEngine::Transform> transform = get_transform();
        // The width drifts as a product of random factors; the height is drawn afresh.
        const float width = Random::Range(1.0f - s, 1.0f + s) * transform->get_localScale().x;
        transform->set_localScale(Vector3(width, Random::Range(1.0f - s, 1.0f + s), 0.0f));
        transform->set_rotation(TolvaEngine::Quaternion::Euler(0.0f, 0.0f, Random::Range(-r, r)));
        remaining -= dt;
        co_yield NodeWait();
    }
    // Only the rotation is put back; the scale stays as the last step drew it.
    get_transform()->set_rotation(TolvaEngine::Quaternion::Euler(0.0f, 0.0f, 0.0f));
}

// Each pass waits twice, once per look, so 33 passes take at least 66 * 0.03 = 1.98 s. A count of
// zero goes straight to the last line.
Ref<IEnumerator> StageNode::FlashRoutine(int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        ShowLook(flashRenderer, normalShader, baseColor);
        co_yield NodeWait();
        ShowLook(flashRenderer, flashShader, TolvaEngine::Color::get_white());
        co_yield NodeWait();
    }
    ShowLook(nodeRenderer, normalShader, baseColor);
}

void StageNode::SpawnSparkle()
{
    audioSource->PlayOneShot(sparkleClip, kNodeVolume);
    Ref<TolvaEngine::Transform> transform = get_transform();
    const Vector3 p = transform->get_position();
    // The bounds are integers, so the sparkle lands a whole number of units from the node, never
    // below its origin.
    const float x = p.x + float(Random::Range(-kNodeSparkleSpread, kNodeSparkleSpread));
    const float y = p.y + float(Random::Range(0, kNodeSparkleHeight));
    TolvaEngine::Object::Instantiate(sparklePrefab, Vector3(x, y, 0.0f), transform->get_rotation());
}

void StageNode::Hatch()
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    const Vector3 p = transform->get_position();
    // Unlike the sparkle, the burst scatters around the raised centre, both above and below it.
    const float x = p.x + float(Random::Range(-kNodeBurstSpread, kNodeBurstSpread));
    const float y = p.y + kNodeCentreHeight + float(Random::Range(-kNodeBurstSpread, kNodeBurstSpread));
    TolvaEngine::Object::Instantiate(burstPrefab, Vector3(x, y, 0.0f), transform->get_rotation());
    GAME_RETURN_IF_GONE();
    nodeRenderer->set_sprite(completedSprite);
    ShakeCamera(kNodeHatchShake, kNodeHatchShakeLength);
    unlockedMarker->SetActive(false);
    nodeCollider->set_size(kHatchedSize);
    nodeCollider->set_offset(kHatchedOffset);
}

void StageNode::PlaySound(Ref<TolvaEngine::AudioClip> clip) { audioSource->PlayOneShot(clip, kNodeVolume); }

void StageNode::SlowMotionReveal(float delay)
{
    TolvaEngine::Time::set_timeScale(kNodeSlowMotion);
    // Scaled time: the reveal comes ten times the delay later in real time.
    Invoke(Named(Text::kEndSlowMotionMethod), delay);
}

void StageNode::EndSlowMotion()
{
    // Full speed returns before the reveal, so nothing that ends Reveal early can leave the game
    // slowed.
    TolvaEngine::Time::set_timeScale(1.0f);
    Reveal();
}

void StageNode::Reveal()
{
    // The final node is told apart by its object's exact name, so renaming that object in the
    // scene turns it into an ordinary one.
    const bool finalNode = get_gameObject()->get_name()->ToUtf8() == Text::kFinalNodeName;
    if (finalNode)
    {
        TolvaEngine::Debug::Log(Named(Text::kFinalNodeRevealText));
        PlayNamedState(animator, Text::kFinalRevealState);
        Ref<TolvaEngine::AudioSource> music = CameraObject()->GetComponent<TolvaEngine::AudioSource>();
        music->Stop();
        music->set_clip(musicClip);
        music->Play();
    }
    (*orbiters)[0]->GetComponent<TolvaEngine::SpriteRenderer>()->set_sprite(orbiterSprite);
    ShakeCamera(kNodeRevealShake, kNodeRevealShakeLength);
    Ref<TolvaEngine::Transform> transform = get_transform();
    const Vector3 p = transform->get_position();
    // Four bursts form a diamond around the centre, each 8 units from it: above at 16 over the
    // origin, below on the origin, and left and right at height 8.
    const Vector3 bursts[] = {{p.x, p.y + 2.0f * kNodeCentreHeight, 0.0f},
                              {p.x, p.y, 0.0f},
                              {p.x - kNodeCentreHeight, p.y + kNodeCentreHeight, 0.0f},
                              {p.x + kNodeCentreHeight, p.y + kNodeCentreHeight, 0.0f}};
    for (const Vector3& at : bursts)
    {
        TolvaEngine::Object::Instantiate(burstPrefab, at, transform->get_rotation());
        GAME_RETURN_IF_GONE();
    }
    for (int32_t i = 0; i < orbiters->Length(); ++i)
    {
        (*orbiters)[i]->get_gameObject()->SetActive(true);
        GAME_RETURN_IF_GONE();
    }
    // Raised only after every orbiter is active; from then on Update moves them.
    orbiting = true;
    audioSource->PlayOneShot(revealClip, kNodeVolume);
    if (!finalNode)
    {
        // An enabled animator could write its own sprite over the completed one. The final node
        // keeps its animator running for the reveal state started above.
        animator->set_enabled(false);
        nodeRenderer->set_sprite(completedSprite);
    }
}

void StageNode::SpawnAmbient()
{
    // Scattered around a separate transform, not around the node: up to 88 units sideways and 64
    // up or down.
    const Vector3 c = ambientCentre->get_position();
    const float x = c.x + float(Random::Range(-kNodeAmbientWidth, kNodeAmbientWidth));
    const float y = c.y + float(Random::Range(-kNodeAmbientHeight, kNodeAmbientHeight));
    TolvaEngine::Object::Instantiate(ambientPrefab, Vector3(x, y, 0.0f), TolvaEngine::Quaternion::get_identity());
}

// Hides what StartCelebration showed; Reveal activates it again with the rest.
void StageNode::HideFirstOrbiter() { (*orbiters)[0]->get_gameObject()->SetActive(false); }
} // namespace Game
