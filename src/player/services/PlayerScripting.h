#pragma once
// What shutdown and scene loads ask of the scripting layer: the script instances' notice
// before shutdown destroys them, a full collection of the managed heap after a scene load,
// and the runtime's shutdown. The scripting library installs its implementation when its
// runtime starts; until then there are no scripts and nothing to do. Main thread only.
#include <vector>

class Object;

class PlayerScripting
{
public:
    virtual ~PlayerScripting() = default;
    // Every script instance that is not registered with the update managers, in collection
    // order.
    virtual void CollectScriptsToUnload(std::vector<Object*>& out) = 0;
    // The script execution order comparison: true when `a` runs before `b`.
    virtual bool CompareExecutionOrder(Object* a, Object* b) = 0;
    // The script's disable notice before it is unloaded.
    virtual void WillUnloadScriptableObject(Object* script) = 0;
    virtual void CollectGarbage() = 0;
    // Shuts the managed runtime down and releases the script manager.
    virtual void ShutdownRuntime() = 0;
};

class NullPlayerScripting : public PlayerScripting
{
public:
    void CollectScriptsToUnload(std::vector<Object*>&) override {}
    bool CompareExecutionOrder(Object*, Object*) override { return false; }
    void WillUnloadScriptableObject(Object*) override {}
    void CollectGarbage() override {}
    void ShutdownRuntime() override {}
};

PlayerScripting& GetPlayerScripting();
// Null restores the Null scripting.
void SetPlayerScripting(PlayerScripting* scripting);
