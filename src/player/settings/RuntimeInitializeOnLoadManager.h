#pragma once
// RuntimeInitializeOnLoadManager: the plan of static script methods that run when the game
// starts (manager-table entry 18, class ID 300). The build fixes the order; at run time the
// stored lists only run: the two before-lists once the first scene's objects are loaded
// and before any of them wakes, the two after-lists once that scene has loaded; in each
// phase the engine's own list first. Main thread only.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/strings/String.h"
#include "objects/managers/GameManager.h"

class LoadedObjectQueues;

inline constexpr int32_t kRuntimeInitializeOnLoadManagerClassID = 300;

class RuntimeInitializeOnLoadManager : public GlobalGameManager
{
    TOLVA_DECLARE_OBJECT_CLASS(RuntimeInitializeOnLoadManager, GlobalGameManager)
public:
    struct ClassInfo
    {
        int32_t m_AssemblyNameIndex = 0;
        int32_t m_NamespaceIndex = 0;
        core::string m_ClassName;
        int32_t m_NumOfMethods = 0;
        int32_t m_MethodIndex = 0;
        bool m_IsTolvaClass = false;

        static const char* GetTypeString() { return "ClassInfo"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };
    struct ClassMethodInfo
    {
        int32_t m_ClassIndex = 0;
        core::string m_MethodName;
        int32_t m_OrderNumber = 0;

        static const char* GetTypeString() { return "ClassMethodInfo"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };
    typedef dynamic_array<int32_t, 16> OrderList;

    RuntimeInitializeOnLoadManager(MemLabelId label, ObjectCreationMode mode);

    bool SkipReferenceScan() const override { return true; }
    void Reset() override;

    // The before-lists (flag set) or the after-lists, each run from a copy taken before it
    // starts, so a method that changes the manager does not change the running list.
    static void ExecuteInitializeOnLoad(RuntimeInitializeOnLoadManager& manager, bool beforeSceneLoad);
    // Each entry's class and method are found by name and called; an entry whose indices,
    // class or method cannot be resolved is skipped silently.
    static void ExecuteMethods(RuntimeInitializeOnLoadManager& manager, const OrderList& list);
    // GlobalCallbacks' before-awake list: the before-lists for loads of mode 2 and 4.
    static void BeforeSceneAwakeCallback(int32_t scene, LoadedObjectQueues& loaded, int32_t mode);

    dynamic_array<core::string, 16>& GetAssemblyNames() { return m_AssemblyNames; }
    dynamic_array<core::string, 16>& GetNamespaceNames() { return m_NamespaceNames; }
    dynamic_array<ClassInfo, 16>& GetClassInfos() { return m_ClassInfos; }
    dynamic_array<ClassMethodInfo, 16>& GetClassMethodInfos() { return m_ClassMethodInfos; }
    OrderList& GetBeforeTolvaMethodExecutionOrders() { return m_BeforeTolvaMethodExecutionOrders; }
    OrderList& GetAfterTolvaMethodExecutionOrders() { return m_AfterTolvaMethodExecutionOrders; }
    OrderList& GetBeforeMethodExecutionOrders() { return m_BeforeMethodExecutionOrders; }
    OrderList& GetAfterMethodExecutionOrders() { return m_AfterMethodExecutionOrders; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    dynamic_array<core::string, 16> m_AssemblyNames;
    dynamic_array<core::string, 16> m_NamespaceNames;
    dynamic_array<ClassInfo, 16> m_ClassInfos;
    dynamic_array<ClassMethodInfo, 16> m_ClassMethodInfos;
    OrderList m_BeforeTolvaMethodExecutionOrders;
    OrderList m_AfterTolvaMethodExecutionOrders;
    OrderList m_BeforeMethodExecutionOrders;
    OrderList m_AfterMethodExecutionOrders;
};

// Entry 18 of the manager table; null when not loaded.
RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManager();
