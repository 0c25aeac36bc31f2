/*
 * Builds whole network peers, each a manager with recorders hooked into it, and drives them so
 * that a test can watch both ends of a conversation. StartServer brings a side up on a port of its
 * own and Join connects another side to that port. Traffic is handled only when NetworkUpdate
 * runs, which StepUntil and StepFor call for the sides they are given, so a side left out of the
 * list stays silent. The holders for game objects and views look their object up by instance ID
 * before destroying it, so a test may destroy the object first.
 */
#pragma once
// Peers on loopback in one process, each with its own manager, stepped frame by frame; and a
// stand-in for the scripting layer that records the RPCs it is asked to run.
#include <chrono>
#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transform/Transform.h"
#include "online/netmanager/NetworkManager.h"

namespace nettest
{
struct RecordedMessages : NetworkScriptMessages
{
    std::vector<std::pair<std::string, int32_t>> sent;
    // Runs inside Send, after the message has been recorded, so a test can look at the manager's
    // state at the very moment of sending, for example how many players are still listed.
    std::function<void(const std::string&)> onSend;

    void Send(const char* message, const int32_t* argument) override
    {
        // A null argument is stored as INT32_MIN, so Count(message, INT32_MIN) finds the messages
        // sent without one.
        sent.emplace_back(message, argument ? *argument : INT32_MIN);
        if (onSend)
            onSend(message);
    }
    size_t Count(const std::string& message, int32_t argument) const
    {
        size_t n = 0;
        for (const auto& s : sent)
            n += s.first == message && s.second == argument;
        return n;
    }
};

// Components listed in `scripts` run a script of class "FakeScript" with the methods given.
struct FakeScriptCalls : NetworkScriptCalls
{
    struct Call
    {
        int32_t component;
        std::string method;
        std::vector<RPCArgument> arguments;
    };
    // Instance IDs. The set starts empty, so no component counts as a script until a test adds it.
    std::set<int32_t> scripts;
    // Shared by all listed components, as they all report the same class name.
    std::map<std::string, std::vector<RPCParameterKind>> methods;
    std::vector<Call> calls;

    bool IsScript(Tolva::Component& c) override { return scripts.count(c.GetInstanceID()) != 0; }
    bool HasScriptInstance(Tolva::Component& c) override { return IsScript(c); }
    std::string GetScriptClassName(Tolva::Component&) override { return "FakeScript"; }
    bool HasMethod(Tolva::Component& c, const char* method) override { return IsScript(c) && methods.count(method) != 0; }
    bool GetParameterKinds(Tolva::Component& c, const char* method, std::vector<RPCParameterKind>& out) override
    {
        if (!HasMethod(c, method))
            return false;
        // HasMethod has already found the key, so the indexing adds no empty entry to `methods`.
        // When the method is unknown, `out` stays as it was.
        out = methods[method];
        return true;
    }
    bool Invoke(Tolva::Component& c, const char* method, std::vector<RPCArgument>& arguments) override
    {
        // The arguments are copied, so they can be checked after the caller's vector is gone. The
        // call is recorded without asking HasMethod and reported as successful.
        calls.push_back({c.GetInstanceID(), method, arguments});
        return true;
    }
    void SerializeNetworkView(Tolva::Component&, StatePacker&, const NetworkMessageInfo&) override {}
    // Destroys as the calls without scripts do, and remembers (instance ID, delay).
    void DestroyObject(int32_t instanceID, float delay) override
    {
        destroyed.emplace_back(instanceID, delay);
        NetworkScriptCalls::DestroyObject(instanceID, delay);
    }
    std::vector<std::pair<int32_t, float>> destroyed;
    size_t Count(const std::string& method) const
    {
        size_t n = 0;
        for (const Call& c : calls)
            n += c.method == method;
        return n;
    }
};

inline NetworkManager& NewNetworkManager()
{
    auto* manager = static_cast<NetworkManager*>(
        Object::Produce(TypeOf<NetworkManager>(), TypeOf<NetworkManager>(), 0, kMemTest, kCreateObjectDefault));
    // Reset puts the default settings in place, which tests rely on when they set only what they
    // need. The caller has to destroy the manager; NetSide does so in its destructor.
    manager->Reset();
    return *manager;
}

// Owns its manager through a reference, so sides are passed by reference or pointer. The manager
// keeps pointers to both recorders, which live exactly as long as the side.
struct NetSide
{
    RecordedMessages messages;
    FakeScriptCalls scripts;
    NetworkManager& manager = NewNetworkManager();
    NetSide()
    {
        manager.SetScriptMessages(&messages);
        manager.SetScriptCalls(&scripts);
    }
    ~NetSide()
    {
        // The recorders are unhooked before the manager is destroyed, so nothing sent during its
        // destruction reaches them.
        manager.SetScriptMessages(nullptr);
        manager.SetScriptCalls(nullptr);
        DestroySingleObject(&manager);
    }
};

// `done` is evaluated before each frame and again for the result, so it runs at least twice and
// must stay true once it is. If it holds at the start, no frame is run.
inline bool StepUntil(std::vector<NetSide*> sides, const std::function<bool()>& done, int frames = 500)
{
    for (int i = 0; i < frames && !done(); ++i)
    {
        for (NetSide* side : sides)
            side->manager.NetworkUpdate();
        // The first 21 frames run without a pause, which is enough for many exchanges. After that
        // each frame sleeps, so the default 500 frames last at least 479 times 200 microseconds,
        // about 96 milliseconds.
        if (i > 20)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return done();
}

// Steps for at least `ms` milliseconds of wall time.
inline void StepFor(std::vector<NetSide*> sides, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
    {
        for (NetSide* side : sides)
            side->manager.NetworkUpdate();
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
}

inline uint16_t StartServer(NetSide& server, int connections = 4)
{
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns one. Port 0 leaves the choice to the system, so the real port is read
    // back from the peer.
    EXPECT_TRUE(server.manager.InitializeServer(connections, 0, "127.0.0.1"));
    return server.manager.GetPeer().GetInternalID().port;
}

// `others` names sides already connected that must keep being stepped meanwhile. The result is
// true once the client's role has changed, which is later than the opening of the connection.
inline bool Join(NetSide& server, NetSide& client, uint16_t port, const std::string& password = "",
                 std::vector<NetSide*> others = {})
{
    EXPECT_EQ(client.manager.ConnectToHost("127.0.0.1", port, password), 0);
    others.push_back(&server);
    others.push_back(&client);
    return StepUntil(others, [&] { return client.manager.GetPeerRole() == kPeerClient; });
}

// A game object with a Transform, destroyed with the holder.
struct TestObject
{
    GameObject* go;
    explicit TestObject(const char* name)
        : go(CreateGameObjectWithComponents(name, true, {"Transform"}))
    {
    }
    ~TestObject()
    {
        // `go` may point to a destroyed object by now, so the object is looked up by its ID;
        // nothing is done when it is gone.
        if (GameObject* alive = dynamic_instanceID_cast<GameObject>(id))
            DestroyObjectChecked(alive, true);
    }
    Transform& transform() const { return *go->QueryTransform(); }
    int32_t transformID() const { return go->QueryTransform()->GetInstanceID(); }
    // Initialised from `go`, so it has to stay declared after it: members are initialised in the
    // order of declaration.
    int32_t id = go != nullptr ? go->GetInstanceID() : 0;
};

// A network view component added to `go`, observing the component `observed`.
inline NetworkView* AddNetworkView(GameObject& go, int32_t observed)
{
    auto* view = static_cast<NetworkView*>(AddComponentByClassName(go, "NetworkView", nullptr));
    if (view != nullptr)
        view->SetObserved(observed);
    return view;
}

// A network view component held by instance ID, destroyed with the holder when still alive.
class ViewHandle
{
public:
    explicit ViewHandle(NetworkView* view = nullptr)
        : m_ID(view != nullptr ? view->GetInstanceID() : 0)
    {
    }
    ViewHandle(ViewHandle&& other) noexcept
        : m_ID(std::exchange(other.m_ID, 0))
    {
    }
    ViewHandle& operator=(ViewHandle&& other) noexcept
    {
        // The view held so far is destroyed before the other one is taken over.
        reset();
        m_ID = std::exchange(other.m_ID, 0);
        return *this;
    }
    ~ViewHandle() { reset(); }
    NetworkView* get() const { return m_ID != 0 ? dynamic_instanceID_cast<NetworkView>(m_ID) : nullptr; }
    NetworkView* operator->() const { return get(); }
    // Needs a view that is still alive, as get() returns null once it has been destroyed.
    NetworkView& operator*() const { return *get(); }
    void reset()
    {
        if (NetworkView* view = get())
            DestroyObjectChecked(view, true);
        m_ID = 0;
    }

private:
    int32_t m_ID = 0;
};

// A view of `object`'s Transform registered with the side's manager under `viewID`.
inline ViewHandle ObserveTransform(NetSide& side, const TestObject& object, const NetworkViewID& viewID,
                                   int32_t mode = NetworkView::kReliableDeltaCompressed)
{
    // The returned handle has to be kept: dropping it destroys the view at once.
    ViewHandle view(AddNetworkView(*object.go, object.transformID()));
    view->SetStateSynchronization(mode);
    side.manager.RegisterView(*view);
    view->SetViewID(viewID);
    return view;
}
} // namespace nettest
