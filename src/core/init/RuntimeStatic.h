#pragma once
// A global object created and destroyed through the runtime initialisation registry, so that
// it exists between the engine's static initialisation and its final clean-up only.
#include <cstring>
#include <new>

#include "core/init/RuntimeInitializeAndCleanup.h"
#include "core/memory/MemoryManager.h"

enum RuntimeStaticCreationMode : int
{
    kRuntimeStaticCreateAtOnce = 0,       // created by the holder's constructor
    kRuntimeStaticCreateOnInitialize = 1, // created by the registry's initialise walk
    kRuntimeStaticCreateManually = 2,     // no initialise callback
};

template<class T>
class RuntimeStatic
{
public:
    explicit RuntimeStatic(MemLabelId label, const char* name = nullptr, const char* areaName = nullptr,
                           int creationMode = kRuntimeStaticCreateOnInitialize, int32_t order = 0,
                           int32_t alignment = alignof(T), RuntimeInitializationRegistry* registry = nullptr)
        : m_Pointer(nullptr)
        , m_Label(label.identifier)
        , m_Alignment(alignment)
        , m_Registration(creationMode == kRuntimeStaticCreateOnInitialize ? &RuntimeStatic::StaticInitialize : nullptr,
                         &RuntimeStatic::StaticDestroy, order, this, registry)
    {
        CopyName(m_Name, name);
        CopyName(m_AreaName, areaName);
        if (creationMode == kRuntimeStaticCreateAtOnce)
            Create();
    }

    RuntimeStatic(const RuntimeStatic&) = delete;
    RuntimeStatic& operator=(const RuntimeStatic&) = delete;

    T* operator->() const { return m_Pointer; }
    T& operator*() const { return *m_Pointer; }
    T* Get() const { return m_Pointer; }
    bool IsNull() const { return m_Pointer == nullptr; }
    const char* GetName() const { return m_Name; }
    const char* GetAreaName() const { return m_AreaName; }
    MemLabelId GetLabel() const { return MemLabelId{m_Label}; }

    // Creates the object when it does not exist yet (the initialise callback's work).
    void Create()
    {
        if (m_Pointer != nullptr)
            return;
        void* memory = MemoryAllocate(sizeof(T), static_cast<size_t>(m_Alignment), MemLabelId{m_Label},
                                      kAllocateOptionNone, __FILE__, __LINE__);
        m_Pointer = new (memory) T();
    }

    // Destroys the object, frees it with the holder's label and clears the pointer.
    void Destroy()
    {
        if (m_Pointer == nullptr)
            return;
        m_Pointer->~T();
        MemoryFree(m_Pointer, MemLabelId{m_Label});
        m_Pointer = nullptr;
    }

private:
    static void StaticInitialize(void* self) { static_cast<RuntimeStatic*>(self)->Create(); }
    static void StaticDestroy(void* self) { static_cast<RuntimeStatic*>(self)->Destroy(); }

    static void CopyName(char (&target)[32], const char* source)
    {
        target[0] = '\0';
        if (source != nullptr)
        {
            size_t n = strlen(source);
            if (n > sizeof(target) - 1)
                n = sizeof(target) - 1;
            memcpy(target, source, n);
            target[n] = '\0';
        }
    }

    T* m_Pointer;
    int32_t m_Label;
    int32_t m_Alignment;
    char m_Name[32];
    char m_AreaName[32];
    RegisterRuntimeInitializeAndCleanup m_Registration;
};
