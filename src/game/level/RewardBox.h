#pragma once
// A box the player collects for a reward: its name may pick the reward, collecting shows it as
// taken, and by name it bounces up with three white flashes or breaks into random pieces.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/rendering/Renderer.h"
#include "api/rendering/Shader.h"
#include "cilnat/System/Collections/IEnumerator.h"

namespace Game
{
class RewardBox : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(RewardBox, TolvaEngine::MonoBehaviour)
public:
    RewardBox() {}

    // Read by the player controller on collecting; Start may set it from the object's name.
    CIL_FIELD(public, int32_t, rewardIndex) = 0;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Rigidbody2D>, bounceBody);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Renderer>, flashRenderer);
    CIL_FIELD(public, cilnat::Ref<cilnat::Array<cilnat::Ref<TolvaEngine::GameObject>>>, pieces);
    CIL_FIELD(public, int32_t, pieceCount) = 0;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, rewardAnimator);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Renderer>, orderRenderer);

    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Shader>, flashShader);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Shader>, normalShader);

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, IdentifyReward, ());
    // Called by the player controller once it has unlocked the reward.
    CIL_METHOD(public, void, Collect, ());
    // Reached by name.
    CIL_METHOD(public, void, Bounce, ());
    CIL_METHOD(public, void, BreakApart, ());
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, FlashWhite, ());
};
} // namespace Game
