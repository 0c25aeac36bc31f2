#pragma once
// Per-module tables of the managed classes and methods engine code uses, looked up by name
// once and cached. Each engine module has one table of fixed slots (the enums below); a
// table is built on its getter's first use and built again when the MonoManager has loaded
// the assemblies. A null slot means the class or method is absent from the build: every
// user checks. Slot names drop the leading "TolvaEngine." and join the rest with "_".
#include "scripting/runtime/ScriptingTypes.h"

// A table: a block of slot pointers (classes or methods by slot), label "ScriptManager".
class ModuleClassTable
{
public:
    ScriptingClassPtr GetClass(int slot) const { return static_cast<ScriptingClassPtr>(Slots()[slot]); }
    ScriptingMethodPtr GetMethod(int slot) const { return static_cast<ScriptingMethodPtr>(Slots()[slot]); }

private:
    void* const* Slots() const { return reinterpret_cast<void* const*>(this); }
};

typedef const void* (*ModuleClassTableBuilder)();
typedef void (*ModuleClassTableReleaser)();
// Adds the builder to the build list and the releaser to the release list, each unless
// already there.
void RegisterModuleClassTableCallbacks(ModuleClassTableBuilder builder, ModuleClassTableReleaser releaser);
void UnregisterModuleClassTableCallbacks(ModuleClassTableBuilder builder, ModuleClassTableReleaser releaser);
// How many builders the build list holds.
int GetRegisteredModuleClassTableCount();
// The MonoManager's ends: rebuild every table once the assemblies are loaded; free them all
// when it goes.
void RebuildRegisteredModuleClassTables();
void ReleaseRegisteredModuleClassTables();

// Core: "TolvaEngine.CoreModule.dll".
namespace CoreModuleClass
{
enum Slot : int
{
    k_AndroidJNIHelper = 0,
    kAndroidJNIHelper = 1,
    kAnimationCurve = 2,
    kApplication_CallLogCallback = 3,
    kApplication_CallLowMemory = 4,
    kApplication_InvokeOnBeforeRender = 5,
    kAssemblyIsEditorAssembly = 6,
    kAssetBundleCreateRequest = 7,
    kAssetBundleRequest = 8,
    kAsyncOperation = 9,
    kAsyncOperation_InvokeCompletionEvent = 10,
    kAtomicSafetyHandle = 11,
    kAttributeHelperEngine_CheckIsEditorScript = 12,
    kAttributeHelperEngine_GetDefaultExecutionOrderFor = 13,
    kAttributeHelperEngine_GetParentTypeDisallowingMultipleInclusion = 14,
    kAttributeHelperEngine_GetRequiredComponents = 15,
    kBehaviour = 16,
    kBitStream = 17,
    kBoneWeight = 18,
    kBounds = 19,
    kBoundsInt = 20,
    kCachedAssetBundle = 21,
    kCacheIndex = 22,
    kCamera = 23,
    kCamera_FireOnPostRender = 24,
    kCamera_FireOnPreCull = 25,
    kCamera_FireOnPreRender = 26,
    kClassLibraryInitializer_Init = 27,
    kCollections_Allocator = 28,
    kCollections_DeallocateOnJobCompletionAttribute = 29,
    kCollections_NativeContainerAttribute = 30,
    kCollections_NativeContainerIsAtomicWriteOnlyAttribute = 31,
    kCollections_NativeContainerSupportsDeallocateOnJobCompletionAttribute = 32,
    kCollections_NativeContainerSupportsMinMaxWriteRestrictionAttribute = 33,
    kCollections_NativeDisableParallelForRestrictionAttribute = 34,
    kCollections_NativeFixedLengthAttribute = 35,
    kCollections_NativeMatchesParallelForLengthAttribute = 36,
    kCollections_ReadOnlyAttribute = 37,
    kCollections_WriteOnlyAttribute = 38,
    kColor = 39,
    kColor32 = 40,
    kColorGamut = 41,
    kComponent = 42,
    kContextMenu = 43,
    kCoroutine = 44,
    kCSSLayout_Native_CSSNodeMeasureInvoke = 45,
    kCullingGroup_SendEvents = 46,
    kCustomRenderTexture = 47,
    kCustomRenderTextureUpdateZone = 48,
    kDefaultExecutionOrder = 49,
    kDiagnosticSwitch = 50,
    kDiagnosticSwitch_AppendDiagnosticSwitchToList = 51,
    kDisplay = 52,
    kDisplay_FireDisplaysUpdated = 53,
    kDisplay_RecreateDisplayList = 54,
    kEnumInfo_CreateEnumInfoFromNativeEnum = 55,
    kEvents_TolvaEventBase = 56,
    kExperimental_Playables_CameraPlayable = 57,
    kExperimental_Playables_MaterialEffectPlayable = 58,
    kExperimental_Playables_TextureMixerPlayable = 59,
    kExperimental_Playables_TexturePlayableOutput = 60,
    kExperimental_Rendering_CameraProperties = 61,
    kExperimental_Rendering_CoreCameraValues = 62,
    kExperimental_Rendering_CullResults = 63,
    kExperimental_Rendering_DrawShadowsSettings = 64,
    kExperimental_Rendering_RenderPipelineManager_CleanupRenderPipeline = 65,
    kExperimental_Rendering_RenderPipelineManager_DoRenderLoop_Internal = 66,
    kExperimental_Rendering_ScriptableCullingParameters = 67,
    kExperimental_Rendering_ShadowSplitData = 68,
    kExperimental_Rendering_VisibleLight = 69,
    kExperimental_Rendering_VisibleReflectionProbe = 70,
    kExposedReference_1 = 71,
    kFailedToLoadScriptObject = 72,
    kGradient = 73,
    kGradientAlphaKey = 74,
    kGradientColorKey = 75,
    kHash128 = 76,
    kHelpURLAttribute = 77,
    kHideInInspector = 78,
    kHostData = 79,
    kImageEffectAfterScale = 80,
    kImageEffectOpaque = 81,
    kImageEffectTransformsToLDR = 82,
    kiOS_LocalNotification = 83,
    kiOS_OnDemandResourcesRequest = 84,
    kiOS_RemoteNotification = 85,
    kISerializationCallbackReceiver = 86,
    kISerializationCallbackReceiver_OnAfterDeserialize = 87,
    kISerializationCallbackReceiver_OnBeforeSerialize = 88,
    kKeyframe = 89,
    kLayerMask = 90,
    kLightmapData = 91,
    kLOD = 92,
    kManagedStreamHelpers_ManagedStreamLength = 93,
    kManagedStreamHelpers_ManagedStreamRead = 94,
    kManagedStreamHelpers_ManagedStreamSeek = 95,
    kMatrix4x4 = 96,
    kMonoBehaviour = 97,
    kNetworking_PlayerConnection_PlayerConnection_ConnectedCallbackInternal = 98,
    kNetworking_PlayerConnection_PlayerConnection_DisconnectedCallback = 99,
    kNetworking_PlayerConnection_PlayerConnection_MessageCallbackInternal = 100,
    kNetworkMessageInfo = 101,
    kNetworkPlayer = 102,
    kNetworkViewID = 103,
    kObject = 104,
    kPlane = 105,
    kPlayables_Playable = 106,
    kPlayables_PlayableAsset = 107,
    kPlayables_PlayableAsset_Internal_CreatePlayable = 108,
    kPlayables_PlayableAsset_Internal_GetPlayableAssetDuration = 109,
    kPlayables_PlayableBehaviour = 110,
    kPlayables_PlayableGraph = 111,
    kPlayables_PlayableHandle = 112,
    kPlayables_PlayableOutput = 113,
    kPlayables_PlayableOutputHandle = 114,
    kPlayables_ScriptPlayableOutput = 115,
    kPreferBinarySerialization = 116,
    kProceduralPropertyDescription = 117,
    kProfiling_CustomSampler = 118,
    kProfiling_Profiler = 119,
    kProfiling_Recorder = 120,
    kProfiling_Sampler = 121,
    kPropertyName = 122,
    kQuaternion = 123,
    kRect = 124,
    kRectInt = 125,
    kRectOffset = 126,
    kRectTransform_SendReapplyDrivenProperties = 127,
    kRendering_CommandBuffer = 128,
    kRendering_GPUFence = 129,
    kRendering_GraphicsDeviceType = 130,
    kRendering_ReflectionProbeBlendInfo = 131,
    kRendering_SphericalHarmonicsL2 = 132,
    kRenderTexture = 133,
    kResolution = 134,
    kResourceRequest = 135,
    kRPC = 136,
    kSceneManagement_SceneManager = 137,
    kSceneManagement_SceneManager_Internal_ActiveSceneChanged = 138,
    kSceneManagement_SceneManager_Internal_SceneLoaded = 139,
    kSceneManagement_SceneManager_Internal_SceneUnloaded = 140,
    kScriptableObject = 141,
    kSendMouseEvents_DoSendMouseEvents = 142,
    kSendMouseEvents_SetMouseMoved = 143,
    kSerialization_FormerlySerializedAsAttribute = 144,
    kSerializeField = 145,
    kSerializePrivateVariables = 146,
    kSetupCoroutine = 147,
    kSetupCoroutine_InvokeMember = 148,
    kSetupCoroutine_InvokeMoveNext = 149,
    kStackTraceUtility_ExtractStackTrace = 150,
    kStackTraceUtility_PostprocessStacktrace = 151,
    kStackTraceUtility_ExtractStringFromExceptionInternal = 152,
    kStackTraceUtility_SetProjectFolder = 153,
    kTexture = 154,
    kTrackedReference = 155,
    kU2D_SpriteAtlasManager_RequestAtlas = 156,
    kUnhandledExceptionHandler_RegisterUECatcher = 157,
    kTolvaException = 158,
    kTolvaSynchronizationContext_ExecuteTasks = 159,
    kTolvaSynchronizationContext_InitializeSynchronizationContext = 160,
    kVector2 = 161,
    kVector2Int = 162,
    kVector3 = 163,
    kVector3Int = 164,
    kVector4 = 165,
    kWaitForEndOfFrame = 166,
    kWaitForFixedUpdate = 167,
    kWaitForSeconds = 168,
    kYieldInstruction = 169,
    kSlotCount = 170,
};
} // namespace CoreModuleClass
const ModuleClassTable* GetCoreModuleClassTable();
// The core module's class in a slot, or null while the table (or the class) is not there.
ScriptingClassPtr GetCoreModuleClass(int slot);
const void* BuildCoreModuleClassTable();
void ReleaseCoreModuleClassTable();

// 3D physics: "TolvaEngine.PhysicsModule.dll".
namespace PhysicsModuleClass
{
enum Slot : int
{
    kBoxCollider = 0,
    kCapsuleCollider = 1,
    kCollider = 2,
    kCollision = 3,
    kContactPoint = 4,
    kControllerColliderHit = 5,
    kMeshCollider = 6,
    kPhysics_Raycast = 7,
    kPhysics_RaycastAll = 8,
    kRaycastHit = 9,
    kSphereCollider = 10,
    kSlotCount = 11,
};
} // namespace PhysicsModuleClass
const ModuleClassTable* GetPhysicsModuleClassTable();
const void* BuildPhysicsModuleClassTable();
void ReleasePhysicsModuleClassTable();

// Animation: "TolvaEngine.AnimationModule.dll".
namespace AnimationModuleClass
{
enum Slot : int
{
    kAnimationEvent = 0,
    kAnimations_AnimationClipPlayable = 1,
    kAnimations_AnimationLayerMixerPlayable = 2,
    kAnimations_AnimationMixerPlayable = 3,
    kAnimations_AnimationMotionXToDeltaPlayable = 4,
    kAnimations_AnimationOffsetPlayable = 5,
    kAnimations_AnimationPlayableOutput = 6,
    kAnimations_AnimatorControllerPlayable = 7,
    kAnimationState = 8,
    kAnimator = 9,
    kAnimatorClipInfo = 10,
    kAnimatorControllerParameter = 11,
    kAnimatorStateInfo = 12,
    kAnimatorTransitionInfo = 13,
    kHumanBone = 14,
    kSharedBetweenAnimatorsAttribute = 15,
    kSkeletonBone = 16,
    kStateMachineBehaviour = 17,
    kSlotCount = 18,
};
} // namespace AnimationModuleClass
const ModuleClassTable* GetAnimationModuleClassTable();
const void* BuildAnimationModuleClassTable();
void ReleaseAnimationModuleClassTable();

// Text rendering: "TolvaEngine.TextRenderingModule.dll".
namespace TextRenderingModuleClass
{
enum Slot : int
{
    kCharacterInfo = 0,
    kFont_InvokeTextureRebuilt_Internal = 1,
    kTextGenerator = 2,
    kUICharInfo = 3,
    kUILineInfo = 4,
    kUIVertex = 5,
    kSlotCount = 6,
};
} // namespace TextRenderingModuleClass
const ModuleClassTable* GetTextRenderingModuleClassTable();
const void* BuildTextRenderingModuleClassTable();
void ReleaseTextRenderingModuleClassTable();

// UI: "TolvaEngine.UIModule.dll".
namespace UIModuleClass
{
enum Slot : int
{
    kCanvas_SendWillRenderCanvases = 0,
    kSlotCount = 1,
};
} // namespace UIModuleClass
const ModuleClassTable* GetUIModuleClassTable();
const void* BuildUIModuleClassTable();
void ReleaseUIModuleClassTable();

// Immediate-mode GUI: "TolvaEngine.IMGUIModule.dll".
namespace IMGUIModuleClass
{
enum Slot : int
{
    kEvent_Internal_MakeMasterEventCurrent = 0,
    kGUI_CallWindowDelegate = 1,
    kGUISkin = 2,
    kGUIStyle = 3,
    kGUITargetAttribute_GetGUITargetAttrValue = 4,
    kGUIUtility_EndContainerGUIFromException = 5,
    kGUIUtility_EndGUIFromException = 6,
    kGUIUtility_ProcessEvent = 7,
    kGUIUtility_BeginGUI = 8,
    kGUIUtility_EndGUI = 9,
    kGUIUtility_RemoveCapture = 10,
    kGUIUtility_TakeCapture = 11,
    kStylePainter = 12,
    kSlotCount = 13,
};
} // namespace IMGUIModuleClass
const ModuleClassTable* GetIMGUIModuleClassTable();
const void* BuildIMGUIModuleClassTable();
void ReleaseIMGUIModuleClassTable();

// Connect (analytics and remote settings): "TolvaEngine.TolvaConnectModule.dll".
namespace TolvaConnectModuleClass
{
enum Slot : int
{
    kAnalytics_AnalyticsSessionInfo = 0,
    kAnalytics_AnalyticsSessionInfo_CallSessionStateChanged = 1,
    kAnalytics_AnalyticsSessionState = 2,
    kRemoteSettings_CallOnUpdate = 3,
    kSlotCount = 4,
};
} // namespace TolvaConnectModuleClass
const ModuleClassTable* GetTolvaConnectModuleClassTable();
const void* BuildTolvaConnectModuleClassTable();
void ReleaseTolvaConnectModuleClassTable();

// Audio: "TolvaEngine.AudioModule.dll".
namespace AudioModuleClass
{
enum Slot : int
{
    kAudio_AudioClipPlayable = 0,
    kAudio_AudioMixerPlayable = 1,
    kAudio_AudioPlayableOutput = 2,
    kAudioClip_InvokePCMReaderCallback_Internal = 3,
    kAudioClip_InvokePCMSetPositionCallback_Internal = 4,
    kAudioSettings_InvokeOnAudioConfigurationChanged = 5,
    kAudioSettings_InvokeOnAudioManagerUpdate = 6,
    kAudioSettings_InvokeOnAudioSourcePlay = 7,
    kWebCamDevice = 8,
    kSlotCount = 9,
};
} // namespace AudioModuleClass
const ModuleClassTable* GetAudioModuleClassTable();
const void* BuildAudioModuleClassTable();
void ReleaseAudioModuleClassTable();

// Game Center: "TolvaEngine.GameCenterModule.dll".
namespace GameCenterModuleClass
{
enum Slot : int
{
    kSocialPlatforms_GameCenter_GameCenterPlatform = 0,
    kSocialPlatforms_GameCenter_GameCenterPlatform_AchievementCallbackWrapper = 1,
    kSocialPlatforms_GameCenter_GameCenterPlatform_AuthenticateCallbackWrapper = 2,
    kSocialPlatforms_GameCenter_GameCenterPlatform_ClearAchievementDescriptions = 3,
    kSocialPlatforms_GameCenter_GameCenterPlatform_ClearFriends = 4,
    kSocialPlatforms_GameCenter_GameCenterPlatform_ClearUsers = 5,
    kSocialPlatforms_GameCenter_GameCenterPlatform_LeaderboardCallbackWrapper = 6,
    kSocialPlatforms_GameCenter_GameCenterPlatform_PopulateLocalUser = 7,
    kSocialPlatforms_GameCenter_GameCenterPlatform_ProgressCallbackWrapper = 8,
    kSocialPlatforms_GameCenter_GameCenterPlatform_SafeSetUserImage = 9,
    kSocialPlatforms_GameCenter_GameCenterPlatform_ScoreCallbackWrapper = 10,
    kSocialPlatforms_GameCenter_GameCenterPlatform_ScoreLoaderCallbackWrapper = 11,
    kSocialPlatforms_GameCenter_GameCenterPlatform_SetAchievementDescription = 12,
    kSocialPlatforms_GameCenter_GameCenterPlatform_SetAchievementDescriptionImage = 13,
    kSocialPlatforms_GameCenter_GameCenterPlatform_SetFriendImage = 14,
    kSocialPlatforms_GameCenter_GameCenterPlatform_SetFriends = 15,
    kSocialPlatforms_GameCenter_GameCenterPlatform_SetUser = 16,
    kSocialPlatforms_GameCenter_GameCenterPlatform_SetUserImage = 17,
    kSocialPlatforms_GameCenter_GameCenterPlatform_TriggerAchievementDescriptionCallback = 18,
    kSocialPlatforms_GameCenter_GameCenterPlatform_TriggerFriendsCallbackWrapper = 19,
    kSocialPlatforms_GameCenter_GameCenterPlatform_TriggerResetAchievementCallback = 20,
    kSocialPlatforms_GameCenter_GameCenterPlatform_TriggerUsersCallbackWrapper = 21,
    kSocialPlatforms_GameCenter_GcAchievementData = 22,
    kSocialPlatforms_GameCenter_GcAchievementDescriptionData = 23,
    kSocialPlatforms_GameCenter_GcScoreData = 24,
    kSocialPlatforms_GameCenter_GcUserProfileData = 25,
    kSlotCount = 26,
};
} // namespace GameCenterModuleClass
const ModuleClassTable* GetGameCenterModuleClassTable();
const void* BuildGameCenterModuleClassTable();
void ReleaseGameCenterModuleClassTable();

// 2D physics: "TolvaEngine.Physics2DModule.dll".
namespace Physics2DModuleClass
{
enum Slot : int
{
    kCollision2D = 0,
    kContactPoint2D = 1,
    kPhysics2D_Raycast = 2,
    kPhysics2D_GetRayIntersectionAll = 3,
    kRaycastHit2D = 4,
    kSlotCount = 5,
};
} // namespace Physics2DModuleClass
const ModuleClassTable* GetPhysics2DModuleClassTable();
const void* BuildPhysics2DModuleClassTable();
void ReleasePhysics2DModuleClassTable();

// Web request: "TolvaEngine.TolvaWebRequestModule.dll".
namespace TolvaWebRequestModuleClass
{
enum Slot : int
{
    kNetworking_DownloadHandler_ReceiveData = 0,
    kNetworking_DownloadHandler_GetProgress = 1,
    kNetworking_DownloadHandler_CompleteContent = 2,
    kNetworking_DownloadHandler_ReceiveContentLength = 3,
    kNetworking_TolvaWebRequestAsyncOperation = 4,
    kTolvaEngineInternal_WebRequestUtils_RedirectTo = 5,
    kSlotCount = 6,
};
} // namespace TolvaWebRequestModuleClass
const ModuleClassTable* GetTolvaWebRequestModuleClassTable();
const void* BuildTolvaWebRequestModuleClassTable();
void ReleaseTolvaWebRequestModuleClassTable();
// Invokers of the most frequent table methods. The last argument is an optional exception
// slot: given one, the exception is left to the caller and not logged; otherwise it is
// logged. A missing method makes no call.
ScriptingObjectPtr InvokeEventMakeMasterEventCurrent(int32_t displayIndex, ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr InvokeGUICallWindowDelegate(ScriptingObjectPtr function, int32_t id, int32_t instanceID,
                                               ScriptingObjectPtr skin, int32_t forceRect, float width, float height,
                                               ScriptingObjectPtr style, ScriptingExceptionPtr* exception = nullptr);
bool InvokeGUIUtilityEndGUIFromException(ScriptingExceptionPtr raised, ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr InvokeGUIUtilityBeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout,
                                            ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr InvokeGUIUtilityEndGUI(int32_t layoutType, ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr InvokeGUIUtilityRemoveCapture(ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr InvokeGUIUtilityTakeCapture(ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr InvokeAnalyticsSessionStateChanged(int32_t state, int64_t sessionId, int64_t sessionElapsedTime,
                                                      bool sessionChanged, ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr InvokeAudioSettingsOnAudioManagerUpdate(ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr InvokeAudioSettingsOnAudioSourcePlay(ScriptingObjectPtr audioSource,
                                                        ScriptingExceptionPtr* exception = nullptr);
