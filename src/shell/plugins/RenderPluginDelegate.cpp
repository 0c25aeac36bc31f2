/*
 * Connects render plug-ins to the application's life-cycle notices and to changes of the main
 * display surface. A delegate starts observing when MainDisplayInited reaches it and stops when it
 * is destroyed. The array delegate is registered in the same way and passes what it receives to
 * the delegates it holds through Forward, testing each one's event mask for life-cycle notices.
 */
#include "shell/plugins/RenderPluginDelegate.h"

#include "apple/ApplicationNotifications.h"
#include "apple/NotificationCenter.h"

namespace
{
// Ties each event bit to its notice and to the method that handles it. A new event needs a row
// here as well as its bit and method.
const NotificationCenter::Binding<LifeCycleListener> kLifeCycleNotices[] = {
    {LifeCycleListener::kDidFinishLaunching, kUIApplicationDidFinishLaunchingNotification, &LifeCycleListener::DidFinishLaunching},
    {LifeCycleListener::kDidBecomeActive, kUIApplicationDidBecomeActiveNotification, &LifeCycleListener::DidBecomeActive},
    {LifeCycleListener::kWillResignActive, kUIApplicationWillResignActiveNotification, &LifeCycleListener::WillResignActive},
    {LifeCycleListener::kDidEnterBackground, kUIApplicationDidEnterBackgroundNotification, &LifeCycleListener::DidEnterBackground},
    {LifeCycleListener::kWillEnterForeground, kUIApplicationWillEnterForegroundNotification, &LifeCycleListener::WillEnterForeground},
    {LifeCycleListener::kWillTerminate, kUIApplicationWillTerminateNotification, &LifeCycleListener::WillTerminate},
};
} // namespace

void AddLifeCycleObservers(LifeCycleListener* listener)
{
    if (listener != nullptr)
        NotificationCenter::GetDefault().AddAnsweredObservers(listener, listener->AnsweredLifeCycleEvents(), kLifeCycleNotices);
}

void RemoveLifeCycleObservers(LifeCycleListener* listener)
{
    // Adding and removing both take a LifeCycleListener pointer, so the centre is given the same
    // address each time, even though a RenderPluginDelegate has a second base class.
    NotificationCenter::GetDefault().RemoveObserver(listener);
}

RenderPluginDelegate::~RenderPluginDelegate()
{
    // A delegate that goes stops observing: no notice reaches a delegate that no longer exists.
    RemoveLifeCycleObservers(this);
}

void RenderPluginDelegate::MainDisplayInited(TolvaDisplaySurfaceBase* surface)
{
    // Held as a plain pointer that this class never frees. It is stored before observing starts,
    // so a notice handler can already read it.
    m_MainDisplaySurface = surface;
    AddLifeCycleObservers(this);
}

uint32_t RenderPluginArrayDelegate::AnsweredLifeCycleEvents() const
{
    // Has to match the forwarding methods at the end: a bit added here without one would end in
    // the empty base method.
    return kDidBecomeActive | kWillResignActive | kDidEnterBackground | kWillEnterForeground | kWillTerminate;
}

template<class Call>
void RenderPluginArrayDelegate::Forward(Call call)
{
    // A copy: a delegate may change the array while it is told.
    const std::vector<Retained<RenderPluginDelegate>> delegates = m_Delegates;
    // The copy holds references, so a delegate dropped from the array during the loop stays alive
    // until it ends, and one added is first told on the next call. Every entry is dereferenced, so
    // none may be null.
    for (const Retained<RenderPluginDelegate>& delegate : delegates)
        call(*delegate);
}

void RenderPluginArrayDelegate::MainDisplayInited(TolvaDisplaySurfaceBase* surface)
{
    // Runs first, so the array has its surface and is registered before any held delegate is told.
    RenderPluginDelegate::MainDisplayInited(surface);
    Forward([surface](RenderPluginDelegate& d) { d.MainDisplayInited(surface); });
}

void RenderPluginArrayDelegate::OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params)
{
    // All delegates get the same pointer in array order, so a later one sees what an earlier one
    // changed.
    Forward([params](RenderPluginDelegate& d) { d.OnBeforeMainDisplaySurfaceRecreate(params); });
}

void RenderPluginArrayDelegate::OnAfterMainDisplaySurfaceRecreate()
{
    Forward([](RenderPluginDelegate& d) { d.OnAfterMainDisplaySurfaceRecreate(); });
}

void RenderPluginArrayDelegate::OnFrameResolved()
{
    Forward([](RenderPluginDelegate& d) { d.OnFrameResolved(); });
}

// Only delegates that answer a notice hear it, as if they observed it themselves.
#define TOLVA_FORWARD_NOTICE(Method, Event)                                                    \
    void RenderPluginArrayDelegate::Method(const Notification& notification)                   \
    {                                                                                          \
        Forward([&notification](RenderPluginDelegate& d) {                                     \
            if (d.AnsweredLifeCycleEvents() & LifeCycleListener::Event)                        \
                d.Method(notification);                                                        \
        });                                                                                    \
    }
// The mask is read at each notice, so a changed answer counts from the next one. A delegate
// answering kDidBecomeActive and kWillTerminate has mask 2 + 32 = 34; kDidEnterBackground is 8,
// and 34 & 8 is 0, so it is passed over.
TOLVA_FORWARD_NOTICE(DidBecomeActive, kDidBecomeActive)
TOLVA_FORWARD_NOTICE(WillResignActive, kWillResignActive)
TOLVA_FORWARD_NOTICE(DidEnterBackground, kDidEnterBackground)
TOLVA_FORWARD_NOTICE(WillEnterForeground, kWillEnterForeground)
TOLVA_FORWARD_NOTICE(WillTerminate, kWillTerminate)
#undef TOLVA_FORWARD_NOTICE
