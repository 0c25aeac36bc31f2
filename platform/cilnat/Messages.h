#pragma once
// The engine messages a behaviour receives by name: the message slots of the script
// components and the engine messages delivered to scripts. A class derived from a base that
// declares `static constexpr bool kCilReceivesEngineMessages = true` (the behaviour base)
// and defines one of these methods itself must declare it with a method macro, or the engine
// would never find it; the registration refuses to compile otherwise.
#define CIL_ENGINE_MESSAGES(X)                                                                                       \
    X(Update) X(LateUpdate) X(FixedUpdate) X(Awake) X(OnEnable) X(OnDisable) X(Start) X(Main) X(OnDestroy)          \
    X(OnRenderObject) X(OnRenderImage) X(OnGUI) X(OnAudioFilterRead) X(OnDidApplyAnimationProperties)             \
    X(OnAnimatorMove) X(OnAnimatorIK) X(OnParticleCollision) X(OnParticleTrigger) X(OnParticleSystemStopped)       \
    X(OnTriggerEnter) X(OnTriggerExit) X(OnTriggerStay) X(OnCollisionEnter) X(OnCollisionExit) X(OnCollisionStay)  \
    X(OnJointBreak) X(OnTriggerEnter2D) X(OnTriggerExit2D) X(OnTriggerStay2D) X(OnCollisionEnter2D)                \
    X(OnCollisionExit2D) X(OnCollisionStay2D) X(OnJointBreak2D) X(OnPreCull) X(OnPostRender) X(OnPreRender)         \
    X(OnWillRenderObject) X(OnBecameVisible) X(OnBecameInvisible) X(OnApplicationPause) X(OnApplicationFocus)      \
    X(OnApplicationQuit) X(OnLevelWasLoaded) X(OnRectTransformRemoved) X(OnRectTransformDimensionsChange)         \
    X(OnBeforeTransformParentChanged) X(OnTransformParentChanged) X(OnTransformChildrenChanged)                    \
    X(OnControllerColliderHit) X(OnCanvasHierarchyChanged) X(OnCanvasGroupChanged) X(OnServerInitialized)         \
    X(OnPlayerConnected) X(OnConnectedToServer) X(OnPlayerDisconnected) X(OnDisconnectedFromServer)               \
    X(OnFailedToConnect) X(OnFailedToConnectToMasterServer) X(OnDisconnectedFromMasterServer)                      \
    X(OnMasterServerEvent)
