/*
 * Checks how life-cycle and view notices travel from the process-wide notification center to
 * plug-in delegates and listeners. A listener names the notices it answers in a bit mask, and
 * registration subscribes it to just those. For render plug-ins registration happens in
 * MainDisplayInited, and the array delegate both passes calls on to its members and observes for
 * itself. The recording classes below note what reaches them, so the tests can compare contents
 * and order. Since the center outlives each test, whatever was registered has to be removed or
 * freed before the test ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apple/ApplicationNotifications.h"
#include "apple/NotificationCenter.h"
#include "shell/plugins/RenderPluginDelegate.h"
#include "shell/plugins/ViewControllerListener.h"

namespace
{
// Shared by all recording plug-ins, so that the order between them shows up in one list. A test
// that reads it clears it first.
std::vector<std::string> gHeard;

// The mask comes in through the constructor, so one class can play plug-ins that answer different
// notices. A handler being overridden does not subscribe it; only the bit in the mask does.
class RecordingPlugin : public RenderPluginDelegate
{
public:
    RecordingPlugin(std::string name, uint32_t answered) : m_Name(std::move(name)), m_Answered(answered) {}
    uint32_t AnsweredLifeCycleEvents() const override { return m_Answered; }
    void DidBecomeActive(const Notification&) override { gHeard.push_back(m_Name + " active"); }
    void WillTerminate(const Notification&) override { gHeard.push_back(m_Name + " terminate"); }
    void OnFrameResolved() override { gHeard.push_back(m_Name + " frame"); }
    void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override
    {
        // Tells whether the pointer was null, because the array must pass a null on to its members
        // instead of dropping the call.
        gHeard.push_back(m_Name + (params != nullptr ? " before" : " before null"));
    }

private:
    std::string m_Name;
    uint32_t m_Answered;
};

// Observers are known by their listener address.
const void* AsListener(LifeCycleListener* listener) { return listener; }

void PostLifeCycle()
{
    for (const char* name : {kUIApplicationDidFinishLaunchingNotification, kUIApplicationDidBecomeActiveNotification,
                             kUIApplicationWillTerminateNotification})
        NotificationCenter::GetDefault().Post(name);
}
} // namespace

TEST(RenderPluginDelegate, AnEmptyArrayDelegateStillObservesWhatItAnswers)
{
    Retained<RenderPluginArrayDelegate> array = MakeRetained<RenderPluginArrayDelegate>();
    // This call starts the observing, and a null surface does not prevent it.
    array->MainDisplayInited(nullptr);
    NotificationCenter& center = NotificationCenter::GetDefault();
    EXPECT_TRUE(center.IsObserving(AsListener(array.Get()), kUIApplicationDidBecomeActiveNotification));
    EXPECT_TRUE(center.IsObserving(AsListener(array.Get()), kUIApplicationWillResignActiveNotification));
    EXPECT_TRUE(center.IsObserving(AsListener(array.Get()), kUIApplicationDidEnterBackgroundNotification));
    EXPECT_TRUE(center.IsObserving(AsListener(array.Get()), kUIApplicationWillEnterForegroundNotification));
    EXPECT_TRUE(center.IsObserving(AsListener(array.Get()), kUIApplicationWillTerminateNotification));
    // The launch notice is the one life-cycle notice tested here that the array does not answer.
    EXPECT_FALSE(center.IsObserving(AsListener(array.Get()), kUIApplicationDidFinishLaunchingNotification));
    PostLifeCycle(); // nothing to forward to
    // The address is taken while the object is alive, and afterwards serves only as a key for the
    // lookup; nothing is read through it.
    const void* address = AsListener(array.Get());
    // This drops the only reference, so the delegate is destroyed here.
    array = nullptr;
    EXPECT_FALSE(center.IsObserving(address, kUIApplicationDidBecomeActiveNotification)) << "a freed delegate stops observing";
}

TEST(RenderPluginDelegate, ArrayForwardsInOrderToThoseThatAnswer)
{
    gHeard.clear();
    Retained<RecordingPlugin> first = MakeRetained<RecordingPlugin>("first", LifeCycleListener::kDidBecomeActive);
    Retained<RecordingPlugin> second = MakeRetained<RecordingPlugin>("second", LifeCycleListener::kDidBecomeActive | LifeCycleListener::kWillTerminate);
    Retained<RenderPluginArrayDelegate> array = MakeRetained<RenderPluginArrayDelegate>();
    array->SetDelegateArray({first, second});

    array->OnFrameResolved();
    array->OnBeforeMainDisplaySurfaceRecreate(nullptr);
    // Each call reaches every member, in array order, before the next call begins.
    EXPECT_EQ(gHeard, (std::vector<std::string>{"first frame", "second frame", "first before null", "second before null"}));

    // Before the display exists nobody observes; after it, each delegate observes what it
    // answers itself, and the array forwards as well.
    gHeard.clear();
    PostLifeCycle();
    EXPECT_TRUE(gHeard.empty());
    // Only the address of this local matters: the test compares it as the surface pointer and does
    // not read through it.
    int surface = 0;
    array->MainDisplayInited(reinterpret_cast<TolvaDisplaySurfaceBase*>(&surface));
    EXPECT_EQ(first->GetMainDisplaySurface(), reinterpret_cast<TolvaDisplaySurfaceBase*>(&surface));
    NotificationCenter::GetDefault().Post(kUIApplicationWillTerminateNotification);
    // The second plug-in hears the notice twice, once from its own subscription and once forwarded
    // by the array. The first one left the terminate bit out of its mask, so neither route reaches
    // it.
    EXPECT_EQ(gHeard, (std::vector<std::string>{"second terminate", "second terminate"}));
    // MainDisplayInited subscribed the array and both members, so all three are removed again.
    RemoveLifeCycleObservers(array.Get());
    RemoveLifeCycleObservers(first.Get());
    RemoveLifeCycleObservers(second.Get());
}

namespace
{
// Keeps its own list of notice names, apart from the plug-ins' shared one, and answers two of the
// four notices posted below.
class RecordingListener : public TolvaViewControllerListener
{
public:
    uint32_t AnsweredViewNotices() const override { return kViewDidAppear | kInterfaceWillChangeOrientation; }
    void ViewDidAppear(const Notification& n) override { heard.push_back(n.name); }
    void InterfaceWillChangeOrientation(const Notification& n) override { heard.push_back(n.name); }
    std::vector<std::string> heard;
};
} // namespace

TEST(TolvaViewControllerListener, HearsTheNoticesItAnswersUntilUnregistered)
{
    // The listener lives on the stack while the center knows it by address, so it has to be
    // unregistered before the test returns.
    RecordingListener listener;
    TolvaRegisterViewControllerListener(&listener);
    NotificationCenter& center = NotificationCenter::GetDefault();
    EXPECT_FALSE(center.IsObserving(&listener, kTolvaViewWillLayoutSubviews));
    for (const char* name : {kTolvaViewWillLayoutSubviews, kTolvaViewDidAppear, kTolvaInterfaceWillChangeOrientation,
                             kTolvaInterfaceDidChangeOrientation})
        center.Post(name);
    // Four notices were posted; the two layout and did-change ones are missing because their bits
    // are not in the mask.
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"kTolvaViewDidAppear", "kTolvaInterfaceWillChangeOrientation"}));
    TolvaUnregisterViewControllerListener(&listener);
    center.Post(kTolvaViewDidAppear);
    // The count stays at 2, so the post after unregistering was not heard.
    EXPECT_EQ(listener.heard.size(), 2u);
}
