#pragma once
// The optional modules (animation, audio, physics, 2D physics, immediate-mode GUI, text
// rendering, global illumination) are reached only through these interfaces. Each has one
// global slot: the module's registration callback creates its implementation and stores it,
// its cleanup callback clears the slot and frees the object. Users ask the getter and skip
// their work when it is null, so a build without a module needs no other change.
//
// Slots are written on the main thread during start-up and shut-down and read in between
// from any thread without locking.
#include <cstdint>

#include <cstddef>
#include <string_view>

#include "core/containers/IntrusiveList.h"
#include "core/containers/dynamic_array.h"
#include "core/math/Color.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/Quaternionf.h"
#include "core/math/Vector2f.h"
#include "core/math/Vector3f.h"
#include "core/math/Vector4f.h"
#include "objects/messages/MessageIdentifier.h"

// The operations of each interface belong to the module that implements it; the ones
// listed are those other subsystems call. Script classes, methods and native records of a
// module are opaque here (the scripting layer and the module own them).

class Behaviour;
class Object;
class GameObject;
namespace Tolva
{
class Component;
}
class IAnimationBinding;
struct MonoObject;
struct RuntimeTypeInfo;

struct GenericBinding;
class AnimatedPropertyEvaluator;
struct AnimatedPropertyDescription;

// The animation module's services, in slot order; the destructor comes last.
class IAnimation
{
public:
    // Fills each bone's node index in the animator's avatar skeleton (-1 for none, stopping
    // at the first); false when the animator has a transform hierarchy, no avatar skeleton,
    // or a bone is missing (the last logged).
    virtual bool GetSkeletonIndicesOfBones(Object* animator, const uint32_t* boneHashes, int32_t count, int16_t* indices) = 0;
    // Objects of the type are animated through the binding stored under the number.
    virtual void RegisterAnimationBinding(const RuntimeTypeInfo* type, int32_t bindingNumber, IAnimationBinding* binding) = 0;
    // The clip's generic bindings and their count (null and 0 for an object that is no clip).
    virtual const GenericBinding* GetClipGenericBindings(Object* clip, size_t& count) = 0;
    // A legacy curve evaluator for the description and target (null for no description).
    virtual AnimatedPropertyEvaluator* CreateAnimatedPropertyEvaluator(const AnimatedPropertyDescription* description, Object* target) = 0;
    // Destroys and frees the evaluator and clears the pointer.
    virtual void DestroyAnimatedPropertyEvaluator(AnimatedPropertyEvaluator** evaluator) = 0;
    virtual ~IAnimation() = default;
};
// The legacy Animation component's states as the network state synchronisation copies them.
struct AnimationStateNetworkData
{
    bool enabled = false;
    float weight = 0.0f;
    float time = 0.0f;
};
class IAnimationStateNetworkProvider
{
public:
    virtual ~IAnimationStateNetworkProvider() = default;
    virtual int32_t GetStateCount(Tolva::Component& animation) = 0;
    virtual void GetStates(Tolva::Component& animation, AnimationStateNetworkData* entries, int32_t count) = 0;
    // Sets enabled (recording the enable time), weight and time of each state.
    virtual void SetStates(Tolva::Component& animation, const AnimationStateNetworkData* entries, int32_t count) = 0;
};
// The sound system, as other subsystems reach it (operations in the module's slot order).
class AudioCustomFilter;
class AudioDownloadStream;
class IAudio
{
public:
    virtual ~IAudio() = default;
    // Pauses every source that does not ignore the listener pause / every source.
    virtual void SetListenerPaused(bool paused) { (void)paused; }
    virtual void SetPausedByPlayer(bool paused) { (void)paused; }
    // The player-loop work: the fixed step's and the frame's update.
    virtual void FixedUpdate() {}
    virtual void Update() {}
    // The output's sample clock, sample rate (Hz) and mixer block length (samples).
    virtual uint64_t GetDSPClock() = 0;
    virtual uint32_t GetOutputSampleRate() = 0;
    virtual uint32_t GetDSPBufferSize() = 0;
    // The video players' hooks (quit, frame step, scene loaded, two nothing calls).
    virtual void VideoPlaybackQuit() {}
    virtual void VideoPlaybackFrameStep() {}
    virtual void VideoPlaybackSceneLoaded() {}
    virtual void VideoPlaybackUnused1() {}
    virtual void VideoPlaybackUnused2() {}
    // A runtime clip fed by a download (null, the clip destroyed, when it cannot start), and
    // whether a URL names a kind of audio file the clips can open.
    virtual Object* CreateAudioClipFromStream(AudioDownloadStream* stream, const char* url, bool streaming,
                                              bool compressed, int32_t audioType)
    {
        (void)stream, (void)url, (void)streaming, (void)compressed, (void)audioType;
        return nullptr;
    }
    virtual bool IsSupportedAudioURL(const char* url) { (void)url; return false; }
    // A script behaviour's "OnAudioFilterRead" runs as a kit unit of its filter, which the
    // audio module makes and owns; the units are passed as opaque pointers.
    virtual void* GetOrCreateFilterDSP(AudioCustomFilter* filter) { (void)filter; return nullptr; }
    virtual AudioCustomFilter* CreateAudioCustomFilter(Behaviour& behaviour) { (void)behaviour; return nullptr; }
    virtual void DestroyAudioCustomFilter(AudioCustomFilter* filter) { (void)filter; }
    virtual void* GetFilterDSP(AudioCustomFilter* filter) { (void)filter; return nullptr; }
    virtual int32_t SetDSPBypass(void* dsp, bool bypass) { (void)dsp, (void)bypass; return 0; }
    virtual void Unused1() {}
    virtual void Unused2() {}
    virtual void Unused3() {}
    // Applies the audio settings (starting or restarting the sound system).
    virtual void ApplySettings(int32_t loadMode) { (void)loadMode; }
    // Output devices by 16-byte identity (null or all zero: the system default).
    virtual bool SetOutputDevice(const uint8_t* guid) { (void)guid; return false; }
    virtual void SetRequestedOutputDevice(const uint8_t* guid) { (void)guid; }
    virtual int32_t GetNumOutputDrivers() { return 0; }
    virtual bool IsAudioDisabled() { return true; }
};
// The real-time global illumination runtime, as scene loading, the lightmap settings and the
// renderers' material animation reach it (operations in the module's slot order).
class IEnlighten
{
public:
    virtual ~IEnlighten() = default;
    // A renderer's emission colour changed (its shader property "_EmissionColor"); false when
    // its GI system is unknown or not loaded.
    virtual bool SetEmissive(Object* renderer, const ColorRGBAf& colour) = 0;
    // Queues the renderer's GI system for a new albedo; false for a renderer no system has.
    virtual bool UpdateMaterials(int32_t rendererInstanceID) = 0;
    // The scene's load has finished on the main thread (after its lightmap settings took it).
    virtual void SceneLoaded(int32_t sceneHandle, int32_t loadMode) = 0;
    // Brings the live GI systems and probe sets to what the loaded scenes want.
    virtual void UpdateScene(int32_t sceneHandle, bool additive, const char* giFolder, bool unloading) = 0;
    // The scene's GI data within the load's budget (ms), from its `LightmapSettings` (an
    // Object here); true once everything is loaded and added.
    virtual bool LoadSceneData(int32_t budgetMs, int32_t sceneHandle, Object* lightmapSettings, int32_t loadMode) = 0;
    virtual void UpdateAllMaterials() = 0;
    // The next update sends the sky again.
    virtual void ForceEnvironmentUpdate() = 0;
    // An asynchronous scene load started running (called on the preload thread).
    virtual void BeginSceneLoad() = 0;
    virtual void Reserved() {}
};
// The script behaviours with OnGUI: their list, their per-behaviour state and the OnGUI call.
class IIMGUI
{
public:
    virtual ~IIMGUI() = default;
    // The value the module keeps for a script class.
    virtual int32_t GetScriptGUIValue(const void* scriptClass) = 0;
    virtual void AddGUIBehaviour(IntrusiveListNode<Behaviour>& node, int32_t guiValue) = 0;
    // Runs the behaviour's OnGUI method with the GUI manager's arguments; the state record
    // is the module's, made on first use.
    virtual bool RunBehaviourGUI(void* guiArguments, void*& guiState, const void* method, int32_t instanceID) = 0;
    virtual void ReleaseGUIState(void* guiState) = 0;
    // The managed class TolvaEngine.GUIStyle (a scripting class record), whose objects wrap
    // the module's native style; script fields of that class are serialized as styles.
    // Null when the module has none.
    virtual void* GetGUIStyleClass() { return nullptr; }
};
// The 3D physics module. Colliders and rigid bodies are the module's components, passed as
// components; kit objects are opaque pointers.
struct PhysicsRigidbodyState
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f velocity;
    Vector3f angularVelocity;
};
// A collider's geometry in world space. kind: 0 mesh, 1 box, 2 sphere, 3 capsule.
struct PhysicsColliderShapeDescription
{
    Tolva::Component* collider = nullptr;
    int32_t kind = -1;
    Vector3f center;
    Quaternionf rotation;
    Vector3f size;
    void* mesh = nullptr;
};
class IPhysicsColliderVisitor
{
public:
    virtual ~IPhysicsColliderVisitor() = default;
    virtual void Visit(Tolva::Component& collider) = 0;
};
class IPhysics
{
public:
    virtual ~IPhysics() = default;
    virtual void OverlapBox(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& rotation,
                            int32_t layerMask, int32_t queryTriggerInteraction, IPhysicsColliderVisitor& visitor) = 0;
    virtual bool GetColliderShapeDescription(Tolva::Component* collider, PhysicsColliderShapeDescription& out) = 0;
    virtual void GetCollidersInChildren(GameObject& go, bool includeInactive, bool includeDisabled,
                                        dynamic_array<Tolva::Component*>& out) = 0;
    virtual void SetRigidbodyState(Tolva::Component& rigidbody, const PhysicsRigidbodyState& state) = 0;
    virtual void GetRigidbodyState(Tolva::Component& rigidbody, PhysicsRigidbodyState& state) = 0;
    virtual Vector3f GetRigidbodyVelocity(Tolva::Component& rigidbody) = 0;
    virtual Vector3f GetGravity() = 0;
    virtual bool IsRigidbodyKinematic(Tolva::Component& rigidbody) = 0;
    virtual void SetCapsuleHeight(Tolva::Component& capsule, float height) = 0;
    // The managed Collision a collision message passes to scripts, from the native record.
    virtual MonoObject* CreateCollisionObject(const void* nativeCollision) = 0;
    virtual int32_t GetColliderMaterial(Tolva::Component& collider) = 0;
    virtual int32_t GetMeshColliderMesh(Tolva::Component& meshCollider) = 0;
    virtual void* CookMesh(void* mesh, bool convex, int32_t cookingOptions, const Matrix4x4f& scale,
                           int32_t transformType, float skinWidth) = 0;
    virtual void CookMeshToBuffer(void* mesh, bool convex, bool inflate, bool platform,
                                  dynamic_array<uint8_t>& out) = 0;
    virtual void Unused14() {}
    virtual void ReleaseKitObject(void* object) = 0;
    virtual void* CreateHeightField(const void* description) = 0;
    virtual void ReleaseTriangleMesh(void* mesh) = 0;
    virtual void ReleaseConvexMesh(void* mesh) = 0;
    virtual void* CreateMeshFromCookedData(bool convex, const void* buffer, size_t size) = 0;
    virtual void FreeBuffer(void* buffer) = 0;
    virtual void AutoSyncTransforms() = 0;
    virtual bool GetAutoSyncTransforms() = 0;
    virtual void SetAutoSyncTransforms(bool value) = 0;
};
// Particle packets of four particles, one lane per particle, each vector four floats: for the
// world collision [0] particle index (int lanes), [1..3] previous position, [4..6] new
// position, [7] radius; the trigger test adds [8] its result (int lanes).
struct ParticlePacketList
{
    float* packets;
    int32_t unused;
    int32_t count;
};
struct ParticleCollisionParameters
{
    int32_t layerMask;
    int32_t maxCollisionShapes;
    float colliderForce;
    bool collideWithDynamic;
    bool multiplyBySize;
    bool multiplyBySpeed;
    bool multiplyByAngle;
};
struct ParticleCollisionRecord
{
    int32_t particleIndex;
    Vector3f previousPosition;
    Vector3f direction;
    Vector3f normal;
    Vector3f contactPosition;
    int32_t colliderInstanceID;
    int32_t bodyInstanceID;
};
static_assert(sizeof(ParticleCollisionRecord) == 60, "particle collision records are 60 bytes");
struct ParticleForceRecord
{
    Vector3f force;
    Vector3f position;
    Tolva::Component* rigidbody;
};
class IPhysics2D
{
public:
    virtual ~IPhysics2D() = default;
    // The managed Collision2D that a script method receiving a 2D collision message gets,
    // made from the message's record copy; null when it cannot be made.
    virtual MonoObject* CreateCollision2D(const void* recordCopy) = 0;
    // The 2D world's life, driven by the 2D physics settings class: created (with its
    // player-loop hooks) when the class is initialised, destroyed at its cleanup, and
    // rebuilt with the settings' gravity after a scene unload when missing or empty.
    virtual void InitializeWorld() = 0;
    virtual void DestroyWorld() = 0;
    virtual void RecreateWorldIfEmpty() = 0;
    // The world's gravity; a gravity other than (0, 0) wakes every dynamic body whose
    // gravity scale is not 0.
    virtual void SetGravity(float x, float y) = 0;
    // Destroys every contact of the world, each touching one reporting its end first;
    // nothing while the game world runs.
    virtual void DestroyAllContacts() = 0;
    // The player loop's hooks: one world step per fixed step (when auto simulation is on),
    // and the per-frame interpolation of the bodies that ask for it.
    virtual void FixedUpdate() {}
    virtual void Interpolate() {}
    // The queries the camera and the lens flares make of the 2D world, and the particle
    // collision services: the first hit of a 3D ray into a 40-byte 2D hit record (false when
    // none), the GameObject a hit addresses, and the particle batches.
    virtual bool GetRayIntersectionIntoBuffer(const Vector3f& /*origin*/, const Vector3f& /*direction*/, int32_t /*layerMask*/,
                                              void* /*hitBuffer*/, float /*distance*/)
    {
        return false;
    }
    virtual GameObject* GetHitGameObject(const void* /*hit*/) { return nullptr; }
    virtual void FindParticleCollisions(const float* /*stepInformation*/, const ParticlePacketList& /*batches*/,
                                        int32_t /*particleCount*/, const ParticleCollisionParameters& /*parameters*/,
                                        dynamic_array<ParticleCollisionRecord>& /*collisions*/,
                                        dynamic_array<ParticleForceRecord>& /*forces*/)
    {
    }
    virtual void ApplyParticleForces(const dynamic_array<ParticleForceRecord>& /*forces*/) {}
    virtual void FindParticlesInColliders(const ParticlePacketList& /*batches*/, Tolva::Component* const* /*colliders*/,
                                          int32_t /*count*/)
    {
    }
    // A 2D body's linear velocity and whether it is kinematic; zero and false without one.
    virtual Vector2f GetRigidbodyVelocity(const Tolva::Component&) const { return Vector2f(0.0f, 0.0f); }
    virtual bool IsRigidbodyKinematic(const Tolva::Component&) const { return false; }
    // Pushes pending Transform changes into the world when the settings ask for it.
    virtual void AutoSyncTransforms() {}
    virtual void SetAutoSyncTransforms(bool) {}
    virtual bool GetAutoSyncTransforms() const { return false; }
};
// The 3D ray casts other subsystems use (the camera's script ray test, lens-flare
// occlusion) and the particle collision queries. The hit record is the physics module's
// 48-byte RaycastHit, opaque here.
struct PhysicsRaycastHit
{
    Vector3f point;
    Vector3f normal;
    int32_t faceID;
    float distance;
    Vector2f barycentric;
    Tolva::Component* collider;
};
class IRaycast
{
public:
    virtual ~IRaycast() = default;
    // The particle queries; no particle system of this build calls them. The time record's
    // first float is the step length.
    virtual void ParticleWorldCollision(const float* /*time*/, const ParticlePacketList& /*packets*/,
                                        int32_t /*liveCount*/, const ParticleCollisionParameters& /*parameters*/,
                                        dynamic_array<ParticleCollisionRecord>& /*collisions*/,
                                        dynamic_array<ParticleForceRecord>& /*forces*/)
    {
    }
    virtual void ApplyParticleCollisionForces(const dynamic_array<ParticleForceRecord>& /*forces*/) {}
    virtual void ParticleTriggerTest(const ParticlePacketList& /*packets*/, Tolva::Component* const* /*colliders*/,
                                     int32_t /*count*/)
    {
    }
    virtual bool Raycast(const Vector3f& origin, const Vector3f& direction, int32_t layerMask,
                         int32_t queryTriggerInteraction, PhysicsRaycastHit& hit, float maxDistance) = 0;
    virtual void RaycastAll(const Vector3f& origin, const Vector3f& direction, int32_t layerMask,
                            int32_t queryTriggerInteraction, dynamic_array<PhysicsRaycastHit>& hits,
                            float maxDistance) = 0;
    virtual GameObject* GetHitGameObject(const PhysicsRaycastHit& hit) = 0;
};
struct RenderTextureDesc;
class RenderTexture;
class StereoRenderTexture;
class Camera;
struct Rectf;
// A stereo (VR) device. Nothing in this system registers one; the graphics device asks it
// about frame pacing and the player's pause asks it about pause changes when one is set.
class IVRDevice
{
public:
    virtual ~IVRDevice() = default;
    // True when the device paces the frames itself this frame: the threaded graphics device
    // then does not wait for the render thread's previous present before a new frame.
    virtual bool HandlesFramePacing() { return false; }
    // A device that clears its eye targets itself decides whether a device clear may stand
    // for a clear of this viewport (x, y, width, height): true with its answer in `covers`;
    // false leaves the decision to the graphics device.
    virtual bool AnswersViewportClear(int32_t x, int32_t y, int32_t width, int32_t height, bool& covers)
    {
        (void)x, (void)y, (void)width, (void)height, (void)covers;
        return false;
    }
    // The player's pause: the device may refuse a change of the pause state (current, new;
    // 0 running, 1 paused, 2 paused and suspended), and is told when the player runs again
    // (false) or is suspended (true).
    virtual bool RefusesPauseChange(int32_t currentState, int32_t newState) { (void)currentState, (void)newState; return false; }
    virtual void PauseChanged(bool suspended) { (void)suspended; }
    // The quality level changed the screen's anti-aliasing or vertical sync: the screen
    // re-requests its resolution, and the device may remake what depends on them.
    virtual void ScreenSettingsChanged() {}
    // Camera rendering through the device: whether the device can take a frame now (a stereo
    // camera is skipped while it cannot), the aspect of an eye for a camera's normalized
    // viewport size, and the start of a camera's stereo rendering and of each eye (0 left,
    // 1 right).
    virtual bool IsReadyToRender() { return false; }
    virtual float GetEyeAspect(float viewportWidth, float viewportHeight, int32_t firstEye, int32_t singlePassKind)
    {
        (void)firstEye, (void)singlePassKind;
        return viewportHeight > 0.0f ? viewportWidth / viewportHeight : 1.0f;
    }
    virtual void BeginCameraStereo(int32_t cameraInstanceID, bool singlePass) { (void)cameraInstanceID, (void)singlePass; }
    virtual void BeginEye(int32_t cameraInstanceID, int32_t eye, int32_t singlePassKind)
    {
        (void)cameraInstanceID, (void)eye, (void)singlePassKind;
    }
    virtual void EndEye(int32_t cameraInstanceID, int32_t eye, int32_t singlePassKind)
    {
        (void)cameraInstanceID, (void)eye, (void)singlePassKind;
    }
    // Whether the device is active, and then its eye separation (which replaces a camera's).
    virtual bool IsActive() { return false; }
    virtual float GetStereoSeparation() { return 0.0f; }
    // The device's view and projection of a camera's eye; false when it has none.
    virtual bool GetEyeViewMatrix(int32_t cameraInstanceID, int32_t eye, Matrix4x4f& view)
    {
        (void)cameraInstanceID, (void)eye, (void)view;
        return false;
    }
    virtual bool GetEyeProjectionMatrix(int32_t cameraInstanceID, int32_t eye, Matrix4x4f& projection)
    {
        (void)cameraInstanceID, (void)eye, (void)projection;
        return false;
    }
    // Single-pass stereo: whether the device draws both eyes in one pass, the combined view and
    // projection that one culling pass for both eyes uses (false: none), and the eye the
    // device's single pass targets (a camera's target eye bits).
    virtual bool SupportsSinglePassStereo() { return false; }
    virtual bool GetCombinedCullingMatrices(int32_t cameraInstanceID, Matrix4x4f& view, Matrix4x4f& projection)
    {
        (void)cameraInstanceID, (void)view, (void)projection;
        return false;
    }
    virtual void SetActiveStereoEye(int32_t targetEye) { (void)targetEye; }
    // Whether the device sets the field of view of the cameras it drives, and that field of view.
    virtual bool DrivesCameraFieldOfView() { return false; }
    virtual float GetFieldOfView() { return 60.0f; }
    // The device's eye textures: size, render-texture format for a camera target's format
    // flags (-1: none).
    virtual int32_t GetEyeTextureWidth() { return 0; }
    virtual int32_t GetEyeTextureHeight() { return 0; }
    virtual int32_t GetEyeTextureFormat(uint32_t formatFlags)
    {
        (void)formatFlags;
        return -1;
    }
    // The normalized viewport of an eye inside a target for a camera's viewport (false: the
    // device has none), and the eye resolution scale the device renders at.
    virtual bool GetEyeViewport(int32_t eye, const Rectf& cameraViewport, Rectf& eyeViewport)
    {
        (void)eye, (void)cameraViewport, (void)eyeViewport;
        return false;
    }
    virtual float GetEyeResolutionScale() { return 1.0f; }
    // Told the normalized viewport of the mono eye before deferred lighting draws.
    virtual void NotifyViewport(const Rectf& viewport) { (void)viewport; }
    // Camera stacks rendering into the device: the description of its eye textures (false:
    // none), its eye texture of an eye, their dimension (2 2D, 5 2D array), whether stack
    // intermediates need creation flag 0x800, the start of a stack (true when it is not
    // deferred), the hand-over of a stack's two-eye intermediate (resolve: the device resolves
    // it), the notice that a stack finished with its current camera, and the notice after the
    // hand-over.
    virtual bool GetEyeTextureDesc(RenderTextureDesc& desc)
    {
        (void)desc;
        return false;
    }
    virtual RenderTexture* GetEyeTexture(int32_t eye)
    {
        (void)eye;
        return nullptr;
    }
    virtual int32_t GetEyeTextureDimension() { return 2; }
    virtual bool IntermediatesNeedBindMSDepth() { return false; }
    virtual void BeginCameraStack(bool notDeferred) { (void)notDeferred; }
    virtual void SubmitStackTextures(StereoRenderTexture& textures, bool resolve) { (void)textures, (void)resolve; }
    virtual void CameraStackFinished(Camera* camera) { (void)camera; }
    // A stereo camera was awakened after loading.
    virtual void CameraAwakened(Camera& camera) { (void)camera; }
    virtual void AfterSubmit() {}
    // Two values the graphics device forwards to the device on its own thread
    // (GfxDevice::ForwardToVRDevice).
    virtual void ReceiveFromGfxDevice(int32_t first, int32_t second) { (void)first, (void)second; }
    // The interface the device hands to native plug-ins that ask the VR plug-in interface for
    // it; null: the device offers none.
    virtual void* GetPluginInterface() { return nullptr; }
};
class ImmediateDrawMesh;
struct Rectf;
namespace TextRendering
{
class Font;

// What a text mesh is generated for.
struct TextGenerationSettings
{
    std::u16string_view text;
    // Null: the built-in "Arial.ttf".
    Font* font = nullptr;
    // TextAnchor 0 to 8; 9 = any.
    int32_t alignment = 0;
    // 3 = derived from the alignment.
    int32_t paragraphAlignment = 3;
    bool richText = true;
    bool generateOutOfBounds = true;
    ColorRGBA32 color;
    // 0 = no wrapping.
    float wrapWidth = 0.0f;
    int32_t tabSize = 16;
    float lineSpacing = 1.0f;
    float pixelScale = 1.0f;
    int32_t fontSize = 0;
    int32_t fontStyle = 0;
};

// One generated text: its size and mesh. Owned by the text rendering module's cache.
class ITextMeshGenerator
{
public:
    virtual float GetTextWidth() const = 0;
    virtual float GetTextHeight() const = 0;
    // Where the mesh's origin goes inside the rect for the generator's alignment.
    virtual Vector2f GetTextOrigin(const Rectf& rect) const = 0;
    // Null when there is nothing to draw.
    virtual ImmediateDrawMesh* GetMesh() = 0;

protected:
    ~ITextMeshGenerator() = default;
};

class ITextRendering
{
public:
    virtual ~ITextRendering() = default;
    // A generator cached on all the settings; null when none can be made.
    virtual ITextMeshGenerator* GetGenerator(const TextGenerationSettings& settings)
    {
        (void)settings;
        return nullptr;
    }
    // The text width and height of the generator GetGenerator gives for the settings, (0, 0)
    // when it gives none. Measuring asks for nothing else of the generator, so a module that
    // knows its generators answers in this one call.
    virtual Vector2f GetTextSize(const TextGenerationSettings& settings);
    // Cursor queries on a generator this module returned (the cursor position of a
    // character in the rect; the character nearest to a point).
    virtual Vector2f GetCursorPosition(ITextMeshGenerator& generator, const Rectf& rect, int32_t index)
    {
        (void)generator, (void)rect, (void)index;
        return Vector2f(0.0f, 0.0f);
    }
    virtual int32_t GetCursorIndexAtPosition(ITextMeshGenerator& generator, const Rectf& rect, const Vector2f& point)
    {
        (void)generator, (void)rect, (void)point;
        return 0;
    }
    // Destroys every cached text mesh (the player's clean-up, before the modules go).
    virtual void FlushGeneratorCache() {}
    // How many of the characters fit into the width.
    virtual int32_t GetCharacterIndexAtWidth(Font& font, const uint16_t* characters, int32_t count, int32_t size,
                                             uint32_t style, float width)
    {
        (void)font, (void)characters, (void)count, (void)size, (void)style, (void)width;
        return 0;
    }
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
// Read inline: the immediate-mode GUI asks for it on every text measure. Only
// SetITextRendering writes the slot.
extern constinit TextRendering::ITextRendering* gITextRendering;
inline TextRendering::ITextRendering* GetITextRendering() { return gITextRendering; }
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
