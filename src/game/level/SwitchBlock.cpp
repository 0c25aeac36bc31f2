/*
 * Switches the block between its off and on states, with a flash and sounds beside them. Start
 * caches the components and shaders that the other methods use without checking, so it must run
 * first. Both switches spawn their effect before changing anything and give up if that removed the
 * block.
 */
#include "game/level/SwitchBlock.h"

#include "api/math/Color.h"
#include "api/objects/Object.h"
#include "api/time/YieldInstructions.h"
#include "api/transforms/Transform.h"
#include "cilnat/Coroutine.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;

namespace
{
constexpr float kSwitchSoundVolume = 0.5f;
// A block above by more than this wakes the animator.
constexpr float kWakeHeight = 3.0f;
} // namespace

void SwitchBlock::Start()
{
    spriteRenderer = GetComponent<TolvaEngine::SpriteRenderer>();
    flashShader = TolvaEngine::Shader::Find(Named(Text::kFlashShaderName));
    normalShader = TolvaEngine::Shader::Find(Named(Text::kSpriteShaderName));
    animator = GetComponent<TolvaEngine::Animator>();
    audioSource = GetComponent<TolvaEngine::AudioSource>();
    linkedBehaviour = GetComponent<BulletMover>();
}

bool SwitchBlock::SpawnEffect()
{
    SpawnHere(this, switchEffect);
    return !IsGone(this);
}

void SwitchBlock::SwitchOff()
{
    if (!SpawnEffect())
        return;
    spriteRenderer->set_sprite(inactiveSprite);
    linkedBehaviour->set_enabled(false);
    animator->set_enabled(false);
    // The call back to SwitchOn is timed only for a positive delay; otherwise the block stays off
    // until something else calls it.
    if (reactivateDelay > 0.0f)
        Invoke(Named(Text::kSwitchOnMethod), reactivateDelay);
}

void SwitchBlock::SwitchOn()
{
    if (!SpawnEffect())
        return;
    // The animator is not touched here; WakeIfAbove is what enables it.
    linkedBehaviour->set_enabled(true);
    spriteRenderer->set_sprite(activeSprite);
}

void SwitchBlock::WakeIfAbove(Ref<TolvaEngine::Transform> other)
{
    // Strictly above: for a block at y 2, the other must be higher than 5.
    if (other->get_position().y > get_transform()->get_position().y + kWakeHeight)
        animator->set_enabled(true);
}

void SwitchBlock::PlaySound(Ref<TolvaEngine::AudioClip> clip) { audioSource->PlayOneShot(clip, kSwitchSoundVolume); }

Ref<System::Collections::IEnumerator> SwitchBlock::FlashOnce()
{
    const TolvaEngine::Color white(1.0f, 1.0f, 1.0f, 1.0f);
    spriteRenderer->get_material()->set_shader(flashShader);
    spriteRenderer->set_color(white);
    // A wait of zero still yields, so the flash shader is in place until the coroutine resumes.
    co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(0.0f);
    spriteRenderer->get_material()->set_shader(normalShader);
    spriteRenderer->set_color(white);
}
} // namespace Game
