// Invoke with the bridge's argument convention, exceptions in the slot, internal calls.
#include <gtest/gtest.h>

#include "TestClasses.h"
#include "support/LogCapture.h"

using namespace TestNs;
using cilnat::Ref;

namespace
{
// Looks the name up on Shape alone. Tests that need a method of another class, such as Counted or
// Broken, call FindMethod with that class themselves.
const RuntimeMethod* M(const char* name)
{
    return FindMethod(Shape::StaticClass(), name);
}
} // namespace

TEST(CilnatInvoke, ValueArgumentsByPointerReferencesAsObjectsResultsBoxed)
{
    // The slot starts as a non-null junk value, so the check for null after the call proves that a
    // successful invoke writes the slot instead of leaving it as it was. The junk pointer must not
    // be dereferenced.
    RuntimeException* exception = reinterpret_cast<RuntimeException*>(1);
    int32_t a = 40, b = 2;
    void* args[] = {&a, &b};
    // A static method takes a null target. The result comes back as a boxed object, so the number
    // has to be unboxed before it can be compared: 40 + 2 = 42.
    RuntimeObject* sum = RuntimeApiInvoke(M("Add"), nullptr, args, &exception);
    EXPECT_EQ(exception, nullptr) << "the slot is cleared";
    ASSERT_NE(sum, nullptr);
    EXPECT_STREQ(RuntimeApiClassGetName(RuntimeApiObjectGetClass(sum)), "Int32");
    EXPECT_EQ(*static_cast<int32_t*>(RuntimeApiValueUnbox(sum)), 42);

    Ref<Shape> shape = cilnat::NewObject<Shape>(5);
    RuntimeString* prefix = RuntimeApiStringNewUtf8("n");
    int32_t count = 3;
    // A reference argument goes into the array as the object pointer itself, while the value
    // argument beside it goes in as the address of a local. Passing the address of prefix would
    // hand over a pointer to a pointer. The expected text combines both: 5 from the constructor
    // times count 3 gives "n:15".
    void* describeArgs[] = {prefix, &count};
    RuntimeObject* text = RuntimeApiInvoke(M("Describe"), shape.Get(), describeArgs, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(static_cast<RuntimeString*>(text)->ToUtf8(), "n:15");

    float scale = 2.5f;
    void* scaleArgs[] = {&scale};
    // A method without a result returns null as well, so null alone does not signal failure. The
    // write to the field is what shows that the call went through.
    EXPECT_EQ(RuntimeApiInvoke(M("SetScale"), shape.Get(), scaleArgs, &exception), nullptr);
    EXPECT_EQ(shape->scale, 2.5f);

    Vec3 v{1, 2, 3};
    float f = 2;
    void* vecArgs[] = {&v, &f};
    RuntimeObject* scaled = RuntimeApiInvoke(M("Scale"), nullptr, vecArgs, &exception);
    ASSERT_NE(scaled, nullptr);
    // The box must carry the class of the struct itself, since unboxing yields an untyped pointer
    // that the next line casts to Vec3. With v.z = 3 and f = 2, the expected z is 6.
    EXPECT_EQ(RuntimeApiObjectGetClass(scaled), cilnat::ClassSlot<Vec3>());
    EXPECT_EQ(static_cast<Vec3*>(RuntimeApiValueUnbox(scaled))->z, 6.0f);

    int32_t counter = 9;
    void* refArgs[] = {&counter};
    // A by-reference argument is passed in the same form as a value argument, as the address of
    // the local. The difference shows in the caller's variable, which goes from 9 to 10.
    RuntimeApiInvoke(M("Increment"), nullptr, refArgs, &exception);
    EXPECT_EQ(counter, 10) << "by-reference arguments write through";

    // Virtual methods dispatch on the target's class.
    RuntimeObject* said = RuntimeApiInvoke(M("Speak"), cilnat::NewObject<Square>().Get(), nullptr, &exception);
    EXPECT_EQ(static_cast<RuntimeString*>(said)->ToUtf8(), "square");

    // The constructor taking arguments, on an object made without one.
    RuntimeObject* raw = RuntimeObjectNewOrNull(Shape::StaticClass());
    int32_t sides = 8;
    void* ctorArgs[] = {&sides};
    // A constructor is invoked like any instance method: the target is the object made beforehand,
    // and the arguments follow the same convention.
    RuntimeApiInvoke(Shape::StaticClass()->methods[1], raw, ctorArgs, &exception);
    EXPECT_EQ(static_cast<Shape*>(raw)->sides, 8);
    EXPECT_EQ(RuntimeApiObjectGetClass(raw), Shape::StaticClass());
}

TEST(CilnatInvoke, ConvertArgsUnboxesValueArguments)
{
    RuntimeException* exception = nullptr;
    int32_t a = 5, b = 6;
    // Here each element is an object, so the numbers are boxed first. The plain invoke above takes
    // the addresses of the raw values instead.
    RuntimeObject* args[] = {cilnat::Box(a).Get(), cilnat::Box(b).Get()};
    RuntimeObject* sum = RuntimeApiInvokeConvertArgs(M("Add"), nullptr, args, 2, &exception);
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(RuntimeApiValueUnbox(sum)), 11);

    // Add takes two parameters. Announcing one argument is refused with an exception in the slot,
    // even though the array itself still has two elements.
    EXPECT_EQ(RuntimeApiInvokeConvertArgs(M("Add"), nullptr, args, 1, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(MessageOf(exception), "Parameter count mismatch.");
    // The count is right this time, so the call fails on the null element: a null object has no
    // value to unbox for an Int32 parameter.
    RuntimeObject* nullArgs[] = {nullptr, args[1]};
    EXPECT_EQ(RuntimeApiInvokeConvertArgs(M("Add"), nullptr, nullArgs, 2, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->GetClass()->fullName, "System.ArgumentNullException");
}

TEST(CilnatInvoke, ManagedExceptionComesBackInTheSlotWithItsStackTrace)
{
    Ref<Shape> shape = cilnat::NewObject<Shape>(7);
    RuntimeException* exception = nullptr;
    // Taken before the call, because the requirement is that the depth returns to its starting
    // value, not that it is zero.
    size_t depth = cilnat::ShadowStackDepth();
    EXPECT_EQ(RuntimeApiInvoke(M("Boom"), shape.Get(), nullptr, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->GetClass()->fullName, "System.InvalidOperationException");
    // The 7 is the constructor argument, which shows that the exception was raised by this
    // instance's method.
    EXPECT_EQ(MessageOf(exception), "boom 7");
    ASSERT_NE(exception->_stackTraceString.Get(), nullptr);
    EXPECT_EQ(exception->_stackTraceString->ToUtf8(), "  at TestNs.Shape.Boom ()");
    EXPECT_EQ(cilnat::ShadowStackDepth(), depth) << "frames are popped on the way out";
    EXPECT_EQ(cilnat::InvokeDepth(), 0);

    // Raised through two managed frames: innermost first, recorded where it was raised.
    RuntimeApiInvoke(M("Outer"), shape.Get(), nullptr, &exception);
    // The slot still held the exception from the first call when Outer was invoked, so this null
    // check cannot tell the two apart. The two-line trace below does, because the first
    // exception's trace had one line.
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->_stackTraceString->ToUtf8(), "  at TestNs.Shape.Boom ()\n  at TestNs.Shape.Outer ()");

    int32_t x = 1;
    // The null stands for the string parameter. It is accepted as an argument and fails inside the
    // method, which is why the expected trace names Describe with its parameter types.
    void* args[] = {nullptr, &x};
    RuntimeObject* describeArgsMissing = RuntimeApiInvoke(M("Describe"), shape.Get(), args, &exception);
    EXPECT_EQ(describeArgsMissing, nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->GetClass()->fullName, "System.NullReferenceException");
    EXPECT_EQ(exception->_stackTraceString->ToUtf8(), "  at TestNs.Shape.Describe (System.String,System.Int32)");

    // An instance method without a target.
    RuntimeApiInvoke(M("GetSides"), nullptr, nullptr, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(MessageOf(exception), "Object reference not set to an instance of an object.");
}

TEST(CilnatInvoke, NativeExceptionsBecomeManagedOnes)
{
    // Built without an argument, which gives the 3 in the "boom 3" message expected at the end of
    // this test.
    Ref<Shape> shape = cilnat::NewObject<Shape>();
    struct Case
    {
        const char* method;
        const char* className;
        const char* message;
    };
    // One row for each way a native throw is translated: allocation failure has its own managed
    // class, a standard exception keeps its text after a fixed prefix, and a thrown value of
    // another type has no text to keep.
    const Case cases[] = {
        {"ThrowBadAlloc", "System.OutOfMemoryException", "Insufficient memory to continue the execution of the program."},
        {"ThrowStd", "System.ExecutionEngineException", "A native exception was thrown: native failure"},
        {"ThrowInt", "System.ExecutionEngineException", "A native exception of unknown type was thrown."},
    };
    for (const Case& c : cases)
    {
        // Declared inside the loop so that each row starts from null and cannot pass on the
        // exception of the row before.
        RuntimeException* exception = nullptr;
        EXPECT_EQ(RuntimeApiInvoke(M(c.method), shape.Get(), nullptr, &exception), nullptr);
        ASSERT_NE(exception, nullptr) << c.method;
        EXPECT_EQ(exception->GetClass()->fullName, c.className);
        EXPECT_EQ(MessageOf(exception), c.message);
    }
    // Without a slot nothing escapes either: the exception is logged.
    LogCapture log;
    EXPECT_EQ(RuntimeApiInvoke(M("Boom"), shape.Get(), nullptr, nullptr), nullptr);
    EXPECT_TRUE(log.Contains("Unhandled managed exception System.InvalidOperationException: boom 3"));
    // A null method without a slot must return null too, with nowhere to report the problem.
    EXPECT_EQ(RuntimeApiInvoke(nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST(CilnatInvoke, InternalCallsResolveBySignatureThenName)
{
    // Registered before the runtime started (test environment).
    EXPECT_EQ(RuntimeResolveInternalCall("TestNs.Shape::Twice(System.Int32)"), reinterpret_cast<void*>(&NativeTwice));

    // These integers are never called or read; their addresses merely serve as three distinct
    // pointers to look up. Static storage keeps the registered addresses valid after the test
    // returns.
    static int first = 0, second = 0, exact = 0;
    RuntimeApiRegisterInternalCall("TestNs.Thing::Do", &first);
    // The second registration under the same name replaces the first, so no row below expects
    // &first.
    RuntimeApiRegisterInternalCall("TestNs.Thing::Do", &second);
    RuntimeApiRegisterInternalCall("TestNs.Thing::Do(System.Single)", &exact);
    struct Case
    {
        const char* signature;
        void* expected;
    };
    // The full signature is tried first, then the name before the parenthesis. "Do(System.Int32)"
    // has no entry of its own and falls back to "Do", giving &second, while "Do(System.Single)"
    // finds &exact. The name must match whole and in case, so "Dox" and "do" find nothing.
    const Case cases[] = {
        {"TestNs.Thing::Do", &second},
        {"TestNs.Thing::Do()", &second},
        {"TestNs.Thing::Do(System.Int32)", &second},
        {"TestNs.Thing::Do(System.Single)", &exact},
        {"TestNs.Thing::Dox(System.Single)", nullptr},
        {"TestNs.Thing::do()", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RuntimeResolveInternalCall(c.signature), c.expected) << (c.signature ? c.signature : "(null)");

    RuntimeException* exception = nullptr;
    int32_t x = 21;
    void* args[] = {&x};
    RuntimeObject* twice = RuntimeApiInvoke(M("CallResolved"), nullptr, args, &exception);
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(RuntimeApiValueUnbox(twice)), 42);
}

TEST(CilnatInvoke, UnresolvedInternalCallRaisesMissingMethodOnEveryCall)
{
    // Repeated because a failed lookup must not leave state behind that lets a later call through:
    // the second and third calls have to raise the same exception as the first.
    for (int call = 0; call < 3; ++call)
    {
        RuntimeException* exception = nullptr;
        int32_t x = 1;
        void* args[] = {&x};
        EXPECT_EQ(RuntimeApiInvoke(M("CallUnresolved"), nullptr, args, &exception), nullptr);
        ASSERT_NE(exception, nullptr) << "call " << call;
        EXPECT_EQ(exception->GetClass()->fullName, "System.MissingMethodException");
        EXPECT_EQ(MessageOf(exception), "TestNs.Shape::NeverRegistered(System.Int32)");
    }
}

TEST(CilnatInvoke, DefaultConstructorRunsOnTheObject)
{
    // Junk again, this time to show that a null object is tolerated and still clears the slot.
    RuntimeException* exception = reinterpret_cast<RuntimeException*>(1);
    RuntimeApiRunDefaultConstructor(nullptr, &exception);
    EXPECT_EQ(exception, nullptr);
    RuntimeObject* square = RuntimeObjectNewOrNull(Square::StaticClass());
    RuntimeApiRunDefaultConstructor(square, &exception);
    EXPECT_EQ(exception, nullptr);
    // The object was allocated without running a constructor, so the 4 comes from the constructor
    // run just above.
    EXPECT_EQ(static_cast<Square*>(square)->sides, 4);
}

TEST(CilnatInvoke, ClassConstructorsRunOnceBeforeFirstUse)
{
    RuntimeException* exception = nullptr;
    const RuntimeMethod* runs = FindMethod(Counted::StaticClass(), "Runs");
    // The reported number must stay 1 on the second and third call. A class constructor that ran
    // again on each use would make it 2 and then 3.
    for (int call = 0; call < 3; ++call)
    {
        RuntimeObject* result = RuntimeApiInvoke(runs, nullptr, nullptr, &exception);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(*static_cast<int32_t*>(RuntimeApiValueUnbox(result)), 1);
    }
    // A failed class constructor keeps its class unusable: the second use must fail with the same
    // type initializer message, not go ahead as if the class were ready.
    for (int call = 0; call < 2; ++call)
    {
        EXPECT_EQ(RuntimeApiInvoke(FindMethod(Broken::StaticClass(), "Value"), nullptr, nullptr, &exception), nullptr);
        ASSERT_NE(exception, nullptr);
        EXPECT_EQ(MessageOf(exception), "The type initializer for 'TestNs.Broken' threw an exception.");
    }
}
