#pragma once
// What the tests of the input, display, GUI and 2D physics faces share: natives registered by
// the name the scripting bridge uses, which write what they received into NativeLog(); engine
// object handles that are alive without an engine; and calls of members the engine reaches by
// name through the runtime's invoke.
#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>

#include "ApiTestSupport.h"
#include "TestClasses.h"
#include "api/objects/Object.h"
#include "cilnat/RuntimeApi.h"
#include "cilnat/System/Reflection.h"

namespace ApiTests
{
// Records one line in NativeLog().
inline void Record(const std::string& line)
{
    NativeLog().push_back(line);
}

// A handle of class T without running its constructor (which may call the engine), bound to
// a made-up engine address so that it is alive. A strong GC handle keeps it for the program,
// so the tests' own tables may point at it.
template<class T>
Ref<T> LiveHandle()
{
    RuntimeObject* object = RuntimeObjectNewOrNull(reinterpret_cast<const RuntimeClass*>(cilnat::ClassOf<T>()));
    RuntimeApiGcHandleNew(object, false);
    Ref<T> handle = Ref<T>::FromObject(reinterpret_cast<System::Object*>(object));
    static uintptr_t next = 0x10000;
    handle->cachedPtr = reinterpret_cast<void*>(next += 0x100);
    return handle;
}

// The game object of each component, for the component binding every suite shares.
inline std::map<System::Object*, System::Object*>& GameObjectOwners()
{
    static std::map<System::Object*, System::Object*> owners;
    return owners;
}
inline System::Object* NativeComponentGameObject(System::Object* component)
{
    auto it = GameObjectOwners().find(component);
    return it != GameObjectOwners().end() ? it->second : nullptr;
}
inline void RegisterComponentGameObjectNative()
{
    RegisterNative("TolvaEngine.Component::get_gameObject", &NativeComponentGameObject);
}

// Calls a static member the engine calls by name; the exception it raised, or null.
inline RuntimeException* InvokeStatic(cilnat::ClassInfo* klass, const char* name, void** args)
{
    using System::Reflection::BindingFlags;
    const cilnat::MethodInfo* method =
        System::TypeOps::FindMethod(klass, name, BindingFlags::Static | BindingFlags::Public | BindingFlags::NonPublic);
    EXPECT_NE(method, nullptr) << name;
    if (method == nullptr)
        return nullptr;
    RuntimeException* exception = nullptr;
    RuntimeApiInvoke(method, nullptr, args, &exception);
    return exception;
}
} // namespace ApiTests
