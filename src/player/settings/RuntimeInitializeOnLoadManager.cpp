/*
 * Runs static script methods around a scene load, from lists of integers that index a chain of
 * name tables. The scene callback reaches BeforeSceneAwakeCallback, which finds the loaded manager
 * and passes it to ExecuteInitializeOnLoad; that picks two lists and hands each to ExecuteMethods,
 * which turns an entry into four names and makes the managed call. Because a called method can
 * alter or destroy the manager, it is looked up again by instance ID after script code has run.
 * Transfer fills the same tables and lists from stored data.
 */
#include "player/settings/RuntimeInitializeOnLoadManager.h"

#include "core/callbacks/GlobalCallbacks.h"
#include "files/scenes/RuntimeSceneManager.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/type/NoReferencesAttribute.h"
#include "player/services/PlayerManagedCalls.h"

namespace
{
// The callback is a static function registered once for the class, not per instance, so it has to
// look up the current manager each time it fires.
void InitializeRuntimeInitializeOnLoadManagerClass()
{
    GlobalCallbacks::Get().sceneLoadedBeforeAwake.Register(&RuntimeInitializeOnLoadManager::BeforeSceneAwakeCallback);
}
void CleanupRuntimeInitializeOnLoadManagerClass()
{
    // Takes the same function pointer as the registration, so the callback list keeps no entry for
    // a class that has been cleaned up.
    GlobalCallbacks::Get().sceneLoadedBeforeAwake.Unregister(&RuntimeInitializeOnLoadManager::BeforeSceneAwakeCallback);
}

// True for 0 up to size minus one: with three elements, 0 and 2 pass while -1 and 3 fail, and an
// empty array accepts nothing. The sign is tested before the cast because a negative value turns
// into a huge size_t.
template<class Array>
bool InRange(const Array& array, int32_t index)
{
    return index >= 0 && size_t(index) < array.size();
}
} // namespace

void RuntimeInitializeOnLoadManager::RegisterClass()
{
    ObjectClassDescription description{"RuntimeInitializeOnLoadManager",
                                       "",
                                       kRuntimeInitializeOnLoadManagerClassID,
                                       false,
                                       true,
                                       &InitializeRuntimeInitializeOnLoadManagerClass,
                                       nullptr,
                                       &CleanupRuntimeInitializeOnLoadManagerClass};
    // The mark is made on the description, so it has to come before the description is handed to
    // registration.
    MarkHoldsNoReferences(description);
    RegisterObjectClass<RuntimeInitializeOnLoadManager>(description);
}

// The table slot is checked for its actual type before the static cast, so a slot holding another
// kind of manager also gives null. Callers have to handle null.
RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManager()
{
    GameManager* manager = GetGameManagerByIndex(kRuntimeInitializeOnLoadManagerIndex);
    return (manager != nullptr && manager->Is<RuntimeInitializeOnLoadManager>())
               ? static_cast<RuntimeInitializeOnLoadManager*>(manager)
               : nullptr;
}

RuntimeInitializeOnLoadManager::RuntimeInitializeOnLoadManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_AssemblyNames(kMemManager)
    , m_NamespaceNames(kMemManager)
    , m_ClassInfos(kMemManager)
    , m_ClassMethodInfos(kMemManager)
    , m_BeforeTolvaMethodExecutionOrders(kMemManager)
    , m_AfterTolvaMethodExecutionOrders(kMemManager)
    , m_BeforeMethodExecutionOrders(kMemManager)
    , m_AfterMethodExecutionOrders(kMemManager)
{
}

// The tables and lists refer to each other by position, so they are emptied together; an order
// list left behind would index into tables that no longer match.
void RuntimeInitializeOnLoadManager::Reset()
{
    Super::Reset();
    m_AssemblyNames.clear();
    m_NamespaceNames.clear();
    m_ClassInfos.clear();
    m_ClassMethodInfos.clear();
    m_BeforeTolvaMethodExecutionOrders.clear();
    m_AfterTolvaMethodExecutionOrders.clear();
    m_BeforeMethodExecutionOrders.clear();
    m_AfterMethodExecutionOrders.clear();
}

void RuntimeInitializeOnLoadManager::ExecuteInitializeOnLoad(RuntimeInitializeOnLoadManager& manager, bool beforeSceneLoad)
{
    // The manager's own instance ID: a method may destroy it between the two lists.
    const int32_t id = manager.GetInstanceID();
    const OrderList first(beforeSceneLoad ? manager.m_BeforeTolvaMethodExecutionOrders : manager.m_AfterTolvaMethodExecutionOrders);
    ExecuteMethods(manager, first);
    // The reference passed in may dangle once the first list has run, so only the saved ID is used
    // to reach the manager again.
    RuntimeInitializeOnLoadManager* still = dynamic_instanceID_cast<RuntimeInitializeOnLoadManager>(id);
    if (still == nullptr)
        return;
    // Copied only now, so changes that methods of the first list made to this one still take
    // effect.
    const OrderList second(beforeSceneLoad ? still->m_BeforeMethodExecutionOrders : still->m_AfterMethodExecutionOrders);
    ExecuteMethods(*still, second);
}

// Follows indices from entry to names: entry 5 reads m_ClassMethodInfos[5]; if its class index is
// 2, m_ClassInfos[2] gives the class name and the positions of the assembly and namespace names.
// Calls run in list order, and m_OrderNumber is not consulted. The list must not be one of the
// manager's own arrays, since a called method could change it during the loop.
void RuntimeInitializeOnLoadManager::ExecuteMethods(RuntimeInitializeOnLoadManager& manager, const OrderList& list)
{
    const int32_t id = manager.GetInstanceID();
    PlayerManagedCalls& calls = GetPlayerManagedCalls();
    for (int32_t index : list)
    {
        // Names are resolved from the manager as it is now: a called method may have changed
        // or destroyed it.
        RuntimeInitializeOnLoadManager* self = dynamic_instanceID_cast<RuntimeInitializeOnLoadManager>(id);
        if (self == nullptr)
            return;
        // An index out of range drops just this entry and the loop goes on, whereas a destroyed
        // manager ends the whole list.
        if (!InRange(self->m_ClassMethodInfos, index))
            continue;
        // This reference and the one to the class point into the manager's arrays, so they must
        // not be used after the managed call below.
        const ClassMethodInfo& method = self->m_ClassMethodInfos[size_t(index)];
        if (!InRange(self->m_ClassInfos, method.m_ClassIndex))
            continue;
        const ClassInfo& klass = self->m_ClassInfos[size_t(method.m_ClassIndex)];
        if (!InRange(self->m_AssemblyNames, klass.m_AssemblyNameIndex) || !InRange(self->m_NamespaceNames, klass.m_NamespaceIndex))
            continue;
        // Copies: the call may change the arrays the names live in.
        const core::string assembly(self->m_AssemblyNames[size_t(klass.m_AssemblyNameIndex)]);
        const core::string namespaze(self->m_NamespaceNames[size_t(klass.m_NamespaceIndex)]);
        const core::string className(klass.m_ClassName);
        const core::string methodName(method.m_MethodName);
        calls.CallStaticMethod(assembly.c_str(), namespaze.c_str(), className.c_str(), methodName.c_str());
    }
}

void RuntimeInitializeOnLoadManager::BeforeSceneAwakeCallback(int32_t, LoadedObjectQueues&, int32_t mode)
{
    // Loads of any other mode leave the before-lists alone, so later scene loads of those modes do
    // not run the methods again.
    if (mode != kSceneLoadFirstScene && mode != kSceneLoadMode4)
        return;
    if (RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManager())
        ExecuteInitializeOnLoad(*manager, true);
}

template<class TransferFunction>
void RuntimeInitializeOnLoadManager::ClassInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_AssemblyNameIndex, "m_AssemblyNameIndex");
    transfer.Transfer(m_NamespaceIndex, "m_NamespaceIndex");
    transfer.Transfer(m_ClassName, "m_ClassName");
    transfer.Transfer(m_NumOfMethods, "m_NumOfMethods");
    transfer.Transfer(m_MethodIndex, "m_MethodIndex");
    transfer.Transfer(m_IsTolvaClass, "m_IsTolvaClass");
    // The bool leaves the position off a word boundary, so the padding here lets the next array
    // element start aligned.
    transfer.Align();
}

template<class TransferFunction>
void RuntimeInitializeOnLoadManager::ClassMethodInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ClassIndex, "m_ClassIndex");
    transfer.Transfer(m_MethodName, "m_MethodName");
    transfer.Transfer(m_OrderNumber, "m_OrderNumber");
}

template<class TransferFunction>
void RuntimeInitializeOnLoadManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The tables hold strings and integers and no object references, so a remapping pass has
    // nothing to visit beyond the base class.
    if constexpr (TransferFunction::kIsRemapping)
        return;
    transfer.SetVersion(1);
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    transfer.Align();
    transfer.Transfer(m_NamespaceNames, "m_NamespaceNames");
    transfer.Align();
    transfer.Align();
    transfer.Transfer(m_ClassInfos, "m_ClassInfos");
    transfer.Align();
    transfer.Transfer(m_ClassMethodInfos, "m_ClassMethodInfos");
    transfer.Align();
    // The names and order of these transfers are the stored layout; swapping two lists would
    // silently change which phase their methods run in.
    transfer.Transfer(m_BeforeTolvaMethodExecutionOrders, "m_BeforeTolvaMethodExecutionOrders");
    transfer.Transfer(m_AfterTolvaMethodExecutionOrders, "m_AfterTolvaMethodExecutionOrders");
    transfer.Transfer(m_BeforeMethodExecutionOrders, "m_BeforeMethodExecutionOrders");
    transfer.Transfer(m_AfterMethodExecutionOrders, "m_AfterMethodExecutionOrders");
}

TOLVA_IMPLEMENT_OBJECT_TRANSFER(RuntimeInitializeOnLoadManager)
TOLVA_INSTANTIATE_OBJECT_TRANSFER(RuntimeInitializeOnLoadManager)
