#include "game/GameImage.h"

#include <mutex>

#include "api/modules/ImageHelpers.h"
#include "cilnat/Registration.h"
#include "cilnat/System/Reflection.h"
#include "game/actors/ActorLife.h"
#include "game/actors/BossRoles.h"
#include "game/actors/CharacterController2D.h"
#include "game/input/ControlRelays.h"
#include "game/input/OnScreenControls.h"
#include "game/input/TiltAxisInput.h"
#include "game/input/TouchButtonInputBridge.h"
#include "game/input/TouchButtons.h"
#include "game/input/VirtualControlRegistry.h"
#include "game/actors/BossFamiliar.h"
#include "game/actors/BossMinions.h"
#include "game/actors/Damageable.h"
#include "game/actors/DormantTurret.h"
#include "game/actors/EnemyHealth.h"
#include "game/actors/PlayerController.h"
#include "game/actors/PullingBoss.h"
#include "game/actors/SideEntryBoss.h"
#include "game/actors/WaypointBoss.h"
#include "game/actors/SlowMotionEntrance.h"
#include "game/actors/StagedBoss.h"
// The stomp boss and its bomb minion.
#include "game/actors/StompBoss.h"
#include "game/actors/BossBomb.h"
#include "game/actors/AmbushWalker.h"
#include "game/actors/BoomerangThrower.h"
#include "game/actors/DashCharger.h"
#include "game/actors/DivingChaser.h"
#include "game/actors/HoppingSpawner.h"
#include "game/actors/HoveringDropper.h"
#include "game/actors/PatrolThrower.h"
#include "game/actors/RollingBomb.h"
#include "game/actors/SightCharger.h"
// The enemies of the later levels.
#include "game/actors/ArenaFollower.h"
#include "game/actors/GroupCycler.h"
#include "game/actors/LoopingWalker.h"
// The pacers and flyers of the third enemy set.
#include "game/actors/ShuttleFlyer.h"
#include "game/actors/SwayingFloater.h"
#include "game/actors/SwoopingFlyer.h"
#include "game/actors/TargetPacer.h"
#include "game/actors/PacingThrower.h"
#include "game/actors/PatrolAttacker.h"
#include "game/actors/PatrollingWalkers.h"
#include "game/actors/PopUpLeaper.h"
// The flying and lurking enemies.
#include "game/actors/HelixEmitter.h"
#include "game/actors/HoverCharger.h"
#include "game/actors/ChargingWalker.h"
#include "game/actors/VolleyShooter.h"
#include "game/actors/CeilingLurker.h"
#include "game/actors/Projectile.h"
#include "game/actors/WeaponShot.h"
#include "game/camera/CameraBoundaryMarker.h"
#include "game/camera/CameraEffectTriggers.h"
#include "game/camera/CameraFocusTrigger.h"
#include "game/camera/CameraSpawnAndZoom.h"
#include "game/camera/FollowCamera2D.h"
#include "game/camera/PlayerCameraRig.h"
#include "game/camera/ShakeEffect.h"
#include "game/camera/ViewEdgeRay.h"
#include "game/level/HealthBarOverlay.h"
#include "game/level/IdleVariation.h"
#include "game/level/ParallaxLayers.h"
#include "game/level/PixelSnap.h"
#include "game/level/PooledBullet.h"
#include "game/level/ProceduralFloatAnimator.h"
#include "game/flow/GameFlowManager.h"
#include "game/flow/HintEntry.h"
#include "game/flow/LevelManager.h"
#include "game/flow/OptionsPanel.h"
#include "game/flow/SaveKeptNotice.h"
#include "game/hub/HubController.h"
#include "game/hub/HubItem.h"
#include "game/hub/HubReturnButton.h"
#include "game/hub/LevelTracker.h"
#include "game/hub/RouteWalker.h"
#include "game/progress/GameProgressManager.h"
#include "game/progress/LevelEntry.h"
#include "game/progress/LevelSelectManager.h"
#include "game/progress/PersistentSaveManager.h"
#include "game/progress/StageNode.h"
#include "game/progress/UpgradeItem.h"
#include "game/progress/ObjectStateSaver.h"
#include "game/progress/RandomObjectShuffler.h"
#include "game/progress/SingleEntryNode.h"
#include "game/progress/SpawnRegistry.h"
#include "game/progress/StageUnlockIndicator.h"
#include "game/progress/TapToContinue.h"
#include "game/progress/UniqueId.h"
#include "game/hub/ItemGroup.h"
#include "game/hub/ItemRack.h"
#include "game/hub/SpawnedPiece.h"
#include "game/hub/UnlockableArea.h"
#include "game/level/BreakableBlock.h"
#include "game/camera/CameraOffsetFollower.h"
#include "game/demos/HittableTarget.h"
#include "game/demos/SpriteSheetWalker.h"
#include "game/demos/KeyboardCharacter.h"
#include "game/demos/SavedSpawner.h"
#include "game/level/props/BouncingBlob.h"
#include "game/level/props/Crate.h"
#include "game/level/props/PatrolShooter.h"
#include "game/level/props/RemovableProp.h"
#include "game/level/props/Respawner.h"
#include "game/level/CollectibleFragment.h"
#include "game/level/DroppedPickup.h"
#include "game/level/ExplosiveObject.h"
#include "game/level/PressurePlatform.h"
#include "game/level/ScreenFadeOverlay.h"
#include "game/level/SoundRelay.h"
#include "game/level/SpinningBulletEmitter.h"
#include "game/level/SpringPad.h"
// The level pieces the player touches.
#include "game/level/parts/Activator.h"
#include "game/level/parts/BulletMover.h"
#include "game/level/parts/CameraZones.h"
#include "game/level/parts/LevelMarkers.h"
#include "game/level/parts/Pickup.h"
#include "game/level/parts/Switches.h"
#include "game/level/SpriteGroup.h"
#include "game/level/TileGrid.h"
// The level's off-screen indicators, viewport follower and colour fader.
#include "game/level/ColorFader.h"
#include "game/level/PanelHider.h"
#include "game/level/OffscreenIndicators.h"
#include "game/level/ViewportFollower.h"
// Level objects and hazards.
#include "game/level/BreakingFaller.h"
#include "game/level/DriftingRiser.h"
#include "game/level/ExitRiser.h"
#include "game/level/FallingHazard.h"
#include "game/level/LandingActivator.h"
#include "game/level/LevelComponents.h"
#include "game/level/LevelSwitches.h"
#include "game/level/SceneFlowRelay.h"
#include "game/level/SmoothFollower.h"
#include "game/level/StepBlast.h"
#include "game/level/SyncedSpawner.h"
#include "game/level/TimedSlide.h"
#include "game/util/DataCarriers.h"
#include "game/util/DictionaryUtility.h"
#include "game/util/EnumerableUtility.h"
#include "game/util/LiveObjectSequence.h"
#include "game/util/MathUtility.h"
#include "game/util/MusicManager.h"
#include "game/util/PanelToggler.h"
#include "game/util/PersistentSingleton.h"
#include "game/util/StateRelay.h"
#include "game/util/StringUtility.h"
#include "game/util/ThreadRandom.h"
#include "game/util/TypeScan.h"
#include "game/util/VectorUtility.h"
// The cart, switch blocks and damage stages, exit floater, pull zones, followers, levers and
// reward boxes.
#include "game/level/CameraPullZone.h"
#include "game/level/DamageStageLook.h"
#include "game/level/LevelExitFloater.h"
#include "game/level/LeverLauncher.h"
#include "game/level/PlayerFollower.h"
#include "game/level/RewardBox.h"
#include "game/level/RideableCart.h"
#include "game/level/SwitchBlock.h"
// The screens around the levels and small utilities.
#include "game/input/SwipePad.h"
#include "game/level/LoadingScreen.h"
#include "game/level/ResultSign.h"
#include "game/level/SceneSwitches.h"
#include "game/level/TimedHint.h"
#include "game/level/TitleScreenDirector.h"
#include "game/level/TutorialDialogue.h"
#include "game/level/UtilityBehaviours.h"
#include "game/level/WebTextureStorage.h"
// The arena hazards: the crusher trap and the spawner nest.
#include "game/level/CrusherTrap.h"
#include "game/level/SpawnerNest.h"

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
    image.Class<SideEntryBoss>("", "SideEntryBoss");
    image.Class<WaypointBoss>("", "WaypointBoss");
    image.Class<PullingBoss>("", "PullingBoss");
    image.Class<BossFamiliar>("", "BossFamiliar");
    image.Class<MinionWalker>("", "MinionWalker");
    image.Class<HoppingMinion>("", "HoppingMinion");
    image.Class<SlowMotionEntrance>("", "SlowMotionEntrance");
    image.Class<StagedBoss>("", "StagedBoss");
    image.Class<BossHitRelay>("", "BossHitRelay");
    // The stomp boss and its bomb minion.
    image.Class<StompBoss>("", "StompBoss");
    image.Class<BossBomb>("", "BossBomb");
    image.Class<DormantTurret>("", "DormantTurret");
    image.Class<BouncingBall>("", "BouncingBall");
    image.Class<ActorLife>("", "ActorLife");
    image.Class<Projectile>("", "Projectile");
    image.Class<WeaponShot>("", "WeaponShot");
}

// The ordinary enemies of the first levels.
void RegisterOrdinaryEnemies(cilnat::ImageBuilder& image)
{
    image.Class<HoppingSpawner>("", "HoppingSpawner");
    image.Class<SightCharger>("", "SightCharger");
    image.Class<DivingChaser>("", "DivingChaser");
    image.Class<PatrolThrower>("", "PatrolThrower");
    image.Class<RollingBomb>("", "RollingBomb");
    image.Class<AmbushWalker>("", "AmbushWalker");
    image.Class<HoveringDropper>("", "HoveringDropper");
    image.Class<Boomerang>("", "Boomerang");
    image.Class<BoomerangThrower>("", "BoomerangThrower");
    image.Class<DashCharger>("", "DashCharger");
}

// The enemies of the later levels.
void RegisterLaterEnemies(cilnat::ImageBuilder& image)
{
    image.Class<DroppingWalker>("", "DroppingWalker");
    image.Class<ShootingWalker>("", "ShootingWalker");
    image.Class<PacingThrower>("", "PacingThrower");
    image.Class<PopUpLeaper>("", "PopUpLeaper");
    image.Class<PatrolAttacker>("", "PatrolAttacker");
    image.Class<LoopingWalker>("", "LoopingWalker");
    image.Class<ArenaFollower>("", "ArenaFollower");
    image.Class<ArenaFollowerEntry>("", "ArenaFollowerEntry", kSerializableClass);
    image.Class<GroupCycler>("", "GroupCycler");
}

// The pacers and flyers of the third enemy set.
void RegisterPacersAndFlyers(cilnat::ImageBuilder& image)
{
    image.Class<TargetPacer>("", "TargetPacer");
    image.Class<ShuttleFlyer>("", "ShuttleFlyer");
    image.Class<SwayingFloater>("", "SwayingFloater");
    image.Class<SwoopingFlyer>("", "SwoopingFlyer");
}

// The flying and lurking enemies.
void RegisterFlyingAndLurkingEnemies(cilnat::ImageBuilder& image)
{
    image.Class<HelixEmitter>("", "HelixEmitter");
    image.Class<HoverCharger>("", "HoverCharger");
    image.Class<ChargingWalker>("", "ChargingWalker");
    image.Class<VolleyShooter>("", "VolleyShooter");
    image.Class<CeilingLurker>("", "CeilingLurker");
}

void RegisterVirtualControls(cilnat::ImageBuilder& image)
{
    image.Class<ControlAxis>("", "ControlAxis");
    image.Class<ControlButton>("", "ControlButton");
    image.Class<VirtualControlBackend>("", "VirtualControlBackend", cilnat::kTypeAttrPublic | cilnat::kTypeAttrAbstract);
    image.Class<TouchControlBackend>("", "TouchControlBackend");
    image.Class<DeviceControlBackend>("", "DeviceControlBackend");
    api::EnumWithValues<ControlBackendKind>(image, "", "ControlBackendKind", {{"Device", 0}, {"Touch", 1}});
    image.Class<VirtualControlRegistry>("", "VirtualControlRegistry", kStaticClass);
    api::EnumWithValues<ControlAxes>(image, "", "ControlAxes", {{"Both", 0}, {"HorizontalOnly", 1}, {"VerticalOnly", 2}});
    api::EnumWithValues<PadStyle>(image, "", "PadStyle", {{"CentreAnchored", 0}, {"PressAnchored", 1}, {"Swipe", 2}});
    api::EnumWithValues<TiltMeasure>(image, "", "TiltMeasure", {{"Roll", 0}, {"Pitch", 1}});
    api::EnumWithValues<TiltTargetKind>(image, "", "TiltTargetKind", {{"NamedAxis", 0}, {"PointerX", 1}, {"PointerY", 2}, {"PointerZ", 3}});
    image.Class<AxisPressButton>("", "AxisPressButton");
    image.Class<ControlButtonRelay>("", "ControlButtonRelay");
    image.Class<SliderAxisInput>("", "SliderAxisInput");
    image.Class<OnScreenStick>("", "OnScreenStick");
    image.Class<TouchPadArea>("", "TouchPadArea");
    image.Class<TiltAxisTarget>("", "TiltAxisTarget", kSerializableClass);
    image.Class<TiltAxisInput>("", "TiltAxisInput");
    image.Class<TouchControlsRoot>("", "TouchControlsRoot");
}

void RegisterTouchInput(cilnat::ImageBuilder& image)
{
    image.Interface<ITouchTarget>("", "ITouchTarget");
    image.Class<TouchPicker>("", "TouchPicker");
    image.Class<SwipePicker>("", "SwipePicker");
    image.Class<TimedSwipePicker>("", "TimedSwipePicker");
    image.Class<PairedTouchButton>("", "PairedTouchButton", cilnat::kTypeAttrPublic | cilnat::kTypeAttrAbstract);
    image.Class<PairedTouchButtonA>("", "PairedTouchButtonA");
    image.Class<PairedTouchButtonB>("", "PairedTouchButtonB");
    image.Class<HeldTouchTarget>("", "HeldTouchTarget");
    image.Class<TouchButtonInputBridge>("", "TouchButtonInputBridge");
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
    image.Class<ParallaxLayers>("", "ParallaxLayers");
    image.Class<ProceduralFloatAnimator>("", "ProceduralFloatAnimator");
    image.Class<PooledBullet>("", "PooledBullet");
    image.Class<SpinningBulletEmitter>("", "SpinningBulletEmitter");
    image.Class<SoundRelay>("", "SoundRelay");
    image.Class<IdleVariation>("", "IdleVariation");
    image.Class<SpriteGroup>("", "SpriteGroup");
    image.Class<TileLayer>("", "TileLayer");
    image.Class<TileGrid>("", "TileGrid");
    image.Class<PixelSnap>("", "PixelSnap");
    image.Class<SceneMarker>("", "SceneMarker");
    image.Class<HealthBarOverlay>("", "HealthBarOverlay");
    image.Class<DroppedPickup>("", "DroppedPickup");
    image.Class<CollectibleFragment>("", "CollectibleFragment");
    image.Class<FragmentCollector>("", "FragmentCollector");
    image.Class<BreakableBlock>("", "BreakableBlock");
    image.Class<SplitBreakable>("", "SplitBreakable");
    image.Class<SpringPad>("", "SpringPad");
    // The level pieces the player touches.
    image.Class<BulletMover>("", "BulletMover");
    image.Class<CameraRig>("", "CameraRig");
    image.Class<CameraZone>("", "CameraZone");
    image.Class<PlatformSwitch>("", "PlatformSwitch");
    image.Class<TopSwitch>("", "TopSwitch");
    image.Class<Activator>("", "Activator");
    image.Class<ExitDoor>("", "ExitDoor");
    image.Class<Pickup>("", "Pickup");
    image.Class<TimeBonus>("", "TimeBonus");
    image.Class<GoalMarker>("", "GoalMarker");
    image.Class<GoalFlag>("", "GoalFlag");
    image.Class<MusicZone>("", "MusicZone");
    image.Class<EnemyRelease>("", "EnemyRelease");
    image.Class<HitReceiver>("", "HitReceiver");
    image.Class<FlagHolder>("", "FlagHolder");
    image.Class<PressurePlatform>("", "PressurePlatform");
    image.Class<ArenaLock>("", "ArenaLock");
    image.Class<ExplosiveObject>("", "ExplosiveObject");
}

// Level objects and hazards.
void RegisterLevelObjects(cilnat::ImageBuilder& image)
{
    image.Class<LandingActivator>("", "LandingActivator");
    image.Class<ExitRiser>("", "ExitRiser");
    image.Class<BreakingFaller>("", "BreakingFaller");
    image.Class<FallingHazard>("", "FallingHazard");
    image.Class<SmoothFollower>("", "SmoothFollower");
    image.Class<TimedSlide>("", "TimedSlide");
    image.Class<DriftingRiser>("", "DriftingRiser");
    image.Class<StepBlast>("", "StepBlast");
    image.Class<SyncedSpawner>("", "SyncedSpawner");
    image.Class<GroupToggle>("", "GroupToggle");
    image.Class<CameraSpeedSetter>("", "CameraSpeedSetter");
    image.Class<BehaviourSwitch>("", "BehaviourSwitch");
    image.Class<SceneFlowRelay>("", "SceneFlowRelay");
    image.Class<Blinker>("", "Blinker");
    image.Class<DestroyList>("", "DestroyList");
    image.Class<PlayerStunZone>("", "PlayerStunZone");
    image.Class<HintTrigger>("", "HintTrigger");
    image.Class<NamedList>("", "NamedList");
    image.Class<PlaceholderBehaviourA>("", "PlaceholderBehaviourA");
    image.Class<PlaceholderBehaviourB>("", "PlaceholderBehaviourB");
    // The cart, switch blocks and damage stages, exit floater, pull zones, followers, levers and
    // reward boxes.
    image.Class<RideableCart>("", "RideableCart");
    image.Class<SwitchBlock>("", "SwitchBlock");
    image.Class<DamageStageLook>("", "DamageStageLook");
    image.Class<LevelExitFloater>("", "LevelExitFloater");
    image.Class<CameraPullZone>("", "CameraPullZone");
    image.Class<PlayerFollower>("", "PlayerFollower");
    image.Class<LeverLauncher>("", "LeverLauncher");
    image.Class<RewardBox>("", "RewardBox");
}

void RegisterFlow(cilnat::ImageBuilder& image)
{
    image.Class<GameFlowManager>("", "GameFlowManager");
    image.Class<SaveKeptNotice>("", "SaveKeptNotice");
    image.Class<LevelManager>("", "LevelManager");
    image.Class<OptionsPanel>("", "OptionsPanel");
    // The level's hints, off-screen indicators, viewport follower and colour fader.
    image.Class<HintEntry>("", "HintEntry", kSerializableClass);
    image.Class<OffscreenIndicators>("", "OffscreenIndicators");
    image.Class<ViewportFollower>("", "ViewportFollower");
    image.Class<ColorFader>("", "ColorFader");
    image.Class<PanelHider>("", "PanelHider");
}

void RegisterProgress(cilnat::ImageBuilder& image)
{
    image.Class<GameProgressManager>("", "GameProgressManager");
    image.Class<GameProgressManager::SceneStateStep>("", "SceneStateStep", cilnat::kTypeAttrNestedPublic | cilnat::kTypeAttrSealed).NestedIn<GameProgressManager>();
    image.Class<PersistentSaveManager>("", "PersistentSaveManager");
    image.Class<LevelSelectManager>("", "LevelSelectManager");
    image.Class<LevelEntry>("", "LevelEntry");
    image.Class<StageNode>("", "StageNode");
    image.Class<UpgradeItem>("", "UpgradeItem");
}

// The level-select map's nodes and screens, unique ids and object-state saving.
void RegisterMapAndObjectStates(cilnat::ImageBuilder& image)
{
    image.Class<SingleEntryNode>("", "SingleEntryNode");
    image.Class<TapToContinue>("", "TapToContinue");
    image.Class<StageUnlockIndicator>("", "StageUnlockIndicator");
    image.Class<UniqueId>("", "UniqueId");
    image.Class<SpawnRegistry>("", "SpawnRegistry");
    image.Class<ObjectStateSaver>("", "ObjectStateSaver");
    image.Class<RandomObjectShuffler>("", "RandomObjectShuffler");
}

void RegisterHub(cilnat::ImageBuilder& image)
{
    image.Class<HubController>("", "HubController");
    image.Class<HubItem>("", "HubItem");
    image.Class<ItemGroup>("", "ItemGroup", kSerializableClass);
    image.Class<ItemRack>("", "ItemRack");
    image.Class<SpawnedPiece>("", "SpawnedPiece");
    image.Class<UnlockableArea>("", "UnlockableArea");
    image.Class<RouteNode>("", "RouteNode");
    image.Class<RouteWalker>("", "RouteWalker");
    image.Class<LevelTracker>("", "LevelTracker");
    image.Class<HubReturnButton>("", "HubReturnButton");
}

// The small behaviours the scenes wire together, and the music request.
void RegisterSceneUtilities(cilnat::ImageBuilder& image)
{
    image.Class<MusicManager>("", "MusicManager");
    image.Class<TapMusicTrigger>("", "TapMusicTrigger");
    image.Class<PanelToggler>("", "PanelToggler");
    image.Class<PersistentSingleton>("", "PersistentSingleton");
    image.Class<StateRelay>("", "StateRelay");
    image.Class<EmptyBehaviour>("", "EmptyBehaviour");
    image.Class<EmptyCarrierA>("", "EmptyCarrierA");
    image.Class<EmptyCarrierB>("", "EmptyCarrierB");
    image.Class<ValueTable>("", "ValueTable");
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

// The screens around the levels: loading, title, results, tutorial, swipe pad, web texture,
// scene switches and small utilities.
void RegisterScreens(cilnat::ImageBuilder& image)
{
    image.Class<LoadingScreen>("", "LoadingScreen");
    image.Class<TitleScreenDirector>("", "TitleScreenDirector");
    image.Class<ResultSign>("", "ResultSign");
    image.Class<MessageRelay>("", "MessageRelay");
    image.Class<MarkerBehaviourA>("", "MarkerBehaviourA");
    image.Class<MarkerBehaviourB>("", "MarkerBehaviourB");
    image.Class<MarkerBehaviourC>("", "MarkerBehaviourC");
    image.Class<PlainRecord>("", "PlainRecord");
    image.Class<TutorialDialogue>("", "TutorialDialogue");
    image.Class<TimedHint>("", "TimedHint");
    image.Class<SwipePad>("", "SwipePad");
    api::EnumWithValues<WebTextureMode>(image, "", "WebTextureMode", {{"Upload", 0}, {"Download", 1}});
    image.Class<WebTextureStorage>("", "WebTextureStorage");
    image.Class<BehaviourSwap>("", "BehaviourSwap");
    image.Class<ColliderOffReskin>("", "ColliderOffReskin");
    image.Class<LandingFreeze>("", "LandingFreeze");
    image.Class<AmbientSoundPlayer>("", "AmbientSoundPlayer");
    image.Class<KeyLogBuffer>("", "KeyLogBuffer");
    image.Class<SpriteTextureCache>("", "SpriteTextureCache");
    image.Class<ClickSceneRequest>("", "ClickSceneRequest");
    image.Class<EmptyBehaviourA>("", "EmptyBehaviourA");
    image.Class<EmptyBehaviourB>("", "EmptyBehaviourB");
    image.Class<EmptyBehaviourC>("", "EmptyBehaviourC");
}
} // namespace

// Level props and small enemies, the keyboard demos, the hittable target, the sprite-sheet
// walker and the saved spawner.
void RegisterPropsAndDemos(cilnat::ImageBuilder& image)
{
    image.Class<Crate>("", "Crate");
    image.Class<RemovableProp>("", "RemovableProp");
    image.Class<BouncingBlob>("", "BouncingBlob");
    image.Class<Respawner>("", "Respawner");
    image.Class<PatrolShooter>("", "PatrolShooter");
    image.Class<HittableTarget>("", "HittableTarget");
    image.Class<DemoCharacter>("", "DemoCharacter");
    image.Class<KeyboardCharacter>("", "KeyboardCharacter");
    image.Class<ArrowKeyController>("", "ArrowKeyController");
    image.Class<CameraOffsetFollower>("", "CameraOffsetFollower");
    image.Class<SpriteSheetWalker>("", "SpriteSheetWalker");
    image.Class<SavedSpawner>("", "SavedSpawner");
}

namespace
{
// The arena hazards: the crusher trap and the spawner nest.
void RegisterArenaHazards(cilnat::ImageBuilder& image)
{
    image.Class<CrusherBlock>("", "CrusherBlock");
    image.Class<CrusherTrap>("", "CrusherTrap");
    image.Class<SpawnerNest>("", "SpawnerNest");
}
} // namespace

void RegisterGameClasses(cilnat::ImageBuilder& image)
{
    RegisterActors(image);
    RegisterOrdinaryEnemies(image);
    RegisterLaterEnemies(image);
    RegisterPacersAndFlyers(image);
    RegisterFlyingAndLurkingEnemies(image);
    RegisterVirtualControls(image);
    RegisterTouchInput(image);
    RegisterCamera(image);
    RegisterLevel(image);
    RegisterFlow(image);
    RegisterHub(image);
    RegisterSceneUtilities(image);
    RegisterProgress(image);
    RegisterMapAndObjectStates(image);
    RegisterUtilities(image);
    RegisterScreens(image);
    // After the screens: the hint trigger names the timed hint.
    RegisterLevelObjects(image);
    RegisterPropsAndDemos(image);
    RegisterArenaHazards(image);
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
