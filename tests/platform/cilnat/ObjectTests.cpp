// Objects, strings, arrays, boxing, casts and the exceptions managed code raises.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "TestClasses.h"
#include "cilnat/Runtime.h"
#include "support/LogCapture.h"

using namespace TestNs;
using cilnat::ClassSlot;
using cilnat::Ref;

namespace
{
// Runs f and returns the managed exception it raised, or null.
template<class F>
System::Exception* Catch(F f)
{
    // Only the managed wrapper is handled here; any other C++ exception passes through Catch and
    // fails the test. A null result means f returned normally, so callers assert on the pointer
    // before reading the class or message.
    try
    {
        f();
    }
    catch (const cilnat::CilnatExceptionWrapper& wrapper)
    {
        return wrapper.GetException();
    }
    return nullptr;
}
} // namespace

// The checks depend on their order: the zeroed fields have to be read before the default
// constructor runs on the same object.
TEST(CilnatObjects, NewOrNullIsZeroedAndRunsNoConstructor)
{
    RuntimeObject* object = RuntimeObjectNewOrNull(Shape::StaticClass());
    ASSERT_NE(object, nullptr);
    Shape* shape = static_cast<Shape*>(object);
    EXPECT_EQ(shape->sides, 0);
    EXPECT_EQ(shape->scale, 0.0f);
    // The offset comes from the runtime's field record, and the slot is then read as a raw
    // pointer, so the check sees the stored bits without going through Ref.
    const size_t nameOffset = RuntimeApiFieldGetOffset(RuntimeApiClassGetFieldFromName(Shape::StaticClass(), "name"));
    EXPECT_EQ(*reinterpret_cast<RuntimeObject**>(reinterpret_cast<char*>(object) + nameOffset), nullptr);
    // The vtable is in place although no constructor ran.
    EXPECT_EQ(shape->Speak()->ToUtf8(), "shape");
    EXPECT_EQ(static_cast<Square*>(RuntimeObjectNewOrNull(Square::StaticClass()))->Speak()->ToUtf8(), "square");

    RuntimeException* exception = nullptr;
    // The constructor works in place on the existing object: sides goes from 0 to 3 and scale from
    // 0 to 1.5, while the class stays Shape.
    RuntimeApiRunDefaultConstructor(object, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(shape->sides, 3);
    EXPECT_EQ(shape->scale, 1.5f);
    EXPECT_EQ(RuntimeApiObjectGetClass(object), Shape::StaticClass());
}

TEST(CilnatObjects, ClassesThatCannotBeInstantiatedGiveNull)
{
    // Three different reasons give the same null: no class at all, an abstract class, and an
    // interface.
    EXPECT_EQ(RuntimeObjectNewOrNull(nullptr), nullptr);
    EXPECT_EQ(RuntimeObjectNewOrNull(AbstractThing::StaticClass()), nullptr);
    EXPECT_EQ(RuntimeObjectNewOrNull(ClassSlot<IDrawable>()), nullptr);
    // A raising class constructor: null now and on every later attempt.
    EXPECT_EQ(RuntimeObjectNewOrNull(Broken::StaticClass()), nullptr);
    EXPECT_EQ(RuntimeObjectNewOrNull(Broken::StaticClass()), nullptr);
    // NewObject reports the same failure by raising instead of returning null, so the reason for
    // it can be read from the exception.
    System::Exception* e = Catch([] { cilnat::NewObject<Broken>(); });
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetClass()->fullName, "System.TypeInitializationException");
    EXPECT_EQ(MessageOf(e), "The type initializer for 'TestNs.Broken' threw an exception.");
}

TEST(CilnatObjects, StringsFromUtf8)
{
    struct Case
    {
        // The input bytes, the UTF-16 units expected from them, and the UTF-8 expected on the way
        // back. The first and last differ only where the input is malformed.
        std::string utf8;
        std::u16string units;
        std::string back;
    };
    // U+1F600 needs two UTF-16 units. The stray byte FF becomes U+FFFD, which returns as the three
    // bytes EF BF BD, and the truncated pair E2 82 gives one replacement, not two. The literal
    // after FF is split because the hex escape would otherwise take the b as another digit. The
    // nul case passes its length of 6 explicitly, as a plain literal would stop at the nul.
    const Case cases[] = {
        {"", u"", ""},
        {"plain", u"plain", "plain"},
        {"\xC3\xA9t\xC3\xA9", u"\u00e9t\u00e9", "\xC3\xA9t\xC3\xA9"},
        {"\xF0\x9F\x98\x80", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"a\xFF" "b", u"a\uFFFDb", "a\xEF\xBF\xBD" "b"},
        {"cut\xE2\x82", u"cut\uFFFD", "cut\xEF\xBF\xBD"},
        {std::string("nul\0in", 6), std::u16string(u"nul\0in", 6), std::string("nul\0in", 6)},
    };
    for (const Case& c : cases)
    {
        // The length counts UTF-8 bytes, not characters, and lets the embedded nul through as
        // data.
        RuntimeString* s = RuntimeApiStringNewUtf8Len(c.utf8.data(), uint32_t(c.utf8.size()));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(std::u16string(RuntimeApiStringChars(s), size_t(RuntimeApiStringLength(s))), c.units);
        // The unit just past the length must be a terminating zero, which the length itself does
        // not count.
        EXPECT_EQ(RuntimeApiStringChars(s)[RuntimeApiStringLength(s)], 0);
        EXPECT_EQ(s->ToUtf8(), c.back);
    }
    EXPECT_EQ(RuntimeApiStringLength(RuntimeApiStringNewUtf8(nullptr)), 0);
    EXPECT_EQ(RuntimeApiStringLength(nullptr), 0);

    // Ref<String> compares by value, other references by identity.
    Ref<System::String> a = System::String::New("same");
    Ref<System::String> b = System::String::New("same");
    // Two calls to New with equal text give two objects, so the equality that follows can only
    // come from comparing contents.
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == Ref<System::String>(System::String::New("other")));
    EXPECT_TRUE(Ref<System::String>() == nullptr);
    Ref<Shape> s1 = cilnat::NewObject<Shape>();
    Ref<Shape> s2 = cilnat::NewObject<Shape>();
    EXPECT_FALSE(s1 == s2);
    EXPECT_TRUE(s1 == s1);
}

TEST(CilnatObjects, ArraysCheckLengthsAndIndices)
{
    RuntimeClass* int32 = RuntimeApiClassFromName(RuntimeApiGetCorlib(), "System", "Int32");
    RuntimeArray* empty = RuntimeApiArrayNew(int32, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(RuntimeApiArrayLength(empty), 0u);
    {
        LogCapture log;
        // The first length does not fit a 32-bit int. The second is the largest that does, but at
        // four bytes an element it would need almost 8 GiB. Both give null, and the log text
        // checked is the one for the second.
        EXPECT_EQ(RuntimeApiArrayNew(int32, uintptr_t(1) << 40), nullptr);
        EXPECT_EQ(RuntimeApiArrayNew(int32, 0x7FFFFFFF), nullptr);
        EXPECT_TRUE(log.Contains("Could not create an array of 2147483647 elements of 'System.Int32'."));
    }
    // With length 0 even index 0 is out of range, the smallest case the bounds check has to catch.
    System::Exception* e = Catch([&] { empty->At<int32_t>(0); });
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetClass()->fullName, "System.IndexOutOfRangeException");
    EXPECT_EQ(MessageOf(e), "Index was outside the bounds of the array.");
    // A negative length raises, unlike the oversized requests above, which return null and write
    // to the log.
    e = Catch([&] { System::Array::NewOf<int32_t>(-1); });
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetClass()->fullName, "System.OverflowException");
}

namespace
{
// Arrays of E made every way the runtime makes them: through the typed facade, from the
// element class, through the runtime's entry points and as a clone.
template<class E>
std::vector<System::Object*> ArraysMadeEveryWay()
{
    cilnat::ClassInfo* element = cilnat::ClassOf<E>();
    // The clone starts from an array of 3 rather than 2; callers compare only type and class, so
    // the length does not matter to them.
    return {cilnat::Array<E>::New(2).Object(), System::Array::New(element, 2).Object(),
            reinterpret_cast<System::Object*>(RuntimeApiArrayNew(reinterpret_cast<RuntimeClass*>(element), 2)),
            cilnat::CloneObject(System::Array::New(element, 3).Object())};
}

template<class E>
void ExpectArraysOfTheirOwnType(const char* what)
{
    for (System::Object* array : ArraysMadeEveryWay<E>())
    {
        // This has to come before typeid, which throws std::bad_typeid for a dereferenced null
        // pointer. A failed assertion leaves only this helper, so the calling test still goes on
        // to the next element type.
        ASSERT_NE(array, nullptr) << what;
        // System::Object is polymorphic, so typeid reads the dynamic type from the vtable; the
        // class comparison below checks the managed side separately.
        EXPECT_TRUE(typeid(*array) == typeid(cilnat::Array<E>)) << what << ": " << typeid(*array).name();
        EXPECT_EQ(array->GetClass(), cilnat::Array<E>::CilClosedClass()) << what;
    }
}
} // namespace

// Code reaches a T[] through cilnat::Array<T>: whoever made it, the array is an object of
// that type (its vtable is the facade's), not a System.Array seen as one.
TEST(CilnatObjects, ArraysAreObjectsOfTheirTypedFacade)
{
    // The element types cover primitives, a struct, an enum and references, including references
    // to object itself.
    ExpectArraysOfTheirOwnType<int32_t>("int[]");
    ExpectArraysOfTheirOwnType<float>("float[]");
    ExpectArraysOfTheirOwnType<Vec3>("Vec3[]");
    ExpectArraysOfTheirOwnType<Tint>("Tint[]");
    ExpectArraysOfTheirOwnType<Ref<System::String>>("string[]");
    ExpectArraysOfTheirOwnType<Ref<Node>>("Node[]");
    ExpectArraysOfTheirOwnType<Ref<System::Object>>("object[]");
    // The facade adds no virtual function: the object answers as a System.Array does.
    Ref<cilnat::Array<int32_t>> numbers = cilnat::Array<int32_t>::New(3);
    (*numbers)[2] = 7;
    EXPECT_EQ(numbers->Length(), 3);
    EXPECT_EQ(numbers->At<int32_t>(2), 7);
}

TEST(CilnatObjects, BoxingKeepsTheValueAtByte16)
{
    Vec3 v{1.0f, 2.0f, 3.0f};
    Ref<System::Object> boxed = cilnat::Box(v);
    EXPECT_EQ(boxed->GetClass(), ClassSlot<Vec3>());
    // Compares the raw bytes behind the object's 16-byte header with the original value, so a
    // change to the header size shows up here.
    EXPECT_EQ(std::memcmp(reinterpret_cast<char*>(boxed.Get()) + 16, &v, sizeof(v)), 0);
    EXPECT_EQ(cilnat::Unbox<Vec3>(boxed).z, 3.0f);
    // Unboxing needs the matching value type: a boxed Vec3 is refused as Int32, and its bytes are
    // not reinterpreted.
    System::Exception* e = Catch([&] { cilnat::Unbox<int32_t>(boxed); });
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(MessageOf(e), "Unable to cast object of type 'TestNs.Vec3' to type 'System.Int32'.");
    Tint t = Tint::Green;
    RuntimeObject* boxedEnum = RuntimeApiValueBox(ClassSlot<Tint>(), &t);
    // The boxed enum is read through its 16-bit underlying type, where Green is 2.
    EXPECT_EQ(*static_cast<int16_t*>(RuntimeApiValueUnbox(boxedEnum)), 2);
}

TEST(CilnatObjects, CastsAndNullReferences)
{
    Ref<System::Object> square = cilnat::NewObject<Square>();
    // A successful cast keeps the same pointer. On a mismatch As gives null where Cast raises, and
    // a null reference passes through Cast without an exception.
    EXPECT_EQ(cilnat::Cast<Shape>(square).Get(), square.Get());
    EXPECT_EQ(cilnat::As<EngineWrapper>(square).Get(), nullptr);
    EXPECT_EQ(cilnat::Cast<Shape>(Ref<System::Object>()).Get(), nullptr);

    System::Exception* e = Catch([&] { cilnat::Cast<EngineWrapper>(square); });
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetClass()->fullName, "System.InvalidCastException");
    EXPECT_EQ(MessageOf(e), "Unable to cast object of type 'TestNs.Square' to type 'TestNs.EngineWrapper'.");
    // The object's runtime class decides, not the static type of the reference: a plain Shape is
    // not a Square.
    e = Catch([&] { cilnat::Cast<Square>(Ref<System::Object>(cilnat::NewObject<Shape>())); });
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(MessageOf(e), "Unable to cast object of type 'TestNs.Shape' to type 'TestNs.Square'.");

    Ref<Shape> none;
    // Calling through an empty Ref ends in a managed exception that Catch can return, not in a
    // crash.
    e = Catch([&] { none->GetSides(); });
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetClass()->fullName, "System.NullReferenceException");
    EXPECT_EQ(MessageOf(e), "Object reference not set to an instance of an object.");
    EXPECT_FALSE(none);

    // Plain C++ integer division by zero is undefined behaviour, whereas Divide raises. Otherwise
    // it truncates as usual, so 7 / 2 gives 3.
    e = Catch([] { cilnat::Divide(7, 0); });
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetClass()->fullName, "System.DivideByZeroException");
    EXPECT_EQ(cilnat::Divide(7, 2), 3);
}

TEST(CilnatObjects, ExceptionsByName)
{
    // This exception is only created here; it is kept for the end of the test, where it is raised.
    RuntimeException* e = RuntimeApiExceptionFromName(RuntimeApiGetCorlib(), "System", "ArgumentException", "bad value");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetClass()->fullName, "System.ArgumentException");
    EXPECT_EQ(MessageOf(e), "bad value");
    {
        LogCapture log;
        // An unknown class name still yields a usable exception of the base class
        // System.Exception, with the missing name written to the log.
        RuntimeException* fallback = RuntimeApiExceptionFromName(RuntimeApiGetCorlib(), "System", "NoSuchException", "x");
        ASSERT_NE(fallback, nullptr);
        EXPECT_EQ(fallback->GetClass()->fullName, "System.Exception");
        EXPECT_TRUE(log.Contains("Unable to find the exception class System.NoSuchException."));
    }
    RuntimeException* n = RuntimeApiArgumentNullException("target");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->GetClass()->fullName, "System.ArgumentNullException");
    // The message combines the standard text with the parameter name on a second line.
    EXPECT_EQ(n->get_Message()->ToUtf8(), "Value cannot be null.\nParameter name: target");

    System::Exception* raised = Catch([&] { RuntimeApiRaiseException(e); });
    // Pointer equality shows that raising carries the very same object, not a copy or a new
    // wrapper exception.
    EXPECT_EQ(raised, e);
}
