#include "game/GameImage.h"

#include <mutex>

#include "cilnat/Registration.h"
#include "cilnat/System/Reflection.h"
#include "game/actors/BossRoles.h"
#include "game/actors/CharacterController2D.h"
#include "game/actors/Damageable.h"
#include "game/actors/EnemyHealth.h"
#include "game/actors/PlayerController.h"
#include "game/camera/CameraBoundaryMarker.h"
#include "game/camera/CameraEffectTriggers.h"
#include "game/camera/CameraFocusTrigger.h"
#include "game/camera/CameraSpawnAndZoom.h"
#include "game/camera/FollowCamera2D.h"
#include "game/camera/PlayerCameraRig.h"
#include "game/camera/ShakeEffect.h"
#include "game/camera/ViewEdgeRay.h"
#include "game/flow/GameFlowManager.h"
#include "game/flow/LevelManager.h"
#include "game/level/CollectibleFragment.h"
#include "game/level/DroppedPickup.h"
#include "game/level/ScreenFadeOverlay.h"
#include "game/util/DictionaryUtility.h"
#include "game/util/EnumerableUtility.h"
#include "game/util/LiveObjectSequence.h"
#include "game/util/MathUtility.h"
#include "game/util/StringUtility.h"
#include "game/util/ThreadRandom.h"
#include "game/util/TypeScan.h"
#include "game/util/VectorUtility.h"

namespace Game
{
namespace
{
// Classes with class-wide operations only.
constexpr uint32_t kStaticClass = cilnat::kTypeAttrPublic | cilnat::kTypeAttrAbstract | cilnat::kTypeAttrSealed;
constexpr uint32_t kSerializableClass = cilnat::kTypeAttrPublic | cilnat::kTypeAttrSerializable;

void RegisterActors(cilnat::ImageBuilder& image)
{
    image.Class<ControllerCollisionState>("", "ControllerCollisionState");
    image.Class<CharacterController2D>("", "CharacterController2D");
    image.Class<ControllerTriggerRelay>("", "ControllerTriggerRelay");
    image.Class<PlayerController>("", "PlayerController");
    image.Interface<IBossEntrance>("", "IBossEntrance");
    image.Interface<IBossController>("", "IBossController");
    image.Class<Damageable>("", "Damageable");
    image.Class<EnemyHealth>("", "EnemyHealth");
}

void RegisterCamera(cilnat::ImageBuilder& image)
{
    cilnat::ClassInfo* plane = image.Enum<FollowPlane>("", "FollowPlane");
    cilnat::AddEnumValue(plane, "XY", 0);
    cilnat::AddEnumValue(plane, "XZ", 1);
    cilnat::AddEnumValue(plane, "YZ", 2);
    image.Class<ViewEdgeRay>("", "ViewEdgeRay");
    image.Class<CameraBoundaryMarker>("", "CameraBoundaryMarker");
    image.Class<FollowCamera2D>("", "FollowCamera2D");
    image.Class<ShakeEffect>("", "ShakeEffect");
    image.Class<PlayerCameraRig>("", "PlayerCameraRig");
    image.Class<CameraFocusTrigger>("", "CameraFocusTrigger");
    image.Class<CameraRetargetTrigger>("", "CameraRetargetTrigger");
    image.Class<PlayerTeleporter>("", "PlayerTeleporter");
    image.Class<CameraShakeRelay>("", "CameraShakeRelay");
    image.Class<ZoomPulse>("", "ZoomPulse");
    image.Class<SpawnAndFollow>("", "SpawnAndFollow");
    image.Class<TargetZoomFitter>("", "TargetZoomFitter");
}

void RegisterLevel(cilnat::ImageBuilder& image)
{
    image.Class<ScreenFadeOverlay>("", "ScreenFadeOverlay");
    image.Class<DroppedPickup>("", "DroppedPickup");
    image.Class<CollectibleFragment>("", "CollectibleFragment");
    image.Class<FragmentCollector>("", "FragmentCollector");
}

void RegisterFlow(cilnat::ImageBuilder& image)
{
    image.Class<GameFlowManager>("", "GameFlowManager");
    image.Class<LevelManager>("", "LevelManager");
}

void RegisterUtilities(cilnat::ImageBuilder& image)
{
    image.Class<MathUtility>("", "MathUtility", kStaticClass);
    image.Class<VectorUtility>("", "VectorUtility", kStaticClass);
    image.Class<StringUtility>("", "StringUtility", kStaticClass);
    image.Class<TypeScan>("", "TypeScan", kStaticClass);
    image.Class<EnumerableUtility>("", "EnumerableUtility", kStaticClass);
    image.Class<DictionaryUtility>("", "DictionaryUtility", kStaticClass);
    image.Class<ThreadRandom>("", "ThreadRandom", kStaticClass);
    image.Class<WeightedPickStep>("", "WeightedPickStep", kSerializableClass);
    image.Class<LiveObjectSequenceBase>("", "LiveObjectSequence`1", cilnat::kTypeAttrPublic, {"T"});
    image.Class<LiveObjectSequenceBase::Enumerator>("", "Enumerator", cilnat::kTypeAttrNestedPrivate).NestedIn<LiveObjectSequenceBase>();
}
} // namespace

void RegisterGameClasses(cilnat::ImageBuilder& image)
{
    RegisterActors(image);
    RegisterCamera(image);
    RegisterLevel(image);
    RegisterFlow(image);
    RegisterUtilities(image);
}

void RegisterGameScriptsImage()
{
    static std::once_flag once;
    std::call_once(once, [] {
        cilnat::ImageBuilder image(kGameScriptsImageName);
        RegisterGameClasses(image);
    });
}
} // namespace Game
