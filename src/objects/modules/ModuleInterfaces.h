#pragma once
// The optional modules (animation, audio, physics, 2D physics, immediate-mode GUI, text
// rendering, global illumination) are reached only through these interfaces. Each has one
// global slot: the module's registration callback creates its implementation and stores it,
// its cleanup callback clears the slot and frees the object. Users ask the getter and skip
// their work when it is null, so a build without a module needs no other change.
//
// Slots are written on the main thread during start-up and shut-down and read in between
// from any thread without locking.
#include "objects/messages/MessageIdentifier.h"

// The operations of each interface belong to the module that implements it.
class IAnimation
{
public:
    virtual ~IAnimation() = default;
};
class IAnimationStateNetworkProvider
{
public:
    virtual ~IAnimationStateNetworkProvider() = default;
};
class IAudio
{
public:
    virtual ~IAudio() = default;
};
class IEnlighten
{
public:
    virtual ~IEnlighten() = default;
};
class IIMGUI
{
public:
    virtual ~IIMGUI() = default;
};
class IPhysics
{
public:
    virtual ~IPhysics() = default;
};
class IPhysics2D
{
public:
    virtual ~IPhysics2D() = default;
};
class IRaycast
{
public:
    virtual ~IRaycast() = default;
};
// A stereo (VR) device. Nothing in this system registers one; the graphics device asks it
// about frame pacing when one is set.
class IVRDevice
{
public:
    virtual ~IVRDevice() = default;
    // True when the device paces the frames itself this frame: the threaded graphics device
    // then does not wait for the render thread's previous present before a new frame.
    virtual bool HandlesFramePacing() { return false; }
};
namespace TextRendering
{
class ITextRendering
{
public:
    virtual ~ITextRendering() = default;
};
}

// Slots that nothing in this system sets; their getters always read null.
class IPauseAudioPolicy;
class IPausedModule;
class IPresentHook;
class IPhysicsExtension;
class IColliderExtension;
class IFrameHook;
class IRenderExtension;
class ICullingExtension;
class IRenderHook;

IAnimation* GetIAnimation();
void SetIAnimation(IAnimation* module);
IAnimationStateNetworkProvider* GetIAnimationStateNetworkProvider();
void SetIAnimationStateNetworkProvider(IAnimationStateNetworkProvider* module);
IAudio* GetIAudio();
void SetIAudio(IAudio* module);
IEnlighten* GetIEnlighten();
void SetIEnlighten(IEnlighten* module);
IIMGUI* GetIIMGUI();
void SetIIMGUI(IIMGUI* module);
IPhysics* GetIPhysics();
void SetIPhysics(IPhysics* module);
IPhysics2D* GetIPhysics2D();
void SetIPhysics2D(IPhysics2D* module);
IRaycast* GetIRaycast();
void SetIRaycast(IRaycast* module);
TextRendering::ITextRendering* GetITextRendering();
void SetITextRendering(TextRendering::ITextRendering* module);
IVRDevice* GetIVRDevice();
void SetIVRDevice(IVRDevice* module);

IPauseAudioPolicy* GetIPauseAudioPolicy();
IPausedModule* GetIPausedModule();
IPresentHook* GetIPresentHook();
IPhysicsExtension* GetIPhysicsExtension();
IColliderExtension* GetIColliderExtension();
IFrameHook* GetIFrameHook();
IRenderExtension* GetIRenderExtension();
ICullingExtension* GetICullingExtension();
IRenderHook* GetIRenderHook();

// Messages of the animation, particle, 3D trigger and collision and velocity kinds.
extern MessageIdentifier kOnAnimatorMove;
extern MessageIdentifier kOnAnimatorMoveBuiltin;
extern MessageIdentifier kOnAnimatorIK;
extern MessageIdentifier kOnParticleCollision;
extern MessageIdentifier kOnParticleTrigger;
extern MessageIdentifier kOnParticleSystemStopped;
extern MessageIdentifier kOnTriggerEnter;
extern MessageIdentifier kOnTriggerExit;
extern MessageIdentifier kOnTriggerStay;
extern MessageIdentifier kOnCollisionEnter;
extern MessageIdentifier kOnCollisionExit;
extern MessageIdentifier kOnCollisionStay;
extern MessageIdentifier kOnJointBreak;
extern MessageIdentifier kOnDidVelocityChange;

void LinkModuleInterfaceMessages();
