#include "api/social/SocialRecords.h"

#include <string>

#include "api/logging/Debug.h"
#include "cilnat/NativeFunction.h"
#include "cilnat/RuntimeApi.h"
#include "cilnat/System/Number.h"

namespace TolvaEngine::SocialPlatforms
{
using cilnat::Ref;
using System::String;

namespace
{
constexpr const char* kPlaceholderName = "Uninitialized";
constexpr const char* kPlaceholderID = "0";
constexpr const char* kDefaultAchievementID = "unknown";
constexpr const char* kSeparator = " - ";

std::string RecordText(const Ref<String>& s) { return s.Get() != nullptr ? s->ToUtf8() : std::string(); }
std::string RecordText(bool value) { return System::Boolean::ToString(value)->ToUtf8(); }
std::string RecordText(int32_t value) { return System::Int32::ToString(value)->ToUtf8(); }
std::string RecordText(int64_t value) { return System::Int64::ToString(value)->ToUtf8(); }
std::string RecordText(double value) { return System::Double::ToString(value)->ToUtf8(); }
std::string RecordText(const System::DateTime& date) { return date.ToString()->ToUtf8(); }
// An enumeration's default text form is its member's name, as the boxed value gives it.
std::string RecordText(UserState state) { return Ref<System::Object>(state)->ToString()->ToUtf8(); }

// A profile's default image: a new 32 x 32 texture once the engine has textures. Until the
// texture binding is registered a profile has no image rather than failing to exist.
Ref<Texture2D> DefaultProfileImage()
{
    if (RuntimeResolveInternalCall("TolvaEngine.Texture2D::Internal_Create") == nullptr)
        return nullptr;
    return cilnat::NewObject<Texture2D>(32, 32);
}
} // namespace

Ref<String> PlaceholderUserID() { return String::New(kPlaceholderID); }

// ---- Profiles -----------------------------------------------------------------------------

SocialUserProfile::SocialUserProfile()
    : SocialUserProfile(String::New(kPlaceholderName), PlaceholderUserID(), false, UserState::Offline, DefaultProfileImage())
{
}

SocialUserProfile::SocialUserProfile(Ref<String> name, Ref<String> id, bool isFriend, UserState state, Ref<Texture2D> image)
{
    m_UserName = name;
    m_ID = id;
    m_IsFriend = isFriend;
    m_State = state;
    m_Image = image;
}

Ref<String> SocialUserProfile::ToString()
{
    return String::New(RecordText(m_ID) + kSeparator + RecordText(m_UserName) + kSeparator + RecordText(m_IsFriend) + kSeparator +
                       RecordText(m_State));
}

SocialLocalUser::SocialLocalUser() { m_Friends = cilnat::Array<Ref<IUserProfile>>::New(0); }

// ---- Achievements -------------------------------------------------------------------------

SocialAchievement::SocialAchievement() : SocialAchievement(String::New(kDefaultAchievementID), 0.0) {}

SocialAchievement::SocialAchievement(Ref<String> id, double percent)
    : SocialAchievement(id, percent, false, false, System::DateTime::FromTicks(0))
{
}

SocialAchievement::SocialAchievement(Ref<String> id, double percent, bool completed, bool hidden, System::DateTime date)
{
    m_ID = id;
    m_PercentCompleted = percent;
    m_Completed = completed;
    m_Hidden = hidden;
    m_LastReportedDate = date;
}

Ref<String> SocialAchievement::ToString()
{
    return String::New(RecordText(m_ID) + kSeparator + RecordText(m_PercentCompleted) + kSeparator + RecordText(m_Completed) + kSeparator +
                       RecordText(m_Hidden) + kSeparator + RecordText(m_LastReportedDate));
}

SocialAchievementDescription::SocialAchievementDescription(Ref<String> id, Ref<String> title, Ref<Texture2D> image,
                                                           Ref<String> achievedDescription, Ref<String> unachievedDescription,
                                                           bool hidden, int32_t points)
{
    m_ID = id;
    m_Title = title;
    m_Image = image;
    m_AchievedDescription = achievedDescription;
    m_UnachievedDescription = unachievedDescription;
    m_Hidden = hidden;
    m_Points = points;
}

Ref<String> SocialAchievementDescription::ToString()
{
    return String::New(RecordText(m_ID) + kSeparator + RecordText(m_Title) + kSeparator + RecordText(m_AchievedDescription) + kSeparator +
                       RecordText(m_UnachievedDescription) + kSeparator + RecordText(m_Points) + kSeparator + RecordText(m_Hidden));
}

// ---- Scores -------------------------------------------------------------------------------

SocialScore::SocialScore(Ref<String> leaderboardID, int64_t value)
    : SocialScore(leaderboardID, value, PlaceholderUserID(), System::DateTime::Now(), String::Empty(), -1)
{
}

SocialScore::SocialScore(Ref<String> leaderboardID, int64_t value, Ref<String> userID, System::DateTime date,
                         Ref<String> formattedValue, int32_t rank)
{
    m_LeaderboardID = leaderboardID;
    m_Value = value;
    m_UserID = userID;
    m_Date = date;
    m_FormattedValue = formattedValue;
    m_Rank = rank;
}

Ref<String> SocialScore::ToString()
{
    return String::New("Rank: " + RecordText(m_Rank) + " Value: " + RecordText(m_Value) + " Category: " + RecordText(m_LeaderboardID) +
                       " PlayerID: " + RecordText(m_UserID) + " Date: " + RecordText(m_Date));
}

// ---- Records from the bridge --------------------------------------------------------------

namespace GameCenter
{
System::DateTime DateFromSeconds(int32_t secondsSince1970)
{
    return System::DateTime::Create(1970, 1, 1, 0, 0, 0, 0, System::DateTimeKind::Unspecified).AddSeconds(double(secondsSince1970));
}

Ref<SocialAchievement> GcAchievementData::ToSocialAchievement()
{
    return cilnat::NewObject<SocialAchievement>(m_Identifier, m_PercentCompleted, m_Completed != 0, m_Hidden != 0,
                                                DateFromSeconds(m_LastReportedDate));
}

Ref<SocialAchievementDescription> GcAchievementDescriptionData::ToSocialAchievementDescription()
{
    return cilnat::NewObject<SocialAchievementDescription>(m_Identifier, m_Title, m_Image, m_AchievedDescription,
                                                           m_UnachievedDescription, m_Hidden != 0, m_Points);
}

Ref<SocialScore> GcScoreData::ToSocialScore()
{
    const int64_t value = int64_t((uint64_t(uint32_t(m_ValueHigh)) << 32) | uint64_t(m_ValueLow));
    return cilnat::NewObject<SocialScore>(m_Category, value, m_PlayerID, DateFromSeconds(m_Date), m_FormattedValue, m_Rank);
}

Ref<SocialUserProfile> GcUserProfileData::ToSocialUserProfile()
{
    return cilnat::NewObject<SocialUserProfile>(userName, userID, isFriend == 1, UserState::Offline, image);
}

void GcUserProfileData::StoreInto(Ref<cilnat::Array<Ref<IUserProfile>>> array, int32_t index)
{
    if (array.Get() == nullptr)
        cilnat::RaiseNullReferenceException();
    if (index < 0 || index >= array->Length())
    {
        Debug::Log(Ref<System::Object>(String::New("Failed to store user profile: index out of range")));
        return;
    }
    array[index] = Ref<IUserProfile>(ToSocialUserProfile());
}

namespace
{
template<class I, class Record, class Convert>
Ref<cilnat::Array<Ref<I>>> ConvertAll(const Ref<cilnat::Array<Record>>& records, Convert convert)
{
    Ref<cilnat::Array<Ref<I>>> converted = cilnat::Array<Ref<I>>::New(records->Length());
    for (int32_t i = 0; i < records->Length(); ++i)
        converted[i] = Ref<I>(convert(records[i]));
    return converted;
}
} // namespace

Ref<cilnat::Array<Ref<IAchievement>>> ToSocialAchievements(Ref<cilnat::Array<GcAchievementData>> records)
{
    return ConvertAll<IAchievement>(records, [](GcAchievementData& data) { return data.ToSocialAchievement(); });
}

Ref<cilnat::Array<Ref<IScore>>> ToSocialScores(Ref<cilnat::Array<GcScoreData>> records)
{
    return ConvertAll<IScore>(records, [](GcScoreData& data) { return data.ToSocialScore(); });
}
// ---- Platform invoke of the two records with texts --------------------------------------------

namespace
{
Ref<String> StringFromNative(const char* text) { return text != nullptr ? String::New(text) : Ref<String>(); }
} // namespace

void GcAchievementData::Marshal::ToNative(const GcAchievementData& managed, Record& record)
{
    record.m_Identifier = cilnat::NewNativeText(managed.m_Identifier.Get());
    record.m_PercentCompleted = managed.m_PercentCompleted;
    record.m_Completed = managed.m_Completed;
    record.m_Hidden = managed.m_Hidden;
    record.m_LastReportedDate = managed.m_LastReportedDate;
}
void GcAchievementData::Marshal::FromNative(const Record& record, GcAchievementData& managed)
{
    managed.m_Identifier = StringFromNative(record.m_Identifier);
    managed.m_PercentCompleted = record.m_PercentCompleted;
    managed.m_Completed = record.m_Completed;
    managed.m_Hidden = record.m_Hidden;
    managed.m_LastReportedDate = record.m_LastReportedDate;
}
void GcAchievementData::Marshal::Cleanup(Record& record)
{
    cilnat::FreeNativeText(record.m_Identifier);
    record.m_Identifier = nullptr;
}

void GcScoreData::Marshal::ToNative(const GcScoreData& managed, Record& record)
{
    record.m_Category = cilnat::NewNativeText(managed.m_Category.Get());
    record.m_ValueLow = managed.m_ValueLow;
    record.m_ValueHigh = managed.m_ValueHigh;
    record.m_Date = managed.m_Date;
    record.m_FormattedValue = cilnat::NewNativeText(managed.m_FormattedValue.Get());
    record.m_PlayerID = cilnat::NewNativeText(managed.m_PlayerID.Get());
    record.m_Rank = managed.m_Rank;
}
void GcScoreData::Marshal::FromNative(const Record& record, GcScoreData& managed)
{
    managed.m_Category = StringFromNative(record.m_Category);
    managed.m_ValueLow = record.m_ValueLow;
    managed.m_ValueHigh = record.m_ValueHigh;
    managed.m_Date = record.m_Date;
    managed.m_FormattedValue = StringFromNative(record.m_FormattedValue);
    managed.m_PlayerID = StringFromNative(record.m_PlayerID);
    managed.m_Rank = record.m_Rank;
}
void GcScoreData::Marshal::Cleanup(Record& record)
{
    for (char** text : {&record.m_Category, &record.m_FormattedValue, &record.m_PlayerID})
    {
        cilnat::FreeNativeText(*text);
        *text = nullptr;
    }
}
} // namespace GameCenter
} // namespace TolvaEngine::SocialPlatforms
