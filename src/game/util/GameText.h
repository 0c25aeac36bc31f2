#pragma once
// The game's text literals, named by the role they play: tags, layer, object and shader names,
// message names and log texts. Every script that means a role uses its name here, so a value
// is the same wherever the role is named.
namespace Game::Text
{
// Tags (the player tag is also the name of the player's layer).
inline constexpr const char* kPlayerTag = "Player";
inline constexpr const char* kPlayerLayer = "Player";
inline constexpr const char* kGroundTag = "Ground";
inline constexpr const char* kPlatformTag = "Platform";
// Objects that hurt the player on contact.
inline constexpr const char* kEnemyTag = "Enemy";
// Ordinary enemies whose hit points the weapon shots take, and the second kind of them.
inline constexpr const char* kFoeTag = "Foe";
inline constexpr const char* kFoe2Tag = "Foe2";
inline constexpr const char* kDestructibleTag = "Destructible";
inline constexpr const char* kHazardTag = "Hazard";
// Set on beaten enemies and bosses, so that attacks ignore them.
inline constexpr const char* kDefeatedTag = "Defeated";

// The object that carries the level HUD.
inline constexpr const char* kHudObjectName = "HUD";

// Messages a health component sends to its own object.
inline constexpr const char* kHitMessage = "OnHit";
inline constexpr const char* kDeathMessage = "OnDeath";
inline constexpr const char* kDefeatMessage = "OnDefeated";
inline constexpr const char* kWakeMessage = "OnWake";

// Shaders: the ordinary sprite one, and the one that draws a sprite in plain white.
inline constexpr const char* kSpriteShaderName = "Sprites/Default";
inline constexpr const char* kFlashShaderName = "Game/SpriteFlash";

// Character controller.
inline constexpr const char* kTriggerCompanionName = "TriggerCompanion";
inline constexpr const char* kSlopeTooSteepText = "Slope too steep";
inline constexpr const char* kCollisionStateFormat =
    "right: {0}, left: {1}, above: {2}, below: {3}, descendingSlope: {4}, slopeAngle: {5}";

// Utility library.
inline constexpr const char* kPairCountMismatchFormat = "The sequences differ in length: {0} and {1}";
inline constexpr const char* kRightSubstringFormat = "n = {0} is more than the length {1}";
inline constexpr const char* kWordSeparator = " ";
inline constexpr const char* kEmptyArrayPick = "Cannot pick from an empty array";
inline constexpr const char* kEmptyListPick = "Cannot pick from an empty list";
inline constexpr const char* kArrayWeightCount = "The array and its weights differ in count";
inline constexpr const char* kListWeightCount = "The list and its weights differ in count";

// Virtual controls: axis names, the registry's messages, the touch camera and target objects.
inline constexpr const char* kHorizontalAxis = "Horizontal";
inline constexpr const char* kVerticalAxis = "Vertical";
inline constexpr const char* kDuplicateAxisPrefix = "There is already a virtual axis named ";
inline constexpr const char* kDuplicateButtonPrefix = "There is already a virtual button named ";
inline constexpr const char* kDuplicateRegistrationSuffix = " registered.";
inline constexpr const char* kDeviceBackendUnsupported = "The device controls take no writes: select the touch back end first";
inline constexpr const char* kNameParameter = "name";
inline constexpr const char* kTouchCameraName = "TouchCamera";
inline constexpr const char* kTouchTargetName = "TouchTarget";

// Touch pickers' logs.
inline constexpr const char* kSwipeThresholdText = "40";
inline constexpr const char* kSwipeDirectionPrefix = "Swipe direction: ";
inline constexpr const char* kNoSwipeText = "No swipe";
inline constexpr const char* kSwipeDeviationPrefix = "Swipe left its lane by more than ";
inline constexpr const char* kHorizontalMovingSwipePrefix = "Horizontal swipe while moving: ";
inline constexpr const char* kVerticalMovingSwipePrefix = "Vertical swipe while moving: ";
inline constexpr const char* kHorizontalEndSwipePrefix = "Horizontal swipe at the end: ";
inline constexpr const char* kVerticalEndSwipePrefix = "Vertical swipe at the end: ";

// Touch buttons' animator states: the held target plays "Pressed" and "Released"; each button
// of the pair has states of its own.
inline constexpr const char* kPressedState = "Pressed";
inline constexpr const char* kReleasedState = "Released";
inline constexpr const char* kFirstPairPressedState = "FirstPressed";
inline constexpr const char* kFirstPairReleasedState = "FirstReleased";
inline constexpr const char* kSecondPairPressedState = "SecondPressed";
inline constexpr const char* kSecondPairReleasedState = "SecondReleased";

// Touch button input bridge.
inline constexpr const char* kControllerNotFoundPrefix = "The input controller named \"";
inline constexpr const char* kControllerNotFoundSuffix = "\" was not found";
inline constexpr const char* kButtonCountMismatch = "The controller's button count differs from the number of touch buttons";

// Follow camera.
inline constexpr const char* kCameraFollowPoint = "CameraFollowPoint";
inline constexpr const char* kCameraNotFound = "Camera not found";
inline constexpr const char* kNullTargetText = "Target set contains a null target";
inline constexpr const char* kEmptyTargetSetText = "Target set holds no target";
inline constexpr const char* kFollowPositionNeedsManual = "FollowPosition needs manualFollow";
inline constexpr const char* kCentreOnTargetsNeedsManual = "CentreOnTargets needs manualFollow";
inline constexpr const char* kTargetSetEmptyText = "Every target of the followed set is gone; the camera holds its position";
// The rest points of the player camera rig.
inline constexpr const char* kCameraAnchorTag = "CameraAnchor";

// Level decoration: the procedural texture's animated input, the two idle states a fidgeting
// character switches between, and the sorting layer a sprite group starts on.
inline constexpr const char* kProceduralInputName = "Offset";
inline constexpr const char* kFirstIdleState = "Idle";
inline constexpr const char* kSecondIdleState = "IdleAlt";
inline constexpr const char* kDefaultSortingLayer = "Default";

// Health components: the messages to the object's own scripts beyond the four above, the layer
// whose objects only hear of their defeat, and the methods and coroutines reached by name.
inline constexpr const char* kChildDefeatedMessage = "OnChildDefeated";
inline constexpr const char* kDropsMessage = "OnDrops";
inline constexpr const char* kMessageOnlyLayer = "MessageOnly";
inline constexpr const char* kLowHealthFlashMethod = "LowHealthFlash";
inline constexpr const char* kSpawnDeathBurstMethod = "SpawnDeathBurst";
inline constexpr const char* kSpawnDeathDropsMethod = "SpawnDeathDrops";
inline constexpr const char* kDeathSequenceMethod = "DeathSequence";
inline constexpr const char* kFinishDeathMethod = "FinishDeath";
inline constexpr const char* kPushText = "Pushed away";
inline constexpr const char* kRareDropText = "Rare drop";
// Logged, with the object's name, where a death has no effect to show.
inline constexpr const char* kNoDeathEffectWarning = "No death effect on ";
inline constexpr const char* kMissingDeathEffectFormat = "{0} has no death effect; it is removed without one";
// The boss object of a level, and the HUD's coroutine that accompanies the bar intro.
inline constexpr const char* kBossObjectName = "Boss";
inline constexpr const char* kBarIntroMethod = "FoeBarIntro";

// Pickups and fragments.
inline constexpr const char* kPickupTargetName = "PickupTarget";
inline constexpr const char* kAttractedPickupLayer = "AttractedPickup";
inline constexpr const char* kCollectBigState = "CollectBig";
inline constexpr const char* kCollectState = "Collect";
inline constexpr const char* kPickupArrivalMethod = "ReleaseContents";
inline constexpr const char* kSpinText = "Spinning";
// The game flow manager's reward coroutine, started with a pickup's value.
inline constexpr const char* kAddCoinsMethod = "AddCoins";

// The side-entry boss (its minions find it by the boss object name): its animator states, the
// platform states it plays on platforms it passes, its coroutines and the objects cleared at its
// defeat (three enemy-tagged, one hazard-tagged).
inline constexpr const char* kBossJumpState = "Jump";
inline constexpr const char* kBossLandState = "Land";
inline constexpr const char* kBossThrowState = "Throw";
inline constexpr const char* kBossSummonState = "Summon";
inline constexpr const char* kBossStrongSummonState = "SummonStrong";
inline constexpr const char* kBossDefeatState = "Defeat";
inline constexpr const char* kBossFinalState = "Final";
inline constexpr const char* kPlatformEnterState = "PlatformEnter";
inline constexpr const char* kPlatformExitState = "PlatformExit";
inline constexpr const char* kAttackCycleMethod = "AttackCycle";
inline constexpr const char* kDeathExplosionsMethod = "DeathExplosions";
inline constexpr const char* kDefeatClearedFirst = "Minion(Clone)";
inline constexpr const char* kDefeatClearedSecond = "ArenaHopper(Clone)";
inline constexpr const char* kDefeatClearedThird = "Thrown(Clone)";
inline constexpr const char* kDefeatClearedHazard = "Rubble(Clone)";
// Minions: the walker's turn and reaction states, the hopper's hop state and the layer whose
// ground-tagged objects turn it.
inline constexpr const char* kMinionTurnState = "Turn";
inline constexpr const char* kMinionReactionState = "React";
inline constexpr const char* kMinionHopState = "Hop";
inline constexpr const char* kWallLayer = "Wall";

// The slow-motion entrance: its states, its rain coroutine and the two debris kinds that fall
// loose.
inline constexpr const char* kGroundContactState = "GroundContact";
inline constexpr const char* kEntranceLandingState = "Landing";
inline constexpr const char* kDebrisRainMethod = "DebrisRain";
inline constexpr const char* kLooseDebrisFirst = "Boulder(Clone)";
inline constexpr const char* kLooseDebrisSecond = "Plank(Clone)";

// The staged boss: its states, its flash coroutine and the hazards that burst at its end.
inline constexpr const char* kStagedAttackState = "Attack";
inline constexpr const char* kStagedHurtState = "Hurt";
inline constexpr const char* kVictoryFlashMethod = "VictoryFlash";
inline constexpr const char* kPoppedHazardFirst = "Spike(Clone)";
inline constexpr const char* kPoppedHazardSecond = "Bomb(Clone)";
inline constexpr const char* kPoppedHazardThird = "Shard(Clone)";

// The waypoint boss: its attack, phase and pulling states, the flight's speed parameter, the
// Damageable coroutine its slam flashes with, the methods its follow-ups invoke, the objects
// its defeat clears (three hazards, a minion and the gate) and what its defeat logs when a
// reference is missing.
inline constexpr const char* kFlyingFirstAttackState = "AttackA";
inline constexpr const char* kFlyingSecondAttackState = "AttackB";
inline constexpr const char* kFlyingThirdAttackState = "AttackC";
inline constexpr const char* kFlyingPhaseState = "PhaseChange";
inline constexpr const char* kFlyingSpeedParameter = "Speed";
inline constexpr const char* kFlyingFlashMethod = "HitFlash";
inline constexpr const char* kFlyingArmsFollowUp = "SlamFloor";
inline constexpr const char* kFlyingPhaseOneFollowUp = "ShowSideObjects";
inline constexpr const char* kFlyingRainFollowUp = "RandomBlast";
inline constexpr const char* kFlyingGateName = "Gate";
inline constexpr const char* kFlyingHazardFirst = "FallingRock(Clone)";
inline constexpr const char* kFlyingHazardSecond = "FrontShot(Clone)";
inline constexpr const char* kFlyingHazardThird = "BackShot(Clone)";
inline constexpr const char* kFlyingMinionName = "Imp(Clone)";
// Tells a summoned minion which boss owns it.
inline constexpr const char* kFlyingOwnerMessage = "SetOwner";
inline constexpr const char* kMissingBossHealthText = "The boss has no health component";
inline constexpr const char* kMissingBossHudText = "The boss's health has no HUD";

// The pulling boss's states.
inline constexpr const char* kPullingStepState = "Step";
inline constexpr const char* kPullingGrabState = "Grab";
inline constexpr const char* kPullingLeapState = "Leap";
inline constexpr const char* kPullingStaggerState = "Stagger";

// The boss familiar's states.
inline constexpr const char* kFamiliarStopState = "FamiliarStop";
inline constexpr const char* kFamiliarRightArrivalState = "ArriveRight";
inline constexpr const char* kFamiliarLeftArrivalState = "ArriveLeft";
inline constexpr const char* kFamiliarSwitchState = "SwitchSides";

// The dormant turret's wake state and the bouncing ball's two bounce states.
inline constexpr const char* kTurretWakeState = "Wake";
inline constexpr const char* kBallVerticalBounceState = "BounceVertical";
inline constexpr const char* kBallSideBounceState = "BounceSide";
// Scenes. A level is a scene named in the completion table, which holds the ordinary levels
// "Level1" to "Level17", then the stage-five level, the three gate levels and the closing scene.
inline constexpr const char* kTitleScene = "Title";
inline constexpr const char* kHubScene = "Hub";
inline constexpr const char* kLevelScenePrefix = "Level";
inline constexpr int kOrdinaryLevelCount = 17;
inline constexpr const char* kStageFiveLevel = "Level18";
inline constexpr const char* kGateFourLevel = "Level19";
inline constexpr const char* kGateThreeLevel = "Level20";
inline constexpr const char* kGateTwoLevel = "Level21";
// The new-game scene has the name of the flow manager's operation that loads it.
inline constexpr const char* kNewGameScene = "NewGame";
inline constexpr const char* kFirstPlayScene = "Intro";
inline constexpr const char* kClosingScene = "Ending";

// The flow manager's save and its nine records.
inline constexpr const char* kProgressFile = "game.sav";
inline constexpr const char* kCorruptSuffix = ".corrupt";
inline constexpr const char* kAreasTag = "areas";
inline constexpr const char* kWeaponLevelsTag = "weaponLevels";
inline constexpr const char* kCompletionTag = "completion";
inline constexpr const char* kCoinsTag = "coins";
inline constexpr const char* kProgressLevelTag = "progressLevel";
inline constexpr const char* kCountsTag = "counts";
inline constexpr const char* kStoredValueTag = "storedValue";
inline constexpr const char* kGroupIndexTag = "groupIndex";
inline constexpr const char* kSpecialBoughtTag = "specialBought";

// The map's and items' progress, one file apart from the flow manager's, and its six records.
inline constexpr const char* kMapProgressFile = "progress.sav";
inline constexpr const char* kFirstCounterTag = "first";
inline constexpr const char* kSecondCounterTag = "second";
inline constexpr const char* kItemLevelsTag = "items";
inline constexpr const char* kProgressTableTag = "table";
inline constexpr const char* kStageProgressTag = "stages";
inline constexpr const char* kMapCounterTag = "map";
inline constexpr const char* kProgressManagerReadyText = "Progress manager ready";
inline constexpr const char* kMapProgressUnreadablePrefix = "The saved map progress could not be read; the progress in memory is kept: ";
inline constexpr const char* kMapProgressUnwrittenPrefix = "The map progress could not be saved; the earlier save is kept: ";
inline constexpr const char* kMapProgressUndeletedPrefix = "The saved map progress could not be deleted: ";
inline constexpr const char* kNoLevelSelectText = "no level-select manager or item slots were found";
inline constexpr const char* kNoSaveManagerText = "no persistent save manager holds the counters and item slots";
inline constexpr const char* kTooManyEntriesText = "the map has more entries than the progress table holds";
inline constexpr const char* kBadProgressTableText = "the item levels are missing or the progress table is not 10 by 3";
inline constexpr const char* kNoProgressToApplyText = "The saved progress cannot be shown: no level-select manager or progress manager";
inline constexpr const char* kStarterItemName = "StarterItem";
inline constexpr const char* kLevelSelectObjectName = "LevelSelect";
inline constexpr const char* kMapCoverObjectName = "MapCover";
inline constexpr const char* kLoadingScreenObjectName = "LoadingScreen";
inline constexpr const char* kMapScene = "Map";
inline constexpr const char* kSaveCompleteState = "SaveComplete";
inline constexpr const char* kEnableButtonsMethod = "EnableButtons";

// Objects the flow manager finds by name or tag.
inline constexpr const char* kCoinDisplayName = "CoinText";
inline constexpr const char* kLevelManagerName = kHudObjectName;
inline constexpr const char* kHubObjectName = "HubScreen";
inline constexpr const char* kHubItemTag = "HubItem";
inline constexpr const char* kGateIconPrefix = "GateIcon";
inline constexpr const char* kGateObjectPrefix = "Gate";

// The flow manager's coroutines and logs.
inline constexpr const char* kCompleteLevelMethod = "CompleteLevel";
inline constexpr const char* kFinishLevelMethod = "FinishLevel";
inline constexpr const char* kResetPointsMethod = "ResetPoints";
inline constexpr const char* kLoadSceneRoutineMethod = "LoadSceneRoutine";
inline constexpr const char* kNewGameMethod = "NewGame";
inline constexpr const char* kProgressLoadedText = "Progress loaded";
inline constexpr const char* kProgressSavedText = "Progress saved";
inline constexpr const char* kProgressUnreadablePrefix = "The saved progress could not be read; the progress in memory is kept: ";
inline constexpr const char* kProgressUnwrittenPrefix = "The progress could not be saved; the earlier save is kept: ";
inline constexpr const char* kProgressIncompleteText = "the weapon levels, area flags or completion table are missing or out of range";
inline constexpr const char* kUnknownLevelsText = "the completion table does not name each of the game's levels once";
inline constexpr const char* kUnknownWeaponText = "a weapon level names no weapon of its set";
inline constexpr const char* kProgressUndeletedPrefix = "The saved progress could not be deleted: ";
inline constexpr const char* kLevelUnreadablePrefix = "The saved audio level could not be read; the scene's level is kept: ";
inline constexpr const char* kLevelUnwrittenPrefix = "The audio level could not be saved: ";
inline constexpr const char* kProgressNotKeptAsidePrefix = "The saved progress that does not read could not be kept aside: ";
inline constexpr const char* kStoredProgressNotKeptText = "the stored progress does not read and could not be kept aside";
// The first-play card's line when this run kept an unreadable save aside; the copy's file name
// goes between the two.
inline constexpr const char* kSaveKeptNoticeOpen = "The saved progress could not be read.\nIt was kept aside as ";
inline constexpr const char* kSaveKeptNoticeClose = "; a new game begins.";
// The title's line when the save kit cannot start: the fault is in the game's files.
inline constexpr const char* kTitleLineName = "TitleLine";
// One line, as the title's line holds.
inline constexpr const char* kDataDamagedNotice = "The game's data is damaged. Your save is kept.";
inline constexpr const char* kNoSaveNoticeText = "The first-play card's save notice has no text to show";
inline constexpr const char* kProgressKeptAsPrefix = "The saved progress does not read; it is kept as ";
inline constexpr const char* kSceneHeldText = "Scene loaded, waiting for the transition";
inline constexpr const char* kSceneProgressPrefix = "Scene load progress: ";
inline constexpr const char* kCompletionSeparator = ": ";

// The hub: its animator states, messages, logs and the methods it reaches by name.
inline constexpr const char* kItemDoneState = "Done";
inline constexpr const char* kItemFinishedState = "Finished";
inline constexpr const char* kGuideIdleState = "Idle";
inline constexpr const char* kGuideGreetingState = "Greet";
inline constexpr const char* kGuideEnterState = "Enter";
inline constexpr const char* kPopupConfirmState = "Confirm";
inline constexpr const char* kSavingText = "Saving...";
inline constexpr const char* kSavedText = "Saved";
inline constexpr const char* kNewGameConfirmText = "Sure?";
inline constexpr const char* kNoRackSuffix = " (no rack)";
inline constexpr const char* kRevealMethod = "Reveal";
inline constexpr const char* kRevealNextGroupMethod = "RevealNextGroup";
inline constexpr const char* kPlaySavedSequenceMethod = "PlaySavedSequence";
inline constexpr const char* kHidePopupMethod = "HidePopup";

// The hub's items when picked, the route walker, the level tracker, the panel toggler and the
// music request of a tap.
inline constexpr const char* kItemSelectState = "Select";
inline constexpr const char* kItemDeselectState = "Deselect";
inline constexpr const char* kRackLogSeparator = " -> ";
inline constexpr const char* kTrackerBonusLevels[] = {"Bonus1", "Bonus2", "Bonus3"};
inline constexpr const char* kPanelOpenState = "Open";
inline constexpr const char* kTapTrack = "Tap";
inline constexpr int kValueTableValues[] = {1, 2, 3, 4, 5};
inline constexpr const char* kValueTableText = "table";

// The hub's showcase: the guide's line, its cursor, the tag texts, the states and parameter
// of the piece and the guide, and the routines it starts by name.
inline constexpr const char* kLinePrefix = "> ";
inline constexpr char16_t kCursor = u'_';
inline constexpr const char* kNewTag = "NEW";
inline constexpr const char* kBestTag = "BEST";
inline constexpr const char* kEmptyTag = "-";
inline constexpr const char* kPieceDropState = "Drop";
inline constexpr const char* kGuideRestState = "Rest";
inline constexpr const char* kGuideFromRestState = "FromRest";
inline constexpr const char* kGuideTypingState = "Typing";
inline constexpr const char* kGuideWakeState = "Wake";
inline constexpr const char* kGuideTypingEndState = "TypingEnd";
inline constexpr const char* kTalkingParameter = "Talking";
inline constexpr const char* kTypeDialogueMethod = "TypeDialogue";
inline constexpr const char* kSpringMeterMethod = "SpringMeter";
inline constexpr const char* kSetGuideTalkingMethod = "SetGuideTalking";

// The hub shop.
inline constexpr const char* kBumpState = "Bump";
inline constexpr const char* kTabSwitchState = "Switch";
inline constexpr const char* kStageOpenState = "Open";
inline constexpr const char* kStageCloseState = "Close";
inline constexpr const char* kTabParameter = "Tab";
inline constexpr const char* kTabThreeParameter = "Tab3";
inline constexpr const char* kSpecialPriceText = "20";
inline constexpr const char* kNoUpgradeText = "MAX";

// The hub's audio settings.
inline constexpr const char* kLevelASetting = "settings.sav?tag=levelA";
inline constexpr const char* kLevelBSetting = "settings.sav?tag=levelB";
inline constexpr const char* kLevelAParameter = "LevelA";
inline constexpr const char* kLevelBParameter = "LevelB";
inline constexpr const char* kPercentSuffix = "%";
// Ordinary enemies: the states their animators play, and the methods they invoke by name.
inline constexpr const char* kHopperTauntState = "HopperTaunt";
inline constexpr const char* kHopperFallState = "HopperFall";
inline constexpr const char* kHopperSpawnState = "HopperSpawn";
inline constexpr const char* kHopperJumpState = "HopperJump";
inline constexpr const char* kHopperLandState = "HopperLand";
inline constexpr const char* kChargerWindUpState = "ChargerWindUp";
inline constexpr const char* kChargerChargeState = "ChargerCharge";
inline constexpr const char* kChargerStopState = "ChargerStop";
inline constexpr const char* kDiverDiveState = "DiverDive";
inline constexpr const char* kDiverChaseState = "DiverChase";
inline constexpr const char* kDiverExtraState = "DiverExtra";
inline constexpr const char* kWalkerHopState = "WalkerHop";
inline constexpr const char* kThrowState = "Throw";
inline constexpr const char* kCatchState = "Catch";
inline constexpr const char* kTrailMethod = "DropTrail";
inline constexpr const char* kHoverResumeMethod = "Resume";
// The flying and lurking enemies: the helix emitter's start state; the hover charger's states,
// wobble parameter and the methods it invokes by name; the charging walker's and the ceiling
// lurker's states (the volley shooter names its attack state in its settings).
inline constexpr const char* kHelixStartState = "HelixStart";
inline constexpr const char* kHoverAlertState = "HoverAlert";
inline constexpr const char* kHoverChargeState = "HoverCharge";
inline constexpr const char* kHoverWindUpState = "HoverWindUp";
inline constexpr const char* kHoverWobbleParameter = "Wobble";
inline constexpr const char* kHoverAfterimageMethod = "SpawnAfterimage";
inline constexpr const char* kHoverDeactivationMethod = "FinishDeactivation";
inline constexpr const char* kChargingWalkerPatrolState = "ChargingWalkerPatrol";
inline constexpr const char* kChargingWalkerChargeState = "ChargingWalkerCharge";
inline constexpr const char* kChargingWalkerChargingState = "ChargingWalkerCharging";
inline constexpr const char* kChargingWalkerRecoverState = "ChargingWalkerRecover";
inline constexpr const char* kLurkerAttackState = "LurkerAttack";
inline constexpr const char* kLurkerLandingState = "LurkerLand";
inline constexpr const char* kLurkerRevealState = "LurkerReveal";
inline constexpr const char* kLurkerDropState = "LurkerDrop";

// Projectiles: the blink coroutine, the names of the projectiles that behave by name and the
// states they play, the bomb's controller, and the method invoked after a break.
inline constexpr const char* kProjectileBlinkMethod = "ProjectileBlink";
inline constexpr const char* kAnimatedProjectileName = "SpinningProjectile";
inline constexpr const char* kAnimatedProjectileState = "Spin";
inline constexpr const char* kDriftingProjectileName = "DriftingProjectile";
inline constexpr const char* kDriftEndState = "DriftEnd";
inline constexpr const char* kBombControllerName = "Bomb";
inline constexpr const char* kFuseOutState = "FuseOut";
inline constexpr const char* kSelfExplodingProjectileName = "SelfExplodingProjectile";
inline constexpr const char* kAfterBreakMethod = "ExplodeIfNamed";
inline constexpr const char* kBreakableProjectileName = "BreakableProjectile";

// Weapon shots: animator parameters and states, the emitter's end and the explosive object.
inline constexpr const char* kChargePhaseParameter = "ChargePhase";
inline constexpr const char* kVerticalSpeedParameter = "VerticalSpeed";
inline constexpr const char* kShotHitState = "ShotHit";
inline constexpr const char* kShotDeflectedState = "ShotDeflected";
inline constexpr const char* kShotExpireState = "ShotExpire";
inline constexpr const char* kShotBlinkState = "ShotBlink";
inline constexpr const char* kShotBlinkAltState = "ShotBlinkAlt";
inline constexpr const char* kLobbedLandingState = "LobbedLanding";
inline constexpr const char* kEmitterLandingState = "EmitterLanding";
inline constexpr const char* kShotExpiryMethod = "Vanish";
inline constexpr const char* kExplosiveObjectName = "Explosive";
inline constexpr const char* kExplosiveSetOffState = "SetOff";

// Breakable blocks: their coroutines and the split state.
inline constexpr const char* kDebrisMethod = "ScatterDebris";
inline constexpr const char* kBlockShakeMethod = "ShakeBlock";
inline constexpr const char* kBlockBlinkMethod = "FlashBlock";
inline constexpr const char* kSplitState = "Split";

// Spring pad and pressure platform states.
inline constexpr const char* kSpringPressState = "SpringPress";
inline constexpr const char* kSpringReleaseState = "SpringRelease";
inline constexpr const char* kSpringBounceState = "SpringBounce";
inline constexpr const char* kPlatformPressedState = "PlatformPressed";
inline constexpr const char* kPlatformReleasedState = "PlatformReleased";
// The level manager: its scenes, objects, states, texts and the methods it reaches by name.
inline constexpr const char* kTrainingScene = "Training";
inline constexpr const char* kPauseToggleName = "PauseToggle";
inline constexpr const char* kResultsTitleName = "ResultsTitle";
inline constexpr const char* kPlayCueAMethod = "PlayCueA";
inline constexpr const char* kPlayJingleMethod = "PlayJingle";
inline constexpr const char* kHideFoeIconMethod = "HideFoeIcon";
inline constexpr const char* kRunTallyMethod = "RunTally";
inline constexpr const char* kContinueToNextSceneMethod = "ContinueToNextScene";
inline constexpr const char* kTimeUpText = "TIME UP";
// The same screen after the player was beaten while time was left.
inline constexpr const char* kKnockedOutText = "KNOCKED OUT";
inline constexpr const char* kLevelClearedText = "LEVEL CLEAR";
inline constexpr const char* kTimeUpLog = "The time ran out";
inline constexpr const char* kKnockedOutLog = "The player was knocked out";
inline constexpr const char* kLevelClearedLog = "The level was cleared";
inline constexpr const char* kCueDLog = "Playing the closing music";
inline constexpr const char* kNoFaceWarning = "The HUD has no face animator";
inline constexpr const char* kResultsIntroState = "ResultsIntro";
inline constexpr const char* kResultsFirstState = "ResultsFirst";
inline constexpr const char* kResultsSecondState = "ResultsSecond";
inline constexpr const char* kPanelCloseState = "Close";
inline constexpr const char* kFaceHealedState = "FaceHealed";
inline constexpr const char* kFaceGoodState = "FaceGood";
inline constexpr const char* kFaceMediumState = "FaceMedium";
inline constexpr const char* kFaceLowState = "FaceLow";
inline constexpr const char* kFaceIdleLowAState = "FaceIdleLowA";
inline constexpr const char* kFaceIdleLowBState = "FaceIdleLowB";
inline constexpr const char* kFaceIdleMidState = "FaceIdleMid";
inline constexpr const char* kVictoryFirstState = "VictoryFirst";
inline constexpr const char* kVictoryState = "Victory";
// The level manager's set-up, weapon slots and hints, and the player's time-up message.
inline constexpr const char* kSmallScreenDevice = "iPhone3,";
inline constexpr const char* kShotMarkerName = "ShotMarker";
inline constexpr const char* kHintAText = kBestTag;
inline constexpr const char* kHintBText = kEmptyTag;
inline constexpr const char* kStartHintCoroutineMethod = "StartHintCoroutine";
inline constexpr const char* kCameraAspectLogPrefix = "The main camera's aspect ratio is ";
inline constexpr const char* kNoCoinsTextWarning = "The HUD has no coin text";
inline constexpr const char* kTimeUpDeathMessage = "TimeUpDeath";
inline constexpr const char* kNoCorpsePrefix = "The player dies without a corpse: it has no ";
// Off-screen indicators and the colour fader.
inline constexpr const char* kIndicatorTag = "Indicator";
inline constexpr const char* kFadeRoutineMethod = "FadeRoutine";
// The player character: the kit's actions and the touch buttons' controller, its animator
// states, the tags and layers it probes.
inline constexpr const char* kLeftAction = "Left";
inline constexpr const char* kRightAction = "Right";
inline constexpr const char* kUpAction = "Up";
inline constexpr const char* kJumpAction = "Jump";
inline constexpr const char* kFireAction = "Fire";
inline constexpr const char* kTouchControllerName = "Touch";
inline constexpr const char* kIdleState = "Idle";
inline constexpr const char* kJumpState = "Jump";
inline constexpr const char* kRunState = "Run";
inline constexpr const char* kIdleUpState = "IdleUp";
inline constexpr const char* kJumpUpState = "JumpUp";
inline constexpr const char* kRunUpState = "RunUp";
inline constexpr const char* kDashState = "Dash";
inline constexpr const char* kWallPushState = "WallPush";
inline constexpr const char* kWallJumpState = "WallJump";
inline constexpr const char* kWallJumpLandState = "WallJumpLand";
inline constexpr const char* kDashLandState = "DashLand";
inline constexpr const char* kSprintStartState = "SprintStart";
inline constexpr const char* kSprintStopState = "SprintStop";
inline constexpr const char* kSprintLandState = "SprintLand";
inline constexpr const char* kSprintJumpState = "SprintJump";
inline constexpr const char* kSprintFallStartState = "SprintFallStart";
inline constexpr const char* kSprintFallState = "SprintFall";
inline constexpr const char* kAirShotState = "AirShot";
inline constexpr const char* kSkidState = "Skid";
inline constexpr const char* kHurtState = "Hurt";
inline constexpr const char* kDeathState = "Death";
inline constexpr const char* kLandDeathState = "LandDeath";
inline constexpr const char* kSpringTag = "Spring";
inline constexpr const char* kWaterLayer = "Water";
inline constexpr const char* kCameraZoneLayer = "CameraZone";
inline constexpr const char* kCameraWallLayer = "CameraWall";
// Its index is also the length of the probe for a spring under the player.
inline constexpr const char* kSpringProbeLayer = "SpringProbe";
// The enemies of the later levels: the walkers', pacing thrower's, leaper's, attacker's,
// follower's and group's states, the layers and methods they name, and their logs.
inline constexpr const char* kWalkerFirstPhaseState = "WalkerPhaseOne";
inline constexpr const char* kWalkerSecondPhaseState = "WalkerPhaseTwo";
inline constexpr const char* kWalkerTurnState = "WalkerTurn";
inline constexpr const char* kWalkerAttackState = "WalkerAttack";
inline constexpr const char* kWalkerMissingAnimatorText = "The walker has no animator";
inline constexpr const char* kPacerAttackState = "PacerAttack";
inline constexpr const char* kPacerBlockedState = "PacerBlocked";
inline constexpr const char* kPacerApproachState = "PacerApproach";
inline constexpr const char* kPacerRetreatState = "PacerRetreat";
inline constexpr const char* kLeaperActionState = "LeaperAction";
inline constexpr const char* kLeaperRiseState = "LeaperRise";
inline constexpr const char* kLeaperLeapState = "LeaperLeap";
inline constexpr const char* kLeaperLandingState = "LeaperLand";
inline constexpr const char* kLeaperLeapLayer = "Leaping";
inline constexpr const char* kLeaperTurnMethod = "FacePlayerAndRise";
inline constexpr const char* kContactNormalLogPrefix = "Contact normal x: ";
inline constexpr const char* kAttackerAttackState = "AttackerAttack";
inline constexpr const char* kLoopingStartMethod = "PausePlayback";
inline constexpr const char* kLoopingReturnMethod = "ReturnToStart";
inline constexpr const char* kLoopingResumeMethod = "ResumeAnimation";
inline constexpr const char* kFollowerActivationState = "FollowerActivate";
inline constexpr const char* kCycleCheckState = "CycleReady";
inline constexpr const char* kCycleOpeningState = "CycleOpen";
inline constexpr const char* kCyclePhaseAState = "CyclePhaseA";
inline constexpr const char* kCyclePhaseBState = "CyclePhaseB";
inline constexpr const char* kCyclePhaseAMethod = "StartPhaseA";
inline constexpr const char* kCyclePhaseBMethod = "StartPhaseB";
inline constexpr const char* kGroupSoundLogPrefix = "Group sound from ";
// Screens around the levels: the loading screen, the title, result signs and the message
// relay, the tutorial and its hint, the swipe pad, the web texture storage and small utilities.
inline constexpr const char* kLoadingScreenShownText = "Loading screen shown";
inline constexpr const char* kLoadingShowState = "LoadingShow";
inline constexpr const char* kTitleTapState = "TitleTap";
inline constexpr const char* kTitleCueState = "TitleCue";
inline constexpr const char* kStageWaitingState = "StageWaiting";
inline constexpr const char* kStageTapState = "StageTap";
inline constexpr const char* kStageNextState = "StageNext";
inline constexpr const char* kFirstStageCueState = "StageCueFirst";
inline constexpr const char* kSecondStageCueState = "StageCueSecond";
// The flow manager's operation the title's continue invokes: the hub with the saved progress,
// or the first-play scene.
inline constexpr const char* kContinueGameMethod = "Play";
inline constexpr const char* kSignLogText = "Result sign shown";
inline constexpr const char* kSignFollowUpMethod = "ContinueToLevelSelect";
inline constexpr const char* kSignHiddenObjectName = "ResultCover";
inline constexpr const char* kRelayMessage = "OnRelay";
inline constexpr const char* kTypeLineMethod = "TypeLine";
inline constexpr const char* kTutorialMoveMethod = "MoveTo";
inline constexpr const char* kTypingLogText = "Typing the tutorial line";
inline constexpr const char* kSpeakerRestState = "SpeakerRest";
inline constexpr const char* kSpeakerWakeState = "SpeakerWake";
inline constexpr const char* kSpeakerTalkState = "SpeakerTalk";
inline constexpr const char* kSpeakerDoneState = "SpeakerDone";
inline constexpr const char* kDialogueLinePrefix = "> ";
// The scene the first-play scene leads to: the hub.
inline constexpr const char* kDestinationScene = kHubScene;
inline constexpr const char* kFadeInHintMethod = "FadeInHint";
inline constexpr const char* kHintPromptState = "HintPrompt";
inline constexpr const char* kSwipePressText = "Swipe pad pressed";
inline constexpr const char* kSwipeRightText = "Swipe right";
inline constexpr const char* kSwipeLeftText = "Swipe left";
inline constexpr const char* kSwipeUpText = "Swipe up";
inline constexpr const char* kSwipeDownText = "Swipe down";
inline constexpr const char* kSwipePressState = "SwipePress";
inline constexpr const char* kSwipePulseState = "SwipePulse";
inline constexpr const char* kWebStorageURL = "http://127.0.0.1/savekit.php";
inline constexpr const char* kWebTextureFile = "textures.sav";
inline constexpr const char* kWebTextureTag = "texture";
inline constexpr const char* kNoTextureToUploadText = "There is no texture to upload: the material's main texture is missing or not a Texture2D";
inline constexpr const char* kNoMaterialText = "The downloaded texture was not applied: the renderer has no material; the stored copy is kept";
inline constexpr const char* kWebErrorSeparator = ": ";
inline constexpr const char* kTextureUploadedText = "The texture was uploaded";
inline constexpr const char* kTextureDownloadedText = "The texture was downloaded";
inline constexpr const char* kAmbientSoundMethod = "PlayAmbient";
inline constexpr const char* kLogStartEntry = "Log started";
inline constexpr const char* kJoystickButtonEntry = "Joystick button 4 pressed";
inline constexpr const char* kUKeyEntry = "U pressed";
inline constexpr const char* kLogLineSeparator = "\n";
inline constexpr const char* kSpriteResourcesPath = "Sprites";
inline constexpr const char* kClickTargetScene = kHubScene;
// The level-select map and its nodes: animator states, the camera and final node names, the
// methods reached by name, the logs; the continue scene is the map scene.
inline constexpr const char* kMainCameraName = "Main Camera";
inline constexpr const char* kMapSelectState = "MapSelect";
inline constexpr const char* kMapDeselectState = "MapDeselect";
inline constexpr const char* kNodeCompletedState = "NodeCompleted";
inline constexpr const char* kFinalRevealState = "FinalReveal";
inline constexpr const char* kStageSelectShowState = "StageSelectShow";
inline constexpr const char* kStageSelectUnlockedState = "StageSelectUnlocked";
inline constexpr const char* kFinalNodeName = "FinalStage";
inline constexpr const char* kEndSlowMotionMethod = "EndSlowMotion";
inline constexpr const char* kStartCelebrationMethod = "StartCelebration";
inline constexpr const char* kMapRoutineMethod = "MapRoutine";
inline constexpr const char* kEntryAdvancedText = "Stage entry advanced";
inline constexpr const char* kFinalNodeRevealText = "Final stage revealed";
// Object states: the two group keys (a file and a tag each) and the record suffixes. The count
// sits under the key's own tag, so that the key's existence tells whether the group was saved.
inline constexpr const char* kSceneObjectsKey = "objects.sav?tag=scene";
inline constexpr const char* kSpawnedObjectsKey = "objects.sav?tag=spawned";
inline constexpr const char* kObjectCountSuffix = "";
inline constexpr const char* kObjectIdSuffix = "Id";
inline constexpr const char* kObjectPrefabSuffix = "Prefab";
inline constexpr const char* kObjectActiveSuffix = "Active";
inline constexpr const char* kObjectTransformSuffix = "Transform";
inline constexpr const char* kObjectParentSuffix = "Parent";
inline constexpr const char* kObjectStateScratchName = "ObjectStateCheck";
inline constexpr const char* kMissingPrefabPrefix = "No prefab to spawn is named ";
inline constexpr const char* kPrefabWithoutIdPrefix = "The prefab to spawn has no unique id: ";
inline constexpr const char* kMissingRecordPrefix = "No saved record ";
inline constexpr const char* kOtherTypeRecordPrefix = "A saved record holds another type: ";
inline constexpr const char* kNegativeObjectCountText = "a saved object count is negative";
inline constexpr const char* kObjectStatesUnreadablePrefix = "The saved object states could not be read; the scene is left as it is: ";
inline constexpr const char* kObjectStatesUnwrittenPrefix = "The object states could not be saved: ";
inline constexpr const char* kObjectSkippedPrefix = "A saved object is not restored: ";
inline constexpr const char* kUnknownSavedIdPrefix = "A saved object is not restored: no object in the scene has the id ";
// The player's contacts, shots and effects: the tags of what it touches, the names and layers
// it compares, the messages it sends, the methods it invokes or starts by name, and the states
// of the level pieces it drives.
inline constexpr const char* kEnemyShotTag = "EnemyShot";
inline constexpr const char* kActivatorTag = "Activator";
inline constexpr const char* kLevelExitTag = "LevelExit";
inline constexpr const char* kBreakableTag = "Breakable";
inline constexpr const char* kCollectibleTag = "Collectible";
inline constexpr const char* kCoinPickupTag = "Coin";
inline constexpr const char* kHealthPickupTag = "HealthPickup";
inline constexpr const char* kFlagHolderTag = "FlagHolder";
inline constexpr const char* kTargetTag = "Target";
inline constexpr const char* kGoalTag = "Goal";
inline constexpr const char* kEnemyReleaseTag = "EnemyRelease";
// The object carrying the camera rig.
inline constexpr const char* kCameraTag = "MainCamera";
inline constexpr const char* kTimeBonusName = "TimeBonus";
inline constexpr const char* kTimeBonusName2 = "TimeBonus2";
inline constexpr const char* kBonusDoorName = "BonusDoor";
inline constexpr const char* kMusicZoneName = "MusicZone";
inline constexpr const char* kLeverArmName = "LeverArm";
// Levers and collectibles of this name are switches, not pick-ups.
inline constexpr const char* kSwitchName = "Switch";
inline constexpr const char* kSmashMessage = "Break";
inline constexpr const char* kActorReleaseMethod = "Release";
inline constexpr const char* kReportResultsMethod = "ReportResults";
inline constexpr const char* kApplyAlternateMixMethod = "ApplyAlternateMix";
inline constexpr const char* kClearLevelMethod = "ClearLevel";
inline constexpr const char* kHealFlashMethod = "HealFlash";
inline constexpr const char* kHurtBlinkMethod = "HurtBlink";
inline constexpr const char* kLowHealthBlinkMethod = "LowHealthBlink";
inline constexpr const char* kTouchedPrefix = "Touched ";
// An exit plays the state named after itself with this suffix.
inline constexpr const char* kExitOpenSuffix = "Open";
inline constexpr const char* kSwitchOnState = "On";
inline constexpr const char* kSwitchOffState = "Off";
inline constexpr const char* kFlagRaiseState = "Raise";
inline constexpr const char* kHealFlashLog = "Heal flash";
inline constexpr const char* kBlastLog = "Blast";
inline constexpr const char* kFlungBodyLog = "Body flung";
inline constexpr const char* kFlungRightLog = "Flung right";
inline constexpr const char* kFlungLeftLog = "Flung left";
// Level objects and hazards: the riser's exempt name and the scene that tallies the results,
// the states, parameters and methods they reach by name (the relay changes to the destination
// scene).
inline constexpr const char* kRiserExemptName = "DemoRiser";
// The level whose riser carries the player out: its results come up as the riser finishes.
inline constexpr const char* kTallyScene = "Level7";
inline constexpr const char* kRiserLinkedState = "RiserLinked";
inline constexpr const char* kFallSpeedParameter = "FallSpeed";
inline constexpr const char* kFallerBreakState = "FallerBreak";
inline constexpr const char* kHazardAlternateState = "HazardAlt";
inline constexpr const char* kHazardLandingParameter = "HazardLanding";
inline constexpr const char* kHazardBlinkMethod = "BlinkRoutine";
inline constexpr const char* kBlastDestroyMethod = "DestroySelf";
// The cart, switch blocks, damage stages, exit floater, pull zones, followers, lever launchers
// and reward boxes: their tags, states, reached-by-name methods and reward names.
inline constexpr const char* kCartStopTag = "CartStop";
inline constexpr const char* kLeverTag = "Lever";
inline constexpr const char* kCartStopState = "CartStop";
inline constexpr const char* kCartBoardState = "CartBoard";
inline constexpr const char* kCartEngageState = "CartEngage";
inline constexpr const char* kCartReleaseState = "CartRelease";
inline constexpr const char* kSwitchOnMethod = "SwitchOn";
inline constexpr const char* kFlashOnceMethod = "FlashOnce";
inline constexpr const char* kFloaterTimeoutState = "FloaterTimeout";
inline constexpr const char* kFloaterFlyAwayState = "FloaterFlyAway";
inline constexpr const char* kLeverPullState = "LeverPull";
inline constexpr const char* kLeverGateState = "LeverGate";
inline constexpr const char* kRewardCollectedState = "RewardCollected";
inline constexpr const char* kFlashWhiteMethod = "FlashWhite";
inline constexpr const char* kSecondRewardName = "RewardBox2";
inline constexpr const char* kThirdRewardName = "RewardBox3";
inline constexpr const char* kFourthRewardName = "RewardBox4";
// Level props and small enemies: the bounce tag, the crate's invoked method, log texts and states.
inline constexpr const char* kBounceTag = "Bounce";
inline constexpr const char* kCrateRestoreMethod = "RestoreBehaviour";
inline constexpr const char* kCrateHitPrefix = "Crate hit by ";
inline constexpr const char* kCrateStartState = "CrateStart";
inline constexpr const char* kCrateBreakState = "CrateBreak";
inline constexpr const char* kBlobActivateLog = "Blob activated";
inline constexpr const char* kBlobDeathState = "BlobDeath";
inline constexpr const char* kBlobVerticalBounceState = "BlobBounceVertical";
inline constexpr const char* kBlobSideBounceState = "BlobBounceSide";
inline constexpr const char* kShooterWakeState = "ShooterWake";
inline constexpr const char* kShooterForwardState = "ShooterAttackForward";
inline constexpr const char* kShooterUpState = "ShooterAttackUp";
// The keyboard demos and the hittable target: contact log prefixes, states and parameters.
inline constexpr const char* kDemoEnterPrefix = "Enter ";
inline constexpr const char* kDemoExitPrefix = "Exit ";
inline constexpr const char* kDemoRunState = "DemoRun";
inline constexpr const char* kDemoIdleState = "DemoIdle";
inline constexpr const char* kDemoJumpState = "DemoJump";
inline constexpr const char* kDemoDashState = "DemoDash";
inline constexpr const char* kTargetHitState = "TargetHit";
inline constexpr const char* kTargetIdleParameter = "IdleVariant";
// The saved spawner: its save file, the tags of its count and of each copy, its button labels.
inline constexpr const char* kSpawnerSaveBase = "spawner.sav";
inline constexpr const char* kSpawnerCountSuffix = "?tag=count";
inline constexpr const char* kSpawnerItemSeparator = "?tag=item";
inline constexpr const char* kSpawnLabel = "Spawn ";
inline constexpr const char* kDeleteLabel = "Delete ";
// The target pacer, shuttle flyer, swaying floater and swooping flyer: their states, the
// shuttle's turning points and its attack method (it reports its death to the stomp boss by
// that boss's object name).
inline constexpr const char* kTargetPacerAttackState = "TargetPacerAttack";
inline constexpr const char* kShuttleFirstPoint = "PointA";
inline constexpr const char* kShuttleSecondPoint = "PointB";
inline constexpr const char* kShuttleAttackMethod = "Attack";
inline constexpr const char* kShuttleAttackState = "ShuttleAttack";
inline constexpr const char* kFloaterFirstState = "FloaterSwayA";
inline constexpr const char* kFloaterSecondState = "FloaterSwayB";
inline constexpr const char* kSwooperSwoopState = "SwooperSwoop";
inline constexpr const char* kSwooperTakeOffState = "SwooperTakeOff";
// The stomp boss (its bombs find it by its object name): its animator states and phase
// parameter, the methods it invokes, the crumbling ground it breaks, its companion killed at its
// defeat, and the level HUD's coroutines it starts. Its bomb minion: the fall parameter and the
// burst coroutine.
inline constexpr const char* kStompBossObjectName = "Boss";
inline constexpr const char* kStompTauntState = "StompTaunt";
inline constexpr const char* kStompTauntTwoState = "StompTaunt2";
inline constexpr const char* kStompFireState = "StompFire";
inline constexpr const char* kStompSummonPairState = "StompSummonPair";
inline constexpr const char* kStompRecoverState = "StompRecover";
inline constexpr const char* kStompRecoverTwoState = "StompRecover2";
inline constexpr const char* kStompSlideEndState = "StompSlideEnd";
inline constexpr const char* kStompSummonEndState = "StompSummonEnd";
inline constexpr const char* kStompSummonEndTwoState = "StompSummonEnd2";
inline constexpr const char* kStompChargeState = "StompCharge";
inline constexpr const char* kStompChargeTwoState = "StompCharge2";
inline constexpr const char* kStompJumpState = "StompJump";
inline constexpr const char* kStompJumpTwoState = "StompJump2";
inline constexpr const char* kStompEntranceState = "StompEntrance";
inline constexpr const char* kStompDefeatedState = "StompDefeated";
inline constexpr const char* kStompStunnedState = "StompStunned";
inline constexpr const char* kStompLandingState = "StompLanding";
inline constexpr const char* kStompEntranceLandingState = "StompEntranceLanding";
inline constexpr const char* kStompPhaseParameter = "BossPhase";
inline constexpr const char* kStompNextJumpMethod = "JumpToNextTarget";
inline constexpr const char* kStompFinishSummonMethod = "FinishSummon";
inline constexpr const char* kStompResumeMethod = "ResumeAfterPause";
inline constexpr const char* kCrumblingGroundName = "CrumblingGround";
inline constexpr const char* kStompCompanionName = "BossCompanion";
inline constexpr const char* kHudBossIntroMethod = "BossIntro";
inline constexpr const char* kHudSecondPhaseMethod = "BossSecondPhase";
inline constexpr const char* kBombFallParameter = "BombFall";
inline constexpr const char* kBombBurstMethod = "BurstSequence";
// The crusher trap: the states it plays and the text its block logs on landing.
inline constexpr const char* kCrusherTriggerState = "CrusherTrigger";
inline constexpr const char* kCrusherRiseState = "CrusherRise";
inline constexpr const char* kCrusherImpactText = "Crusher impact";
// The spawner nest: its test state and the methods it invokes by name after its death.
inline constexpr const char* kNestTestState = "NestTest";
inline constexpr const char* kNestDropMethod = "SpawnDrop";
inline constexpr const char* kNestDeactivateMethod = "Deactivate";
inline constexpr const char* kNestHitFlashMethod = "NestHitFlash";
} // namespace Game::Text
