// The classes of "TolvaEngine.TolvaConnectModule.dll".
#include "api/analytics/ConnectCallbacks.h"
#include "api/modules/ScriptApiModules.h"
#include "cilnat/Registration.h"
#include "cilnat/System/Reflection.h"

namespace api
{
// Describes the analytics session and remote settings types to the image builder: one enum, two
// static classes and a delegate nested in each of those classes.
void RegisterConnectModule(cilnat::ImageBuilder& image)
{
    using namespace cilnat;
    using namespace TolvaEngine;
    const uint32_t staticClass = kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSealed | kTypeAttrBeforeFieldInit;
    const uint32_t delegateFlags = kTypeAttrPublic | kTypeAttrSealed;

    // Enum returns the class record that each AddEnumValue call extends. The names and numbers are
    // written out here, not read from the C++ enum, so a new or renumbered state has to be changed
    // in both places.
    ClassInfo* state = image.Enum<Analytics::AnalyticsSessionState>("TolvaEngine.Analytics", "AnalyticsSessionState");
    AddEnumValue(state, "kSessionStopped", 0);
    AddEnumValue(state, "kSessionStarted", 1);
    AddEnumValue(state, "kSessionPaused", 2);
    AddEnumValue(state, "kSessionResumed", 3);
    image.Class<Analytics::AnalyticsSessionInfo>("TolvaEngine.Analytics", "AnalyticsSessionInfo", staticClass);
    image.Class<Analytics::AnalyticsSessionInfo::SessionStateChanged>("TolvaEngine.Analytics", "SessionStateChanged", delegateFlags)
        .NestedIn<Analytics::AnalyticsSessionInfo>();
    image.Class<RemoteSettings>("TolvaEngine", "RemoteSettings", staticClass);
    image.Class<RemoteSettings::UpdatedHandler>("TolvaEngine", "UpdatedHandler", delegateFlags).NestedIn<RemoteSettings>();
}
} // namespace api
