// The classes of "TolvaEngine.CoreModule.dll" for scenes, assets and resources, player
// preferences, playable values, the screen and device queries, notification handles and the
// layout measure callback; the typed playable outputs of scripts and textures.
#include "api/assets/AssetBundleRequests.h"
#include "api/assets/ResourceRequest.h"
#include "api/assets/Resources.h"
#include "api/assets/ScriptableObject.h"
#include "api/assets/TextAsset.h"
#include "api/layout/MeasureCallback.h"
#include "api/modules/ImageHelpers.h"
#include "api/modules/ScriptApiModules.h"
#include "api/platform/Notifications.h"
#include "api/platform/Screen.h"
#include "api/playables/PlayableAsset.h"
#include "api/playables/PlayableBinding.h"
#include "api/playables/TypedPlayableOutputs.h"
#include "api/prefs/PlayerPrefs.h"
#include "api/scenes/SceneManager.h"
#include "cilnat/Registration.h"

namespace api
{
namespace
{
using namespace cilnat;
const uint32_t kInternalStaticClass = kTypeAttrNotPublic | kTypeAttrAbstract | kTypeAttrSealed | kTypeAttrBeforeFieldInit;
} // namespace

void RegisterCoreScenesAndAssets(ImageBuilder& image)
{
    using namespace TolvaEngine;

    // Scenes.
    using namespace SceneManagement;
    EnumWithValues<LoadSceneMode>(image, "TolvaEngine.SceneManagement", "LoadSceneMode", {{"Single", 0}, {"Additive", 1}});
    image.ValueType<Scene>("TolvaEngine.SceneManagement", "Scene");
    image.Class<SceneManager>("TolvaEngine.SceneManagement", "SceneManager", kTypeAttrPublic);

    // Assets and resources.
    image.Class<ScriptableObject>("TolvaEngine", "ScriptableObject", kTypeAttrPublic | kTypeAttrSequentialLayout);
    image.Class<TextAsset>("TolvaEngine", "TextAsset", kTypeAttrPublic);
    image.Class<Resources>("TolvaEngine", "Resources", kSealed);
    image.Class<ResourceRequest>("TolvaEngine", "ResourceRequest", kLayoutClass);
    image.Class<AssetBundleCreateRequest>("TolvaEngine", "AssetBundleCreateRequest", kLayoutClass);
    image.Class<AssetBundleRequest>("TolvaEngine", "AssetBundleRequest", kLayoutClass);

    // Player preferences.
    image.Class<PlayerPrefsException>("TolvaEngine", "PlayerPrefsException", kTypeAttrPublic | kTypeAttrSerializable);
    image.Class<PlayerPrefs>("TolvaEngine", "PlayerPrefs", kTypeAttrPublic);

    // Screen and device queries.
    EnumWithValues<ScreenOrientation>(image, "TolvaEngine", "ScreenOrientation",
                                      {{"Unknown", 0}, {"Portrait", 1}, {"PortraitUpsideDown", 2}, {"LandscapeLeft", 3},
                                       {"LandscapeRight", 4}, {"AutoRotation", 5}, {"Landscape", 3}});
    EnumWithValues<OperatingSystemFamily>(image, "TolvaEngine", "OperatingSystemFamily",
                                          {{"Other", 0}, {"MacOSX", 1}, {"Windows", 2}, {"Linux", 3}});
    EnumWithValues<DeviceType>(image, "TolvaEngine", "DeviceType", {{"Unknown", 0}, {"Handheld", 1}, {"Console", 2}, {"Desktop", 3}});
    image.Class<Screen>("TolvaEngine", "Screen", kSealed);
    image.Class<SystemInfo>("TolvaEngine", "SystemInfo", kSealed);

    // Playable values, assets and behaviours.
    using namespace Playables;
    image.ValueType<PlayableGraph>("TolvaEngine.Playables", "PlayableGraph");
    image.ValueType<Playable>("TolvaEngine.Playables", "Playable")
        .StaticField("m_NullPlayable", &PlayableStatics::m_NullPlayable, kFieldAttrPrivate | kFieldAttrInitOnly)
        .ClassConstructor(&Playable::ClassConstructor);
    image.Class<PlayableAsset>("TolvaEngine.Playables", "PlayableAsset", kTypeAttrPublic);
    image.Class<PlayableBehaviour>("TolvaEngine.Playables", "PlayableBehaviour", kTypeAttrPublic);
    image.ValueType<PlayableBinding>("TolvaEngine.Playables", "PlayableBinding")
        .Field("<sourceBindingType>k__BackingField", &PlayableBinding::sourceBindingType, kFieldAttrPrivate)
        .StaticField("None", &PlayableBindingStatics::None, kFieldAttrPublic | kFieldAttrInitOnly)
        .StaticField("DefaultDuration", &PlayableBindingStatics::DefaultDuration, kFieldAttrPublic | kFieldAttrInitOnly)
        .ClassConstructor(&PlayableBinding::ClassConstructor);
    image.ValueType<ScriptPlayableOutput>("TolvaEngine.Playables", "ScriptPlayableOutput");
    image.ValueType<Experimental::Playables::TexturePlayableOutput>("TolvaEngine.Experimental.Playables", "TexturePlayableOutput");

    // Notification handles.
    image.Class<iOS::NotificationHelper>("TolvaEngine.iOS", "NotificationHelper", kInternalStaticClass);
    image.Class<iOS::LocalNotification>("TolvaEngine.iOS", "LocalNotification", kSealed | kTypeAttrSequentialLayout);
    image.Class<iOS::RemoteNotification>("TolvaEngine.iOS", "RemoteNotification", kSealed | kTypeAttrSequentialLayout);

    // The layout measure callback.
    using namespace CSSLayout;
    EnumWithValues<CSSMeasureMode>(image, "TolvaEngine.CSSLayout", "CSSMeasureMode", {{"Undefined", 0}, {"Exactly", 1}, {"AtMost", 2}});
    image.ValueType<MeasureSize>("TolvaEngine.CSSLayout", "MeasureSize");
    image.Class<MeasureFunction>("TolvaEngine.CSSLayout", "MeasureFunction", kSealed);
    image.Class<Native>("TolvaEngine.CSSLayout", "Native", kInternalStaticClass);
}
} // namespace api
