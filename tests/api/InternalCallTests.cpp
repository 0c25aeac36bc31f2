// How script API members reach their native bindings, and how values cross.
#include <gtest/gtest.h>

#include <cstdio>

#include "ApiTestSupport.h"
#include "TestClasses.h"
#include "api/math/Vector3.h"
#include "cilnat/RuntimeApi.h"
#include "cilnat/System/Reflection.h"

using namespace ApiTests;
using TolvaEngine::Vector3;

namespace
{
// Gives an address as text for comparing with recorded calls. The output of %p depends on the
// platform's C library, so the expected text is produced at run time, not written out.
std::string Pointer(const void* p)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%p", p);
    return text;
}
} // namespace

TEST(ApiInternalCalls, FullSignatureResolvesThroughTheNameBeforeItsParameters)
{
    // The log is shared by the tests in this program, so each test that compares it empties it
    // first.
    NativeLog().clear();
    Ref<Probe> probe = cilnat::NewObject<Probe>();
    // Only "TolvaEngine.Component::get_transform" is registered; the wrapper asks for
    // "TolvaEngine.Component::get_transform()".
    EXPECT_EQ(probe->get_transform().Object(), probe.Object());
    // Called a second time on purpose: the log must then hold two entries, which shows that the
    // wrapper calls the binding each time and does not cache the transform.
    EXPECT_EQ(probe->get_transform().Object(), probe.Object());
    EXPECT_EQ(NativeLog(), (std::vector<std::string>{"get_transform self=" + Pointer(probe.Get()),
                                                     "get_transform self=" + Pointer(probe.Get())}));
}

TEST(ApiInternalCalls, MissingBindingRaisesItsSignatureOnEveryCallAndCallsNothing)
{
    NativeLog().clear();
    // The message is the full signature of the binding, with & marking what crosses by reference.
    // It lists one Vector3& more than the arguments given to Slerp, so it cannot be derived from
    // the C++ call alone.
    const char* const kSlerp =
        "TolvaEngine.Vector3::INTERNAL_CALL_Slerp(TolvaEngine.Vector3&,TolvaEngine.Vector3&,System.Single,TolvaEngine.Vector3&)";
    // The second round shows that a failed lookup is not kept as if it had been resolved: the call
    // must raise again and not jump through a null function pointer.
    for (int call = 0; call < 2; ++call)
    {
        System::Exception* e = CatchManaged([] { Vector3::Slerp(Vector3(1, 0, 0), Vector3(0, 1, 0), 0.5f); });
        EXPECT_EQ(ClassNameOf(e), "System.MissingMethodException");
        EXPECT_EQ(MessageOf(e), kSlerp);
        e = CatchManaged([] { Probe::Missing(3); });
        EXPECT_EQ(ClassNameOf(e), "System.MissingMethodException");
        EXPECT_EQ(MessageOf(e), "ApiTests.Probe::Missing(System.Int32)");
    }
    EXPECT_TRUE(NativeLog().empty());
}

TEST(ApiInternalCalls, StaticWrappersPassTheirParametersInstanceWrappersSelfFirst)
{
    NativeLog().clear();
    Ref<Probe> probe = cilnat::NewObject<Probe>();
    EXPECT_EQ(Probe::Count(3, 4), 7);
    // Both results in this test fit a * 10 + b with the fraction dropped: 5 and 2.5 give 52, and 7
    // and 1 give 71 below. Swapped or misread arguments would change them.
    EXPECT_EQ(probe->Combine(5, 2.5f), 52);
    EXPECT_EQ(NativeLog(), (std::vector<std::string>{"Count a=3 b=4", "Combine self=" + Pointer(probe.Get()) + " a=5 b=2.5"}));

    // The same through the runtime's invoke, as the engine and reflection call members.
    const cilnat::MethodInfo* combine = System::TypeOps::FindMethod(Probe::StaticClass(), "Combine",
                                                                    System::Reflection::BindingFlags::Instance |
                                                                        System::Reflection::BindingFlags::Public);
    ASSERT_NE(combine, nullptr);
    int32_t a = 7;
    float b = 1.0f;
    // Value type arguments are passed as pointers to their values, so the locals must live until
    // the call returns and have exactly the types of the parameters.
    void* args[] = {&a, &b};
    RuntimeException* exception = nullptr;
    RuntimeObject* result = RuntimeApiInvoke(combine, probe.Get(), args, &exception);
    // Invoke reports a managed exception through this pointer, so it is checked before the result
    // is used.
    ASSERT_EQ(exception, nullptr);
    // The integer comes back in a box; unboxing gives a pointer to the value inside it.
    EXPECT_EQ(*static_cast<int32_t*>(RuntimeApiValueUnbox(result)), 71);
}

TEST(ApiInternalCalls, OldStyleStructGetterGivesZeroesWhenTheBindingWritesNothing)
{
    NativeLog().clear();
    Ref<Probe> probe = cilnat::NewObject<Probe>();
    Vector3 offset = probe->get_offset();
    EXPECT_EQ(offset.x, 0.0f);
    EXPECT_EQ(offset.y, 0.0f);
    EXPECT_EQ(offset.z, 0.0f);
    // The binding was handed a cleared local, not whatever the stack held.
    EXPECT_EQ(NativeLog(), (std::vector<std::string>{"get_offset self=" + Pointer(probe.Get()) + " received (0, 0, 0)"}));
}

TEST(ApiInternalCalls, ValueTypeMembersReachedThroughABoxChangeTheBoxedValue)
{
    // The conversion to an object reference boxes a copy of the vector. Its length is 5, so
    // normalizing gives (0.6, 0.8, 0).
    Ref<System::Object> boxed = Vector3(3.0f, 4.0f, 0.0f);
    Ref<System::Type> type = System::TypeOps::Of<Vector3>();
    // Reflection.
    Ref<System::Reflection::MethodInfo> normalize = System::TypeOps::GetMethod(
        type, System::String::New("Normalize"), System::Reflection::BindingFlags::Instance | System::Reflection::BindingFlags::Public);
    ASSERT_NE(normalize.Get(), nullptr);
    normalize->Invoke(boxed, nullptr);
    // A reference into the box, not a copy, so the scaling done later shows through it without
    // unboxing again.
    Vector3& value = cilnat::Unbox<Vector3>(boxed);
    EXPECT_FLOAT_EQ(value.x, 0.6f);
    EXPECT_FLOAT_EQ(value.y, 0.8f);
    // The runtime's invoke with the box's value as target.
    const cilnat::MethodInfo* scale = nullptr;
    // Static methods are skipped because one taking no target could share the name; the call below
    // passes the vector as target and a single factor.
    for (const cilnat::MethodInfo* m : cilnat::ClassOf<Vector3>()->methods)
        if (m->name == "Scale" && (m->flags & cilnat::kMethodAttrStatic) == 0)
            scale = m;
    ASSERT_NE(scale, nullptr);
    Vector3 factor(10.0f, 100.0f, 1.0f);
    void* args[] = {&factor};
    RuntimeException* exception = nullptr;
    // For a value type the target is the address of the value inside the box, whereas reflection
    // above took the box itself. Scaling turns 0.6 into 6 and 0.8 into 80.
    RuntimeApiInvoke(scale, RuntimeApiValueUnbox(boxed.Object()), args, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_FLOAT_EQ(value.x, 6.0f);
    EXPECT_FLOAT_EQ(value.y, 80.0f);
    // A boxed value's virtual members are the value type's own.
    EXPECT_EQ(Utf8(boxed->ToString()), "(6.0, 80.0, 0.0)");
    // Calling through the box must give the same hash as calling on the value directly.
    EXPECT_EQ(boxed->GetHashCode(), value.GetHashCode());
}

TEST(ApiInternalCalls, MarshallingCopiesPointerFieldsAndRefusesReferenceFields)
{
    int native = 0;
    Ref<TrackedSample> tracked = TrackedSample::New(&native);
    // Starts as null so that the address found afterwards can only have come from ToNative.
    TolvaEngine::TrackedReference::Record record{nullptr};
    TolvaEngine::TrackedReference::Marshal::ToNative(*tracked.Get(), record);
    EXPECT_EQ(record.m_Ptr, &native);
    // Cleared so that the copy back has a visible effect: the managed pointer changes from the
    // address of native to null.
    record.m_Ptr = nullptr;
    TolvaEngine::TrackedReference::Marshal::FromNative(record, *tracked.Get());
    EXPECT_EQ(tracked->m_Ptr, nullptr);
    TolvaEngine::TrackedReference::Marshal::Cleanup(record);

    using BindingMarshal = api::FieldMarshalling<&BindingSample::sourceType, &BindingSample::Record::sourceType>;
    BindingSample sample;
    BindingSample::Record sampleRecord{nullptr};
    // The message names the field as metadata knows it, the compiler-style backing field, and not
    // by its C++ member name sourceType.
    const char* const kRefused = "Cannot marshal field '<sourceBindingType>k__BackingField' of type 'PlayableBinding': "
                                 "Reference type field marshaling is not supported.";
    System::Exception* e = CatchManaged([&] { BindingMarshal::ToNative(sample, sampleRecord); });
    EXPECT_EQ(ClassNameOf(e), "System.Runtime.InteropServices.MarshalDirectiveException");
    EXPECT_EQ(MessageOf(e), kRefused);
    // The refusal holds in both directions, with the same text.
    e = CatchManaged([&] { BindingMarshal::FromNative(sampleRecord, sample); });
    EXPECT_EQ(MessageOf(e), kRefused);
    // Cleanup stands outside CatchManaged because it must not raise, even for a field whose
    // copying is refused.
    BindingMarshal::Cleanup(sampleRecord);
}
