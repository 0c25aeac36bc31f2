/*
 * Gives a game object an animator whose controller is built in memory from a list of trigger
 * names, and reads back whether a trigger is set. The controller has one layer and one state
 * machine with a single idle state, so no transition is defined that could use a trigger up. Names
 * are matched by their CRC32, computed the same way when the parameters are built and when they
 * are read. BeginAnimators comes before the first animator; EndAnimators destroys the controllers,
 * whose instance IDs are gathered in a shared list.
 */
#include "NativeAnimator.h"

#include <cstring>
#include <memory>

#include "EngineTestWorld.h"
#include "animation/ControllerConstantBuilder.h"
#include "animation/animator/Animator.h"
#include "animation/controller/RuntimeAnimatorController.h"
#include "animation/controller/StateMachineBehaviourVectorDescription.h"
#include "animation/module/AnimationModule.h"
#include "animation/playables/AnimatorControllerPlayable.h"
#include "animation/playables/PlayableGraphManager.h"
#include "animation/runtime/AnimationSet.h"
#include "core/hash/CRC32.h"
#include "files/modules/ModuleCallbacks.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transfer/ObjectTransfer.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"

// A controller that answers the constant it is given.
class UITriggerController : public RuntimeAnimatorController
{
    TOLVA_DECLARE_OBJECT_CLASS(UITriggerController, RuntimeAnimatorController)
public:
    UITriggerController(MemLabelId label, ObjectCreationMode mode) : RuntimeAnimatorController(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
    // The constant is handed out as it is, whatever the argument says; it stays null until
    // AddTriggerAnimator sets it.
    const kinetor::animation::ControllerConstant* GetControllerConstant(bool = true) const override { return constant; }
    // This and the getters below that return references point into the controller's own members,
    // which stay empty here, so the references hold only as long as the controller lives.
    const kinetor::animation::AnimationSet* GetAnimationSet() const override { return &set; }
    const AnimationClipVector& GetAnimationClips() const override { return clips; }
    // Hashes are not turned back into names: the answer is an empty string for every ID.
    core::string StringFromID(uint32_t) const override { return core::string(); }
    const StateMachineBehaviourVector& GetStateMachineBehaviours() const override { return behaviours; }
    const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const override { return description; }
    bool GetMultiThreadedStateMachine() const override { return false; }
    AnimationClipVector GetAnimationClipsCopy() const override { return clips; }

    // Not owned: it points into the memory of blob.
    const kinetor::animation::ControllerConstant* constant = nullptr;
    // Each controller has its own allocator, so its constant lives exactly as long as the
    // controller and is freed with it.
    std::unique_ptr<kinetor::memory::ChainedAllocator> blob;
    kinetor::animation::AnimationSet set;
    AnimationClipVector clips{kMemTest};
    StateMachineBehaviourVector behaviours{kMemTest};
    StateMachineBehaviourVectorDescription description;
};
// Makes the type known to the object system, so that AddTriggerAnimator can produce an instance
// from its type alone.
void UITriggerController::RegisterClass()
{
    RegisterObjectClass<UITriggerController>(
        ObjectClassDescription{"UITriggerController", "", 1310101, false, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(UITriggerController)

namespace UINative
{
namespace
{
const EngineTests::TestClasses gAnimatorClasses([] { UITriggerController::RegisterClass(); });
// The animation classes belong to the animation module's assembly, as its registration says:
// without it an animator's managed wrapper would be a plain Behaviour.
const EngineTests::TestScripts gNameAnimationModule([](cilnat::ImageBuilder&) {
    // The registration asks for a callbacks object, but only its effect on the classes is wanted,
    // so this one is dropped afterwards.
    ModuleCallbacks unused;
    RegisterAnimationModule(unused);
});

// Filled by AddTriggerAnimator and emptied by EndAnimators.
std::vector<int32_t> gControllers;

// Hashes the characters without the terminating zero.
uint32_t Crc(const char* text) { return ComputeCRC32(text, std::strlen(text)); }

::Animator* NativeAnimator(System::Object* managed)
{
    // Null for a null wrapper, and also for an object that is not an animator.
    return managed != nullptr
               ? dynamic_cast<::Animator*>(static_cast<Object*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(managed))))
               : nullptr;
}
} // namespace

// Replaces the graph manager, so the test starts without graphs left over from earlier work.
void BeginAnimators()
{
    DestroyPlayableGraphManager();
    CreatePlayableGraphManager();
    InstallAnimatorHooks();
}

void EndAnimators()
{
    // The lookup by ID passes over a controller that has already been destroyed.
    for (int32_t id : gControllers)
        if (Object* controller = InstanceIDToLoadedObject(id))
            DestroySingleObject(controller);
    gControllers.clear();
    // A fresh manager is left in place of the used one, so code that runs later still finds one.
    DestroyPlayableGraphManager();
    CreatePlayableGraphManager();
}

System::Object* AddTriggerAnimator(System::Object* managedGameObject, const std::vector<std::string>& triggers)
{
    auto* go = managedGameObject != nullptr ? dynamic_cast<::GameObject*>(static_cast<Object*>(
                                                  ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(managedGameObject))))
                                            : nullptr;
    // Returns before anything is created, so a null or unsuitable object leaves no controller
    // behind.
    if (go == nullptr)
        return nullptr;
    using namespace controller_playable_test;
    ControllerDesc desc;
    // One parameter of trigger type for each name, in the order given: two names make two
    // parameters, each known only by its hash.
    for (const std::string& trigger : triggers)
        desc.parameters.push_back({Crc(trigger.c_str()), kinetor::kTriggerType});
    MachineDesc machine;
    StateDesc idle;
    idle.name = Crc("Idle");
    // The full path is the layer's name and the state's name joined by a dot, hashed as one
    // string.
    idle.fullPath = Crc("Base Layer.Idle");
    machine.states = {idle};
    desc.machines = {machine};
    desc.layers = {LayerDesc{}};
    auto* controller = static_cast<UITriggerController*>(
        Object::Produce(TypeOf<UITriggerController>(), TypeOf<UITriggerController>(), 0, kMemTest, kCreateObjectDefault));
    // The allocator has to exist first, because the constant is built inside it.
    controller->blob = std::make_unique<kinetor::memory::ChainedAllocator>(4096, kMemAnimation);
    controller->constant = BuildControllerConstant(desc, *controller->blob);
    gControllers.push_back(controller->GetInstanceID());
    ::Animator& animator = *static_cast<::Animator*>(AddComponentUnchecked(*go, TypeOf<::Animator>()));
    // The animator is given the controller by instance ID. The constant is already set by then, so
    // the animator meets a complete controller.
    animator.SetRuntimeAnimatorController(controller->GetInstanceID());
    return reinterpret_cast<System::Object*>(GetScriptingWrapper(&animator));
}

// Answers 1 for a set trigger, 0 for one that is not set, and -1 if it could not be read.
int32_t TriggerValue(System::Object* managedAnimator, const char* trigger)
{
    ::Animator* animator = NativeAnimator(managedAnimator);
    // The order matters: the null test guards the call to Prepare, and the controller's playable
    // is asked for only after Prepare has succeeded.
    if (animator == nullptr || !animator->Prepare() || animator->GetOwnControllerPlayable() == nullptr)
        return -1;
    bool value = false;
    // A trigger is read through the bool getter. With any result but kParameterDone the value is
    // not used, which keeps a failed read apart from a trigger that is not set.
    if (animator->GetOwnControllerPlayable()->GetBool(Crc(trigger), value) != kParameterDone)
        return -1;
    return value ? 1 : 0;
}
} // namespace UINative
