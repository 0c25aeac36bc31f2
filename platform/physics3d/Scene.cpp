/*
 * Runs a Bullet world behind the kit's scene interface and turns its contacts into events. A step
 * goes through simulate, then RunStep on the calling thread or a dispatcher's, then fetchResults,
 * which hands the gathered reports to the callback. SceneWorld keeps the shape pairs that touched
 * in the last step, and RunStep compares them with the new ones to tell found, lasting and lost
 * touches apart. Queries give Bullet a collector struct that turns raw hits into kit results. Both
 * sides depend on the user pointer and second user index of a collision object, which lead back to
 * its shape or actor.
 */
#include "physics3d/Scene.h"

#include <algorithm>

#include <BulletCollision/NarrowPhaseCollision/btGjkConvexCast.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "physics3d/Actor.h"
#include "physics3d/Joint.h"
#include "physics3d/KitInternal.h"
#include "physics3d/Material.h"
#include "physics3d/Mesh.h"
#include "physics3d/Shape.h"

namespace physics3d
{
namespace
{
// Points nearer than this count as touching; the library keeps points up to its breaking
// threshold, a little further apart.
constexpr float kTouchDistance = 0.01f;

// The user pointer holds a Shape for a trigger object and a RigidActor for an actor's body. The
// index has to be tested before the cast, or the pointer would be read as the wrong type.
RigidActor* ActorOf(const btCollisionObject* object)
{
    if (object->getUserIndex2() == kTriggerObject)
        return static_cast<Shape*>(object->getUserPointer())->getActor();
    return static_cast<RigidActor*>(object->getUserPointer());
}

// isDynamic is tested first because the cast to RigidDynamic is valid for dynamic actors alone.
bool IsKinematic(const RigidActor& actor)
{
    return actor.isDynamic() && static_cast<const RigidDynamic&>(actor).isKinematic();
}

// True for actors the solver moves: a static or kinematic actor gives false, a plain dynamic one
// true.
bool IsMoving(const RigidActor& actor)
{
    return actor.isDynamic() && !IsKinematic(actor);
}

// The shape of an object a contact point belongs to: a trigger object's own, or the child of
// the actor's compound the point names.
Shape* ShapeOf(const btCollisionObject* object, int childIndex)
{
    if (object->getUserIndex2() == kTriggerObject)
        return static_cast<Shape*>(object->getUserPointer());
    // Children of the compound follow the order of the actor's solid shapes.
    const RigidActor* actor = static_cast<const RigidActor*>(object->getUserPointer());
    // An actor of one solid shape holds it without a compound: the index is not a child's.
    if (object->getCollisionShape()->getShapeType() != COMPOUND_SHAPE_PROXYTYPE)
        childIndex = 0;
    int index = 0;
    for (Shape* shape : actor->getShapes())
    {
        // A shape with an object of its own is not a child of the compound and must not advance
        // the index. For shapes solid, own object, solid, child 1 is the third shape.
        if (shape->isOwnObject())
            continue;
        // A negative index, which Bullet uses where no child applies, counts as the first child.
        if (index == std::max(childIndex, 0))
            return shape;
        ++index;
    }
    // Reached when the index lies past the solid shapes; callers have to handle null.
    return nullptr;
}

// Whether a manifold's points, found where the bodies stood when the step began, still touch
// where the step left them.
bool TouchingAfterStep(const btPersistentManifold& manifold)
{
    const btTransform& a = manifold.getBody0()->getWorldTransform();
    const btTransform& b = manifold.getBody1()->getWorldTransform();
    for (int i = 0; i < manifold.getNumContacts(); ++i)
    {
        const btManifoldPoint& point = manifold.getContactPoint(i);
        // The local points travel with their bodies, so this is the gap along the normal at the
        // end of the step, whereas getDistance still holds the one found at its start. A gap of
        // 0.008 counts as touching, one of 0.02 does not.
        const btScalar distance = (a(point.m_localPointA) - b(point.m_localPointB)).dot(point.m_normalWorldOnB);
        if (distance <= kTouchDistance)
            return true;
    }
    return false;
}

// Surfaces slower than this against each other hold by their static friction: the solver
// leaves a body at rest up to a few centimetres a second of jitter.
constexpr float kRestingSlideSpeed = 0.05f;

// Velocity of the surface at a world position, spin included: a body turning at 2 radians a second
// moves at 1 unit a second half a unit from its axis. An object that is not a rigid body counts as
// standing still.
btVector3 VelocityAt(const btCollisionObject& object, const btVector3& position)
{
    const btRigidBody* body = btRigidBody::upcast(&object);
    return body != nullptr ? body->getVelocityInLocalPoint(position - body->getCenterOfMassPosition())
                           : btVector3(0, 0, 0);
}

bool ShaderKeeps(const SceneDesc& desc, const Shape& shape0, const Shape& shape1, int& pairFlags)
{
    // These defaults are set before the shader runs and hold when there is none. Contact points
    // are not among them, so a scene without a shader gets contact records with no points.
    pairFlags = kPairSolveContact | kPairNotifyTouchFound | kPairNotifyTouchPersists | kPairNotifyTouchLost;
    if (desc.filterShader == nullptr)
        return true;
    return desc.filterShader(shape0.isTrigger(), shape0.getSimulationFilterData(), shape1.isTrigger(),
                             shape1.getSimulationFilterData(), pairFlags);
}
} // namespace

// Bullet calls this for a contact point during collision detection, before the solver reads the
// point's friction and restitution. Physics::create installs it.
bool CombineContactMaterials(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int index0,
                             const btCollisionObjectWrapper* wrap1, int, int index1)
{
    const btCollisionObject& object0 = *wrap0->getCollisionObject();
    const btCollisionObject& object1 = *wrap1->getCollisionObject();
    const Shape* shape0 = ShapeOf(&object0, index0);
    const Shape* shape1 = ShapeOf(&object1, index1);
    const Material* material0 = shape0 != nullptr ? shape0->getMaterial() : nullptr;
    const Material* material1 = shape1 != nullptr ? shape1->getMaterial() : nullptr;
    // Without a material on both sides the point keeps the values Bullet gave it.
    if (material0 == nullptr || material1 == nullptr)
        return false;
    const CombineMode friction0 = material0->getFrictionCombineMode();
    const CombineMode friction1 = material1->getFrictionCombineMode();
    const float dynamic = CombineMaterialValues(material0->getDynamicFriction(), friction0,
                                                material1->getDynamicFriction(), friction1);
    // Static friction is merged with the same modes as dynamic friction; a material has one
    // friction mode for both.
    const float resting = CombineMaterialValues(material0->getStaticFriction(), friction0,
                                                material1->getStaticFriction(), friction1);
    // The library keeps one friction per point: the static one counts only while the two
    // surfaces do not slide, as measured at the start of the step.
    float friction = dynamic;
    // When the static value is not the higher one the dynamic value stands, and the speeds need
    // not be measured.
    if (resting > dynamic)
    {
        const btVector3 relative = VelocityAt(object0, point.getPositionWorldOnA()) -
                                   VelocityAt(object1, point.getPositionWorldOnB());
        // Taking away the part along the normal leaves the sliding speed. A relative velocity of
        // (0.03, -1, 0) on a normal of (0, 1, 0) leaves (0.03, 0, 0), below the 0.05 limit, so a
        // body that lands without sliding gets static friction.
        const btVector3 sliding = relative - point.m_normalWorldOnB * relative.dot(point.m_normalWorldOnB);
        if (sliding.length2() <= kRestingSlideSpeed * kRestingSlideSpeed)
            friction = resting;
    }
    point.m_combinedFriction = friction;
    point.m_combinedRestitution =
        CombineMaterialValues(material0->getRestitution(), material0->getRestitutionCombineMode(),
                              material1->getRestitution(), material1->getRestitutionCombineMode());
    return true;
}

SceneWorld::SceneWorld(const SceneDesc& sceneDesc)
    : desc(sceneDesc)
{
    configuration = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                      configuration.get());
    // Bullet keeps this raw pointer and calls needBroadphaseCollision through it, so the
    // SceneWorld must not move while its world exists.
    world->getPairCache()->setOverlapFilterCallback(this);
    world->setGravity(ToBt(desc.gravity));
}

SceneWorld::~SceneWorld()
{
    // The world goes first because its destructor still uses the broadphase and the dispatcher to
    // clear its objects. The dispatcher in turn uses pools owned by the configuration, which
    // therefore goes last.
    world.reset();
    solver.reset();
    broadphase.reset();
    dispatcher.reset();
    configuration.reset();
}

// Bullet asks this when the bounds of two objects begin to overlap; a refused pair never reaches
// the narrow phase. The cheap tests on the actors come before the loop over their shapes, which
// may call the user's shader.
bool SceneWorld::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const
{
    auto* object0 = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
    auto* object1 = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
    const RigidActor* actor0 = ActorOf(object0);
    const RigidActor* actor1 = ActorOf(object1);
    // A trigger object belongs to the same actor as the body it moves with, and the two would
    // otherwise overlap all the time.
    if (actor0 == actor1)
        return false;
    // Two actors the solver does not move meet only where the scene asks for it.
    if (!IsMoving(*actor0) && !IsMoving(*actor1))
    {
        const bool kinematic0 = IsKinematic(*actor0), kinematic1 = IsKinematic(*actor1);
        if (!kinematic0 && !kinematic1)
            return false;
        // A kinematic lift against a static floor needs kSceneKinematicStaticPairs, two lifts need
        // kSceneKinematicKinematicPairs, and two static actors were already refused above.
        const int needed = kinematic0 && kinematic1 ? kSceneKinematicKinematicPairs : kSceneKinematicStaticPairs;
        if ((desc.flags & needed) == 0)
            return false;
    }
    // A pair of objects meets when any pair of their shapes passes the filter.
    const bool trigger0 = object0->getUserIndex2() == kTriggerObject;
    const bool trigger1 = object1->getUserIndex2() == kTriggerObject;
    for (const Shape* shape0 : actor0->getShapes())
    {
        // A trigger object stands for the one shape in its user pointer, an actor's body for the
        // shapes that have no object of their own.
        if (trigger0 ? shape0 != object0->getUserPointer() : shape0->isOwnObject())
            continue;
        for (const Shape* shape1 : actor1->getShapes())
        {
            if (trigger1 ? shape1 != object1->getUserPointer() : shape1->isOwnObject())
                continue;
            // Two triggers do not report each other; RunStep applies the same rule to the
            // manifolds.
            if (shape0->isTrigger() && shape1->isTrigger())
                continue;
            int flags = 0;
            // The flags are dropped here. One pair of objects can hold several pairs of shapes, so
            // RunStep asks the shader again for the two shapes that really touch.
            if (ShaderKeeps(desc, *shape0, *shape1, flags))
                return true;
        }
    }
    return false;
}

Scene::Scene(const SceneDesc& desc)
    : m_Desc(desc)
    , m_BounceThreshold(desc.bounceThresholdVelocity)
    , m_Callback(desc.eventCallback)
    , m_World(std::make_unique<SceneWorld>(m_Desc))
{
}

Scene::~Scene() = default;

void Scene::release()
{
    // Waits for a running step, so that a worker thread is done with the scene before it is
    // deleted. The callback still receives that step's events. With no step under way this returns
    // at once.
    fetchResults(true);
    // removeActor erases the actor from the list, so the loop ends when the list is empty. The
    // actors themselves are detached, not destroyed.
    while (!m_Actors.empty())
        removeActor(*m_Actors.back());
    delete this;
}

void Scene::addActor(RigidActor& actor)
{
    // An actor that already has a scene, this one or another, stays where it is.
    if (actor.m_Scene != nullptr)
        return;
    m_Actors.push_back(&actor);
    actor.m_Scene = this;
    // Rebuilding with the scene set adds the actor's objects to the world.
    actor.Rebuild();
}

void Scene::removeActor(RigidActor& actor)
{
    auto found = std::find(m_Actors.begin(), m_Actors.end(), &actor);
    if (found == m_Actors.end())
        return;
    // The touching map holds raw pointers to shapes and actors. Clearing the actor's pairs now
    // keeps the next RunStep from reporting on an actor that has left.
    for (const Shape* shape : actor.getShapes())
        ForgetShape(shape);
    // Joints let go before the body leaves the world, because a Bullet constraint refers to the
    // bodies it joins.
    for (Joint* joint : actor.m_Joints)
        joint->Unbind();
    btDiscreteDynamicsWorld& world = *m_World->world;
    ActorBody& body = *actor.m_Body;
    if (auto* rigid = btRigidBody::upcast(body.object.get()); rigid != nullptr && actor.isDynamic())
        world.removeRigidBody(rigid);
    else
        world.removeCollisionObject(body.object.get());
    // Triggers are separate objects in the world and do not leave with the body.
    for (TriggerObject& trigger : body.triggers)
        world.removeCollisionObject(trigger.object.get());
    actor.m_Scene = nullptr;
    m_Actors.erase(found);
}

size_t Scene::getActorCount(bool dynamicOnly) const
{
    if (!dynamicOnly)
        return m_Actors.size();
    return size_t(std::count_if(m_Actors.begin(), m_Actors.end(), [](RigidActor* a) { return a->isDynamic(); }));
}

Vec3 Scene::getGravity() const
{
    return FromBt(m_World->world->getGravity());
}

void Scene::setGravity(const Vec3& gravity)
{
    // simulate sets the world's gravity from the description before each step, so a value given to
    // the world alone would be lost at the next one.
    m_Desc.gravity = gravity;
    m_World->world->setGravity(ToBt(gravity));
}

// Drops the pairs silently: no lost event follows for them, since RunStep finds lost touches by
// going through this map.
void Scene::ForgetShape(const Shape* shape)
{
    auto& touching = m_World->touching;
    for (auto it = touching.begin(); it != touching.end();)
        it = (it->first.shape0 == shape || it->first.shape1 == shape) ? touching.erase(it) : std::next(it);
}

// Wakes both actors of the pairs that touched this shape in the last step, along with the shape's
// own actor. A box asleep on a shelf would otherwise keep hanging in the air once the shelf
// changes.
void Scene::WakeTouching(const Shape& shape)
{
    auto wake = [](RigidActor* actor) {
        // Static and kinematic actors are passed over, as the solver does not move them. The actor
        // may be null for a shape that is not attached.
        if (actor != nullptr && actor->isDynamic() && !static_cast<RigidDynamic*>(actor)->isKinematic())
            static_cast<RigidDynamic*>(actor)->wakeUp();
    };
    for (auto& [key, pair] : m_World->touching)
        if (key.shape0 == &shape || key.shape1 == &shape)
        {
            wake(pair.actors[0]);
            wake(pair.actors[1]);
        }
    wake(shape.getActor());
}

// Carries one step to the dispatcher. It is allocated in simulate and deletes itself in release,
// so the dispatcher has to call release after run. It refers to the scene, which waits for the
// step in Scene::release.
struct StepTask : public Task
{
    explicit StepTask(Scene& owner) : scene(owner) {}
    void run() override { scene.RunStep(); }
    void release() override { delete this; }
    Scene& scene;
};

bool Scene::simulate(float elapsed)
{
    {
        std::lock_guard<std::mutex> lock(m_StepMutex);
        // Stays set after the step has finished, until fetchResults collects it. A second simulate
        // before that is refused, which keeps reports of two steps from mixing.
        if (m_Simulating)
            return false;
        m_Simulating = true;
        m_StepDone = false;
    }
    m_Elapsed = elapsed;
    // What the step reads of the actors is set here, on the calling thread.
    int iterations = 1;
    for (RigidActor* actor : m_Actors)
    {
        ActorBody& body = *actor->m_Body;
        if (actor->isDynamic())
        {
            auto& dynamic = static_cast<RigidDynamic&>(*actor);
            // Bullet has one iteration count for the whole world, so the highest request serves
            // all: actors asking for 4 and 8 both get 8. The count starts at 1 and cannot fall
            // below it.
            iterations = std::max(iterations, dynamic.m_PositionIterations);
            if (dynamic.m_Kinematic && dynamic.m_HasTarget)
            {
                // A target is used up by one step; without a new one the actor stays where this
                // leaves it.
                body.object->setWorldTransform(ToBt(dynamic.m_Target));
                dynamic.m_HasTarget = false;
            }
        }
        // Bullet does not move trigger objects along with the body, so they are placed from its
        // pose times the local pose. This comes after the kinematic target is applied, or triggers
        // of a kinematic actor would lag one step behind.
        for (TriggerObject& trigger : body.triggers)
            trigger.object->setWorldTransform(body.object->getWorldTransform() *
                                              ToBt(trigger.shape->getLocalPose()));
    }
    // What a joint applied is read after the step; one that did not act reads zero.
    for (Joint* joint : m_Joints)
        joint->m_Constraint->feedback = btJointFeedback();
    btContactSolverInfo& solverInfo = m_World->world->getSolverInfo();
    solverInfo.m_numIterations = iterations;
    // Copied before each step, so a changed threshold takes effect from the next one.
    solverInfo.m_restitutionVelocityThreshold = m_BounceThreshold;
    m_World->world->setGravity(ToBt(m_Desc.gravity));

    // With a dispatcher the step may still be running when simulate returns. Without one it is
    // finished by then, but its events still wait for fetchResults.
    if (m_Desc.cpuDispatcher != nullptr)
        m_Desc.cpuDispatcher->submitTask(*new StepTask(*this));
    else
        RunStep();
    return true;
}

void Scene::RunStep()
{
    SceneWorld& state = *m_World;
    // Zero substeps makes Bullet advance by the whole elapsed time in one step instead of cutting
    // it into fixed ones. With no time elapsed the world stands still, yet the pairs below are
    // compared all the same.
    if (m_Elapsed > 0.0f)
        state.world->stepSimulation(m_Elapsed, 0, m_Elapsed);
    for (Joint* joint : m_Joints)
        if (joint->CheckBreak())
            state.brokenReports.push_back(joint);

    // The pairs touching now, compared with those of the last step.
    std::map<PairKey, TrackedPair> touching;
    btDispatcher& dispatcher = *state.world->getDispatcher();
    for (int m = 0; m < dispatcher.getNumManifolds(); ++m)
    {
        const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
        int touchingPoint = -1;
        // Bullet keeps a manifold while its points are a little apart, so having points is not
        // enough: one must lie within the touch distance. That first touching point also names the
        // two shapes.
        for (int i = 0; i < manifold->getNumContacts() && touchingPoint < 0; ++i)
            if (manifold->getContactPoint(i).getDistance() <= kTouchDistance)
                touchingPoint = i;
        if (touchingPoint < 0)
            continue;
        const btManifoldPoint& first = manifold->getContactPoint(touchingPoint);
        Shape* shape0 = ShapeOf(manifold->getBody0(), first.m_index0);
        Shape* shape1 = ShapeOf(manifold->getBody1(), first.m_index1);
        if (shape0 == nullptr || shape1 == nullptr || (shape0->isTrigger() && shape1->isTrigger()))
            continue;
        int flags = 0;
        if (!ShaderKeeps(m_Desc, *shape0, *shape1, flags))
            continue;
        // Bullet may list the same two shapes in either order. Sorting them by address gives one
        // key for both orders, so a lasting touch is not taken for a lost one and a new one.
        const bool swap = shape1 < shape0;
        PairKey key{swap ? shape1 : shape0, swap ? shape0 : shape1};
        auto [entry, added] = touching.try_emplace(key);
        TrackedPair& pair = entry->second;
        // Bullet owns the manifold; the pointer is used again further down in this same step, by
        // TouchingAfterStep.
        pair.manifold = manifold;
        // Several manifolds can belong to one pair. The first fixes the order of the shapes and
        // the flags, and later ones add their points to it.
        if (added)
        {
            pair.shapes[0] = shape0;
            pair.shapes[1] = shape1;
            pair.actors[0] = shape0->getActor();
            pair.actors[1] = shape1->getActor();
            pair.flags = flags;
            pair.trigger = shape0->isTrigger() || shape1->isTrigger();
        }
        // Points are gathered just for solid pairs whose flags ask for them, which saves copying
        // them for the rest.
        if (pair.trigger || (flags & kPairNotifyContactPoints) == 0)
            continue;
        // The normal on B points from the manifold's second object toward its first. Where this
        // manifold lists the shapes the other way round than the pair does, the sign turns normal
        // and impulse, so that all points of a pair point toward shapes[0].
        const float sign = pair.shapes[0] == shape0 ? 1.0f : -1.0f;
        for (int i = 0; i < manifold->getNumContacts(); ++i)
        {
            const btManifoldPoint& point = manifold->getContactPoint(i);
            if (point.getDistance() > kTouchDistance)
                continue;
            ContactPoint contact;
            contact.position = FromBt(point.getPositionWorldOnB());
            contact.normal = FromBt(point.m_normalWorldOnB * sign);
            contact.separation = point.getDistance();
            // Bullet stores the impulse as a length along the normal; this makes it a vector in
            // the pair's direction.
            contact.impulse = FromBt(point.m_normalWorldOnB * (point.getAppliedImpulse() * sign));
            contact.friction = point.m_combinedFriction;
            contact.restitution = point.m_combinedRestitution;
            pair.points.push_back(contact);
        }
    }

    auto report = [&](const TrackedPair& pair, int event) {
        // Keeps the events the shader asked for. A pair that asked for none of them leaves no
        // record.
        event &= pair.flags;
        if (event == 0)
            return;
        if (pair.trigger)
        {
            // Triggers tell of entering and leaving, not of staying inside.
            if (event == kPairNotifyTouchPersists)
                return;
            // The record names the trigger and the other shape by role, whichever came first in
            // the manifold.
            const bool firstIsTrigger = pair.shapes[0]->isTrigger();
            TriggerPair trigger;
            trigger.triggerShape = pair.shapes[firstIsTrigger ? 0 : 1];
            trigger.triggerActor = pair.actors[firstIsTrigger ? 0 : 1];
            trigger.otherShape = pair.shapes[firstIsTrigger ? 1 : 0];
            trigger.otherActor = pair.actors[firstIsTrigger ? 1 : 0];
            trigger.status = event;
            state.triggerReports.push_back(trigger);
            return;
        }
        ContactPair contact;
        contact.shapes[0] = pair.shapes[0];
        contact.shapes[1] = pair.shapes[1];
        contact.actors[0] = pair.actors[0];
        contact.actors[1] = pair.actors[1];
        contact.events = event;
        // A lost pair comes from the last step's map, and its points describe a touch that is
        // over. A pair both found and lost in this step still carries its points.
        if (event != kPairNotifyTouchLost)
            contact.points = pair.points;
        state.contactReports.push_back(std::move(contact));
    };
    // Sorts this step's pairs against the last step's: in both maps the touch persists, in the new
    // one alone it is found. Pairs found in the old map alone are lost, and the loop after this
    // one reports them.
    for (auto it = touching.begin(); it != touching.end();)
    {
        const auto& [key, pair] = *it;
        if (state.touching.count(key) != 0)
            report(pair, kPairNotifyTouchPersists);
        else if (!pair.trigger && !TouchingAfterStep(*pair.manifold))
        {
            // Met and already parted within this step (the solver pushed the two apart):
            // one record with both events, and no pair left to lose next step.
            report(pair, kPairNotifyTouchFound | kPairNotifyTouchLost);
            it = touching.erase(it);
            continue;
        }
        else
        {
            report(pair, kPairNotifyTouchFound);
        }
        ++it;
    }
    for (const auto& [key, pair] : state.touching)
        if (touching.count(key) == 0)
            report(pair, kPairNotifyTouchLost);
    // Replaced after both comparisons are done, since they need the old map.
    state.touching = std::move(touching);

    // The signal goes out with the lock held, so a waiting fetchResults cannot return, and let the
    // scene be deleted, before notify_all is done with the members.
    std::lock_guard<std::mutex> lock(m_StepMutex);
    m_StepDone = true;
    m_StepDoneSignal.notify_all();
}

// Stays true after the results are fetched; the next simulate resets it.
bool Scene::checkResults() const
{
    std::lock_guard<std::mutex> lock(m_StepMutex);
    return m_StepDone;
}

// Ends the step begun by simulate and delivers its events on the calling thread. False means there
// is no step to collect or, when not blocking, that it is still running.
bool Scene::fetchResults(bool block)
{
    {
        std::unique_lock<std::mutex> lock(m_StepMutex);
        if (!m_Simulating)
            return false;
        if (!m_StepDone && !block)
            return false;
        m_StepDoneSignal.wait(lock, [this] { return m_StepDone; });
        // Cleared before the callbacks run, with the lock released at the end of the block. A
        // callback can therefore call checkResults or simulate without a deadlock or a refusal.
        m_Simulating = false;
    }
    // The reports move into locals, so a callback that starts a new step fills fresh lists and
    // does not change the arrays being delivered.
    std::vector<ContactPair> contacts = std::move(m_World->contactReports);
    std::vector<TriggerPair> triggers = std::move(m_World->triggerReports);
    std::vector<Joint*> broken = std::move(m_World->brokenReports);
    m_World->contactReports.clear();
    m_World->triggerReports.clear();
    m_World->brokenReports.clear();
    if (m_Callback != nullptr)
    {
        // Broken joints are told first, then contacts, then triggers; an empty list makes no call.
        if (!broken.empty())
            m_Callback->onConstraintBreak(broken.data(), broken.size());
        if (!contacts.empty())
            m_Callback->onContact(contacts.data(), contacts.size());
        if (!triggers.empty())
            m_Callback->onTrigger(triggers.data(), triggers.size());
    }
    return true;
}
} // namespace physics3d

namespace physics3d
{
namespace
{
// Collects ray hits per shape; a compound reports the child it met in the shape info.
struct RayCollector : public btCollisionWorld::RayResultCallback
{
    RayCollector(const btVector3& from, const btVector3& to, float length, QueryFilter queryFilter, void* queryContext,
                 bool closestOnly, bool meshBothSides)
        : origin(from), target(to), distance(length), filter(queryFilter), context(queryContext), closest(closestOnly)
    {
        // A triangle is met from its front side only unless both sides are asked for.
        if (!meshBothSides)
            m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces;
    }

    // Bullet cuts the rest of the ray at the fraction returned here. Returning the current one
    // unchanged passes over a hit and lets the ray go on behind it, which is how filtered shapes
    // become transparent.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        const btCollisionObject* object = result.m_collisionObject;
        // The same field names a child for a compound and a triangle for a mesh. ShapeOf
        // disregards it for a body without a compound, so a triangle number does no harm there.
        const int child = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : 0;
        Shape* shape = ShapeOf(object, child);
        // A ray starting inside a shape meets it at its origin: that shape is not reported.
        if (shape == nullptr || !(result.m_hitFraction > 0.0f))
            return m_closestHitFraction;
        RigidActor* actor = shape->getActor();
        if (filter != nullptr && !filter(*shape, *actor, context))
            return m_closestHitFraction;
        RaycastHit hit;
        hit.shape = shape;
        hit.actor = actor;
        if (shape->getGeometry().type == GeometryType::kTriangleMesh && result.m_localShapeInfo != nullptr)
            hit.faceIndex = shape->getGeometry().triangleMesh->getFaceIndex(result.m_localShapeInfo->m_triangleIndex);
        // The normal may come in the object's own space and is then turned by its rotation into
        // the world's.
        const btVector3 normal = normalInWorldSpace ? result.m_hitNormalLocal
                                                    : object->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        hit.normal = FromBt(normal.normalized());
        hit.position = FromBt(origin.lerp(target, result.m_hitFraction));
        // The fraction runs from 0 at the origin to 1 at the target: 0.25 on a ray of length 100
        // is a distance of 25.
        hit.distance = result.m_hitFraction * distance;
        // Lowering the fraction lets Bullet skip whatever lies farther. When all hits are wanted
        // it stays at its starting value, so that far hits still come in.
        if (closest)
        {
            if (hits.empty())
                hits.push_back(hit);
            else if (hit.distance < hits[0].distance)
                hits[0] = hit;
            m_closestHitFraction = result.m_hitFraction;
            m_collisionObject = object;
        }
        else
        {
            hits.push_back(hit);
            m_collisionObject = object;
        }
        return m_closestHitFraction;
    }

    btVector3 origin, target;
    float distance;
    QueryFilter filter;
    void* context;
    bool closest;
    std::vector<RaycastHit> hits;
};

struct OverlapCollector : public btCollisionWorld::ContactResultCallback
{
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int index0,
                             const btCollisionObjectWrapper* wrap1, int, int index1) override
    {
        // Bullet may also hand over points where the two are still slightly apart; these are no
        // overlap.
        if (point.getDistance() > 0.0f)
            return 0;
        // The query box can come as either side, and the child index has to be taken from the
        // other one.
        const bool queryFirst = wrap0->getCollisionObject() == query;
        const btCollisionObjectWrapper* other = queryFirst ? wrap1 : wrap0;
        const int child = queryFirst ? index1 : index0;
        Shape* shape = ShapeOf(other->getCollisionObject(), child);
        // One shape can yield several points but is listed once. The search covers the caller's
        // whole list, so a shape already there before the query is not added again.
        if (shape == nullptr || std::find(shapes->begin(), shapes->end(), shape) != shapes->end())
            return 0;
        if (filter != nullptr && !filter(*shape, *shape->getActor(), context))
            return 0;
        shapes->push_back(shape);
        return 0;
    }

    const btCollisionObject* query = nullptr;
    QueryFilter filter = nullptr;
    void* context = nullptr;
    std::vector<Shape*>* shapes = nullptr;
};
} // namespace

// The library's ray is a segment: a longer one loses all precision in its end point.
constexpr float kLongestRay = 1.0e6f;

// Appends to the caller's list, in the order Bullet meets the shapes and not sorted by distance.
void Scene::raycast(const Vec3& origin, const Vec3& unitDirection, float distance, QueryFilter filter, void* context,
                    std::vector<RaycastHit>& hits, bool meshBothSides) const
{
    // An infinite distance is accepted and becomes the longest ray.
    distance = std::min(distance, kLongestRay);
    const btVector3 from = ToBt(origin);
    const btVector3 to = from + ToBt(unitDirection) * distance;
    RayCollector collector(from, to, distance, filter, context, false, meshBothSides);
    m_World->world->rayTest(from, to, collector);
    hits.insert(hits.end(), collector.hits.begin(), collector.hits.end());
}

// On a miss it returns false and leaves the caller's hit as it was.
bool Scene::raycastClosest(const Vec3& origin, const Vec3& unitDirection, float distance, QueryFilter filter,
                           void* context, RaycastHit& hit, bool meshBothSides) const
{
    distance = std::min(distance, kLongestRay);
    const btVector3 from = ToBt(origin);
    const btVector3 to = from + ToBt(unitDirection) * distance;
    RayCollector collector(from, to, distance, filter, context, true, meshBothSides);
    m_World->world->rayTest(from, to, collector);
    if (collector.hits.empty())
        return false;
    hit = collector.hits[0];
    return true;
}

namespace
{
// Candidates are refused before the narrow phase wherever the answer is known without it:
// bounds the swept shape never reaches (the broad phase hands over fattened tree volumes),
// the ignored actor, triggers and, for an object of one shape, the query filter. Only a
// compound's children wait for the narrow phase, which names the child met.
struct SweepCollector : public btCollisionWorld::ConvexResultCallback
{
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        if (hasBounds && !TestAabbAgainstAabb2(proxy->m_aabbMin, proxy->m_aabbMax, sweptMin, sweptMax))
            return false;
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // Tested on the actor, so the ignored actor's body and its trigger objects are both passed
        // over.
        if (ignore != nullptr && ActorOf(object) == ignore)
            return false;
        if (fixed != nullptr || IsCompound(object))
            return true;
        const Shape* shape = ShapeOf(object, 0);
        return shape != nullptr && !shape->isTrigger() &&
               (filter == nullptr || filter(*shape, *shape->getActor(), context));
    }

    static bool IsCompound(const btCollisionObject* object)
    {
        return object->getUserIndex2() != kTriggerObject &&
               object->getCollisionShape()->getShapeType() == COMPOUND_SHAPE_PROXYTYPE;
    }

    // The bounds of the whole sweep, a little wider than the shape's start and end bounds.
    void SetSweptBounds(const btConvexShape& shape, const btTransform& from, const btTransform& to)
    {
        constexpr float kBoundsSlack = 0.01f;
        btVector3 startMin, startMax, endMin, endMax;
        shape.getAabb(from, startMin, startMax);
        shape.getAabb(to, endMin, endMax);
        // The sweep is straight and does not turn the shape, so the bounds at both ends joined
        // together cover the whole way. From -0.5..0.5 to 9.5..10.5 on one axis gives -0.51..10.51
        // with the slack.
        sweptMin = startMin;
        sweptMin.setMin(endMin);
        sweptMax = startMax;
        sweptMax.setMax(endMax);
        sweptMin -= btVector3(kBoundsSlack, kBoundsSlack, kBoundsSlack);
        sweptMax += btVector3(kBoundsSlack, kBoundsSlack, kBoundsSlack);
        hasBounds = true;
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        const btCollisionObject* object = result.m_hitCollisionObject;
        const bool ownShape = object->getUserIndex2() == kTriggerObject;
        const int child = !ownShape && result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : 0;
        // In a sweep against one fixed shape the target is a temporary object without a user
        // pointer, so ShapeOf must not be asked about it.
        Shape* shape = fixed != nullptr ? fixed : ShapeOf(object, child);
        if (shape == nullptr || (fixed == nullptr && shape->isTrigger()))
            return m_closestHitFraction;
        const btVector3 normal = (normalInWorldSpace ? result.m_hitNormalLocal
                                                     : object->getWorldTransform().getBasis() * result.m_hitNormalLocal)
                                     .normalized();
        // A surface the capsule leaves or slides along does not stop it.
        if (normal.dot(direction) >= -1e-4f)
            return m_closestHitFraction;
        // Objects of one shape passed the filter before the narrow phase.
        if (filter != nullptr && IsCompound(object) && !filter(*shape, *shape->getActor(), context))
            return m_closestHitFraction;
        // The fraction has a starting value before there is a hit, so the found flag tells whether
        // there is an earlier hit to beat. On a tie the first one stays.
        if (found && result.m_hitFraction >= m_closestHitFraction)
            return m_closestHitFraction;
        found = true;
        m_closestHitFraction = result.m_hitFraction;
        hit.shape = shape;
        hit.actor = shape->getActor();
        hit.position = FromBt(result.m_hitPointLocal);
        hit.normal = FromBt(normal);
        hit.distance = result.m_hitFraction * distance;
        // -1 stands for no face; a triangle mesh replaces it with the face its remap gives.
        hit.faceIndex = -1;
        if (shape->getGeometry().type == GeometryType::kTriangleMesh && result.m_localShapeInfo != nullptr)
            hit.faceIndex = shape->getGeometry().triangleMesh->getFaceIndex(result.m_localShapeInfo->m_triangleIndex);
        return m_closestHitFraction;
    }

    btVector3 direction;
    float distance = 0.0f;
    QueryFilter filter = nullptr;
    void* context = nullptr;
    const RigidActor* ignore = nullptr;
    // Sweeping one shape's geometry outside the world: every hit is that shape's.
    Shape* fixed = nullptr;
    bool hasBounds = false;
    btVector3 sweptMin, sweptMax;
    bool found = false;
    SweepHit hit;
};
} // namespace

namespace
{
// The broad phase's candidates of a capsule sweep. A convex object is cast against with the
// library's GJK cast, whose time of impact converges from the separation alone; the
// library's default cast for a world sweep also runs a penetration solver on every step and
// now and then misses a surface the capsule slides along at the contact offset. Compounds
// and triangle meshes take the library's own per-object query.
struct CapsuleSweep : public btBroadphaseRayCallback
{
    CapsuleSweep(const btConvexShape& castShape, const btTransform& start, const btTransform& end,
                 SweepCollector& results)
        : shape(castShape)
        , from(start)
        , to(end)
        , collector(results)
    {
        const btVector3 motion = to.getOrigin() - from.getOrigin();
        // A motion of almost no length cannot be normalized, so its direction is taken as zero.
        const btVector3 direction = motion.fuzzyZero() ? btVector3(0, 0, 0) : motion.normalized();
        for (int i = 0; i < 3; ++i)
        {
            // The tree's ray test reads these inverses and signs to clip the ray against boxes. A
            // zero axis gets a huge number instead of a division by zero: direction (0, 0, -1)
            // gives (huge, huge, -1), with the sign set on the last axis.
            m_rayDirectionInverse[i] = direction[i] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / direction[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0.0f;
        }
        // The length of the motion along its own direction: a motion of (0, 0, -5) gives 5.
        m_lambda_max = direction.dot(motion);
    }

    bool process(const btBroadphaseProxy* proxy) override
    {
        // Nothing can come before a hit at the very start of the sweep.
        if (collector.m_closestHitFraction == 0.0f)
            return false;
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!collector.needsCollision(object->getBroadphaseHandle()))
            return true;
        const btCollisionShape* target = object->getCollisionShape();
        if (!target->isConvex())
        {
            // Compounds and meshes report to the same collector, so their hits compete with the
            // convex ones for the nearest place.
            btCollisionWorld::objectQuerySingle(&shape, from, to, object, target, object->getWorldTransform(),
                                                collector, 0.0f);
            return true;
        }
        btVoronoiSimplexSolver simplex;
        btGjkConvexCast cast(&shape, static_cast<const btConvexShape*>(target), &simplex);
        btConvexCast::CastResult result;
        result.m_fraction = collector.m_closestHitFraction;
        result.m_allowedPenetration = 0.0f;
        const btTransform& pose = object->getWorldTransform();
        // The target's pose is passed for both start and end because it stands still. A normal of
        // almost no length is refused, as it could not be normalized below.
        if (cast.calcTimeOfImpact(from, to, pose, pose, result) && result.m_normal.length2() > 0.0001f &&
            result.m_fraction < collector.m_closestHitFraction)
        {
            result.m_normal.normalize();
            btCollisionWorld::LocalConvexResult local(object, nullptr, result.m_normal, result.m_hitPoint,
                                                      result.m_fraction);
            // The normal from the cast is already in world space, which the last argument says. No
            // shape info goes along, so the child index reads as 0.
            collector.addSingleResult(local, true);
        }
        return true;
    }

    const btConvexShape& shape;
    btTransform from, to;
    SweepCollector& collector;
};
} // namespace

bool Scene::sweepCapsule(float radius, float halfHeight, const Vec3& origin, const Vec3& unitDirection, float distance,
                         QueryFilter filter, void* context, SweepHit& hit, const RigidActor* ignore) const
{
    // Written as negated comparisons so that NaN is refused as well.
    if (!(distance > 0.0f) || !(radius > 0.0f))
        return false;
    distance = std::min(distance, kLongestRay);
    // Bullet takes the full distance between the centres of the two caps: a half height of 0.5
    // becomes 1. A negative one becomes 0, which leaves a sphere.
    btCapsuleShape capsule(radius, 2.0f * std::max(halfHeight, 0.0f));
    const btVector3 from = ToBt(origin);
    const btVector3 to = from + ToBt(unitDirection) * distance;
    SweepCollector collector;
    collector.direction = ToBt(unitDirection);
    collector.distance = distance;
    collector.filter = filter;
    collector.context = context;
    collector.ignore = ignore;
    // No rotation at either end, so the capsule stays upright along Bullet's Y axis.
    const btTransform start(btQuaternion::getIdentity(), from), end(btQuaternion::getIdentity(), to);
    collector.SetSweptBounds(capsule, start, end);
    CapsuleSweep sweep(capsule, start, end, collector);
    btVector3 boundsMin, boundsMax;
    // Bounds of the capsule around the origin. The broad phase widens its boxes by them, so that a
    // ray along the centre finds what the whole capsule could meet.
    capsule.getAabb(btTransform::getIdentity(), boundsMin, boundsMax);
    // Candidates come straight from the broad phase, and CapsuleSweep picks the cast for each of
    // them.
    m_World->broadphase->rayTest(from, to, sweep, boundsMin, boundsMax);
    if (!collector.found)
        return false;
    hit = collector.hit;
    return true;
}

namespace
{
struct PenetrationCollector : public btCollisionWorld::ContactResultCallback
{
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int,
                             const btCollisionObjectWrapper*, int, int) override
    {
        // The depth starts at 0, so points that merely touch or lie apart are dropped and the most
        // negative distance wins.
        if (point.getDistance() < deepest)
        {
            deepest = point.getDistance();
            // The library's normal points from the second object toward the first.
            const float sign = wrap0->getCollisionObject() == sphere ? 1.0f : -1.0f;
            normal = point.m_normalWorldOnB * sign;
            // Takes the point on the target's surface, which is the second object's when the
            // sphere is the first and the other way round.
            position = sign > 0 ? point.getPositionWorldOnB() : point.getPositionWorldOnA();
        }
        return 0;
    }
    const btCollisionObject* sphere = nullptr;
    float deepest = 0.0f;
    btVector3 normal{0, 0, 0};
    btVector3 position{0, 0, 0};
};
} // namespace

// Tests one shape by itself, without regard to others in the scene. The shape must belong to an
// actor, whose pose places it. A sphere that starts inside is answered first, and the sweep runs
// if it does not.
bool Scene::sweepSphere(const Shape& shape, float radius, const Vec3& origin, const Vec3& unitDirection, float distance,
                        SweepHit& hit) const
{
    if (shape.getActor() == nullptr || !(radius > 0.0f) || !(distance >= 0.0f))
        return false;
    // The geometry is built for this call and owned here. The target object holds a bare pointer
    // to it, so it has to live until the last test.
    std::unique_ptr<btCollisionShape> geometry = shape.MakeKitGeometry();
    btCollisionObject target;
    target.setCollisionShape(geometry.get());
    target.setWorldTransform(ToBt(shape.getActor()->getGlobalPose()) * ToBt(shape.getLocalPose()));
    btSphereShape sphere(radius);
    btCollisionObject moving;
    moving.setCollisionShape(&sphere);
    moving.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(origin)));

    // A sphere that starts inside: how deep, and which way out.
    PenetrationCollector penetration;
    penetration.sphere = &moving;
    m_World->world->contactPairTest(&moving, &target, penetration);
    if (penetration.deepest < 0.0f)
    {
        hit.shape = const_cast<Shape*>(&shape);
        hit.actor = shape.getActor();
        // Negative for a sphere that starts inside: an overlap of 0.2 gives -0.2. The normal
        // points from the shape toward the sphere, which is the way out.
        hit.distance = penetration.deepest;
        hit.normal = FromBt(penetration.normal.normalized());
        hit.position = FromBt(penetration.position);
        hit.faceIndex = -1;
        return true;
    }
    // A distance of zero asks about the starting place alone.
    if (distance == 0.0f)
        return false;
    SweepCollector collector;
    collector.direction = ToBt(unitDirection);
    collector.distance = distance;
    // Makes the collector credit hits to this shape and skip its trigger test, so a trigger can be
    // swept against too.
    collector.fixed = const_cast<Shape*>(&shape);
    const btVector3 from = ToBt(origin);
    const btTransform start(btQuaternion::getIdentity(), from);
    const btTransform end(btQuaternion::getIdentity(), from + ToBt(unitDirection) * distance);
    btCollisionWorld::objectQuerySingle(&sphere, start, end, &target, geometry.get(), target.getWorldTransform(),
                                        collector, 0.0f);
    if (!collector.found)
        return false;
    hit = collector.hit;
    hit.shape = const_cast<Shape*>(&shape);
    hit.actor = shape.getActor();
    return true;
}

// Adds the shapes that overlap the box to the caller's list without clearing it. The query object
// lives for this call and is not added to the world.
void Scene::overlapBox(const Vec3& halfExtents, const Pose& pose, QueryFilter filter, void* context,
                       std::vector<Shape*>& shapes) const
{
    btBoxShape box(ToBt(halfExtents));
    btCollisionObject query;
    query.setCollisionShape(&box);
    query.setWorldTransform(ToBt(pose));
    OverlapCollector collector;
    collector.query = &query;
    collector.filter = filter;
    collector.context = context;
    collector.shapes = &shapes;
    m_World->world->contactTest(&query, collector);
}
} // namespace physics3d
