// The records the platform hands scripts, made from the bridge's value records.
#include <gtest/gtest.h>

#include <functional>

#include "SocialNatives.h"
#include "api/ApiTestSupport.h"
#include "api/social/Leaderboards.h"
#include "api/social/SocialRecords.h"
#include "cilnat/NativeFunction.h"

namespace
{
using cilnat::Array;
using cilnat::Ref;
using System::String;
using namespace TolvaEngine::SocialPlatforms;
using namespace TolvaEngine::SocialPlatforms::GameCenter;

// The record holds the score as two halves, a signed high and an unsigned low, which combine as
// high * 4294967296 + low.
TEST(SocialRecords, AScoreRecordCarriesAnySigned64BitValue)
{
    struct Case
    {
        int32_t high;
        uint32_t low;
        int64_t value;
    };
    // The first row gives -4294967296 + 4294967295 = -1. The second fails if the low half is
    // sign-extended, since that would also give -1. The third shows the carry into the high half,
    // and the last reaches the smallest 64-bit value with a high half of -2147483648.
    const Case cases[] = {{-1, 4294967295u, -1}, {0, 4294967295u, 4294967295LL}, {1, 0, 4294967296LL}, {INT32_MIN, 0, INT64_MIN}};
    for (const Case& c : cases)
    {
        GcScoreData data{};
        data.m_Category = String::New("board");
        data.m_ValueHigh = c.high;
        data.m_ValueLow = c.low;
        data.m_Rank = 3;
        Ref<SocialScore> score = data.ToSocialScore();
        EXPECT_EQ(score->get_value(), c.value) << c.high << " " << c.low;
        EXPECT_EQ(ApiTests::Utf8(score->get_leaderboardID()), "board");
        EXPECT_EQ(score->get_rank(), 3);
    }
}

TEST(SocialRecords, OnlyIsFriendOneMakesAFriendAndEveryProfileIsOffline)
{
    // The values 2 and -1 separate a comparison with one from a plain nonzero test, which would
    // accept both.
    for (int32_t isFriend : {0, 1, 2, -1})
    {
        GcUserProfileData data{};
        data.userName = String::New("Ada");
        data.isFriend = isFriend;
        Ref<SocialUserProfile> profile = data.ToSocialUserProfile();
        EXPECT_EQ(profile->get_isFriend(), isFriend == 1) << isFriend;
        EXPECT_EQ(profile->get_state(), UserState::Offline);
        EXPECT_EQ(ApiTests::Utf8(profile->get_userName()), "Ada");
    }
}

TEST(SocialRecords, AProfilesTextNamesItsStateByTheMember)
{
    GcUserProfileData data{};
    data.userName = String::New("Ada");
    data.userID = String::New("G:7");
    data.isFriend = 1;
    // The text joins id, name, friend flag and state. The flag appears as the managed "True", and
    // the state as its member name instead of its number.
    EXPECT_EQ(ApiTests::Utf8(data.ToSocialUserProfile()->ToString()), "G:7 - Ada - True - Offline");
}

TEST(SocialRecords, DatesCountFrom1970AndANewAchievementReportsTheMinimumDate)
{
    GcAchievementData data{};
    data.m_Identifier = String::New("first");
    data.m_LastReportedDate = 0;
    // Any nonzero value should count as completed, so 2 is used here; isFriend differs, as 2 does
    // not make a friend there.
    data.m_Completed = 2;
    System::DateTime date = data.ToSocialAchievement()->get_lastReportedDate();
    EXPECT_EQ(ApiTests::Utf8(date.ToString("yyyy-MM-dd HH:mm:ss")), "1970-01-01 00:00:00");
    // Unspecified means the date carries no claim of being UTC or local time.
    EXPECT_EQ(date.Kind(), System::DateTimeKind::Unspecified);
    EXPECT_TRUE(data.ToSocialAchievement()->get_completed());
    // One day plus 3600 + 60 + 1 seconds, which lands on 2 January at 01:01:01.
    data.m_LastReportedDate = 86400 + 3661;
    EXPECT_EQ(ApiTests::Utf8(data.ToSocialAchievement()->get_lastReportedDate().ToString("yyyy-MM-dd HH:mm:ss")), "1970-01-02 01:01:01");

    Ref<SocialAchievement> made = cilnat::NewObject<SocialAchievement>(String::New("x"), 50.0);
    // Zero ticks is 0001-01-01, the minimum DateTime. An achievement made by a script therefore
    // differs from a bridge record with zero seconds, which gives 1970.
    EXPECT_EQ(made->get_lastReportedDate().Ticks(), 0);
    EXPECT_FALSE(made->get_completed());
    EXPECT_FALSE(made->get_hidden());
}

TEST(SocialRecords, StoreIntoOutsideTheArrayLogsAndStoresNothing)
{
    // The log is shared by the whole test program, and the check below compares it in full.
    SocialTests::ResetNatives();
    Ref<Array<Ref<IUserProfile>>> profiles = Array<Ref<IUserProfile>>::New(2);
    GcUserProfileData data{};
    data.userID = String::New("G:7");
    // With two slots the valid indexes are 0 and 1, so these are the nearest misses on either
    // side.
    for (int32_t index : {-1, 2})
    {
        data.StoreInto(profiles, index);
        EXPECT_EQ(profiles[0].Object(), nullptr);
        EXPECT_EQ(profiles[1].Object(), nullptr);
    }
    // One line for each bad index; the parentheses select the constructor that makes two copies of
    // the text.
    EXPECT_EQ(SocialTests::GetNatives().log,
              std::vector<std::string>(2, "Failed to store user profile: index out of range"));
    data.StoreInto(profiles, 1);
    ASSERT_NE(profiles[1].Object(), nullptr);
    EXPECT_EQ(ApiTests::Utf8(profiles[1]->get_id()), "G:7");
    // A null array is a different case from a bad index: it raises instead of logging, even though
    // index 0 is in range for a nonempty array.
    EXPECT_EQ(ApiTests::ClassNameOf(ApiTests::CatchManaged([&] { data.StoreInto(nullptr, 0); })), "System.NullReferenceException");
}

TEST(SocialRecords, ANewScoreHasRankMinusOneAndNoFormattedValue)
{
    Ref<SocialScore> score = cilnat::NewObject<SocialScore>(String::New("board"), int64_t(12));
    // A rank of -1 marks a score that has not been given one, whereas a score converted from a
    // bridge record takes the record's rank.
    EXPECT_EQ(score->get_rank(), -1);
    EXPECT_EQ(ApiTests::Utf8(score->get_formattedValue()), "");
    EXPECT_EQ(ApiTests::Utf8(score->get_userID()), "0");
    EXPECT_EQ(score->get_value(), 12);
}

// Each of these types has a field that refers to a managed object, which has no native form, so
// both directions must raise and name that field.
TEST(SocialRecords, RecordsWithAReferenceCannotCrossPlatformInvoke)
{
    GcUserProfileData profile{};
    GcUserProfileData::Record profileRecord{};
    GcAchievementDescriptionData description{};
    GcAchievementDescriptionData::Record descriptionRecord{};
    Ref<GcLeaderboard> board = cilnat::NewObject<GcLeaderboard>();
    GcLeaderboard::Record boardRecord{};
    const struct
    {
        // Wrapping each call delays it until CatchManaged runs it, so the exception is raised
        // where it can be caught. The lambdas capture the locals above by reference.
        std::function<void()> marshal;
        const char* message;
    } kCases[] = {
        {[&] { GcUserProfileData::Marshal::ToNative(profile, profileRecord); },
         "Cannot marshal field 'image' of type 'GcUserProfileData': Reference type field marshaling is not supported."},
        {[&] { GcUserProfileData::Marshal::FromNative(profileRecord, profile); },
         "Cannot marshal field 'image' of type 'GcUserProfileData': Reference type field marshaling is not supported."},
        {[&] { GcAchievementDescriptionData::Marshal::ToNative(description, descriptionRecord); },
         "Cannot marshal field 'm_Image' of type 'GcAchievementDescriptionData': Reference type field marshaling is not supported."},
        {[&] { GcAchievementDescriptionData::Marshal::FromNative(descriptionRecord, description); },
         "Cannot marshal field 'm_Image' of type 'GcAchievementDescriptionData': Reference type field marshaling is not supported."},
        {[&] { GcLeaderboard::Marshal::ToNative(*board.Get(), boardRecord); },
         "Cannot marshal field 'm_GenericLeaderboard' of type 'GcLeaderboard': Reference type field marshaling is not supported."},
        {[&] { GcLeaderboard::Marshal::FromNative(boardRecord, *board.Get()); },
         "Cannot marshal field 'm_GenericLeaderboard' of type 'GcLeaderboard': Reference type field marshaling is not supported."},
    };
    for (const auto& c : kCases)
    {
        System::Exception* raised = ApiTests::CatchManaged(c.marshal);
        EXPECT_EQ(ApiTests::ClassNameOf(raised), "System.Runtime.InteropServices.MarshalDirectiveException") << c.message;
        EXPECT_EQ(ApiTests::MessageOf(raised), c.message);
    }
}

TEST(SocialRecords, RecordsWithTextsCrossPlatformInvokeAsUtf8ThatCleanupFrees)
{
    // The counter may already be above zero, so the checks below compare against this starting
    // value.
    const int64_t textsBefore = cilnat::NativeTextsOutstanding();
    GcScoreData score{};
    score.m_Category = String::New("board");
    score.m_ValueLow = 4294967295u;
    score.m_ValueHigh = -1;
    score.m_Date = 86400;
    // Each accented letter takes two bytes in UTF-8, so these 7 characters become 9 bytes. The
    // text would come out wrong if it were narrowed one byte per character.
    score.m_FormattedValue = String::New("\u00e9l\u00e8ve 1");
    score.m_Rank = 3;   // no player: a null text
    GcScoreData::Record scoreRecord{};
    GcScoreData::Marshal::ToNative(score, scoreRecord);
    EXPECT_STREQ(scoreRecord.m_Category, "board");
    EXPECT_STREQ(scoreRecord.m_FormattedValue, "\xc3\xa9l\xc3\xa8ve 1");
    EXPECT_EQ(scoreRecord.m_PlayerID, nullptr);
    EXPECT_EQ(scoreRecord.m_ValueLow, 4294967295u);
    EXPECT_EQ(scoreRecord.m_ValueHigh, -1);
    EXPECT_EQ(scoreRecord.m_Date, 86400);
    EXPECT_EQ(scoreRecord.m_Rank, 3);
    // Two texts are allocated, category and formatted value; the null player id stays a null
    // pointer and adds nothing.
    EXPECT_EQ(cilnat::NativeTextsOutstanding(), textsBefore + 2);

    GcScoreData scoreBack{};
    GcScoreData::Marshal::FromNative(scoreRecord, scoreBack);
    EXPECT_EQ(ApiTests::Utf8(scoreBack.m_Category), "board");
    EXPECT_EQ(ApiTests::Utf8(scoreBack.m_FormattedValue), "\xc3\xa9l\xc3\xa8ve 1");
    EXPECT_EQ(scoreBack.m_PlayerID.Get(), nullptr);
    // Both halves must survive the round trip: -1 and 4294967295 combine to -1 again.
    EXPECT_EQ(scoreBack.ToSocialScore()->get_value(), -1);
    EXPECT_EQ(scoreBack.m_Rank, 3);
    GcScoreData::Marshal::Cleanup(scoreRecord);
    EXPECT_EQ(cilnat::NativeTextsOutstanding(), textsBefore);

    GcAchievementData achievement{};
    achievement.m_Identifier = String::New("first.win");
    achievement.m_PercentCompleted = 62.5;
    achievement.m_Completed = 0;
    achievement.m_Hidden = 1;
    achievement.m_LastReportedDate = 7;
    GcAchievementData::Record achievementRecord{};
    GcAchievementData::Marshal::ToNative(achievement, achievementRecord);
    EXPECT_STREQ(achievementRecord.m_Identifier, "first.win");
    GcAchievementData achievementBack{};
    GcAchievementData::Marshal::FromNative(achievementRecord, achievementBack);
    EXPECT_EQ(ApiTests::Utf8(achievementBack.m_Identifier), "first.win");
    EXPECT_EQ(achievementBack.m_PercentCompleted, 62.5);
    EXPECT_EQ(achievementBack.m_Hidden, 1);
    EXPECT_EQ(achievementBack.m_LastReportedDate, 7);
    // Cleanup releases the one text made by ToNative and also clears its pointer, which the next
    // check relies on.
    GcAchievementData::Marshal::Cleanup(achievementRecord);
    EXPECT_EQ(achievementRecord.m_Identifier, nullptr);
    EXPECT_EQ(cilnat::NativeTextsOutstanding(), textsBefore);
}
} // namespace
