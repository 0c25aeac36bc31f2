#pragma once
// Helpers of the persistent event tests: method objects by name, saved calls, events of
// closed classes and the managed exception a piece of code raised.
#include <gtest/gtest.h>

#include "EventTestClasses.h"
#include "api/ApiTestSupport.h"
#include "api/events/PersistentEvent.h"

namespace ApiTests
{
using cilnat::Ref;
using namespace TolvaEngine::Events;
using ObjectArray = Ref<cilnat::Array<Ref<System::Object>>>;

inline Ref<System::Reflection::MethodInfo> MethodOf(cilnat::ClassInfo* klass, const char* name)
{
    using System::Reflection::BindingFlags;
    return System::TypeOps::GetMethod(System::TypeOps::Of(klass), System::String::New(name),
                                      BindingFlags::Instance | BindingFlags::Static | BindingFlags::Public | BindingFlags::NonPublic);
}
template<class C>
Ref<System::Reflection::MethodInfo> MethodOf(const char* name)
{
    return MethodOf(cilnat::ClassOf<C>(), name);
}

inline Ref<SerializedCall> Saved(Ref<TolvaEngine::Object> target, const char* method, CallArgumentMode mode,
                                 CallState state = CallState::Always)
{
    Ref<SerializedCall> call = cilnat::NewObject<SerializedCall>();
    call->SetTarget(target);
    call->SetMethodName(System::String::New(method));
    call->SetMode(mode);
    call->SetCallState(state);
    return call;
}

// An event of a closed class (a value argument's own instance, or a reference argument's
// shared body closed over the class).
template<class E>
Ref<E> NewEvent(cilnat::ClassInfo* klass = nullptr)
{
    return cilnat::NewObjectOfClass<E>(klass != nullptr ? klass : E::CilClosedClass());
}

inline ObjectArray Objects(std::initializer_list<Ref<System::Object>> items)
{
    ObjectArray array = cilnat::Array<Ref<System::Object>>::New(int32_t(items.size()));
    int32_t i = 0;
    for (const Ref<System::Object>& item : items)
        (*array)[i++] = item;
    return array;
}

class EventTest : public testing::Test
{
protected:
    void SetUp() override { EventLog().clear(); }
};
} // namespace ApiTests
