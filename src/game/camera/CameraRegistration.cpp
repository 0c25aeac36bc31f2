// The classes of the follow camera, its boundaries, triggers and effects, in "GameScripts.dll".
#include "game/GameRegistration.h"

#include "api/modules/ImageHelpers.h"
#include "cilnat/Registration.h"
#include "game/camera/CameraBoundaryMarker.h"
#include "game/camera/CameraEffectTriggers.h"
#include "game/camera/CameraFocusTrigger.h"
#include "game/camera/CameraOffsetFollower.h"
#include "game/camera/CameraSpawnAndZoom.h"
#include "game/camera/FollowCamera2D.h"
#include "game/camera/PlayerCameraRig.h"
#include "game/camera/ShakeEffect.h"
#include "game/camera/ViewEdgeRay.h"

namespace Game
{
// Adds the types to the builder the caller passes in and keeps no state of its own. A new script
// class of this group needs its own line here to join the image.
void RegisterCamera(cilnat::ImageBuilder& image)
{
    // The pairs repeat the enumerators of FollowPlane by hand, so adding or renumbering a plane
    // means changing both places.
    api::EnumWithValues<FollowPlane>(image, {{"XY", 0}, {"XZ", 1}, {"YZ", 2}});
    image.Class<ViewEdgeRay>();
    image.Class<CameraBoundaryMarker>();
    image.Class<FollowCamera2D>();
    image.Class<ShakeEffect>();
    image.Class<PlayerCameraRig>();
    image.Class<CameraFocusTrigger>();
    image.Class<CameraRetargetTrigger>();
    image.Class<PlayerTeleporter>();
    image.Class<CameraShakeRelay>();
    image.Class<ZoomPulse>();
    image.Class<SpawnAndFollow>();
    image.Class<TargetZoomFitter>();
    image.Class<CameraOffsetFollower>();
}
} // namespace Game
