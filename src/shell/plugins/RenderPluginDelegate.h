#pragma once
// Render plug-in delegates: how native plug-ins hear about the main display's surface and
// the application's life cycle. A delegate answers the life-cycle notices it names in
// AnsweredLifeCycleEvents; AddLifeCycleObservers registers it on the default notification
// centre for exactly those. The array delegate forwards every call, in order, to the
// delegates it holds. Main thread only.
#include <cstdint>
#include <vector>

#include "apple/RefCounted.h"

struct Notification;
struct TolvaDisplaySurfaceBase;
struct RenderingSurfaceParams;

class LifeCycleListener
{
public:
    enum LifeCycleEvent : uint32_t
    {
        kDidFinishLaunching = 1u << 0,
        kDidBecomeActive = 1u << 1,
        kWillResignActive = 1u << 2,
        kDidEnterBackground = 1u << 3,
        kWillEnterForeground = 1u << 4,
        kWillTerminate = 1u << 5,
    };

    virtual ~LifeCycleListener() = default;
    // The events this listener answers (a mask of LifeCycleEvent).
    virtual uint32_t AnsweredLifeCycleEvents() const { return 0; }
    virtual void DidFinishLaunching(const Notification&) {}
    virtual void DidBecomeActive(const Notification&) {}
    virtual void WillResignActive(const Notification&) {}
    virtual void DidEnterBackground(const Notification&) {}
    virtual void WillEnterForeground(const Notification&) {}
    virtual void WillTerminate(const Notification&) {}
};

// Adds the listener as observer of the application notices it answers.
void AddLifeCycleObservers(LifeCycleListener* listener);
// Removes it from all of them.
void RemoveLifeCycleObservers(LifeCycleListener* listener);

class RenderPluginDelegate : public RefCounted, public LifeCycleListener
{
public:
    ~RenderPluginDelegate() override;
    // Keeps the surface and starts listening to the life-cycle notices it answers.
    virtual void MainDisplayInited(TolvaDisplaySurfaceBase* surface);
    virtual void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams*) {}
    virtual void OnAfterMainDisplaySurfaceRecreate() {}
    virtual void OnFrameResolved() {}

    TolvaDisplaySurfaceBase* GetMainDisplaySurface() const { return m_MainDisplaySurface; }

protected:
    TolvaDisplaySurfaceBase* m_MainDisplaySurface = nullptr;
};

class RenderPluginArrayDelegate : public RenderPluginDelegate
{
public:
    void SetDelegateArray(std::vector<Retained<RenderPluginDelegate>> delegates) { m_Delegates = std::move(delegates); }
    const std::vector<Retained<RenderPluginDelegate>>& GetDelegateArray() const { return m_Delegates; }

    // Every notice but the launch one, which reaches the plug-ins before any delegate exists.
    uint32_t AnsweredLifeCycleEvents() const override;
    void MainDisplayInited(TolvaDisplaySurfaceBase* surface) override;
    void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override;
    void OnAfterMainDisplaySurfaceRecreate() override;
    void OnFrameResolved() override;
    void DidBecomeActive(const Notification& notification) override;
    void WillResignActive(const Notification& notification) override;
    void DidEnterBackground(const Notification& notification) override;
    void WillEnterForeground(const Notification& notification) override;
    void WillTerminate(const Notification& notification) override;

private:
    template<class Call>
    void Forward(Call call);
    std::vector<Retained<RenderPluginDelegate>> m_Delegates;
};
