// Weak references over weak GC handles, and the shallow copy of System.Object.
#include <gtest/gtest.h>

#include <cstring>

#include "TestClasses.h"
#include "cilnat/System/WeakReference.h"

using namespace TestNs;
using cilnat::Ref;

namespace
{
// Finds the field through the class's own field table, so the test needs no access to the member
// itself. UINT32_MAX means that no field of that name is registered.
uint32_t HandleField(System::WeakReference* reference)
{
    for (const cilnat::FieldInfo* field : System::WeakReference::StaticClass()->fields)
        if (field->name == "gcHandle")
        {
            void* value = nullptr;
            // The offset counts from the start of the object. The field is as wide as a pointer,
            // and the handle is the integer kept in it, so the whole field is copied and then
            // narrowed to 32 bits.
            std::memcpy(&value, reinterpret_cast<char*>(reference) + field->offset, sizeof(value));
            return uint32_t(reinterpret_cast<uintptr_t>(value));
        }
    return UINT32_MAX;
}
} // namespace

TEST(CilnatWeakReference, FollowsItsTargetUntilTheTargetIsCollected)
{
    // Everything is made and inspected on other threads, so no stale copy of an address
    // stays on this thread's stack for the conservative scan to find.
    uint32_t strongToTarget = 0, strongToReference = 0;
    OnTemporaryThread([&] {
        Ref<Node> target = cilnat::NewObject<Node>();
        target->value = 31;
        // The handles go back to the test's thread as plain integers. They keep the objects
        // reachable without leaving an address on that thread's stack.
        strongToTarget = RuntimeApiGcHandleNew(target.Get(), false);
        // The weak reference gets a strong handle of its own, so that later only the target can be
        // collected and the reference can still be asked about it.
        strongToReference = RuntimeApiGcHandleNew(System::WeakReference::New(target).Get(), false);
    });
    // The first collection runs while the target is strongly held, which shows that a weak
    // reference does not lose a living target.
    testsupport::CollectTwice();
    OnTemporaryThread([&] {
        auto* reference = static_cast<System::WeakReference*>(RuntimeApiGcHandleGetTarget(strongToReference));
        // Inside a lambda a failed ASSERT leaves only the lambda; the test goes on after the
        // thread has ended.
        ASSERT_NE(reference, nullptr);
        EXPECT_TRUE(reference->get_IsAlive());
        EXPECT_EQ(reference->get_Target().Get(), RuntimeApiGcHandleGetTarget(strongToTarget));
        EXPECT_FALSE(reference->get_TrackResurrection());
    });
    // From here only the weak reference names the target, so the next collection may take it.
    RuntimeApiGcHandleFree(strongToTarget);
    testsupport::CollectTwice();
    OnTemporaryThread([&] {
        auto* reference = static_cast<System::WeakReference*>(RuntimeApiGcHandleGetTarget(strongToReference));
        EXPECT_FALSE(reference->get_IsAlive());
        EXPECT_EQ(reference->get_Target().Get(), nullptr);
    });
    RuntimeApiGcHandleFree(strongToReference);
}

TEST(CilnatWeakReference, TargetCanBeReplacedOrCleared)
{
    Ref<Node> first = cilnat::NewObject<Node>();
    Ref<Node> second = cilnat::NewObject<Node>();
    // The second constructor argument is what get_TrackResurrection gives back; a reference made
    // by New gives false in the test above.
    Ref<System::WeakReference> reference = cilnat::NewObject<System::WeakReference>(Ref<System::Object>(first), true);
    EXPECT_TRUE(reference->get_TrackResurrection());
    EXPECT_EQ(reference->get_Target().Get(), first.Get());
    reference->set_Target(second);
    EXPECT_EQ(reference->get_Target().Get(), second.Get());
    reference->set_Target(nullptr);
    EXPECT_FALSE(reference->get_IsAlive());
    // A reference made without a target is simply not alive.
    EXPECT_FALSE(System::WeakReference::New(nullptr)->get_IsAlive());
}

TEST(CilnatWeakReference, FinalizerFreesTheHandle)
{
    Ref<Node> target = cilnat::NewObject<Node>();
    uint32_t handle = UINT32_MAX;
    // The reference is dropped with its thread and only the handle's number comes back, while the
    // target stays held by this test. The reference can then be collected alone.
    OnTemporaryThread([&] { handle = HandleField(System::WeakReference::New(target).Get()); });
    // HandleField's failure value is odd too and would pass the weak-bit check below, so it has to
    // be ruled out first.
    ASSERT_NE(handle, UINT32_MAX);
    ASSERT_EQ(handle & 1, 1u) << "a weak handle";
    EXPECT_EQ(RuntimeApiGcHandleGetTarget(handle), target.Get());
    // The order matters: the collection has to find the reference unreachable before its finalizer
    // can run and free the handle.
    testsupport::CollectTwice();
    RuntimeApiRunFinalizers();
    // The target lives on, but the freed handle no longer names it.
    EXPECT_EQ(RuntimeApiGcHandleGetTarget(handle), nullptr);
}

TEST(CilnatMemberwiseClone, CopiesEveryFieldAndSharesReferences)
{
    Ref<Node> original = cilnat::NewObject<Node>();
    original->value = 12;
    original->next = cilnat::NewObject<Node>();
    original->pair.a = 3;
    // Through the registered method, as managed code reaches it.
    const cilnat::MethodInfo* clone = FindMethod(cilnat::ClassSlot<System::Object>(), "MemberwiseClone");
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->flags & 0x7u, 0x4u) << "protected";
    RuntimeException* exception = nullptr;
    auto* copy = static_cast<Node*>(RuntimeApiInvoke(clone, original.Get(), nullptr, &exception));
    // Invoke hands a managed exception back through its last argument, so this is checked before
    // the result is used.
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original.Get());
    EXPECT_EQ(copy->GetClass(), Node::StaticClass());
    EXPECT_EQ(copy->value, 12);
    EXPECT_EQ(copy->pair.a, 3);
    EXPECT_EQ(copy->next.Get(), original->next.Get()) << "shallow";
    // Writing to the copy and reading the original shows that the two have separate storage, which
    // equal values alone would not.
    copy->value = 13;
    EXPECT_EQ(original->value, 12);
}

TEST(CilnatMemberwiseClone, StringsArraysAndBoxesAreCopiedWhole)
{
    // Characters and array elements lie behind the fixed part of an object, so a copy sized by the
    // class alone would lose them.
    Ref<System::String> text = System::String::New("copied text");
    auto* textCopy = static_cast<System::String*>(cilnat::CloneObject(text.Get()));
    EXPECT_NE(textCopy, text.Get());
    EXPECT_EQ(textCopy->ToUtf8(), "copied text");

    // Of the three elements the last one is set, as a copy that stopped short would lose it first.
    auto numbers = cilnat::Array<int32_t>::New(3);
    (*numbers.Get())[2] = 9;
    auto* arrayCopy = static_cast<cilnat::Array<int32_t>*>(cilnat::CloneObject(numbers.Get()));
    EXPECT_EQ(arrayCopy->GetClass(), numbers->GetClass());
    ASSERT_EQ(arrayCopy->Length(), 3);
    EXPECT_EQ((*arrayCopy)[2], 9);

    Ref<System::Object> boxed = cilnat::Box(int32_t(77));
    System::Object* boxCopy = cilnat::CloneObject(boxed.Get());
    EXPECT_NE(boxCopy, boxed.Get());
    EXPECT_EQ(cilnat::Unbox<int32_t>(Ref<System::Object>::FromObject(boxCopy)), 77);
}

TEST(CilnatMemberwiseClone, ACopyOfAFinalizableObjectIsFinalizedToo)
{
    const int id = 9000;
    // Neither object is kept. The clone is made after the id is set, so it carries the same id and
    // both finalizers count in one record: one for the original and one for the copy make 2.
    OnTemporaryThread([&] {
        Ref<Finalizable> f = cilnat::NewObject<Finalizable>();
        f->id = id;
        cilnat::CloneObject(f.Get());
    });
    FinalizerRecord& record = FinalizerRecordFor(id);
    testsupport::CollectTwice();
    RuntimeApiRunFinalizers();
    EXPECT_EQ(record.count.load(), 2);
}
