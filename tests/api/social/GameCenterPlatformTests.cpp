// The Game Center platform over recording natives: authentication, the requests that need an
// authenticated user, and the results the bridge hands back by name.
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
using SocialTests::InvokeByName;

// Tests compare this with the whole log rather than searching for it, so a second log line from
// the same request also fails.
constexpr const char* kNotAuthenticated = "You need to authenticate the local user first";

// What the callbacks received, one line each.
std::vector<std::string>& Answers()
{
    // Built on the first call and shared by every test in the process, which is why SetUp empties
    // it.
    static std::vector<std::string> answers;
    return answers;
}
void Answer(const std::string& line) { Answers().push_back(line); }

// The lambda keeps the pointer, not the text, so the name must outlive the callback; the tests
// pass string literals. RecordFlag("friends") called with true adds "friends 1".
Ref<BoolCallback> RecordFlag(const char* name)
{
    return BoolCallback::New([name](bool value) { Answer(ApiTests::Format("%s %d", name, int(value))); });
}
// The error text goes last in the line, and a null error shows as "<null>", so a success without
// an error under the name "second" reads "second 1 <null>".
Ref<AuthenticateCallback> RecordAuthentication(const char* name)
{
    return AuthenticateCallback::New([name](bool success, Ref<String> error) {
        Answer(ApiTests::Format("%s %d %s", name, int(success), ApiTests::Utf8(error).c_str()));
    });
}
// The generic lambda lets one recorder serve every callback that takes a single array. A null
// array is recorded as -1 and an empty one as 0, so the expected "users 0" also proves that the
// array was not null.
template<class Callback>
Ref<Callback> RecordCount(const char* name)
{
    return Callback::New([name](auto array) { Answer(ApiTests::Format("%s %d", name, array.Get() != nullptr ? array->Length() : -1)); });
}

class GameCenterPlatformTest : public testing::Test
{
protected:
    // Natives, sign-in state and answers go back to a known start before the platform is built, so
    // anything the constructor does is seen against clean records. The constructor runs under
    // CatchManaged so that a managed exception fails the test with its class and message.
    void SetUp() override
    {
        SocialTests::ResetNatives();
        SocialTests::SetSignedIn(false);
        Answers().clear();
        System::Exception* e = ApiTests::CatchManaged([&] { platform = cilnat::NewObject<GameCenterPlatform>(); });
        ASSERT_EQ(e, nullptr) << ApiTests::ClassNameOf(e) << ": " << ApiTests::MessageOf(e);
    }
    // Plays the native side's part by delivering an authentication result to the static wrapper.
    // Arguments follow the convention used throughout these tests: a value is passed by its
    // address, an object by its own pointer. InvokeByName gives back the class name of a thrown
    // exception, or "" when there was none.
    void AnswerAuthentication(int32_t result, const char* error)
    {
        // The argument array holds only a raw pointer, so this Ref keeps the string reachable
        // until the call returns.
        Ref<String> text = error != nullptr ? String::New(error) : nullptr;
        void* args[] = {&result, text.Get()};
        EXPECT_EQ(InvokeByName(GameCenterPlatform::StaticClass(), "AuthenticateCallbackWrapper", nullptr, args), "");
    }
    // Static: the collector scans the data segment, not the heap the fixture lives on.
    static inline Ref<GameCenterPlatform> platform;
};

TEST_F(GameCenterPlatformTest, TheLocalUserStartsAsThePlaceholderAndFillsOnceSignedIn)
{
    Ref<SocialLocalUser> fresh = cilnat::NewObject<SocialLocalUser>();
    EXPECT_EQ(ApiTests::Utf8(fresh->get_id()), "0");
    EXPECT_EQ(ApiTests::Utf8(fresh->get_userName()), "Uninitialized");
    EXPECT_FALSE(fresh->get_authenticated());
    EXPECT_EQ(fresh->get_friends()->Length(), 0);
    // No texture subsystem yet: no default image.
    EXPECT_EQ(fresh->get_image().Get(), nullptr);

    // The property hands out an interface, while the setters used below belong to the concrete
    // record, hence the cast. The same object is checked again after signing in, which shows that
    // the record is filled in place and not replaced.
    Ref<SocialLocalUser> record = cilnat::Cast<SocialLocalUser>(Ref<System::Object>::FromObject(platform->get_localUser().Object()));
    EXPECT_FALSE(record->get_authenticated());
    // An earlier test may have filled this record, as the platform's state outlives a fixture.
    // Putting the id back to "0" makes it count as a placeholder again, which the fill below
    // depends on.
    record->SetUserID(String::New("0"));
    GetNatives().authenticated = true;
    // Signed in elsewhere: the first access fills the placeholder record, later ones leave it.
    EXPECT_TRUE(platform->get_localUser()->get_authenticated());
    EXPECT_EQ(ApiTests::Utf8(record->get_id()), "G:1");
    EXPECT_EQ(ApiTests::Utf8(record->get_userName()), "Ada");
    // A marker: if a later access filled the record again, the name would go back to "Ada".
    record->SetUserName(String::New("kept"));
    platform->get_localUser();
    EXPECT_EQ(ApiTests::Utf8(record->get_userName()), "kept");
}

TEST_F(GameCenterPlatformTest, WithoutTheServiceAuthenticationCallsBackWithNotSupported)
{
    // Both overloads are tried while signed out. The natives answer within the call here, so the
    // results can be checked straight away.
    platform->Authenticate(platform->get_localUser(), RecordAuthentication("two"));
    platform->Authenticate(platform->get_localUser(), RecordFlag("one"));
    // The two-argument callback receives the reason, while the flag-only form drops it and reports
    // just the failure.
    EXPECT_EQ(Answers(), (std::vector<std::string>{"two 0 GameCenter is not supported", "one 0"}));
    // Authentication is not held back by the check for a signed-in user that stops the other
    // requests, so both attempts reach the binding.
    EXPECT_EQ(GetNatives().calls, (std::vector<std::string>{"Authenticate", "Authenticate"}));
    EXPECT_FALSE(platform->get_localUser()->get_authenticated());
}

TEST_F(GameCenterPlatformTest, AnAnswerThatComesLaterReachesOnlyTheLastCallbackOnce)
{
    // From here the natives only take the request, and the test delivers each result itself
    // through AnswerAuthentication.
    GetNatives().answerAuthenticationLater = true;
    platform->Authenticate(platform->get_localUser(), RecordAuthentication("first"));
    // One callback is stored at a time, so this attempt replaces "first", which then never hears
    // of a result.
    platform->Authenticate(platform->get_localUser(), RecordAuthentication("second"));
    EXPECT_TRUE(Answers().empty());
    GetNatives().authenticated = true;
    AnswerAuthentication(1, nullptr);
    // The first answer used up the stored callback, so this repeat finds nobody to tell and must
    // pass without an exception.
    AnswerAuthentication(1, nullptr);
    EXPECT_EQ(Answers(), (std::vector<std::string>{"second 1 <null>"}));
    EXPECT_TRUE(platform->get_localUser()->get_authenticated());

    // The one-argument form gets the flag only.
    platform->Authenticate(platform->get_localUser(), RecordFlag("flag"));
    GetNatives().authenticated = false;
    AnswerAuthentication(0, "The player cancelled");
    EXPECT_EQ(Answers().back(), "flag 0");
    EXPECT_FALSE(platform->get_localUser()->get_authenticated());

    // A callback that signs in again keeps the callback it gave for the new attempt.
    platform->Authenticate(platform->get_localUser(), AuthenticateCallback::New([](bool success, Ref<String>) {
        // The platform is a static member, so this lambda can use it without capturing anything.
        Answer(ApiTests::Format("retry %d", int(success)));
        platform->Authenticate(platform->get_localUser(), RecordAuthentication("again"));
    }));
    // The order inside the wrapper matters here: the stored callback has to be taken out before it
    // is called. If it were cleared afterwards, the "again" callback registered during the call
    // would be lost with it.
    AnswerAuthentication(0, "The player cancelled");
    GetNatives().authenticated = true;
    AnswerAuthentication(1, nullptr);
    // By now "again" has been called and dropped. Were it still stored, the last two lines would
    // both be "again 1 <null>" and the check below would fail.
    AnswerAuthentication(1, nullptr);
    EXPECT_EQ(std::vector<std::string>(Answers().end() - 2, Answers().end()), (std::vector<std::string>{"retry 0", "again 1 <null>"}));
}

// Runs every kind of request signed out and expects the same refusal from each: one log line, an
// immediate failure or empty answer, and no call to a binding.
TEST_F(GameCenterPlatformTest, EveryRequestWithoutAnAuthenticatedUserLogsOnceAndAnswersAtOnce)
{
    struct Case
    {
        const char* name;
        std::function<void(GameCenterPlatform&)> request;
        const char* answer; // null: nothing to answer
    };
    // Array callbacks are expected to get an empty array, recorded as 0; a null one would show as
    // -1. The loading case has no callback, so it records its return value instead.
    const Case cases[] = {
        {"friends", [](GameCenterPlatform& p) { p.LoadFriends(p.get_localUser(), RecordFlag("friends")); }, "friends 0"},
        {"descriptions", [](GameCenterPlatform& p) { p.LoadAchievementDescriptions(RecordCount<DescriptionsCallback>("descriptions")); },
         "descriptions 0"},
        {"achievements", [](GameCenterPlatform& p) { p.LoadAchievements(RecordCount<AchievementsCallback>("achievements")); },
         "achievements 0"},
        {"progress", [](GameCenterPlatform& p) { p.ReportProgress(String::New("a"), 50.0, RecordFlag("progress")); }, "progress 0"},
        {"score", [](GameCenterPlatform& p) { p.ReportScore(10, String::New("b"), RecordFlag("score")); }, "score 0"},
        {"scores", [](GameCenterPlatform& p) { p.LoadScores(String::New("b"), RecordCount<ScoresCallback>("scores")); }, "scores 0"},
        {"users", [](GameCenterPlatform& p) { p.LoadUsers(Array<Ref<String>>::New(1), RecordCount<ProfilesCallback>("users")); },
         "users 0"},
        {"board", [](GameCenterPlatform& p) { p.LoadLeaderboardScores(p.NewLeaderboard(), RecordFlag("board")); }, "board 0"},
        {"loading", [](GameCenterPlatform& p) { Answer(ApiTests::Format("loading %d", int(p.IsLeaderboardLoading(p.NewLeaderboard())))); },
         "loading 0"},
        {"achievements view", [](GameCenterPlatform& p) { p.ShowAchievementsUI(); }, nullptr},
        {"leaderboards view", [](GameCenterPlatform& p) { p.ShowLeaderboardUI(); }, nullptr},
    };
    for (const Case& c : cases)
    {
        // The log, the calls and the answers are compared as whole lists, so leftovers from the
        // case before would break the next one.
        SocialTests::ResetNatives();
        Answers().clear();
        c.request(*platform.Get());
        EXPECT_EQ(GetNatives().log, std::vector<std::string>{kNotAuthenticated}) << c.name;
        EXPECT_EQ(Answers(), c.answer != nullptr ? std::vector<std::string>{c.answer} : std::vector<std::string>()) << c.name;
        // The check has to come before the binding: a refused request must leave no trace on the
        // native side.
        EXPECT_TRUE(GetNatives().calls.empty()) << c.name;
    }
    // Without a callback the request still only logs.
    SocialTests::ResetNatives();
    // The refusal path must test for a null callback before answering, or this call would throw
    // instead of just logging.
    platform->LoadFriends(platform->get_localUser(), nullptr);
    EXPECT_EQ(GetNatives().log, std::vector<std::string>{kNotAuthenticated});
}

TEST_F(GameCenterPlatformTest, AnAuthenticatedUsersRequestsReachTheBindings)
{
    SocialTests::SetSignedIn(true);
    // The only request here with a callback. The natives merely record it, so no answer arrives
    // and Answers() stays empty to the end of the test.
    platform->LoadFriends(platform->get_localUser(), RecordFlag("friends"));
    // A null callback does not cancel a request; it is handed on, and the native side records it
    // as "null".
    platform->LoadAchievementDescriptions(nullptr);
    platform->ReportProgress(String::New("a"), 12.5, nullptr);
    platform->ReportScore(-5, String::New("b"), nullptr);
    platform->LoadScores(String::New("b"), nullptr);
    // The three entries are left null, as only the length shows up in the recorded call,
    // "LoadUsers 3".
    platform->LoadUsers(Array<Ref<String>>::New(3), nullptr);
    platform->LoadAchievements(nullptr);
    platform->ShowAchievementsUI();
    platform->ShowLeaderboardUI();
    GameCenterPlatform::ShowDefaultAchievementBanner(true);
    GameCenterPlatform::ShowSpecificLeaderboardUI(String::New("b"), TimeScope::Week);
    // One list checks both the arguments and the order of the calls. Scalars arrive unchanged,
    // including the negative score -5, true is recorded as 1, and TimeScope::Week also as 1.
    EXPECT_EQ(GetNatives().calls, (std::vector<std::string>{"LoadFriends callback", "LoadAchievementDescriptions null",
                                                            "ReportProgress a 12.5", "ReportScore -5 b", "LoadScores b",
                                                            "LoadUsers 3", "LoadAchievements null", "ShowAchievementsUI",
                                                            "ShowLeaderboardUI", "ShowDefaultAchievementBanner 1",
                                                            "ShowSpecificLeaderboardUI b 1"}));
    EXPECT_TRUE(GetNatives().log.empty());
    EXPECT_TRUE(Answers().empty());
}

TEST_F(GameCenterPlatformTest, NoFriendsDeliversAnEmptyFriendsArrayAndTrue)
{
    SocialTests::SetSignedIn(true);
    // Zero friends must still give an array, so that callers can read its length without a null
    // check.
    int32_t count = 0;
    void* clear[] = {&count};
    EXPECT_EQ(InvokeByName(GameCenterPlatform::StaticClass(), "ClearFriends", nullptr, clear), "");
    Ref<BoolCallback> callback = RecordFlag("friends");
    // The wrapper takes the result as an integer, and 1 becomes true in the callback, giving
    // "friends 1".
    int32_t result = 1;
    void* trigger[] = {callback.Get(), &result};
    EXPECT_EQ(InvokeByName(GameCenterPlatform::StaticClass(), "TriggerFriendsCallbackWrapper", nullptr, trigger), "");
    EXPECT_EQ(Answers(), std::vector<std::string>{"friends 1"});
    Ref<Array<Ref<IUserProfile>>> friends = platform->get_localUser()->get_friends();
    // Stops here on a null array, because the next line would dereference it.
    ASSERT_NE(friends.Get(), nullptr);
    EXPECT_EQ(friends->Length(), 0);
}

TEST_F(GameCenterPlatformTest, FriendsFillInPlaceAndImagesOutsideTheArrayAreLogged)
{
    // Makes room for two friends at indexes 0 and 1. Only index 1 is filled below, so entry 0
    // stays null for the later step.
    int32_t two = 2;
    void* clear[] = {&two};
    InvokeByName(GameCenterPlatform::StaticClass(), "ClearFriends", nullptr, clear);
    GcUserProfileData data{};
    data.userName = String::New("Bo");
    data.isFriend = 1;
    int32_t index = 1;
    void* set[] = {&data, &index};
    EXPECT_EQ(InvokeByName(GameCenterPlatform::StaticClass(), "SetFriends", nullptr, set), "");
    // Index 2 is the first one past an array of two. It is meant to end in log lines and a normal
    // return, with no exception.
    int32_t outside = 2;
    void* image[] = {nullptr, &outside};
    EXPECT_EQ(InvokeByName(GameCenterPlatform::StaticClass(), "SetFriendImage", nullptr, image), "");
    EXPECT_EQ(GetNatives().log, (std::vector<std::string>{"Failed to set user image: index out of range", "The user image was not set"}));
    // An entry never set is null.
    int32_t empty = 0;
    // Index 0 passes the range check, so nothing stops the call before it uses the null entry, and
    // a NullReferenceException results.
    void* nullEntry[] = {nullptr, &empty};
    EXPECT_EQ(InvokeByName(GameCenterPlatform::StaticClass(), "SetFriendImage", nullptr, nullEntry), "System.NullReferenceException");
    int32_t result = 1;
    // The callback is null this time; the friends must still be found on the local user
    // afterwards.
    void* trigger[] = {nullptr, &result};
    InvokeByName(GameCenterPlatform::StaticClass(), "TriggerFriendsCallbackWrapper", nullptr, trigger);
    Ref<Array<Ref<IUserProfile>>> friends = platform->get_localUser()->get_friends();
    ASSERT_EQ(friends->Length(), 2);
    EXPECT_EQ(ApiTests::Utf8(friends[1]->get_userName()), "Bo");
    EXPECT_TRUE(friends[1]->get_isFriend());
}

TEST_F(GameCenterPlatformTest, TheResetCallbackStaysForEveryLaterTrigger)
{
    bool flag = true;
    // The array holds the address of the flag, so changing the variable later changes what the
    // next trigger passes.
    void* args[] = {&flag};
    // With no callback stored yet, the trigger must do nothing; an answer from it would show up as
    // an extra line in the final list.
    EXPECT_EQ(InvokeByName(GameCenterPlatform::StaticClass(), "TriggerResetAchievementCallback", nullptr, args), "");
    GameCenterPlatform::ResetAllAchievements(RecordFlag("reset"));
    InvokeByName(GameCenterPlatform::StaticClass(), "TriggerResetAchievementCallback", nullptr, args);
    flag = false;
    InvokeByName(GameCenterPlatform::StaticClass(), "TriggerResetAchievementCallback", nullptr, args);
    // Two answers from one registration: unlike the authentication callback, this one is not
    // dropped after its first use.
    EXPECT_EQ(Answers(), (std::vector<std::string>{"reset 1", "reset 0"}));
    // The triggers come from the native side, so only the request itself counts as a call.
    EXPECT_EQ(GetNatives().calls, std::vector<std::string>{"ResetAllAchievements"});
}

TEST_F(GameCenterPlatformTest, DescriptionsOfTheSameCountReuseTheArrayAndEmptyResultsAreLogged)
{
    int32_t two = 2;
    void* clear[] = {&two};
    InvokeByName(GameCenterPlatform::StaticClass(), "ClearAchievementDescriptions", nullptr, clear);
    GcAchievementDescriptionData data{};
    data.m_Identifier = String::New("d");
    data.m_Points = 5;
    int32_t index = 0;
    void* set[] = {&data, &index};
    EXPECT_EQ(InvokeByName(GameCenterPlatform::StaticClass(), "SetAchievementDescription", nullptr, set), "");
    // The argument array points at this variable, so the same arguments now name index 2, one past
    // the end. Setting a description there throws, whereas setting an image out of range only
    // logs.
    index = 2;
    EXPECT_EQ(InvokeByName(GameCenterPlatform::StaticClass(), "SetAchievementDescription", nullptr, set), "System.IndexOutOfRangeException");
    Ref<Array<Ref<IAchievementDescription>>> seen;
    // The callback stores the array it is given instead of its length, so the test can compare
    // identity across triggers. The named Ref keeps the callback reachable while the arguments
    // hold a raw pointer to it.
    Ref<DescriptionsCallback> keep = DescriptionsCallback::New([&seen](Ref<Array<Ref<IAchievementDescription>>> a) { seen = a; });
    void* trigger[] = {keep.Get()};
    InvokeByName(GameCenterPlatform::StaticClass(), "TriggerAchievementDescriptionCallback", nullptr, trigger);
    ASSERT_NE(seen.Get(), nullptr);
    // Holding the first array keeps it alive, so an equal pointer later means the same array and
    // not a new one at a reused address.
    Ref<Array<Ref<IAchievementDescription>>> first = seen;
    EXPECT_EQ(first[0]->get_points(), 5);
    InvokeByName(GameCenterPlatform::StaticClass(), "ClearAchievementDescriptions", nullptr, clear);
    InvokeByName(GameCenterPlatform::StaticClass(), "TriggerAchievementDescriptionCallback", nullptr, trigger);
    EXPECT_EQ(seen.Get(), first.Get());
    // Results that hold entries log nothing; only the empty result below does.
    EXPECT_TRUE(GetNatives().log.empty());

    int32_t none = 0;
    void* clearAll[] = {&none};
    InvokeByName(GameCenterPlatform::StaticClass(), "ClearAchievementDescriptions", nullptr, clearAll);
    InvokeByName(GameCenterPlatform::StaticClass(), "TriggerAchievementDescriptionCallback", nullptr, trigger);
    // The callback still runs for an empty result and gets an array of length 0, next to the log
    // line.
    EXPECT_EQ(seen->Length(), 0);
    EXPECT_EQ(GetNatives().log, std::vector<std::string>{"No achievement descriptions returned"});
}

TEST_F(GameCenterPlatformTest, AchievementsAndScoresConvertEveryRecordInOrder)
{
    Ref<Array<GcAchievementData>> achievements = Array<GcAchievementData>::New(2);
    achievements[0].m_Identifier = String::New("a");
    achievements[1].m_Identifier = String::New("b");
    // Only the second record gets a percentage, so reading 100 at index 1 shows that the records
    // kept their order.
    achievements[1].m_PercentCompleted = 100.0;
    Ref<Array<Ref<IAchievement>>> got;
    Ref<AchievementsCallback> callback = AchievementsCallback::New([&got](Ref<Array<Ref<IAchievement>>> a) { got = a; });
    void* args[] = {callback.Get(), achievements.Get()};
    EXPECT_EQ(InvokeByName(GameCenterPlatform::StaticClass(), "AchievementCallbackWrapper", nullptr, args), "");
    ASSERT_EQ(got->Length(), 2);
    EXPECT_EQ(ApiTests::Utf8(got[1]->get_id()), "b");
    EXPECT_EQ(got[1]->get_percentCompleted(), 100.0);

    Ref<Array<GcScoreData>> scores = Array<GcScoreData>::New(1);
    // The other fields stay zero, so the converted value is exactly the low part, 7.
    scores[0].m_ValueLow = 7;
    Ref<Array<Ref<IScore>>> scored;
    Ref<ScoresCallback> scoresCallback = ScoresCallback::New([&scored](Ref<Array<Ref<IScore>>> a) { scored = a; });
    void* scoreArgs[] = {scoresCallback.Get(), scores.Get()};
    EXPECT_EQ(InvokeByName(GameCenterPlatform::StaticClass(), "ScoreLoaderCallbackWrapper", nullptr, scoreArgs), "");
    ASSERT_EQ(scored->Length(), 1);
    EXPECT_EQ(scored[0]->get_value(), 7);

    void* empty[] = {callback.Get(), Array<GcAchievementData>::New(0).Get()};
    InvokeByName(GameCenterPlatform::StaticClass(), "AchievementCallbackWrapper", nullptr, empty);
    // An empty result replaces the earlier array of two, proving that the callback was called
    // again.
    EXPECT_EQ(got->Length(), 0);
    // The list covers the whole test, so it also shows that neither of the two filled results
    // logged anything.
    EXPECT_EQ(GetNatives().log, std::vector<std::string>{"No achievements returned"});
}

TEST_F(GameCenterPlatformTest, UsersFillByIndexAndReachTheirCallback)
{
    int32_t two = 2;
    void* clear[] = {&two};
    EXPECT_EQ(InvokeByName(GameCenterPlatform::StaticClass(), "ClearUsers", nullptr, clear), "");
    GcUserProfileData data{};
    data.userName = String::New("Cy");
    int32_t index = 1;
    void* set[] = {&data, &index};
    EXPECT_EQ(InvokeByName(GameCenterPlatform::StaticClass(), "SetUser", nullptr, set), "");
    // The valid indexes are 0 and 1, so these two values sit just outside each end. A check of the
    // upper bound alone would let -1 through.
    for (int32_t outside : {-1, 2})
    {
        GetNatives().log.clear();
        void* image[] = {nullptr, &outside};
        EXPECT_EQ(InvokeByName(GameCenterPlatform::StaticClass(), "SetUserImage", nullptr, image), "") << outside;
        EXPECT_EQ(GetNatives().log, (std::vector<std::string>{"Failed to set user image: index out of range", "The user image was not set"}))
            << outside;
    }
    Ref<Array<Ref<IUserProfile>>> seen;
    Ref<ProfilesCallback> keep = ProfilesCallback::New([&seen](Ref<Array<Ref<IUserProfile>>> a) { seen = a; });
    void* trigger[] = {keep.Get()};
    EXPECT_EQ(InvokeByName(GameCenterPlatform::StaticClass(), "TriggerUsersCallbackWrapper", nullptr, trigger), "");
    ASSERT_NE(seen.Get(), nullptr);
    ASSERT_EQ(seen->Length(), 2);
    // The gap at index 0 is passed on as null instead of being left out, so a callback must allow
    // for null entries.
    EXPECT_TRUE(seen[0] == nullptr);
    EXPECT_EQ(ApiTests::Utf8(seen[1]->get_userName()), "Cy");
    // The same count keeps the array and its entries; another count starts afresh.
    Ref<Array<Ref<IUserProfile>>> first = seen;
    InvokeByName(GameCenterPlatform::StaticClass(), "ClearUsers", nullptr, clear);
    InvokeByName(GameCenterPlatform::StaticClass(), "TriggerUsersCallbackWrapper", nullptr, trigger);
    EXPECT_EQ(seen.Get(), first.Get());
    EXPECT_EQ(ApiTests::Utf8(seen[1]->get_userName()), "Cy");
    int32_t three = 3;
    void* clearThree[] = {&three};
    InvokeByName(GameCenterPlatform::StaticClass(), "ClearUsers", nullptr, clearThree);
    InvokeByName(GameCenterPlatform::StaticClass(), "TriggerUsersCallbackWrapper", nullptr, trigger);
    ASSERT_EQ(seen->Length(), 3);
    // With a count of three the array is new: "Cy", kept at index 1 through the equal count, is
    // gone.
    EXPECT_TRUE(seen[1] == nullptr);
    // Users are not the local user's friends (the platform's state lives for the process).
    EXPECT_NE(platform->get_localUser()->get_friends().Get(), seen.Get());
    void* noCallback[] = {nullptr};
    EXPECT_EQ(InvokeByName(GameCenterPlatform::StaticClass(), "TriggerUsersCallbackWrapper", nullptr, noCallback), "");
}

TEST_F(GameCenterPlatformTest, ADescriptionImageOutsideTheDescriptionsIsLoggedAndIgnored)
{
    int32_t one = 1;
    void* clear[] = {&one};
    InvokeByName(GameCenterPlatform::StaticClass(), "ClearAchievementDescriptions", nullptr, clear);
    // With one description only index 0 is valid, so both neighbours are tried. The call logs one
    // line here, where a user image out of range logs two.
    for (int32_t outside : {-1, 1})
    {
        GetNatives().log.clear();
        void* image[] = {nullptr, &outside};
        EXPECT_EQ(InvokeByName(GameCenterPlatform::StaticClass(), "SetAchievementDescriptionImage", nullptr, image), "") << outside;
        EXPECT_EQ(GetNatives().log, std::vector<std::string>{"Achievement description number out of range"}) << outside;
    }
}

TEST_F(GameCenterPlatformTest, ReportAndLeaderboardResultsPassTheirFlagToAPresentCallback)
{
    // The three wrappers take the same arguments, a callback and a flag, so one loop can cover
    // them by name.
    for (const char* wrapper : {"ProgressCallbackWrapper", "ScoreCallbackWrapper", "LeaderboardCallbackWrapper"})
    {
        // Both values are tried, so a wrapper that passed on a constant would fail.
        for (bool success : {true, false})
        {
            Answers().clear();
            Ref<BoolCallback> callback = RecordFlag(wrapper);
            void* args[] = {callback.Get(), &success};
            EXPECT_EQ(InvokeByName(GameCenterPlatform::StaticClass(), wrapper, nullptr, args), "") << wrapper;
            EXPECT_EQ(Answers(), std::vector<std::string>{ApiTests::Format("%s %d", wrapper, int(success))});
        }
        Answers().clear();
        bool success = true;
        // A request may have been made without a callback, so each wrapper has to accept null and
        // stay silent.
        void* none[] = {nullptr, &success};
        EXPECT_EQ(InvokeByName(GameCenterPlatform::StaticClass(), wrapper, nullptr, none), "") << wrapper;
        EXPECT_TRUE(Answers().empty()) << wrapper;
    }
}
} // namespace
