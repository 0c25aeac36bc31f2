// The classes of "TolvaEngine.GameCenterModule.dll".
#include "api/modules/ImageHelpers.h"
#include "api/modules/ScriptApiModules.h"
#include "api/social/GameCenterPlatform.h"

namespace api
{
void RegisterGameCenterModule(cilnat::ImageBuilder& image)
{
    using namespace cilnat;
    using namespace TolvaEngine::SocialPlatforms;
    const char* social = "TolvaEngine.SocialPlatforms";
    const char* gameCenter = "TolvaEngine.SocialPlatforms.GameCenter";

    EnumWithValues<UserState>(image, social, "UserState",
                              {{"Online", 0}, {"OnlineAndAway", 1}, {"OnlineAndBusy", 2}, {"Offline", 3}, {"Playing", 4}});
    EnumWithValues<UserScope>(image, social, "UserScope", {{"Global", 0}, {"FriendsOnly", 1}});
    EnumWithValues<TimeScope>(image, social, "TimeScope", {{"Today", 0}, {"Week", 1}, {"AllTime", 2}});
    image.ValueType<Range>(social, "Range");

    image.Interface<IUserProfile>(social, "IUserProfile");
    image.Interface<ILocalUser>(social, "ILocalUser");
    image.Interface<IAchievement>(social, "IAchievement");
    image.Interface<IAchievementDescription>(social, "IAchievementDescription");
    image.Interface<IScore>(social, "IScore");
    image.Interface<ILeaderboard>(social, "ILeaderboard");
    image.Interface<ISocialPlatform>(social, "ISocialPlatform");

    image.Class<SocialUserProfile>(social, "SocialUserProfile", kTypeAttrPublic);
    image.Class<SocialLocalUser>(social, "SocialLocalUser", kTypeAttrPublic);
    image.Class<SocialAchievement>(social, "SocialAchievement", kTypeAttrPublic);
    image.Class<SocialAchievementDescription>(social, "SocialAchievementDescription", kTypeAttrPublic);
    image.Class<SocialScore>(social, "SocialScore", kTypeAttrPublic);
    image.Class<SocialLeaderboard>(social, "SocialLeaderboard", kTypeAttrPublic);

    image.ValueType<GameCenter::GcAchievementData>(gameCenter, "GcAchievementData");
    image.ValueType<GameCenter::GcAchievementDescriptionData>(gameCenter, "GcAchievementDescriptionData");
    image.ValueType<GameCenter::GcScoreData>(gameCenter, "GcScoreData");
    image.ValueType<GameCenter::GcUserProfileData>(gameCenter, "GcUserProfileData");
    image.Class<GameCenter::GcLeaderboard>(gameCenter, "GcLeaderboard", kTypeAttrPublic | kLayoutClass);
    image.Class<GameCenter::GameCenterPlatform>(gameCenter, "GameCenterPlatform", kTypeAttrPublic);
    image.Class<GameCenter::GameCenterPlatform::AuthenticateClosure>(gameCenter, "AuthenticateClosure", kTypeAttrNestedPrivate | kTypeAttrSealed)
        .NestedIn<GameCenter::GameCenterPlatform>();
}
} // namespace api
