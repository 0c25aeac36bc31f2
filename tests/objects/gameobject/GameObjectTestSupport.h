#pragma once
// Test components, a scene stand-in and helpers that build and destroy
// game-object trees for the game-object and transform tests.
#include <functional>
#include <string>
#include <vector>

#include "objects/gameobject/GameObject.h"
#include "objects/recttransform/RectTransform.h"
#include "objects/transform/Transform.h"
#include "objects/transform/TransformChangeDispatch.h"

// A component that records what happens to it in one global event log.
class TestRecorderComponent : public Tolva::Component
{
    TOLVA_DECLARE_OBJECT_CLASS(TestRecorderComponent, Tolva::Component)
public:
    TestRecorderComponent(MemLabelId label, ObjectCreationMode mode) : Tolva::Component(label, mode) {}
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Deactivate(int mode) override;
    uint32_t GetSupportedMessages() override { return supportedMessages; }
    void SupportedMessagesDidChange(uint32_t mask) override;

    uint32_t supportedMessages = 0;
    // Called from Deactivate when set.
    std::function<void(TestRecorderComponent&)> onDeactivate;
    // Called after a message to this component is recorded, with the message's name.
    std::function<void(TestRecorderComponent&, const std::string&)> onMessage;
};

class TestOtherComponent : public Tolva::Component
{
    TOLVA_DECLARE_OBJECT_CLASS(TestOtherComponent, Tolva::Component)
public:
    TestOtherComponent(MemLabelId label, ObjectCreationMode mode) : Tolva::Component(label, mode) {}
};

// The global event log: "awake:<go name>:<class>", "deactivate:<go>:<class>",
// "msg:<message>:<go name>", ...
std::vector<std::string>& TestEvents();
void ClearTestEvents();
// Only the events starting with the prefix.
std::vector<std::string> TestEventsWithPrefix(const std::string& prefix);

// A scene manager stand-in: one scene with a root list.
class TestSceneServices : public TransformSceneServices
{
public:
    TestSceneServices();
    ~TestSceneServices() override;
    RuntimeScene* GetLoadingOrActiveScene() override { return sceneAvailable ? Scene() : nullptr; }
    RuntimeScene* GetActiveScene() override { return sceneAvailable ? Scene() : nullptr; }
    void AddRootTransform(RuntimeScene* scene, Transform& transform) override { roots.PushBack(transform, scene); }
    void RemoveRootTransform(RuntimeScene*, Transform& transform) override { TransformRootList::Remove(transform); }
    int32_t GetSceneHandle(RuntimeScene* scene) override { return scene == Scene() ? 7 : -1; }
    static RuntimeScene* Scene() { return reinterpret_cast<RuntimeScene*>(uintptr_t(0x5CE0E)); }
    std::vector<Transform*> RootOrder() const;

    TransformRootList roots;
    bool sceneAvailable = true;

private:
    TransformSceneServices* m_Previous;
};

// Builds and tracks game objects; destroys whatever it made at the end of the test.
class GameObjectFactory
{
public:
    ~GameObjectFactory();
    // A game object with a Transform (of the given class) and optional test components;
    // made active unless asked otherwise, under `parent` when given (local values kept).
    GameObject& Make(const char* name, Transform* parent = nullptr, bool active = true,
                     const RuntimeTypeInfo* transformType = nullptr);
    TestRecorderComponent& AddRecorder(GameObject& go);
    // A root named "Root" with `children` direct children named "Child"; `ids` gets the
    // instance IDs of every game object and transform made.
    GameObject& MakeWideHierarchy(int children, std::vector<int32_t>& ids);
    // Destroys a game object with its whole subtree, as destruction does: the subtree is
    // announced as removed, its slots go to the free chain, then objects are destroyed.
    void DestroyTree(GameObject& go);
    // Every tracked root's hierarchy satisfies the invariants (empty text) or the first
    // violation found.
    std::string CheckAllHierarchies() const;

private:
    std::vector<int32_t> m_Made;
};

// Registration hooks called by the objects test environment.
void RegisterGameObjectTestClasses();
void RegisterGameObjectTestMessageHandlers();

template<class T>
T* ProduceComponent()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemTest, kCreateObjectDefault));
}
