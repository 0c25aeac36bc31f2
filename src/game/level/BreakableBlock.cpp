/*
 * Runs the shaking, flashing and bursting of destructible scenery as timed coroutines, and the
 * one-shot split of a breakable that reacts to its trigger. Break starts the debris coroutine,
 * which first stops a running shake; ShakeBlock in turn starts the flash, so the two effects
 * overlap. The coroutines are started and stopped by method name, so renaming one means changing
 * its text constant too.
 */
#include "game/level/BreakableBlock.h"

#include "api/audio/AudioSource.h"
#include "api/components/Camera.h"
#include "api/math/Random.h"
#include "api/math/Vector2.h"
#include "api/math/Vector3.h"
#include "api/objects/Object.h"
#include "api/time/YieldInstructions.h"
#include "api/transforms/Transform.h"
#include "cilnat/Coroutine.h"
#include "game/camera/ShakeEffect.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;
using System::Collections::IEnumerator;
using TolvaEngine::GameObject;
using TolvaEngine::Vector3;

namespace
{
constexpr float kBlockBreakShakeMagnitude = 1.0f;
constexpr float kBlockBreakShakeDuration = 0.125f;
constexpr float kBlockSoundVolume = 0.5f;
constexpr int32_t kBlockDebrisWaves = 5;
// Shorter than a frame at usual rates, so the waves come about one per frame.
constexpr float kBlockDebrisPause = 0.001f;
// Debris lands at x + [-16, 16) and y + [0, 32) of the block.
constexpr int32_t kBlockDebrisSpreadX = 16;
constexpr int32_t kBlockDebrisRiseY = 32;
constexpr float kBlockShakeShift = 2.0f;
constexpr float kBlockShakeStep = 0.03f;
constexpr int32_t kBlockFlashes = 2;
constexpr float kBlockFlashStep = 0.02f;
// Seconds the split object stays after the trigger, which leaves its animation time to show.
constexpr float kSplitRemoveDelay = 0.12f;
} // namespace

void BreakableBlock::Awake()
{
    // Looked up once here and reused by each flash, so Awake has to run before FlashBlock.
    flashShader = TolvaEngine::Shader::Find(Named(Text::kFlashShaderName));
    normalShader = TolvaEngine::Shader::Find(Named(Text::kSpriteShaderName));
}

void BreakableBlock::Break()
{
    // Needs a main camera that carries a ShakeEffect; neither result is tested for null.
    TolvaEngine::Camera::get_main()->GetComponent<ShakeEffect>()->Shake(kBlockBreakShakeMagnitude, kBlockBreakShakeDuration);
    StartCoroutine(Named(Text::kDebrisMethod));
    GAME_RETURN_IF_GONE();
    PlayOwnOneShot(this, breakSound, kBlockSoundVolume);
}

// With the block at (100, 50), dx = -16 and dy = 31 put the piece at (84, 81). Its z is 0 whatever
// the block's depth, and it takes the block's rotation.
void BreakableBlock::SpawnDebris(const Ref<GameObject>& prefab)
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    const Vector3 p = transform->get_position();
    const int32_t dx = TolvaEngine::Random::Range(-kBlockDebrisSpreadX, kBlockDebrisSpreadX);
    const int32_t dy = TolvaEngine::Random::Range(0, kBlockDebrisRiseY);
    TolvaEngine::Object::Instantiate(prefab, Vector3(p.x + float(dx), p.y + float(dy), 0.0f), transform->get_rotation());
}

Ref<IEnumerator> BreakableBlock::ScatterDebris()
{
    // SpawnDebris reads the block's position anew for each piece, so a shake still running would
    // shift the bursts. For the same reason the block must outlive the last wave.
    StopCoroutine(Named(Text::kBlockShakeMethod));
    for (int32_t wave = 0; wave < kBlockDebrisWaves; ++wave)
    {
        // True for waves 0, 2 and 4, so a full break spawns 3 of C and 5 each of B and A, 13
        // pieces in all.
        if (wave % 2 == 0)
            SpawnDebris(debrisPrefabC);
        SpawnDebris(debrisPrefabB);
        SpawnDebris(debrisPrefabA);
        co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kBlockDebrisPause);
    }
}

Ref<IEnumerator> BreakableBlock::ShakeBlock(int32_t times)
{
    // Started once per call, not once per shift: the flash lasts about 0.08 s, while a shake with
    // times = 3 lasts about 0.18 s.
    StartCoroutine(Named(Text::kBlockBlinkMethod));
    const TolvaEngine::Vector2 left = TolvaEngine::Vector2::get_left() * kBlockShakeShift;
    for (int32_t i = 0; i < times; ++i)
    {
        get_transform()->Translate(Vector3(left.x, left.y, 0.0f));
        co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kBlockShakeStep);
        // Undoes the shift above, so each completed pass ends where it began; zero times moves
        // nothing.
        get_transform()->Translate(Vector3(-left.x, -left.y, 0.0f));
        co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kBlockShakeStep);
    }
}

Ref<IEnumerator> BreakableBlock::FlashBlock()
{
    for (int32_t i = 0; i < kBlockFlashes; ++i)
    {
        blockRenderer->get_material()->set_shader(flashShader);
        co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kBlockFlashStep);
        // Each pass ends on the normal shader, so a flash that runs to its end leaves the block
        // looking as before.
        blockRenderer->get_material()->set_shader(normalShader);
        co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kBlockFlashStep);
    }
}

void SplitBreakable::Awake() { animator = GetComponent<TolvaEngine::Animator>(); }

void SplitBreakable::OnTriggerEnter2D(Ref<TolvaEngine::Collider2D> other)
{
    Ref<System::String> tag = other->get_tag();
    // Other colliders, such as debris or enemies with different tags, pass through without
    // splitting it.
    if (tag != Named(Text::kGroundTag) && tag != Named(Text::kPlayerTag))
        return;
    PlayNamedState(animator, Text::kSplitState);
    PlayOwnOneShot(this, breakSound, 1.0f);
    Ref<TolvaEngine::Rigidbody2D> body = GetComponent<TolvaEngine::Rigidbody2D>();
    // Takes the body out of the physics simulation, so forces and gravity no longer move it while
    // the split plays.
    body->set_isKinematic(true);
    SpawnHere(this, piecePrefab);
    GAME_RETURN_IF_GONE();
    Ref<GameObject> second = SpawnHere(this, piecePrefab);
    GAME_RETURN_IF_GONE();
    mirroredPiece = second;
    Ref<TolvaEngine::Transform> secondTransform = second->get_transform();
    const Vector3 scale = secondTransform->get_localScale();
    // Negating x turns the second half into the mirror image of the first: a scale of (1, 1, 1)
    // becomes (-1, 1, 1).
    secondTransform->set_localScale(Vector3(-scale.x, scale.y, scale.z));
    body->set_isKinematic(true);
    // The object lives on for the delay below, and with its collider off a further touch does not
    // spawn another pair of halves.
    GetComponent<TolvaEngine::Collider2D>()->set_enabled(false);
    TolvaEngine::Object::Destroy(get_gameObject(), kSplitRemoveDelay);
}
} // namespace Game
