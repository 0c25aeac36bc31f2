#pragma once
// The records the Game Center module hands scripts (achievements, achievement descriptions,
// scores, user profiles and the local user), the interfaces scripts see them through, and the
// flat value records the native bridge builds in managed memory and passes into the
// platform's callbacks, with their conversions.
#include "api/bindings/Marshalling.h"
#include "api/rendering/Texture.h"
#include "cilnat/Class.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/DateTime.h"
#include "cilnat/System/String.h"

namespace TolvaEngine::SocialPlatforms
{
enum class UserState : int32_t
{
    Online = 0,
    OnlineAndAway = 1,
    OnlineAndBusy = 2,
    Offline = 3,
    Playing = 4,
};

class IUserProfile : public cilnat::Interface
{
    CIL_INTERFACE(IUserProfile)
public:
    CIL_ABSTRACT_METHOD(public, cilnat::Ref<System::String>, get_userName, ());
    CIL_ABSTRACT_METHOD(public, cilnat::Ref<System::String>, get_id, ());
    CIL_ABSTRACT_METHOD(public, bool, get_isFriend, ());
    CIL_ABSTRACT_METHOD(public, UserState, get_state, ());
    CIL_ABSTRACT_METHOD(public, cilnat::Ref<Texture2D>, get_image, ());
};

class ILocalUser : public cilnat::Interface
{
    CIL_INTERFACE(ILocalUser)
public:
    CIL_ABSTRACT_METHOD(public, bool, get_authenticated, ());
    CIL_ABSTRACT_METHOD(public, bool, get_underage, ());
    CIL_ABSTRACT_METHOD(public, cilnat::Ref<cilnat::Array<cilnat::Ref<IUserProfile>>>, get_friends, ());
};

class IAchievement : public cilnat::Interface
{
    CIL_INTERFACE(IAchievement)
public:
    CIL_ABSTRACT_METHOD(public, cilnat::Ref<System::String>, get_id, ());
    CIL_ABSTRACT_METHOD(public, void, set_id, (cilnat::Ref<System::String> value));
    CIL_ABSTRACT_METHOD(public, double, get_percentCompleted, ());
    CIL_ABSTRACT_METHOD(public, void, set_percentCompleted, (double value));
    CIL_ABSTRACT_METHOD(public, bool, get_completed, ());
    CIL_ABSTRACT_METHOD(public, bool, get_hidden, ());
    CIL_ABSTRACT_METHOD(public, System::DateTime, get_lastReportedDate, ());
};

class IAchievementDescription : public cilnat::Interface
{
    CIL_INTERFACE(IAchievementDescription)
public:
    CIL_ABSTRACT_METHOD(public, cilnat::Ref<System::String>, get_id, ());
    CIL_ABSTRACT_METHOD(public, void, set_id, (cilnat::Ref<System::String> value));
    CIL_ABSTRACT_METHOD(public, cilnat::Ref<System::String>, get_title, ());
    CIL_ABSTRACT_METHOD(public, cilnat::Ref<Texture2D>, get_image, ());
    CIL_ABSTRACT_METHOD(public, cilnat::Ref<System::String>, get_achievedDescription, ());
    CIL_ABSTRACT_METHOD(public, cilnat::Ref<System::String>, get_unachievedDescription, ());
    CIL_ABSTRACT_METHOD(public, bool, get_hidden, ());
    CIL_ABSTRACT_METHOD(public, int32_t, get_points, ());
};

class IScore : public cilnat::Interface
{
    CIL_INTERFACE(IScore)
public:
    CIL_ABSTRACT_METHOD(public, cilnat::Ref<System::String>, get_leaderboardID, ());
    CIL_ABSTRACT_METHOD(public, void, set_leaderboardID, (cilnat::Ref<System::String> value));
    CIL_ABSTRACT_METHOD(public, int64_t, get_value, ());
    CIL_ABSTRACT_METHOD(public, void, set_value, (int64_t value));
    CIL_ABSTRACT_METHOD(public, System::DateTime, get_date, ());
    CIL_ABSTRACT_METHOD(public, cilnat::Ref<System::String>, get_formattedValue, ());
    CIL_ABSTRACT_METHOD(public, cilnat::Ref<System::String>, get_userID, ());
    CIL_ABSTRACT_METHOD(public, int32_t, get_rank, ());
};

class SocialUserProfile : public System::Object, public IUserProfile
{
    CIL_CLASS(SocialUserProfile, System::Object, IUserProfile)
public:
    CIL_FIELD(private, cilnat::Ref<System::String>, m_UserName);
    CIL_FIELD(private, cilnat::Ref<System::String>, m_ID);
    CIL_FIELD(private, bool, m_IsFriend) = false;
    CIL_FIELD(private, UserState, m_State) = UserState::Online;
    CIL_FIELD(private, cilnat::Ref<Texture2D>, m_Image);

public:
    // The placeholder name and identifier, offline, and a new 32 x 32 texture while the
    // engine has textures (none before).
    SocialUserProfile();
    CIL_CONSTRUCTOR(public, SocialUserProfile,
                    (cilnat::Ref<System::String> name, cilnat::Ref<System::String> id, bool isFriend, UserState state,
                     cilnat::Ref<Texture2D> image));

    CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::String>, get_userName, ()) { return m_UserName; }
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::String>, get_id, ()) { return m_ID; }
    CIL_OVERRIDE_METHOD(public, bool, get_isFriend, ()) { return m_IsFriend; }
    CIL_OVERRIDE_METHOD(public, UserState, get_state, ()) { return m_State; }
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<Texture2D>, get_image, ()) { return m_Image; }
    CIL_METHOD(public, void, SetUserName, (cilnat::Ref<System::String> name)) { m_UserName = name; }
    CIL_METHOD(public, void, SetUserID, (cilnat::Ref<System::String> id)) { m_ID = id; }
    CIL_METHOD(public, void, SetImage, (cilnat::Ref<Texture2D> image)) { m_Image = image; }
    // "id - name - isFriend - state"
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::String>, ToString, ());
};

class SocialLocalUser : public SocialUserProfile, public ILocalUser
{
    CIL_CLASS(SocialLocalUser, SocialUserProfile, ILocalUser)
public:
    CIL_FIELD(private, cilnat::Ref<cilnat::Array<cilnat::Ref<IUserProfile>>>, m_Friends);
    CIL_FIELD(private, bool, m_Authenticated) = false;
    CIL_FIELD(private, bool, m_Underage) = false;

public:
    // The profile defaults, no friends, not authenticated, not underage.
    SocialLocalUser();

    CIL_OVERRIDE_METHOD(public, bool, get_authenticated, ()) { return m_Authenticated; }
    CIL_OVERRIDE_METHOD(public, bool, get_underage, ()) { return m_Underage; }
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<cilnat::Array<cilnat::Ref<IUserProfile>>>, get_friends, ()) { return m_Friends; }
    CIL_METHOD(public, void, SetFriends, (cilnat::Ref<cilnat::Array<cilnat::Ref<IUserProfile>>> friends)) { m_Friends = friends; }
    CIL_METHOD(public, void, SetAuthenticated, (bool value)) { m_Authenticated = value; }
    CIL_METHOD(public, void, SetUnderage, (bool value)) { m_Underage = value; }
};

class SocialAchievement : public System::Object, public IAchievement
{
    CIL_CLASS(SocialAchievement, System::Object, IAchievement)
public:
    CIL_FIELD(private, bool, m_Completed) = false;
    CIL_FIELD(private, bool, m_Hidden) = false;
    CIL_FIELD(private, System::DateTime, m_LastReportedDate);
    CIL_FIELD(private, cilnat::Ref<System::String>, m_ID);
    CIL_FIELD(private, double, m_PercentCompleted) = 0.0;

public:
    // The default identifier, 0 percent.
    SocialAchievement();
    // Not completed, not hidden, reported at the minimum date.
    CIL_CONSTRUCTOR(public, SocialAchievement, (cilnat::Ref<System::String> id, double percent));
    CIL_CONSTRUCTOR(public, SocialAchievement,
                    (cilnat::Ref<System::String> id, double percent, bool completed, bool hidden, System::DateTime date));

    CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::String>, get_id, ()) { return m_ID; }
    CIL_OVERRIDE_METHOD(public, void, set_id, (cilnat::Ref<System::String> value)) { m_ID = value; }
    CIL_OVERRIDE_METHOD(public, double, get_percentCompleted, ()) { return m_PercentCompleted; }
    CIL_OVERRIDE_METHOD(public, void, set_percentCompleted, (double value)) { m_PercentCompleted = value; }
    CIL_OVERRIDE_METHOD(public, bool, get_completed, ()) { return m_Completed; }
    CIL_OVERRIDE_METHOD(public, bool, get_hidden, ()) { return m_Hidden; }
    CIL_OVERRIDE_METHOD(public, System::DateTime, get_lastReportedDate, ()) { return m_LastReportedDate; }
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::String>, ToString, ());
};

class SocialAchievementDescription : public System::Object, public IAchievementDescription
{
    CIL_CLASS(SocialAchievementDescription, System::Object, IAchievementDescription)
public:
    CIL_FIELD(private, cilnat::Ref<System::String>, m_Title);
    CIL_FIELD(private, cilnat::Ref<Texture2D>, m_Image);
    CIL_FIELD(private, cilnat::Ref<System::String>, m_AchievedDescription);
    CIL_FIELD(private, cilnat::Ref<System::String>, m_UnachievedDescription);
    CIL_FIELD(private, bool, m_Hidden) = false;
    CIL_FIELD(private, int32_t, m_Points) = 0;
    CIL_FIELD(private, cilnat::Ref<System::String>, m_ID);

public:
    SocialAchievementDescription() {}
    CIL_CONSTRUCTOR(public, SocialAchievementDescription,
                    (cilnat::Ref<System::String> id, cilnat::Ref<System::String> title, cilnat::Ref<Texture2D> image,
                     cilnat::Ref<System::String> achievedDescription, cilnat::Ref<System::String> unachievedDescription,
                     bool hidden, int32_t points));

    CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::String>, get_id, ()) { return m_ID; }
    CIL_OVERRIDE_METHOD(public, void, set_id, (cilnat::Ref<System::String> value)) { m_ID = value; }
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::String>, get_title, ()) { return m_Title; }
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<Texture2D>, get_image, ()) { return m_Image; }
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::String>, get_achievedDescription, ()) { return m_AchievedDescription; }
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::String>, get_unachievedDescription, ()) { return m_UnachievedDescription; }
    CIL_OVERRIDE_METHOD(public, bool, get_hidden, ()) { return m_Hidden; }
    CIL_OVERRIDE_METHOD(public, int32_t, get_points, ()) { return m_Points; }
    CIL_METHOD(public, void, SetImage, (cilnat::Ref<Texture2D> image)) { m_Image = image; }
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::String>, ToString, ());
};

class SocialScore : public System::Object, public IScore
{
    CIL_CLASS(SocialScore, System::Object, IScore)
public:
    CIL_FIELD(private, System::DateTime, m_Date);
    CIL_FIELD(private, cilnat::Ref<System::String>, m_FormattedValue);
    CIL_FIELD(private, cilnat::Ref<System::String>, m_UserID);
    CIL_FIELD(private, int32_t, m_Rank) = 0;
    CIL_FIELD(private, cilnat::Ref<System::String>, m_LeaderboardID);
    CIL_FIELD(private, int64_t, m_Value) = 0;

public:
    SocialScore() {}
    // Dated now, no formatted value, the placeholder user, rank -1.
    CIL_CONSTRUCTOR(public, SocialScore, (cilnat::Ref<System::String> leaderboardID, int64_t value));
    CIL_CONSTRUCTOR(public, SocialScore,
                    (cilnat::Ref<System::String> leaderboardID, int64_t value, cilnat::Ref<System::String> userID,
                     System::DateTime date, cilnat::Ref<System::String> formattedValue, int32_t rank));

    CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::String>, get_leaderboardID, ()) { return m_LeaderboardID; }
    CIL_OVERRIDE_METHOD(public, void, set_leaderboardID, (cilnat::Ref<System::String> value)) { m_LeaderboardID = value; }
    CIL_OVERRIDE_METHOD(public, int64_t, get_value, ()) { return m_Value; }
    CIL_OVERRIDE_METHOD(public, void, set_value, (int64_t value)) { m_Value = value; }
    CIL_OVERRIDE_METHOD(public, System::DateTime, get_date, ()) { return m_Date; }
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::String>, get_formattedValue, ()) { return m_FormattedValue; }
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::String>, get_userID, ()) { return m_UserID; }
    CIL_OVERRIDE_METHOD(public, int32_t, get_rank, ()) { return m_Rank; }
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::String>, ToString, ());
};

// The literals the records share with the platform and the leaderboards.
cilnat::Ref<System::String> PlaceholderUserID();
namespace GameCenter
{
// 1970-01-01 00:00:00 (kind unspecified) plus the seconds.
System::DateTime DateFromSeconds(int32_t secondsSince1970);

struct GcAchievementData
{
    CIL_VALUE_TYPE(GcAchievementData)
    CIL_FIELD(public, cilnat::Ref<System::String>, m_Identifier);
    CIL_FIELD(public, double, m_PercentCompleted);
    CIL_FIELD(public, int32_t, m_Completed);
    CIL_FIELD(public, int32_t, m_Hidden);
    CIL_FIELD(public, int32_t, m_LastReportedDate);

    CIL_METHOD(public, cilnat::Ref<SocialAchievement>, ToSocialAchievement, ());

    // Platform invoke: the identifier as UTF-8 text (null for null) made by to-native and freed
    // by cleanup; the way back makes a string of it.
    struct Record
    {
        char* m_Identifier;
        double m_PercentCompleted;
        int32_t m_Completed;
        int32_t m_Hidden;
        int32_t m_LastReportedDate;
    };
    struct Marshal
    {
        static void ToNative(const GcAchievementData& managed, Record& record);
        static void FromNative(const Record& record, GcAchievementData& managed);
        static void Cleanup(Record& record);
    };
};

struct GcAchievementDescriptionData
{
    CIL_VALUE_TYPE(GcAchievementDescriptionData)
    CIL_FIELD(public, cilnat::Ref<System::String>, m_Identifier);
    CIL_FIELD(public, cilnat::Ref<System::String>, m_Title);
    CIL_FIELD(public, cilnat::Ref<Texture2D>, m_Image);
    CIL_FIELD(public, cilnat::Ref<System::String>, m_AchievedDescription);
    CIL_FIELD(public, cilnat::Ref<System::String>, m_UnachievedDescription);
    CIL_FIELD(public, int32_t, m_Hidden);
    CIL_FIELD(public, int32_t, m_Points);

    CIL_METHOD(public, cilnat::Ref<SocialAchievementDescription>, ToSocialAchievementDescription, ());

    // The image reference cannot cross platform invoke; the bridge builds the record in
    // managed memory instead.
    struct Record
    {
        void* m_Image;
    };
    using Marshal = api::FieldMarshalling<&GcAchievementDescriptionData::m_Image, &Record::m_Image>;
};

struct GcScoreData
{
    CIL_VALUE_TYPE(GcScoreData)
    CIL_FIELD(public, cilnat::Ref<System::String>, m_Category);
    CIL_FIELD(public, uint32_t, m_ValueLow);
    CIL_FIELD(public, int32_t, m_ValueHigh);
    CIL_FIELD(public, int32_t, m_Date);
    CIL_FIELD(public, cilnat::Ref<System::String>, m_FormattedValue);
    CIL_FIELD(public, cilnat::Ref<System::String>, m_PlayerID);
    CIL_FIELD(public, int32_t, m_Rank);

    // The 64-bit value is the two halves one after the other, low half first.
    CIL_METHOD(public, cilnat::Ref<SocialScore>, ToSocialScore, ());

    // Platform invoke: the three texts as UTF-8 (null for null) made by to-native and freed by
    // cleanup; the way back makes strings of them.
    struct Record
    {
        char* m_Category;
        uint32_t m_ValueLow;
        int32_t m_ValueHigh;
        int32_t m_Date;
        char* m_FormattedValue;
        char* m_PlayerID;
        int32_t m_Rank;
    };
    struct Marshal
    {
        static void ToNative(const GcScoreData& managed, Record& record);
        static void FromNative(const Record& record, GcScoreData& managed);
        static void Cleanup(Record& record);
    };
};

struct GcUserProfileData
{
    CIL_VALUE_TYPE(GcUserProfileData)
    CIL_FIELD(public, cilnat::Ref<System::String>, userName);
    CIL_FIELD(public, cilnat::Ref<System::String>, userID);
    CIL_FIELD(public, int32_t, isFriend);
    CIL_FIELD(public, cilnat::Ref<Texture2D>, image);

    // Only 1 counts as a friend.
    CIL_METHOD(public, cilnat::Ref<SocialUserProfile>, ToSocialUserProfile, ());
    // array[index] = the profile; an index outside the array logs and stores nothing; a null
    // array raises NullReferenceException.
    CIL_METHOD(public, void, StoreInto, (cilnat::Ref<cilnat::Array<cilnat::Ref<IUserProfile>>> array, int32_t index));

    struct Record
    {
        void* image;
    };
    using Marshal = api::FieldMarshalling<&GcUserProfileData::image, &Record::image>;
};

// New arrays of the records' conversions, in order (a null array raises NullReferenceException).
cilnat::Ref<cilnat::Array<cilnat::Ref<IAchievement>>> ToSocialAchievements(cilnat::Ref<cilnat::Array<GcAchievementData>> records);
cilnat::Ref<cilnat::Array<cilnat::Ref<IScore>>> ToSocialScores(cilnat::Ref<cilnat::Array<GcScoreData>> records);
} // namespace GameCenter
} // namespace TolvaEngine::SocialPlatforms
