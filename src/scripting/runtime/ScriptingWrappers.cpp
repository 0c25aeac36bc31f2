/*
 * Pairs native engine objects with managed wrappers: the wrapper stores the native pointer, and
 * the native object keeps a handle to the wrapper. GetScriptingWrapper returns the live wrapper if
 * there is one; otherwise it picks a class and goes through CreateScriptingWrapper to
 * BindScriptingWrapper, which links the two under the object-creation lock.
 * InstallScriptingHandleServices registers the handle operations that are backed by the runtime.
 */
#include "scripting/runtime/ScriptingWrappers.h"

#include "objects/type/TypeManager.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace
{
class RuntimeHandleServices : public ScriptingHandleServices
{
public:
    uint64_t NewStrongHandle(MonoObject* managed) override { return RuntimeApiGcHandleNew(ToRuntimeObject(managed), true); }
    uint64_t NewWeakHandle(MonoObject* managed) override { return RuntimeApiGcHandleNewWeak(ToRuntimeObject(managed), false); }
    MonoObject* GetHandleTarget(uint64_t handle) override { return ScriptingGCHandleGetTarget(uint32_t(handle)); }
    void FreeHandle(uint64_t handle) override { RuntimeApiGcHandleFree(uint32_t(handle)); }
    void ClearCachedNativePointer(MonoObject* managed) override { ScriptingObjectSetCachedPtr(managed, nullptr); }
};
RuntimeHandleServices gHandleServices;

// Holds the object-creation lock for a scope.
struct ObjectCreationLock
{
    ObjectCreationLock() { LockObjectCreation(); }
    ~ObjectCreationLock() { UnlockObjectCreation(); }
    ObjectCreationLock(const ObjectCreationLock&) = delete;
    ObjectCreationLock& operator=(const ObjectCreationLock&) = delete;
};
} // namespace

void InstallScriptingHandleServices() { SetScriptingHandleServices(&gHandleServices); }
void RemoveScriptingHandleServices()
{
    // Removes only its own services, so a different set installed in the meantime stays.
    if (GetScriptingHandleServices() == &gHandleServices)
        SetScriptingHandleServices(nullptr);
}

ScriptingObjectPtr GetScriptingWrapper(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (ScriptingObjectPtr existing = object->GetScriptingHandle().Resolve())
        return existing;
    // Script components make their managed object themselves.
    if (object->HasOwnScriptInstance())
        return nullptr;
    const ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr)
        return nullptr;
    const RuntimeTypeInfo* root = TypeOf<Object>();
    // Walks from the object's own type towards its bases and takes the first one with a managed
    // class, so a type without a class gets that of its nearest base. Object itself is not tried.
    for (const RuntimeTypeInfo* type = GetRuntimeTypeByIndex(object->GetRuntimeTypeIndex());
         type != nullptr && type != root; type = type->base)
    {
        if (ScriptingClassPtr klass = manager->GetClassForRuntimeTypeIndex(type->runtimeTypeIndex))
            return CreateScriptingWrapper(klass, object);
    }
    return nullptr;
}

ScriptingObjectPtr CreateScriptingWrapper(ScriptingClassPtr klass, Object* object)
{
    ScriptingObjectPtr managed = ScriptingObjectNew(klass);
    return managed != nullptr ? BindScriptingWrapper(managed, object) : nullptr;
}

ScriptingObjectPtr CreateScriptingWrapperWithConstructor(ScriptingClassPtr klass, Object* object,
                                                         ScriptingExceptionPtr* exception)
{
    *exception = nullptr;
    ScriptingObjectPtr wrapper = CreateScriptingWrapper(klass, object);
    if (wrapper == nullptr)
        return nullptr;
    RuntimeException* raised = nullptr;
    // Runs after the binding, so the constructor can already reach the native object. A raised
    // exception is returned beside the wrapper, not instead of it.
    RuntimeApiRunDefaultConstructor(ToRuntimeObject(wrapper), &raised);
    *exception = FromRuntimeObject(raised);
    return wrapper;
}

ScriptingObjectPtr BindScriptingWrapper(ScriptingObjectPtr managed, Object* object)
{
    ObjectCreationLock lock;
    // Looked up again under the lock, because two threads may both have found no wrapper and
    // allocated one. The later thread gets the first one's wrapper, and its own managed object
    // stays unbound.
    if (ScriptingObjectPtr existing = object->GetScriptingHandle().Resolve())
        return existing;
    ScriptingObjectSetCachedPtr(managed, object);
    object->SetCachedScriptingObject(managed);
    return managed;
}

ScriptingObjectPtr InstanceIDToScriptingObject(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    return GetScriptingWrapper(PPtrToObject(instanceID));
}

ScriptingObjectPtr GetOrCreateHolderWrapper(ScriptingGCHandle* holder, ScriptingClassPtr klass)
{
    if (holder == nullptr)
        return nullptr;
    if (ScriptingObjectPtr existing = holder->Resolve())
        return existing;
    // A weak holder whose target was collected.
    holder->Release();
    ScriptingObjectPtr managed = ScriptingObjectNew(klass);
    if (managed == nullptr)
        return nullptr;
    // The strong handle keeps the managed object alive for as long as the holder has it. The
    // cached pointer set next is the holder's address, not an Object.
    holder->AcquireStrong(managed);
    ScriptingObjectSetCachedPtr(managed, holder);
    return managed;
}
