/*
 * Runs the application's life cycle on the main run loop. Launch calls the delegate directly;
 * later events are queued by Post and carried out by Deliver, which tells the delegate, then the
 * notification centre, and for termination stops the loop. SIGINT and SIGTERM only raise a flag,
 * which the loop's turn observer turns into the same termination event. The delegate pointer is a
 * plain global for the main thread, while the interaction and status bar settings are atomics.
 */
#include "apple/Application.h"

#include <atomic>
#include <csignal>

#include "apple/ApplicationNotifications.h"
#include "apple/NotificationCenter.h"
#include "apple/RunLoop.h"

namespace
{
ApplicationDelegate* gDelegate = nullptr;
std::atomic<bool> gIgnoringInteraction{false};
volatile std::sig_atomic_t gTerminationSignal = 0;

void OnTerminationSignal(int)
{
    // Only a sig_atomic_t is written here, since little else is allowed in a signal handler.
    // Several signals before the next turn count as one.
    gTerminationSignal = 1;
}

const char* NoticeName(Application::LifeCycleEvent event)
{
    switch (event)
    {
        case Application::kDidBecomeActive: return kUIApplicationDidBecomeActiveNotification;
        case Application::kWillResignActive: return kUIApplicationWillResignActiveNotification;
        case Application::kDidEnterBackground: return kUIApplicationDidEnterBackgroundNotification;
        case Application::kWillEnterForeground: return kUIApplicationWillEnterForegroundNotification;
        case Application::kWillTerminate: return kUIApplicationWillTerminateNotification;
        case Application::kDidReceiveMemoryWarning: return "UIApplicationDidReceiveMemoryWarningNotification";
    }
    return "";
}
} // namespace

int Application::UIApplicationMain(int, char**, DelegateFactory factory)
{
    struct sigaction action = {};
    action.sa_handler = &OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    // The factory must return a delegate, as the launch calls below use it without a null check.
    gDelegate = factory();
    RunLoop& loop = RunLoop::GetMain();
    loop.SetTurnObserver([] {
        if (gTerminationSignal != 0)
        {
            // Cleared before delivery, so IsTerminationSignalPending is already false while the
            // delegate handles WillTerminate.
            gTerminationSignal = 0;
            Deliver(kWillTerminate);
        }
    });
    const PropertyList options = PropertyList::MakeDictionary();
    gDelegate->WillFinishLaunching(options);
    gDelegate->DidFinishLaunching(options);
    NotificationCenter::GetDefault().Post(kUIApplicationDidFinishLaunchingNotification);
    // Queued before the loop runs, so the delegate becomes active only after both launch callbacks
    // and the launch notice.
    Post(kDidBecomeActive);
    loop.Run();
    loop.SetTurnObserver(nullptr);
    return 0;
}

ApplicationDelegate* Application::GetDelegate()
{
    return gDelegate;
}

void Application::SetDelegate(ApplicationDelegate* delegate)
{
    gDelegate = delegate;
}

void Application::Post(LifeCycleEvent event)
{
    RunLoop::GetMain().DispatchAsync([event] { Deliver(event); });
}

void Application::Deliver(LifeCycleEvent event)
{
    // With no delegate the notice is still posted and termination still stops the loop.
    if (ApplicationDelegate* delegate = gDelegate)
    {
        switch (event)
        {
            case kDidBecomeActive: delegate->DidBecomeActive(); break;
            case kWillResignActive: delegate->WillResignActive(); break;
            case kDidEnterBackground: delegate->DidEnterBackground(); break;
            case kWillEnterForeground: delegate->WillEnterForeground(); break;
            case kDidReceiveMemoryWarning: delegate->DidReceiveMemoryWarning(); break;
            case kWillTerminate: delegate->WillTerminate(); break;
        }
    }
    NotificationCenter::GetDefault().Post(NoticeName(event));
    // Stopping comes last so that the delegate and the notice's observers hear of termination
    // first.
    if (event == kWillTerminate)
        RunLoop::GetMain().Stop();
}

namespace
{
std::atomic<int> gStatusBarOrientation{1};
std::atomic<bool> gStatusBarHidden{false};
}

bool Application::IsStatusBarHidden() { return gStatusBarHidden.load(); }

void Application::SetStatusBarHidden(bool hidden) { gStatusBarHidden.store(hidden); }

int Application::GetStatusBarOrientation()
{
    return gStatusBarOrientation.load();
}

void Application::SetStatusBarOrientation(int orientation)
{
    gStatusBarOrientation.store(orientation);
}

bool Application::IsIgnoringInteractionEvents()
{
    return gIgnoringInteraction.load();
}

void Application::SetIgnoringInteractionEvents(bool ignoring)
{
    gIgnoringInteraction.store(ignoring);
}

bool Application::IsTerminationSignalPending()
{
    return gTerminationSignal != 0;
}
