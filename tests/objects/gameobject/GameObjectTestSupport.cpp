/*
 * Supplies the shared machinery of the game-object and transform tests. The recorder component and
 * RecordMessage turn life-cycle callbacks and messages into text lines in one global log, which
 * tests clear and compare. TestSceneServices takes the place of the current transform scene
 * services for as long as it lives. GameObjectFactory builds trees and remembers instance IDs
 * instead of pointers, so objects a test has already destroyed are simply skipped when it checks
 * or destroys what is left.
 */
#include "objects/gameobject/GameObjectTestSupport.h"

#include <algorithm>

#include "objects/messages/MessageHandler.h"
#include "objects/transfer/ObjectTransfer.h"

namespace
{
std::vector<std::string> gEvents;

// Components are logged under their game object's name, so "awake:G" means a recorder on G woke
// up.
std::string OwnerName(Object* o)
{
    if (o == nullptr)
        return "?";
    if (o->Is<Tolva::Component>())
    {
        GameObject* go = static_cast<Tolva::Component*>(o)->GetGameObjectPtr();
        return go != nullptr ? go->GetName() : "(detached)";
    }
    return o->GetName();
}

// One handler for all the registered messages. A plain message gives "msg:OnLayersChanged:L"; one
// that carries a component adds its class, as in "msg:OnDidRemoveComponent:Q:TestOtherComponent".
void RecordMessage(Object* receiver, int messageID, MessageData& data)
{
    const MessageIdentifier* m = GetMessageHandler().GetMessageByID(messageID);
    std::string text = std::string("msg:") + (m != nullptr ? m->messageName : "?") + ":" + OwnerName(receiver);
    // The payload is read as an object only when its declared type is exactly Component; other
    // messages may carry something else there.
    if (data.type != nullptr && data.objectData != nullptr && data.type == TypeOf<Tolva::Component>())
        text += std::string(":") + data.objectData->GetType()->className;
    gEvents.push_back(text);
    if (receiver != nullptr && receiver->Is<TestRecorderComponent>())
    {
        TestRecorderComponent& recorder = static_cast<TestRecorderComponent&>(*receiver);
        // A copy: the hook may destroy the component that holds it.
        std::function<void(TestRecorderComponent&, const std::string&)> hook = recorder.onMessage;
        if (hook)
            hook(recorder, m != nullptr ? m->messageName : "?");
    }
}
}

std::vector<std::string>& TestEvents() { return gEvents; }
void ClearTestEvents() { gEvents.clear(); }
std::vector<std::string> TestEventsWithPrefix(const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& e : gEvents)
        if (e.compare(0, prefix.size(), prefix) == 0)
            out.push_back(e);
    return out;
}

void TestRecorderComponent::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Awakes for other reasons, such as loading or creation from code, leave no event, so the log
    // shows activations alone.
    if (mode == kActivateAwakeFromLoad)
        gEvents.push_back("awake:" + OwnerName(this));
}

void TestRecorderComponent::Deactivate(int mode)
{
    // Logged before the hook runs, so events the hook causes come after this one. The last field
    // is the mode number, as in "deactivate:G:0".
    gEvents.push_back("deactivate:" + OwnerName(this) + ":" + std::to_string(mode));
    if (onDeactivate)
        onDeactivate(*this);
}

void TestRecorderComponent::SupportedMessagesDidChange(uint32_t mask)
{
    gEvents.push_back("supported:" + OwnerName(this) + ":" + std::to_string(mask));
}

void TestRecorderComponent::RegisterClass()
{
    RegisterObjectClass<TestRecorderComponent>(
        ObjectClassDescription{"TestRecorderComponent", "", 90101, false, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(TestRecorderComponent)
void TestOtherComponent::RegisterClass()
{
    RegisterObjectClass<TestOtherComponent>(ObjectClassDescription{"TestOtherComponent", "", 90102, false, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(TestOtherComponent)

void RegisterGameObjectTestClasses()
{
    TestRecorderComponent::RegisterClass();
    TestOtherComponent::RegisterClass();
}

void RegisterGameObjectTestMessageHandlers()
{
    MessageHandler& handler = GetMessageHandler();
    const MessageIdentifier* messages[] = {&kLayersChanged,
                                           &kDidRemoveComponent,
                                           &kOnBeforeTransformParentChanged,
                                           &kOnTransformParentChanged,
                                           &kOnTransformChildrenChanged,
                                           &kOnRectTransformDimensionsChange};
    for (const MessageIdentifier* m : messages)
        handler.RegisterMessageCallback(TypeOf<TestRecorderComponent>(), *m, &RecordMessage, m->parameterType);
}

// ---------------------------------------------------------------------------------------
TestSceneServices::TestSceneServices() : m_Previous(GetTransformSceneServices()) { SetTransformSceneServices(this); }
// Puts back what the constructor found, so nested instances must end in the reverse order of their
// creation.
TestSceneServices::~TestSceneServices() { SetTransformSceneServices(m_Previous); }

std::vector<Transform*> TestSceneServices::RootOrder() const
{
    std::vector<Transform*> out;
    for (TransformSceneNode* n = roots.begin(); n != roots.end(); n = n->next)
        out.push_back(n->owner);
    return out;
}

// ---------------------------------------------------------------------------------------
GameObject& GameObjectFactory::Make(const char* name, Transform* parent, bool active, const RuntimeTypeInfo* transformType)
{
    GameObject* go = static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), TypeOf<GameObject>(), 0, kMemTest, kCreateObjectDefault));
    go->SetName(name);
    if (transformType == nullptr)
        transformType = TypeOf<Transform>();
    Transform* t = static_cast<Transform*>(Object::Produce(transformType, transformType, 0, kMemTest, kCreateObjectDefault));
    // The Transform takes index 0, ahead of components appended later.
    go->AddComponentAtFront(*t);
    go->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // The parent is set before activation, so an object made under an inactive parent gets its own
    // active flag but does not become active in the hierarchy.
    if (parent != nullptr)
        t->SetParent(parent, kLocalPositionStays);
    if (active)
        go->SetActive(true);
    m_Made.push_back(go->GetInstanceID());
    return *go;
}

GameObject& GameObjectFactory::MakeWideHierarchy(int children, std::vector<int32_t>& ids)
{
    GameObject& root = Make("Root");
    // Replaces the old contents of ids. The order is root object, root transform, then an object
    // and transform pair per child: 3 children give 2 + 3 * 2 = 8 IDs.
    ids = {root.GetInstanceID(), root.QueryTransform()->GetInstanceID()};
    for (int i = 0; i < children; ++i)
    {
        GameObject& child = Make("Child", root.QueryTransform());
        ids.push_back(child.GetInstanceID());
        ids.push_back(child.QueryTransform()->GetInstanceID());
    }
    return root;
}

TestRecorderComponent& GameObjectFactory::AddRecorder(GameObject& go)
{
    TestRecorderComponent* c = ProduceComponent<TestRecorderComponent>();
    go.AppendComponent(*c);
    return *c;
}

namespace
{
// Lists a parent before its descendants; DestroyTree walks the list backwards to reach children
// first. A transform without a game object is left out, but its children are still visited.
void CollectSubtree(Transform& t, std::vector<GameObject*>& out)
{
    if (GameObject* go = t.GetGameObjectPtr())
        out.push_back(go);
    for (int i = 0; i < t.GetChildrenCount(); ++i)
        CollectSubtree(t.GetChild(i), out);
}
}

void GameObjectFactory::DestroyTree(GameObject& go)
{
    std::vector<GameObject*> all;
    Transform* root = go.QueryTransform();
    if (root != nullptr)
    {
        // The subtree is listed before it is taken out of its hierarchy.
        CollectSubtree(*root, all);
        root->RemoveFromParentForDestroy(1);
    }
    else
    {
        all.push_back(&go);
    }
    // Every object is marked before the first one is destroyed, so none of them can be activated
    // while the others go.
    for (GameObject* g : all)
        g->WillDestroyGameObject();
    // Children first, each object's components before the object.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
    {
        GameObject* g = *it;
        while (g->GetComponentCount() > 0)
        {
            // Works from the back, so the Transform at index 0 goes last. The entry is popped
            // before its component is destroyed, so the list does not name a dead object, and the
            // shrinking list ends the loop.
            Tolva::Component* c = &g->GetComponentAtIndex(g->GetComponentCount() - 1);
            g->GetComponentContainerInternal().pop_back();
            DestroySingleObject(c);
        }
        DestroySingleObject(g);
    }
}

GameObjectFactory::~GameObjectFactory()
{
    // Destroy what is left, root by root.
    for (;;)
    {
        GameObject* root = nullptr;
        // The search starts again after each destroyed tree, because that tree may have taken
        // other listed objects with it. It ends when no living object without a parent is found.
        for (int32_t id : m_Made)
        {
            GameObject* go = dynamic_instanceID_cast<GameObject>(id);
            if (go == nullptr)
                continue;
            Transform* t = go->QueryTransform();
            if (t == nullptr || t->GetParent() == nullptr)
            {
                root = go;
                break;
            }
        }
        if (root == nullptr)
            break;
        DestroyTree(*root);
    }
}

std::string GameObjectFactory::CheckAllHierarchies() const
{
    for (int32_t id : m_Made)
    {
        GameObject* go = dynamic_instanceID_cast<GameObject>(id);
        if (go == nullptr)
            continue;
        Transform* t = go->QueryTransform();
        // A tree shares one hierarchy, so checking it through its root covers the children;
        // objects without a Transform have nothing to check.
        if (t == nullptr || t->GetParent() != nullptr)
            continue;
        std::string error = CheckTransformHierarchyInvariants(t->GetHierarchy());
        if (!error.empty())
            return std::string(go->GetName()) + ": " + error;
    }
    return std::string();
}
