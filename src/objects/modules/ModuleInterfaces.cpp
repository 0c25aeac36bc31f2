/*
 * Holds the global pointers through which other subsystems find the optional modules, and defines
 * messages of animation, particles and 3D physics. The setters just store the pointer: they take
 * no ownership, and passing null empties the slot. The messages queue themselves during static
 * initialisation.
 */
#include "objects/modules/ModuleInterfaces.h"

#include "objects/type/TypeManager.h"

class GameObject;
class Collider;

// Has external linkage, unlike the other slots, because the inline getter in the header reads it
// directly.
constinit TextRendering::ITextRendering* gITextRendering = nullptr;

namespace
{
// Constant initialisation makes each slot null before any constructor runs, so an early getter
// call reads null, not an unset value.
constinit IAnimation* gIAnimation = nullptr;
constinit IAnimationStateNetworkProvider* gIAnimationStateNetworkProvider = nullptr;
constinit IAudio* gIAudio = nullptr;
constinit IEnlighten* gIEnlighten = nullptr;
constinit IIMGUI* gIIMGUI = nullptr;
constinit IPhysics* gIPhysics = nullptr;
constinit IPhysics2D* gIPhysics2D = nullptr;
constinit IRaycast* gIRaycast = nullptr;
constinit IVRDevice* gIVRDevice = nullptr;
}

IAnimation* GetIAnimation() { return gIAnimation; }
void SetIAnimation(IAnimation* module) { gIAnimation = module; }
IAnimationStateNetworkProvider* GetIAnimationStateNetworkProvider() { return gIAnimationStateNetworkProvider; }
void SetIAnimationStateNetworkProvider(IAnimationStateNetworkProvider* module) { gIAnimationStateNetworkProvider = module; }
IAudio* GetIAudio() { return gIAudio; }
void SetIAudio(IAudio* module) { gIAudio = module; }
IEnlighten* GetIEnlighten() { return gIEnlighten; }
void SetIEnlighten(IEnlighten* module) { gIEnlighten = module; }
IIMGUI* GetIIMGUI() { return gIIMGUI; }
void SetIIMGUI(IIMGUI* module) { gIIMGUI = module; }
IPhysics* GetIPhysics() { return gIPhysics; }
void SetIPhysics(IPhysics* module) { gIPhysics = module; }
IPhysics2D* GetIPhysics2D() { return gIPhysics2D; }
void SetIPhysics2D(IPhysics2D* module) { gIPhysics2D = module; }
IRaycast* GetIRaycast() { return gIRaycast; }
void SetIRaycast(IRaycast* module) { gIRaycast = module; }
void SetITextRendering(TextRendering::ITextRendering* module) { gITextRendering = module; }

// Out of line: callers that see this body take it for the likely target and test for it before
// every call, while every module that answers sizes has its own.
Vector2f TextRendering::ITextRendering::GetTextSize(const TextGenerationSettings& settings)
{
    // A module that overrides just GetGenerator gets its sizes through here.
    const ITextMeshGenerator* generator = GetGenerator(settings);
    return generator != nullptr ? Vector2f(generator->GetTextWidth(), generator->GetTextHeight()) : Vector2f();
}
IVRDevice* GetIVRDevice() { return gIVRDevice; }
void SetIVRDevice(IVRDevice* module) { gIVRDevice = module; }

// These getters have no slot or setter behind them, so callers take their "module absent" path.
IPauseAudioPolicy* GetIPauseAudioPolicy() { return nullptr; }
IPausedModule* GetIPausedModule() { return nullptr; }
IPresentHook* GetIPresentHook() { return nullptr; }
IPhysicsExtension* GetIPhysicsExtension() { return nullptr; }
IColliderExtension* GetIColliderExtension() { return nullptr; }
IFrameHook* GetIFrameHook() { return nullptr; }
IRenderExtension* GetIRenderExtension() { return nullptr; }
ICullingExtension* GetICullingExtension() { return nullptr; }
IRenderHook* GetIRenderHook() { return nullptr; }

// Options 13 are 8 + 4 + 1: a supported-mask bit, enabled scripts only, and sent to scripts.
// Without a parameter type, ResolveCallbacks rejects a handler registered with one.
MessageIdentifier kOnAnimatorMove("OnAnimatorMove", 13);
// Options 0 keep this from generic script handlers, so the root motion data reaches only classes
// with their own handler.
MessageIdentifier kOnAnimatorMoveBuiltin("OnAnimatorMoveBuiltin", 0, TypeOf<RootMotionData>());
MessageIdentifier kOnAnimatorIK("OnAnimatorIK", 13, TypeOf<int>());
MessageIdentifier kOnParticleCollision("OnParticleCollision", 1, TypeOf<GameObject>());
MessageIdentifier kOnParticleTrigger("OnParticleTrigger", 1);
MessageIdentifier kOnParticleSystemStopped("OnParticleSystemStopped", 1);
MessageIdentifier kOnTriggerEnter("OnTriggerEnter", 1, TypeOf<Collider>());
MessageIdentifier kOnTriggerExit("OnTriggerExit", 1, TypeOf<Collider>());
// Carries option 8, unlike the enter and exit messages, so it is numbered in the supported group
// ahead of them.
MessageIdentifier kOnTriggerStay("OnTriggerStay", 9, TypeOf<Collider>());
MessageIdentifier kOnCollisionEnter("OnCollisionEnter", 9, TypeOf<Collision>());
MessageIdentifier kOnCollisionExit("OnCollisionExit", 9, TypeOf<Collision>());
MessageIdentifier kOnCollisionStay("OnCollisionStay", 9, TypeOf<Collision>());
MessageIdentifier kOnJointBreak("OnJointBreak", 1, TypeOf<float>());
// Options 12 are 8 + 4 without the script bit, so a generic handler alone does not make a class
// receive this.
MessageIdentifier kOnDidVelocityChange("OnDidVelocityChange", 12, TypeOf<Vector3f>());

// Referenced by the object model's start-up so this unit (and its messages) is always linked.
void LinkModuleInterfaceMessages() {}
