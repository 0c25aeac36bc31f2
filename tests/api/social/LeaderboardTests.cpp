// Leaderboard records and the GcLeaderboard that carries one load of them.
#include <gtest/gtest.h>

#include "SocialNatives.h"
#include "api/ApiTestSupport.h"
#include "api/social/GameCenterPlatform.h"

namespace
{
using cilnat::Array;
using cilnat::Ref;
using System::String;
using namespace TolvaEngine::SocialPlatforms;
using namespace TolvaEngine::SocialPlatforms::GameCenter;
using SocialTests::GetNatives;


// Builds a signed-in platform for each test, so that leaderboard requests get past the
// authentication check and reach the recording natives.
class LeaderboardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SocialTests::ResetNatives();
        SocialTests::SetSignedIn(true);
        platform = cilnat::NewObject<GameCenterPlatform>();
    }
    // The sign-in state lies outside the fixture, so it is put back for whichever test runs next.
    void TearDown() override { SocialTests::SetSignedIn(false); }
    // Static: the collector scans the data segment, not the heap the fixture lives on.
    static inline Ref<GameCenterPlatform> platform;
};

TEST_F(LeaderboardTest, ANewLeaderboardAsksRanksOneToTenOfEveryoneOverAllTime)
{
    Ref<ILeaderboard> board = platform->NewLeaderboard();
    EXPECT_EQ(board->get_range().from, 1);
    EXPECT_EQ(board->get_range().count, 10);
    EXPECT_EQ(board->get_userScope(), UserScope::Global);
    EXPECT_EQ(board->get_timeScope(), TimeScope::AllTime);
    EXPECT_FALSE(board->get_loading());
    EXPECT_EQ(board->get_scores()->Length(), 0);
    EXPECT_EQ(board->get_maxRange(), 0u);
    // A rank of -1 stands for no score yet; the score object itself exists and can be read without
    // a null check.
    EXPECT_EQ(board->get_localUserScore()->get_rank(), -1);
    EXPECT_EQ(ApiTests::Utf8(board->get_id()), ApiTests::Utf8(board->get_title()));
}

TEST_F(LeaderboardTest, AnEmptyUserFilterSendsNullAndTheLoadingStateFollowsTheFirstLoad)
{
    Ref<SocialLeaderboard> board = cilnat::NewObject<SocialLeaderboard>();
    board->set_id(String::New("top"));
    board->set_range(Range{5, 20});
    board->set_userScope(UserScope::FriendsOnly);
    board->set_timeScope(TimeScope::Today);
    // Asked before any load of this board: the answer is false, and no native call is made to find
    // it out.
    EXPECT_FALSE(platform->IsLeaderboardLoading(Ref<ILeaderboard>(board)));
    EXPECT_TRUE(GetNatives().calls.empty());

    platform->LoadLeaderboardScores(Ref<ILeaderboard>(board), nullptr);
    // Two null names are enough, as the recorded call shows only how many users were sent.
    Ref<Array<Ref<String>>> users = Array<Ref<String>>::New(2);
    board->SetUserFilter(users);
    platform->LoadLeaderboardScores(Ref<ILeaderboard>(board), nullptr);
    ASSERT_EQ(GetNatives().calls.size(), 2u);
    // The text before " LoadScores" tells which native leaderboard was called. It is cut out of
    // the first call because its value is not fixed.
    const std::string first = GetNatives().calls[0].substr(0, GetNatives().calls[0].find(" LoadScores"));
    // After the id come the first rank 5, the count 20, null for the empty filter, 1 for
    // FriendsOnly and 0 for Today.
    EXPECT_EQ(GetNatives().calls[0], first + " LoadScores top 5 20 null 1 0");
    EXPECT_NE(GetNatives().calls[1].find(" LoadScores top 5 20 2 users 1 0"), std::string::npos);
    // Each load gets a native leaderboard of its own, even when the record is the same.
    EXPECT_NE(GetNatives().calls[1].substr(0, first.size()), first);

    GetNatives().calls.clear();
    GetNatives().loading = true;
    EXPECT_TRUE(platform->IsLeaderboardLoading(Ref<ILeaderboard>(board)));
    // Two loads are registered for this record, yet only the first is asked, so the second does
    // not affect the answer.
    EXPECT_EQ(GetNatives().calls, std::vector<std::string>{first + " Loading"});

    // A leaderboard of another kind is refused.
    Ref<System::Object> other = cilnat::NewObject<SocialScore>(String::New("x"), int64_t(0));
    // The cast is reached only because loads are registered; with none, as the next test shows,
    // the same kind of object simply gives false.
    EXPECT_EQ(ApiTests::ClassNameOf(ApiTests::CatchManaged([&] {
                  platform->IsLeaderboardLoading(Ref<ILeaderboard>::FromObject(other.Get()));
              })),
              "System.InvalidCastException");
}

TEST_F(LeaderboardTest, WithNoLoadRegisteredNoLeaderboardIsLoading)
{
    // The class constructor again: the platform's list of loads starts empty.
    GameCenterPlatform::StaticClass()->classConstructor();
    // The natives would answer true if asked, so a false result must come from the empty list.
    GetNatives().loading = true;
    Ref<System::Object> other = cilnat::NewObject<SocialScore>(String::New("x"), int64_t(0));
    struct Case
    {
        const char* what;
        Ref<ILeaderboard> board;
    };
    const Case cases[] = {
        {"a record never loaded", platform->NewLeaderboard()},
        {"a leaderboard of another kind: nothing to walk, nothing cast", Ref<ILeaderboard>::FromObject(other.Get())},
        {"no leaderboard", Ref<ILeaderboard>()},
    };
    for (const Case& c : cases)
    {
        // Starts as true, so the check below passes only if the call really returned false.
        bool loading = true;
        EXPECT_EQ(ApiTests::CatchManaged([&] { loading = platform->IsLeaderboardLoading(c.board); }), nullptr) << c.what;
        EXPECT_FALSE(loading) << c.what;
    }
    EXPECT_TRUE(GetNatives().calls.empty());
}

TEST_F(LeaderboardTest, ResultsLandOnTheStoredLeaderboardOnly)
{
    // Carries no record, so every setter must do nothing, even for a null score array.
    Ref<GcLeaderboard> empty = cilnat::NewObject<GcLeaderboard>();
    empty->SetScores(nullptr);
    empty->SetMaxRange(9);
    empty->SetTitle(String::New("t"));

    Ref<SocialLeaderboard> board = cilnat::NewObject<SocialLeaderboard>();
    Ref<GcLeaderboard> gc = cilnat::NewObject<GcLeaderboard>(board);
    // Matches the very record it was built with; the empty one matches nothing.
    EXPECT_TRUE(gc->Wraps(Ref<ILeaderboard>(board)));
    EXPECT_FALSE(empty->Wraps(Ref<ILeaderboard>(board)));
    Ref<Array<GcScoreData>> scores = Array<GcScoreData>::New(2);
    scores[0].m_Rank = 1;
    scores[1].m_Rank = 2;
    scores[1].m_ValueLow = 300;
    gc->SetScores(scores);
    GcScoreData local{};
    local.m_Rank = 4;
    gc->SetLocalScore(local);
    gc->SetMaxRange(40);
    gc->SetTitle(String::New("Best"));
    ASSERT_EQ(board->get_scores()->Length(), 2);
    EXPECT_EQ(board->get_scores()[1]->get_value(), 300);
    EXPECT_EQ(board->get_localUserScore()->get_rank(), 4);
    EXPECT_EQ(board->get_maxRange(), 40u);
    EXPECT_EQ(ApiTests::Utf8(board->get_title()), "Best");
    // With a record present the scores are converted, so null throws here although the empty
    // leaderboard above accepted it.
    EXPECT_EQ(ApiTests::ClassNameOf(ApiTests::CatchManaged([&] { gc->SetScores(nullptr); })), "System.NullReferenceException");
    // An empty result replaces the two earlier scores instead of leaving them in place.
    gc->SetScores(Array<GcScoreData>::New(0));
    EXPECT_EQ(board->get_scores()->Length(), 0);
}

TEST_F(LeaderboardTest, TheTextFormNamesEveryPart)
{
    Ref<SocialLeaderboard> board = cilnat::NewObject<SocialLeaderboard>();
    // The whole text is compared, so the order of the parts, the quotes and the spacing count too.
    // A new record has no filter, shown as a count of '0'.
    EXPECT_EQ(ApiTests::Utf8(board->ToString()),
              "ID: 'Invalid' Title: 'Invalid' Loading: 'False' Range: [1,10] MaxRange: '0' Scores: '0' UserScope: 'Global' "
              "TimeScope: 'AllTime' UserFilter: '0'");
    // The scopes are named by their members.
    board->set_userScope(UserScope::FriendsOnly);
    board->set_timeScope(TimeScope::Week);
    const std::string text = ApiTests::Utf8(board->ToString());
    EXPECT_NE(text.find("UserScope: 'FriendsOnly' TimeScope: 'Week'"), std::string::npos) << text;
}
} // namespace
