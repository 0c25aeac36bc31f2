// The atlas manager: lookups by tag (several matches, dead atlases), queued requests and how
// the managed answers (listened, not listened, raised) leave them, registration binding the
// waiting sprites, and the frame step in its player-loop slot.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/logging/Log.h"
#include "player/loop/PlayerLoopSlots.h"
#include "graphics/sprites/SpriteTestSupport.h"

namespace
{
// Answers per tag (listened unless told otherwise) and notes every tag asked.
class FakeAtlasCalls : public SpriteAtlasManagedCalls
{
public:
    SpriteAtlasRequestResult RequestAtlas(const char* tag, const char* exceptionMessage) override
    {
        // Noted before the answer is looked up, so asked holds the order of all requests,
        // including those that are refused.
        asked.push_back(tag);
        auto it = answers.find(tag);
        const SpriteAtlasRequestResult result = it != answers.end() ? it->second : kSpriteAtlasRequestListened;
        // The message handed in is logged here, on the managed side of the call, so a test that
        // looks for it also proves that the manager passed it along.
        if (result == kSpriteAtlasRequestException)
            LogMessage(exceptionMessage, 0, "", 0, kLogError);
        // Runs while the manager is still inside its update and has not yet seen the answer, which
        // lets a test inspect or change the manager in the middle of the step.
        if (onAsk)
            onAsk(tag);
        return result;
    }
    std::vector<std::string> asked;
    // A tag without an entry counts as listened, so a test fills in just the answers that differ.
    std::map<std::string, SpriteAtlasRequestResult> answers;
    std::function<void(const std::string&)> onAsk;
};

class SpriteAtlasManagerTest : public SpriteFixture
{
protected:
    void SetUp() override
    {
        SpriteFixture::SetUp();
        SetSpriteAtlasManagedCalls(&calls);
    }
    void TearDown() override
    {
        // The fake is a member of the fixture, so it is unregistered before it can go away.
        SetSpriteAtlasManagedCalls(nullptr);
        SpriteFixture::TearDown();
    }

public:
    // This and the members below are public because the lambdas in the case table reach them
    // through a SpriteAtlasManagerTest reference, which protected access would not allow. The
    // atlas made here has its tag but is not registered; tests do that themselves to control the
    // moment.
    SpriteAtlas* MakeAtlas(const char* tag)
    {
        SpriteAtlas* atlas = Make<SpriteAtlas>();
        atlas->SetTag(tag);
        return atlas;
    }
    // The tags are stored in the given order. Tests list them out of alphabetical order on
    // purpose, to show that the manager's order does not depend on it.
    Sprite* MakeTagged(std::initializer_list<const char*> tags)
    {
        Sprite* sprite = MakeSprite(nullptr, Rectf(0, 0, 4, 4), Vector2f(0.5f, 0.5f));
        for (const char* tag : tags)
            sprite->GetAtlasTags().push_back(core::string(tag));
        return sprite;
    }
    SpriteAtlasManager& Manager() { return *GetSpriteAtlasManager(); }
    std::vector<std::string> Requested() const
    {
        std::vector<std::string> out;
        for (const core::string& tag : GetSpriteAtlasManager()->GetRequestedTags())
            out.push_back(tag.c_str());
        return out;
    }

    FakeAtlasCalls calls;
};

struct ManagerCase
{
    const char* what;
    std::function<void(SpriteAtlasManagerTest&)> run;
};
} // namespace

// Each case gets a new manager and a cleared fake, so no tag, waiting sprite or answer carries
// over from the case before.
TEST_F(SpriteAtlasManagerTest, LookupsRequestsAndRegistrations)
{
    const ManagerCase cases[] = {
        {"two tags matching two atlases: a warning naming both, the lower ID used",
         [](SpriteAtlasManagerTest& t) {
             SpriteAtlas* a = t.MakeAtlas("alpha");
             SpriteAtlas* b = t.MakeAtlas("beta");
             t.Manager().Register(a->GetInstanceID());
             t.Manager().Register(b->GetInstanceID());
             Sprite* sprite = t.MakeTagged({"beta", "alpha"});
             // Worked out from the IDs instead of assumed from the order of creation. The sprite
             // lists "beta" first, so the choice cannot come from its tag order either.
             SpriteAtlas* lower = a->GetInstanceID() < b->GetInstanceID() ? a : b;
             SpriteAtlas* higher = lower == a ? b : a;
             LogCapture log;
             EXPECT_EQ(t.Manager().FindAtlasForSprite(sprite->GetInstanceID()), lower);
             EXPECT_TRUE(log.Contains(std::string("Sprite Hero matches more than one atlases (") + lower->GetTag().c_str() + "," +
                                      higher->GetTag().c_str() + ",). Default to first atlas."))
                 << log.Text();
         }},
        {"the only matching atlas destroyed: waits, and the next frame purges before asking",
         [](SpriteAtlasManagerTest& t) {
             SpriteAtlas* atlas = t.MakeAtlas("gone");
             t.Manager().Register(atlas->GetInstanceID());
             // Destroyed without telling the manager, which keeps the dead ID listed under the tag
             // until a purge.
             DestroySingleObject(atlas);
             Sprite* sprite = t.MakeTagged({"gone", "other"});
             // This lookup does more than return null: it marks the purge as needed and queues all
             // of the sprite's tags, including "other", which never had an atlas.
             EXPECT_EQ(t.Manager().FindAtlasForSprite(sprite->GetInstanceID()), nullptr);
             EXPECT_TRUE(t.Manager().IsPurgeNeeded());
             EXPECT_EQ(t.Requested(), (std::vector<std::string>{"gone", "other"}));
             EXPECT_EQ(t.Manager().GetWaitingSpriteCount("gone"), 1u);
             // Checked from inside the request, since after Update it could no longer be told
             // whether the purge came before the asking or after it.
             t.calls.onAsk = [&t](const std::string&) { EXPECT_TRUE(t.Manager().GetAtlasesForTag("gone").empty()); };
             t.Manager().Update();
             EXPECT_FALSE(t.Manager().IsPurgeNeeded());
             EXPECT_EQ(t.calls.asked, (std::vector<std::string>{"gone", "other"}));
             EXPECT_TRUE(t.Requested().empty());
         }},
        {"requests for b, a, b: asked once for a, then once for b",
         [](SpriteAtlasManagerTest& t) {
             Sprite* first = t.MakeTagged({"b", "a"});
             Sprite* second = t.MakeTagged({"b"});
             t.Manager().RequestAtlasForSprite(first->GetInstanceID());
             t.Manager().RequestAtlasForSprite(second->GetInstanceID());
             EXPECT_EQ(t.Manager().GetWaitingSpriteCount("b"), 2u);
             // Goes through the player-loop slot instead of calling Update, so the connection
             // between the two is tested as well.
             GetPlayerLoopSlots().steps[kPlayerLoopSlotSpriteAtlasRequests]();
             EXPECT_EQ(t.calls.asked, (std::vector<std::string>{"a", "b"}));
             EXPECT_FALSE(t.Manager().HasPendingRequests());
         }},
        {"the first tag unanswered: a warning, the second not asked, both stay",
         [](SpriteAtlasManagerTest& t) {
             // Requests go out in alphabetical order, so "a" is asked first although the sprite
             // lists "b" first. Its refusal ends the round before "b" is reached.
             t.calls.answers["a"] = kSpriteAtlasRequestNotListened;
             Sprite* sprite = t.MakeTagged({"b", "a"});
             t.Manager().RequestAtlasForSprite(sprite->GetInstanceID());
             LogCapture log;
             t.Manager().Update();
             EXPECT_TRUE(log.Contains("SpriteAtlasManager.atlasRequested wasn't listened to while a requested.")) << log.Text();
             EXPECT_EQ(t.calls.asked, (std::vector<std::string>{"a"}));
             EXPECT_EQ(t.Requested(), (std::vector<std::string>{"a", "b"}));
             // Pending means that something new was queued since the last step, not that tags are
             // left over. Both tags stay listed while this is false, which keeps an unanswered
             // request from being repeated each frame.
             EXPECT_FALSE(t.Manager().HasPendingRequests());
             t.Manager().Update();
             EXPECT_EQ(t.calls.asked.size(), 1u) << "nothing is asked again until a new tag is queued";
         }},
        {"registering an atlas binds the live waiting sprites and drops the entry",
         [](SpriteAtlasManagerTest& t) {
             Sprite* live = t.MakeTagged({"shared"});
             Sprite* dead = t.MakeTagged({"shared"});
             t.Manager().RequestAtlasForSprite(live->GetInstanceID());
             t.Manager().RequestAtlasForSprite(dead->GetInstanceID());
             // The dead sprite's ID stays in the waiting entry, so the registration has to pass
             // over it and still bind the live one.
             DestroySingleObject(dead);
             SpriteAtlas* atlas = t.MakeAtlas("shared");
             t.Manager().Register(atlas->GetInstanceID());
             EXPECT_EQ(live->GetSpriteAtlas(), atlas->GetInstanceID());
             EXPECT_EQ(t.Manager().GetWaitingSpriteCount("shared"), 0u);
             EXPECT_EQ(t.Requested(), (std::vector<std::string>{"shared"})) << "the requested tags are left as they are";
         }},
        {"registering the same atlas twice lists it once; dead and zero IDs are ignored",
         [](SpriteAtlasManagerTest& t) {
             SpriteAtlas* atlas = t.MakeAtlas("twice");
             t.Manager().Register(atlas->GetInstanceID());
             t.Manager().Register(atlas->GetInstanceID());
             t.Manager().Register(0);
             // This ID belongs to a live object that is a sprite and not an atlas; it is ignored
             // just as zero is.
             t.Manager().Register(t.MakeTagged({})->GetInstanceID());
             EXPECT_EQ(t.Manager().GetAtlasesForTag("twice"), (std::vector<int32_t>{atlas->GetInstanceID()}));
         }},
    };
    for (const ManagerCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        DestroySpriteAtlasManager();
        CreateSpriteAtlasManager();
        // Assigned in place, so the address registered in SetUp stays valid and the new manager
        // uses the cleared fake.
        calls = FakeAtlasCalls();
        c.run(*this);
    }
}

// Only a listened answer removes a tag. The other three leave both tags listed, yet in all four
// the pending mark is cleared.
TEST_F(SpriteAtlasManagerTest, ManagedAnswersLeaveTheRequestsAsTheySay)
{
    struct Case
    {
        const char* what;
        SpriteAtlasRequestResult answer;
        const char* message;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"one listener", kSpriteAtlasRequestListened, nullptr, {}},
        {"no listener", kSpriteAtlasRequestNotListened, "SpriteAtlasManager.atlasRequested wasn't listened to while x requested.",
         {"x", "y"}},
        {"a throwing listener", kSpriteAtlasRequestException,
         "Sprite Atlas : Exception triggering SpriteAtlasManager.atlasRequested callback.", {"x", "y"}},
        {"no scripts", kSpriteAtlasRequestUnavailable, nullptr, {"x", "y"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DestroySpriteAtlasManager();
        CreateSpriteAtlasManager();
        calls = FakeAtlasCalls();
        // Both tags get the same answer and "x" is asked first. The exception text does not name a
        // tag, so a count of one shows that "y" was not asked after the failure.
        calls.answers["x"] = c.answer;
        calls.answers["y"] = c.answer;
        Manager().RequestAtlasForSprite(MakeTagged({"y", "x"})->GetInstanceID());
        LogCapture log;
        Manager().Update();
        EXPECT_EQ(Requested(), c.left);
        EXPECT_FALSE(Manager().HasPendingRequests());
        if (c.message != nullptr)
            EXPECT_EQ(log.Count(c.message), 1u) << log.Text();
        else
            EXPECT_TRUE(log.Lines().empty()) << log.Text();
    }
}

// The listener calls back into the manager during Update, so both the registration and the new
// request change the manager's lists while it is working on a round.
TEST_F(SpriteAtlasManagerTest, AListenerRegisteringWhileAskedBindsAtOnceAndKeepsNewTags)
{
    Sprite* sprite = MakeTagged({"late"});
    Sprite* other = MakeTagged({"later"});
    Manager().RequestAtlasForSprite(sprite->GetInstanceID());
    SpriteAtlas* atlas = MakeAtlas("late");
    calls.onAsk = [&](const std::string& tag) {
        // Guards against registering again, should another tag be asked.
        if (tag != "late")
            return;
        Manager().Register(atlas->GetInstanceID());
        // A tag queued while the listeners run is not lost.
        Manager().RequestAtlasForSprite(other->GetInstanceID());
    };
    Manager().Update();
    // The binding happened inside Register; no further update is needed for it.
    EXPECT_EQ(sprite->GetSpriteAtlas(), atlas->GetInstanceID());
    // "late" was answered and is gone. "later" was queued after the round had begun, so it stays
    // for the next update.
    EXPECT_EQ(Requested(), (std::vector<std::string>{"later"}));
}

// Creating the manager fills the slot and destroying it empties the slot, so the player loop
// cannot call into a manager that no longer exists.
TEST_F(SpriteAtlasManagerTest, TheStepSitsInItsSlotWhileTheManagerLives)
{
    EXPECT_NE(GetPlayerLoopSlots().steps[kPlayerLoopSlotSpriteAtlasRequests], nullptr);
    DestroySpriteAtlasManager();
    EXPECT_EQ(GetSpriteAtlasManager(), nullptr);
    EXPECT_EQ(GetPlayerLoopSlots().steps[kPlayerLoopSlotSpriteAtlasRequests], nullptr);
    // Made again so that the test ends as it began, with a manager in place.
    CreateSpriteAtlasManager();
}
