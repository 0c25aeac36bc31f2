// The classes of the level's pieces, objects, hazards and screens, in "GameScripts.dll".
#include "game/GameRegistration.h"

#include "api/modules/ImageHelpers.h"
#include "cilnat/Registration.h"
#include "game/level/BreakableBlock.h"
#include "game/level/BreakingFaller.h"
#include "game/level/CameraPullZone.h"
#include "game/level/CollectibleFragment.h"
#include "game/level/ColorFader.h"
#include "game/level/CrusherTrap.h"
#include "game/level/DamageStageLook.h"
#include "game/level/DriftingRiser.h"
#include "game/level/DroppedPickup.h"
#include "game/level/ExitRiser.h"
#include "game/level/ExplosiveObject.h"
#include "game/level/FallingHazard.h"
#include "game/level/HealthBarOverlay.h"
#include "game/level/IdleVariation.h"
#include "game/level/LandingActivator.h"
#include "game/level/LevelComponents.h"
#include "game/level/LevelExitFloater.h"
#include "game/level/LevelSwitches.h"
#include "game/level/LeverLauncher.h"
#include "game/level/LoadingScreen.h"
#include "game/level/OffscreenIndicators.h"
#include "game/level/PanelHider.h"
#include "game/level/ParallaxLayers.h"
#include "game/level/PixelSnap.h"
#include "game/level/PlayerFollower.h"
#include "game/level/PooledBullet.h"
#include "game/level/PressurePlatform.h"
#include "game/level/ProceduralFloatAnimator.h"
#include "game/level/ResultSign.h"
#include "game/level/RewardBox.h"
#include "game/level/RideableCart.h"
#include "game/level/SceneFlowRelay.h"
#include "game/level/SceneSwitches.h"
#include "game/level/ScreenFadeOverlay.h"
#include "game/level/SmoothFollower.h"
#include "game/level/SoundRelay.h"
#include "game/level/SpawnerNest.h"
#include "game/level/SpinningBulletEmitter.h"
#include "game/level/SpringPad.h"
#include "game/level/SpriteGroup.h"
#include "game/level/StepBlast.h"
#include "game/level/SwitchBlock.h"
#include "game/level/SyncedSpawner.h"
#include "game/level/TileGrid.h"
#include "game/level/TimedHint.h"
#include "game/level/TimedSlide.h"
#include "game/level/TitleScreenDirector.h"
#include "game/level/TutorialDialogue.h"
#include "game/level/UtilityBehaviours.h"
#include "game/level/ViewportFollower.h"
#include "game/level/WebTextureStorage.h"

namespace Game
{
namespace
{
// The level's looks, pick-ups, breakables and indicators.
void RegisterLevelLooks(cilnat::ImageBuilder& image)
{
    // Registration here takes the type alone; the fields and methods are declared in each class's
    // own header through the CIL_ macros.
    image.Class<ScreenFadeOverlay>();
    // Works on the layers set in its `layers` array and takes its motion from the transform of the
    // object it sits on, so it belongs on the camera.
    image.Class<ParallaxLayers>();
    image.Class<ProceduralFloatAnimator>();
    image.Class<PooledBullet>();
    image.Class<SpinningBulletEmitter>();
    image.Class<SoundRelay>();
    image.Class<IdleVariation>();
    image.Class<SpriteGroup>();
    image.Class<TileLayer>();
    image.Class<TileGrid>();
    // With the default snap size of 1, an odd size, an object at x 4.7 goes to 4 + 0.5 = 4.5 and
    // stays there on later frames, since 4.5 floors to 4 again. Depth is floored without the half
    // step.
    image.Class<PixelSnap>();
    // Comes from the same header as PixelSnap. It has no fields or methods of its own, but scene
    // objects carry it, so it is registered like the others.
    image.Class<SceneMarker>();
    image.Class<HealthBarOverlay>();
    image.Class<DroppedPickup>();
    image.Class<CollectibleFragment>();
    image.Class<FragmentCollector>();
    image.Class<BreakableBlock>();
    image.Class<SplitBreakable>();
    image.Class<SpringPad>();
    image.Class<PressurePlatform>();
    image.Class<ArenaLock>();
    image.Class<ExplosiveObject>();
    // The level's off-screen indicators, viewport follower and colour fader.
    image.Class<OffscreenIndicators>();
    image.Class<ViewportFollower>();
    image.Class<ColorFader>();
    // Has no source file of its own: its one method is defined in the header and switches the
    // whole object off, not just this component.
    image.Class<PanelHider>();
}

// The screens around the levels and their small helpers.
void RegisterLevelScreens(cilnat::ImageBuilder& image)
{
    // Its cue, spawn and activation methods are reached by animation events, so renaming one means
    // changing the clip that names it as well.
    image.Class<LoadingScreen>();
    image.Class<TitleScreenDirector>();
    image.Class<ResultSign>();
    image.Class<MessageRelay>();
    image.Class<MarkerBehaviourA>();
    image.Class<MarkerBehaviourB>();
    image.Class<MarkerBehaviourC>();
    image.Class<PlainRecord>();
    image.Class<TutorialDialogue>();
    image.Class<TimedHint>();
    // The names and numbers are spelled out here as pairs, Upload as 0 and Download as 1, so a
    // change to the enum's values has to be repeated in this list.
    api::EnumWithValues<WebTextureMode>(image, {{"Upload", 0}, {"Download", 1}});
    image.Class<WebTextureStorage>();
    image.Class<BehaviourSwap>();
    image.Class<ColliderOffReskin>();
    image.Class<LandingFreeze>();
    image.Class<AmbientSoundPlayer>();
    image.Class<KeyLogBuffer>();
    image.Class<SpriteTextureCache>();
    image.Class<ClickSceneRequest>();
    image.Class<EmptyBehaviourA>();
    image.Class<EmptyBehaviourB>();
    image.Class<EmptyBehaviourC>();
}

// Level objects and hazards (the hint trigger after the timed hint it names).
void RegisterLevelObjects(cilnat::ImageBuilder& image)
{
    image.Class<LandingActivator>();
    image.Class<ExitRiser>();
    image.Class<BreakingFaller>();
    image.Class<FallingHazard>();
    image.Class<SmoothFollower>();
    image.Class<TimedSlide>();
    image.Class<DriftingRiser>();
    image.Class<StepBlast>();
    image.Class<SyncedSpawner>();
    image.Class<GroupToggle>();
    // This class, BehaviourSwitch, Blinker, DestroyList and PlayerStunZone share the LevelSwitches
    // header, so a behaviour added there needs its own line here too.
    image.Class<CameraSpeedSetter>();
    image.Class<BehaviourSwitch>();
    image.Class<SceneFlowRelay>();
    image.Class<Blinker>();
    image.Class<DestroyList>();
    image.Class<PlayerStunZone>();
    // Names TimedHint, which RegisterLevelScreens registers, so that function has to run before
    // this one.
    image.Class<HintTrigger>();
    image.Class<NamedList>();
    image.Class<PlaceholderBehaviourA>();
    image.Class<PlaceholderBehaviourB>();
    // The cart, switch blocks and damage stages, exit floater, pull zones, followers, levers and
    // reward boxes.
    image.Class<RideableCart>();
    image.Class<SwitchBlock>();
    image.Class<DamageStageLook>();
    // The time limit counts only while the floater drifts: a tapped one no longer times out, while
    // a timed-out one can still be tapped and sent flying.
    image.Class<LevelExitFloater>();
    image.Class<CameraPullZone>();
    image.Class<PlayerFollower>();
    image.Class<LeverLauncher>();
    image.Class<RewardBox>();
    // The arena hazards: the crusher trap and the spawner nest.
    image.Class<CrusherBlock>();
    image.Class<CrusherTrap>();
    image.Class<SpawnerNest>();
}
} // namespace

// The one entry point of these registrations; the three groups above are local to this file and
// are reached only through it.
void RegisterLevel(cilnat::ImageBuilder& image)
{
    RegisterLevelLooks(image);
    // Must stay ahead of RegisterLevelObjects, whose hint trigger refers to the timed hint
    // registered here.
    RegisterLevelScreens(image);
    RegisterLevelObjects(image);
}
} // namespace Game
