// The classes of the player, the bosses, the enemies and what they shoot, in "GameScripts.dll".
#include "game/GameRegistration.h"

#include "cilnat/Registration.h"
#include "game/actors/ActorLife.h"
#include "game/actors/AmbushWalker.h"
#include "game/actors/ArenaFollower.h"
#include "game/actors/BoomerangThrower.h"
#include "game/actors/BossBomb.h"
#include "game/actors/BossFamiliar.h"
#include "game/actors/BossMinions.h"
#include "game/actors/BossRoles.h"
#include "game/actors/CeilingLurker.h"
#include "game/actors/CharacterController2D.h"
#include "game/actors/ChargingWalker.h"
#include "game/actors/ControllerCollisionState.h"
#include "game/actors/Damageable.h"
#include "game/actors/DashCharger.h"
#include "game/actors/DivingChaser.h"
#include "game/actors/DormantTurret.h"
#include "game/actors/EnemyHealth.h"
#include "game/actors/GroupCycler.h"
#include "game/actors/HelixEmitter.h"
#include "game/actors/HoppingSpawner.h"
#include "game/actors/HoverCharger.h"
#include "game/actors/HoveringDropper.h"
#include "game/actors/LoopingWalker.h"
#include "game/actors/PacingThrower.h"
#include "game/actors/PatrolAttacker.h"
#include "game/actors/PatrolThrower.h"
#include "game/actors/PatrollingWalkers.h"
#include "game/actors/PlayerController.h"
#include "game/actors/PopUpLeaper.h"
#include "game/actors/Projectile.h"
#include "game/actors/PullingBoss.h"
#include "game/actors/RollingBomb.h"
#include "game/actors/ShuttleFlyer.h"
#include "game/actors/SideEntryBoss.h"
#include "game/actors/SightCharger.h"
#include "game/actors/SlowMotionEntrance.h"
#include "game/actors/StagedBoss.h"
#include "game/actors/StompBoss.h"
#include "game/actors/SwayingFloater.h"
#include "game/actors/SwoopingFlyer.h"
#include "game/actors/TargetPacer.h"
#include "game/actors/VolleyShooter.h"
#include "game/actors/WaypointBoss.h"
#include "game/actors/WeaponShot.h"
// The player controller keeps a pointer to its input map player: registration reads its type.
#include "inputmap/InputMap.h"

namespace Game
{
// Runs first among the folder registrations, inside the image's call_once, so it needs no guard
// against a second run. Each call takes the class as a template argument, which is why the headers
// above must be included: a new class needs both its header there and one line here. Keep each
// class to a single line; none is listed twice.
void RegisterActors(cilnat::ImageBuilder& image)
{
    image.Class<ControllerCollisionState>();
    image.Class<CharacterController2D>();
    // There is no header of this name: the class comes in through one of the includes above, as do
    // BossHitRelay, BouncingBall and Boomerang. Look for the type itself before removing an
    // include that seems unused.
    image.Class<ControllerTriggerRelay>();
    image.Class<PlayerController>();
    // Interfaces go through their own call rather than Class.
    image.Interface<IBossEntrance>();
    image.Interface<IBossController>();
    image.Class<Damageable>();
    image.Class<EnemyHealth>();
    image.Class<SideEntryBoss>();
    image.Class<WaypointBoss>();
    image.Class<PullingBoss>();
    image.Class<BossFamiliar>();
    // This walker and the hopping minion also have no headers of their own names, so both depend
    // on an include named differently.
    image.Class<MinionWalker>();
    image.Class<HoppingMinion>();
    image.Class<SlowMotionEntrance>();
    image.Class<StagedBoss>();
    image.Class<BossHitRelay>();
    // The stomp boss and its bomb minion.
    image.Class<StompBoss>();
    image.Class<BossBomb>();
    image.Class<DormantTurret>();
    image.Class<BouncingBall>();
    // A component with life and damage fields. Its Release is empty but is invoked by name, so the
    // method has to stay even though it does nothing.
    image.Class<ActorLife>();
    image.Class<Projectile>();
    image.Class<WeaponShot>();
    // The ordinary enemies of the first levels.
    image.Class<HoppingSpawner>();
    image.Class<SightCharger>();
    image.Class<DivingChaser>();
    image.Class<PatrolThrower>();
    image.Class<RollingBomb>();
    // Its Halt and OnDefeated are reached by name, so renaming them in the class breaks callers
    // that the compiler cannot point out.
    image.Class<AmbushWalker>();
    image.Class<HoveringDropper>();
    image.Class<Boomerang>();
    image.Class<BoomerangThrower>();
    image.Class<DashCharger>();
    // The enemies of the later levels.
    image.Class<DroppingWalker>();
    image.Class<ShootingWalker>();
    image.Class<PacingThrower>();
    image.Class<PopUpLeaper>();
    image.Class<PatrolAttacker>();
    image.Class<LoopingWalker>();
    image.Class<ArenaFollower>();
    // The only line here that passes flags: public and serializable, the set meant for plain
    // classes that the serializer writes whole. Without the argument the entry would be registered
    // with the call's default attributes, like the behaviours around it.
    image.Class<ArenaFollowerEntry>(kSerializableClass);
    image.Class<GroupCycler>();
    // The pacers and flyers of the third enemy set.
    image.Class<TargetPacer>();
    image.Class<ShuttleFlyer>();
    image.Class<SwayingFloater>();
    image.Class<SwoopingFlyer>();
    // The flying and lurking enemies.
    image.Class<HelixEmitter>();
    image.Class<HoverCharger>();
    image.Class<ChargingWalker>();
    image.Class<VolleyShooter>();
    image.Class<CeilingLurker>();
}
} // namespace Game
