#pragma once
// PlayerSettings: the product's identity, screen defaults, rendering options, per-log-type
// stack-trace modes, platform options, the splash screen and the VR device settings
// (manager-table entry 0, class ID 129). Loaded once from the global managers file; most of
// the player reads its fields directly.
#include <cstdint>
#include <vector>

#include "core/containers/dynamic_array.h"
#include "core/handles/Identifiers.h"
#include "core/math/Vector2f.h"
#include "core/strings/String.h"
#include "objects/managers/GameManager.h"
#include "player/settings/SettingsReferences.h"
#include "player/settings/SplashScreenSettings.h"

inline constexpr int32_t kPlayerSettingsClassID = 129;

// The supported aspect ratios, indexed by kind; stored in the order 1 to 4, then 0.
enum AspectRatioKind : int32_t
{
    kAspectOthers = 0,
    kAspect4by3 = 1,
    kAspect5by4 = 2,
    kAspect16by10 = 3,
    kAspect16by9 = 4,
    kAspectRatioKindCount = 5,
};

struct AspectRatios
{
    bool supported[kAspectRatioKindCount] = {true, true, true, true, true};

    static const char* GetTypeString() { return "AspectRatios"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The per-device VR options; each device is a record of its own in files.
struct VRSettings
{
    struct DeviceNone
    {
        static const char* GetTypeString() { return "DeviceNone"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };
    struct Cardboard
    {
        int32_t depthFormat = 0;
        bool enableTransitionView = false;
        static const char* GetTypeString() { return "Google"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };
    struct Daydream
    {
        int32_t depthFormat = 0;
        bool useSustainedPerformanceMode = false;
        bool enableVideoLayer = false;
        bool useProtectedVideoMemory = false;
        int32_t minimumSupportedHeadTracking = 0;
        int32_t maximumSupportedHeadTracking = 1;
        static const char* GetTypeString() { return "Google"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };
    struct HoloLens
    {
        int32_t depthFormat = 1;
        bool depthBufferSharingEnabled = false;
        static const char* GetTypeString() { return "HoloLens"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };
    struct Oculus
    {
        bool sharedDepthBuffer = false;
        bool dashSupport = false;
        static const char* GetTypeString() { return "Oculus"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    DeviceNone none;
    Cardboard cardboard;
    Daydream daydream;
    HoloLens hololens;
    Oculus oculus;

    static const char* GetTypeString() { return "VRSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class PlayerSettings : public GlobalGameManager
{
    TOLVA_DECLARE_OBJECT_CLASS(PlayerSettings, GlobalGameManager)
public:
    PlayerSettings(MemLabelId label, ObjectCreationMode mode);

    // Every serialized field to its default (the identity strings and the product GUID
    // stay), six stack-trace entries of 1, one colour gamut 0, the splash defaults.
    void Reset() override;
    // Colour space into 0..1, pixel density into 30..1000, exactly six stack-trace entries
    // (added ones 1), the present-immediately threshold at most 100. Logs nothing.
    void CheckConsistency() override;
    // The cursor (modes 1 and 2, with a graphics device) and the logger's stack-trace modes.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;

    // Orientation index 0 portrait, 1 upside down, 2 landscape right, 3 landscape left;
    // any other logs "orientation out of range" and answers false.
    bool IsAutorotationAllowed(int32_t orientation) const;
    // runInBackground of the loaded settings, false without player settings.
    static bool GetRunInBackground();
    // The default cursor and its hotspot as the current cursor.
    void ApplyDefaultCursor() const;

    SplashScreenSettings& GetSplashScreenSettings() { return m_SplashScreen; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Rows of the stored form, in stored order.
    GUID productGUID;
    bool AndroidProfiler;
    bool AndroidFilterTouchesWhenObscured;
    int32_t defaultScreenOrientation; // 0..3 fixed orientations, 4 auto-rotation
    int32_t targetDevice;
    bool useOnDemandResources;
    int32_t accelerometerFrequency;
    core::string companyName;
    core::string productName;
    TextureReference defaultCursor;
    Vector2f cursorHotspot;
    TextureReference m_HolographicTrackingLossScreen;
    int32_t defaultScreenWidth;
    int32_t defaultScreenHeight;
    int32_t defaultScreenWidthWeb;
    int32_t defaultScreenHeightWeb;
    int32_t m_StereoRenderingPath;
    int32_t m_ActiveColorSpace; // 1 linear, 0 the default
    bool m_MTRendering;
    // Read right after m_MTRendering in the stream form, absent from the type tree and not
    // written: only a file of the build that baked it sets it.
    bool mobileMTRenderingBaked;
    dynamic_array<int32_t> m_StackTraceTypes;
    int32_t iosShowActivityIndicatorOnLoading;
    int32_t androidShowActivityIndicatorOnLoading;
    int32_t tizenShowActivityIndicatorOnLoading;
    int32_t iosAppInBackgroundBehavior;
    int32_t displayResolutionDialog;
    bool iosAllowHTTPDownload;
    bool allowedAutorotateToPortrait;
    bool allowedAutorotateToPortraitUpsideDown;
    bool allowedAutorotateToLandscapeRight;
    bool allowedAutorotateToLandscapeLeft;
    bool useOSAutorotation;
    bool use32BitDisplayBuffer;
    bool preserveFramebufferAlpha;
    bool disableDepthAndStencilBuffers;
    int32_t androidBlitType;
    bool defaultIsFullScreen;
    bool defaultIsNativeResolution;
    bool macRetinaSupport;
    bool runInBackground;
    bool captureSingleScreen;
    bool muteOtherAudioSources;
    bool prepareIOSForRecording;
    bool forceIOSSpeakersWhenRecording;
    int32_t deferSystemGesturesMode;
    bool hideHomeButton;
    bool submitAnalytics;
    bool usePlayerLog;
    bool bakeCollisionMeshes;
    bool forceSingleInstance;
    bool resizableWindow;
    bool useMacAppStoreValidation;
    core::string macAppStoreCategory;
    bool gpuSkinning;
    bool graphicsJobs;
    bool xboxPIXTextureCapture;
    bool xboxEnableAvatar;
    bool xboxEnableKinect;
    bool xboxEnableKinectAutoTracking;
    bool xboxEnableFitness;
    bool visibleInBackground;
    bool allowFullscreenSwitch;
    int32_t graphicsJobMode;
    int32_t macFullscreenMode; // a 0 becomes 1 after every transfer
    int32_t d3d11FullscreenMode;
    uint32_t xboxSpeechDB;
    bool xboxEnableHeadOrientation;
    bool xboxEnableGuest;
    bool xboxEnablePIXSampling;
    bool metalFramebufferOnly;
    bool n3dsDisableStereoscopicView;
    bool n3dsEnableSharedListOpt;
    bool n3dsEnableVSync;
    int32_t xboxOneResolution;
    int32_t xboxOneSResolution;
    int32_t xboxOneXResolution;
    int32_t xboxOneMonoLoggingLevel;
    int32_t xboxOneLoggingLevel;
    bool xboxOneDisableEsram;
    uint32_t xboxOnePresentImmediateThreshold;
    int32_t videoMemoryForVertexBuffers;
    int32_t psp2PowerMode;
    bool psp2AcquireBGM;
    int32_t wiiUTVResolution;
    int32_t wiiUGamePadMSAA;
    bool wiiUSupportsNunchuk;
    bool wiiUSupportsClassicController;
    bool wiiUSupportsBalanceBoard;
    bool wiiUSupportsMotionPlus;
    bool wiiUSupportsProController;
    bool wiiUAllowScreenCapture;
    int32_t wiiUControllerCount;
    AspectRatios m_SupportedAspectRatios;
    core::string bundleVersion;
    std::vector<ObjectReference> preloadedAssets;
    int32_t metroInputSource;
    bool wsaTransparentSwapchain;
    bool m_HolographicPauseOnTrackingLoss;
    bool xboxOneDisableKinectGpuReservation;
    bool xboxOneEnable7thCore;
    VRSettings vrSettings;
    bool protectGraphicsMemory;
    bool useHDRDisplay;
    dynamic_array<int32_t> m_ColorGamuts;
    int32_t targetPixelDensity;
    int32_t resolutionScalingMode; // 1 scales to targetPixelDensity
    int32_t androidSupportedAspectRatio;
    float androidMaxAspectRatio;
    core::string cloudProjectId;
    core::string projectName;
    core::string organizationId;
    bool cloudEnabled;
    bool enableNativePlatformBackendsForNewInputSystem;
    bool disableOldInputManagerSupport;

private:
    SplashScreenSettings m_SplashScreen;
};

// Entry 0 of the manager table; null before the global managers are loaded.
PlayerSettings* GetPlayerSettings();
// m_ActiveColorSpace (1 linear), -1 without player settings.
int32_t GetActiveColorSpace();
