// Class registry and metadata queries, layouts and element sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ModelTestClasses.h"
#include "TestClasses.h"

using namespace TestNs;
using cilnat::ClassSlot;

namespace
{
// Classes are compared by pointer throughout these tests, so this lookup supplies the expected
// record for core types. Namespace and name must match exactly, including the arity suffix in
// "List`1".
RuntimeClass* Corlib(const char* ns, const char* name)
{
    return RuntimeApiClassFromName(RuntimeApiGetCorlib(), ns, name);
}
} // namespace

// Raw reads at fixed offsets are set against the runtime's own answers. If a header or field
// moves, the literal 8, 16, 20, 24 or 32 here stops matching even when the accessors still agree
// with each other.
TEST(CilnatLayout, HeaderAndFieldOffsetsMatchWhatTheEngineReads)
{
    // The object header takes 16 bytes, so the first instance field of a class starts at offset
    // 16. A Ref is as wide as a plain pointer, which lets a reference field be read as one raw
    // pointer.
    static_assert(sizeof(System::Object) == 16);
    static_assert(sizeof(cilnat::Ref<System::Object>) == sizeof(void*));

    Ref<EngineWrapper> wrapper = cilnat::NewObject<EngineWrapper>();
    int marker = 0;
    wrapper->m_CachedPtr = &marker;
    // Reading through the raw address proves where the member really lies; the next check proves
    // that the registered metadata reports the same offset.
    EXPECT_EQ(*reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper.Get()) + 16), &marker);
    EXPECT_EQ(RuntimeApiFieldGetOffset(RuntimeApiClassGetFieldFromName(EngineWrapper::StaticClass(), "m_CachedPtr")), 16u);
    // Word 8 of the header is the class record.
    EXPECT_EQ(*reinterpret_cast<RuntimeClass**>(reinterpret_cast<char*>(wrapper.Get()) + 8), EngineWrapper::StaticClass());
    EXPECT_EQ(RuntimeApiObjectGetClass(wrapper.Get()), EngineWrapper::StaticClass());

    RuntimeString* s = RuntimeApiStringNewUtf8("hey");
    // A string keeps its 32-bit length right after the header at 16, so the characters begin at 16
    // + 4 = 20. They are 16-bit units, hence the u'e' comparison.
    EXPECT_EQ(*reinterpret_cast<int32_t*>(reinterpret_cast<char*>(s) + 16), 3);
    EXPECT_EQ(reinterpret_cast<char*>(RuntimeApiStringChars(s)), reinterpret_cast<char*>(s) + 20);
    EXPECT_EQ(RuntimeApiStringChars(s)[1], u'e');

    RuntimeArray* a = RuntimeApiArrayNew(Corlib("System", "Int32"), 5);
    ASSERT_NE(a, nullptr);
    // In an array the length is at 24 and the elements start at 32. Element 2 of an int32 array is
    // therefore at 32 + 2 * 4 = 40, which the raw read below uses to find the 77 written through
    // At.
    EXPECT_EQ(*reinterpret_cast<int32_t*>(reinterpret_cast<char*>(a) + 24), 5);
    a->At<int32_t>(2) = 77;
    EXPECT_EQ(*reinterpret_cast<int32_t*>(reinterpret_cast<char*>(a) + 32 + 2 * 4), 77);

    int32_t value = 1234;
    RuntimeObject* boxed = RuntimeApiValueBox(Corlib("System", "Int32"), &value);
    // Unboxing yields a pointer into the box just past its header, not a separate copy of the
    // value.
    EXPECT_EQ(RuntimeApiValueUnbox(boxed), reinterpret_cast<char*>(boxed) + 16);
    EXPECT_EQ(*static_cast<int32_t*>(RuntimeApiValueUnbox(boxed)), 1234);

    // Derived class fields follow the base's.
    RuntimeClass* square = Square::StaticClass();
    // "sides" is inherited, yet the lookup starts at Square: the offset found is valid for the
    // derived object because the base's fields keep their places.
    EXPECT_EQ(RuntimeApiFieldGetOffset(RuntimeApiClassGetFieldFromName(square, "sides")), 16u);
    // Only the order is checked, not an exact number, so padding or further base fields between
    // the two don't matter.
    EXPECT_GT(RuntimeApiFieldGetOffset(RuntimeApiClassGetFieldFromName(square, "side")),
              RuntimeApiFieldGetOffset(RuntimeApiClassGetFieldFromName(square, "name")));
    // Value type fields count the boxed header.
    EXPECT_EQ(RuntimeApiFieldGetOffset(RuntimeApiClassGetFieldFromName(ClassSlot<Vec3>(), "y")), 20u);
}

namespace
{
// The enumeration keeps its place in iter, which must start as null, and ends by returning null.
// Fields come in declaration order and without those of the bases, so an index into the result is
// a declaration position.
std::vector<RuntimeField*> FieldsOf(const RuntimeClass* klass)
{
    std::vector<RuntimeField*> fields;
    void* iter = nullptr;
    while (RuntimeField* f = RuntimeApiClassGetFields(klass, &iter))
        fields.push_back(f);
    return fields;
}
} // namespace

// The position of the items field is what counts here, so adding or moving a field ahead of it in
// the list class breaks the lookup. The test covers the open definition first and then a closed
// int32 instance.
TEST(CilnatLayout, ListItemsAreTheSecondDeclaredFieldWithTheSizeAfterIt)
{
    RuntimeClass* list = Corlib("System.Collections.Generic", "List`1");
    ASSERT_NE(list, nullptr);
    std::vector<RuntimeField*> fields = FieldsOf(list);
    // An assertion rather than an expectation, because indices 1 and 2 are read below and would
    // run past the end of a shorter vector.
    ASSERT_GE(fields.size(), 3u);
    EXPECT_STREQ(RuntimeApiFieldGetName(fields[1]), "_items");
    // The definition's items are T[]: an array of its generic parameter.
    EXPECT_EQ(RuntimeApiTypeGetTypeCode(RuntimeApiFieldGetType(fields[1])), cilnat::kTypeSzArray);
    // For an array type this call gives the class of the element, which in the open definition is
    // the placeholder T rather than a real class.
    RuntimeClass* parameter = RuntimeApiTypeGetClassOrElementClass(RuntimeApiFieldGetType(fields[1]));
    EXPECT_STREQ(RuntimeApiClassGetName(parameter), "T");
    EXPECT_TRUE(RuntimeApiClassIsInterface(parameter)) << "generic parameters count as interfaces";
    // Offset 16 is the first place after the header, so the field declared before the items takes
    // no room ahead of them in the instance. The items reference fills 8 bytes, which puts the
    // size at 16 + 8 = 24.
    EXPECT_EQ(RuntimeApiFieldGetOffset(fields[1]), 16u);
    EXPECT_STREQ(RuntimeApiFieldGetName(fields[2]), "_size");
    EXPECT_EQ(RuntimeApiFieldGetOffset(fields[2]), 24u);

    auto items = System::Collections::Generic::List<int32_t>::New();
    RuntimeClass* closed = RuntimeApiObjectGetClass(items.Get());
    EXPECT_TRUE(RuntimeApiClassIsGeneric(closed));
    EXPECT_FALSE(RuntimeApiClassIsGeneric(list));
    EXPECT_STREQ(RuntimeApiClassGetName(closed), "List`1");
    // Two separate lists of the same element type must share one class record, since the checks
    // compare classes by address.
    EXPECT_EQ(closed, System::Collections::Generic::List<int32_t>::New()->GetClass());
    EXPECT_EQ(RuntimeApiClassElementSize(closed), 8) << "a generic instance sizes as its definition";
    // The type name comes back as a buffer the caller owns and must release with RuntimeApiFree.
    // The class and field names above are not released by the caller.
    char* name = RuntimeApiTypeGetName(RuntimeApiClassGetType(closed));
    EXPECT_STREQ(name, "System.Collections.Generic.List`1[System.Int32]");
    RuntimeApiFree(name);
    // Ten items are stored as 0, 3, 6 and so on, so index 7 holds 21. The count is exactly 10,
    // while the backing array may be longer, which is why its length is only checked as at least
    // 10.
    for (int i = 0; i < 10; ++i)
        items->Add(i * 3);
    // On the closed class the same field has its parameter filled in: the element is Int32 where
    // the definition gave T.
    EXPECT_EQ(RuntimeApiTypeGetClassOrElementClass(RuntimeApiFieldGetType(FieldsOf(closed)[1])), Corlib("System", "Int32"));
    char* raw = reinterpret_cast<char*>(items.Get());
    // The offsets were taken from the open definition but are applied to a closed instance, so
    // this also checks that both share one layout.
    RuntimeArray* array = *reinterpret_cast<RuntimeArray**>(raw + RuntimeApiFieldGetOffset(fields[1]));
    EXPECT_EQ(*reinterpret_cast<int32_t*>(raw + RuntimeApiFieldGetOffset(fields[2])), 10);
    ASSERT_NE(array, nullptr);
    EXPECT_GE(RuntimeApiArrayLength(array), 10u);
    EXPECT_EQ(reinterpret_cast<int32_t*>(reinterpret_cast<char*>(array) + 32)[7], 21);
}

// What the engine's array transfer reads of a field: an array field's type code and its
// element class, or a list field's class whose second declared field is the items array.
TEST(CilnatLayout, ArrayAndListFieldsGiveTheElementClassTheArrayTransferReads)
{
    RuntimeClass* shapes = ModelTests::FieldShapes::StaticClass();
    RuntimeClass* int32 = Corlib("System", "Int32");
    RuntimeClass* gameObject = TolvaEngine::GameObject::StaticClass();
    struct Case
    {
        const char* field;
        int typeCode;
        const char* typeName;
        RuntimeClass* element;
    };
    // The array rows and the list rows expect the same element classes; only the type code and the
    // full type name differ.
    const Case cases[] = {
        {"numbers", cilnat::kTypeSzArray, "System.Int32[]", int32},
        {"objects", cilnat::kTypeSzArray, "TolvaEngine.GameObject[]", gameObject},
        {"numberList", cilnat::kTypeGenericInst, "System.Collections.Generic.List`1[System.Int32]", int32},
        {"objectList", cilnat::kTypeGenericInst, "System.Collections.Generic.List`1[TolvaEngine.GameObject]", gameObject},
    };
    for (const Case& c : cases)
    {
        const RuntimeType* type = RuntimeApiFieldGetType(RuntimeApiClassGetFieldFromName(shapes, c.field));
        ASSERT_NE(type, nullptr) << c.field;
        EXPECT_EQ(RuntimeApiTypeGetTypeCode(type), c.typeCode) << c.field;
        char* name = RuntimeApiTypeGetName(type);
        EXPECT_STREQ(name, c.typeName);
        RuntimeApiFree(name);
        // An array field is already the array type. For a list the array type has to be taken from
        // its class first, so "objectList" goes from List`1[GameObject] to its second field, an
        // array, and from there to GameObject.
        const RuntimeType* arrayType = type;
        if (c.typeCode == cilnat::kTypeGenericInst)
        {
            std::vector<RuntimeField*> listFields = FieldsOf(RuntimeApiClassFromType(type));
            ASSERT_GE(listFields.size(), 2u) << c.field;
            arrayType = RuntimeApiFieldGetType(listFields[1]);
            EXPECT_EQ(RuntimeApiTypeGetTypeCode(arrayType), cilnat::kTypeSzArray) << c.field;
        }
        // Both routes meet here, so a list and an array of the same element must give the
        // identical class record.
        EXPECT_EQ(RuntimeApiTypeGetClassOrElementClass(arrayType), c.element) << c.field;
    }
}

// Array<T>: indexing with the managed bounds check, Length and range-for over the elements.
TEST(CilnatLayout, TypedArraysIndexCheckBoundsAndIterate)
{
    auto numbers = cilnat::Array<int32_t>::New(4);
    // The typed array must use the same class record that the runtime returns for a
    // one-dimensional Int32 array, or class comparisons between the two would fail.
    EXPECT_EQ(RuntimeApiObjectGetClass(numbers.Object()), RuntimeApiArrayClassGet(Corlib("System", "Int32"), 1));
    for (int32_t i = 0; i < numbers->Length(); ++i)
        numbers[i] = i * i;
    int32_t sum = 0;
    for (int32_t n : numbers)
        sum += n;
    EXPECT_EQ(sum, 0 + 1 + 4 + 9);
    // The three indices are one below the start, the first one past the end of a four-element
    // array, and the most negative value, where a careless signed check could go wrong.
    for (int32_t index : {-1, 4, INT32_MIN})
    {
        // Each index must raise for itself: the failure line is reached only when the access
        // returns normally. Another exception type would leave this handler and fail the test.
        try
        {
            (void)numbers[index];
            ADD_FAILURE() << "index " << index << " raised nothing";
        }
        catch (const cilnat::CilnatExceptionWrapper& w)
        {
            EXPECT_EQ(w.GetException()->GetClass()->fullName, "System.IndexOutOfRangeException");
            EXPECT_EQ(w.GetException()->get_Message()->ToUtf8(), "Index was outside the bounds of the array.");
        }
    }
    auto nodes = cilnat::Array<Ref<Node>>::New(2);
    nodes[1] = cilnat::NewObject<Node>();
    // Slot 0 was never assigned, so it shows that a new array of references starts out filled with
    // nulls.
    EXPECT_EQ(nodes[0], nullptr);
    // The test works on the object's runtime class, so the element type is part of the answer even
    // though both handles were widened to Object.
    EXPECT_TRUE(cilnat::Is<cilnat::Array<Ref<Node>>>(Ref<System::Object>(nodes)));
    EXPECT_FALSE(cilnat::Is<cilnat::Array<int32_t>>(Ref<System::Object>(nodes)));
}

// The first half asks by raw type code, the second by class, and the two have to agree.
TEST(CilnatMetadata, ElementSizeByTypeCode)
{
    RuntimeClass* vec3 = ClassSlot<Vec3>();
    RuntimeClass* tint = ClassSlot<Tint>();
    struct Case
    {
        int code;
        const RuntimeClass* klass;
        int32_t size;
    };
    // The class argument is given only with code 0x11, where the size depends on the class: 12 for
    // Vec3 and 2 for Tint. A result of -1 marks a code without an element size, which is distinct
    // from the valid size 0 of code 0x01.
    const Case cases[] = {
        {0x00, nullptr, -1}, {0x01, nullptr, 0}, {0x02, nullptr, 1}, {0x03, nullptr, 2}, {0x04, nullptr, 1},
        {0x05, nullptr, 1}, {0x06, nullptr, 2}, {0x07, nullptr, 2}, {0x08, nullptr, 4}, {0x09, nullptr, 4},
        {0x0a, nullptr, 8}, {0x0b, nullptr, 8}, {0x0c, nullptr, 4}, {0x0d, nullptr, 8}, {0x0e, nullptr, 8},
        {0x0f, nullptr, 8}, {0x10, nullptr, -1}, {0x11, vec3, 12}, {0x11, tint, 2}, {0x12, nullptr, 8},
        {0x13, nullptr, 8}, {0x14, nullptr, 8}, {0x16, nullptr, -1}, {0x17, nullptr, -1}, {0x18, nullptr, 8},
        {0x19, nullptr, 8}, {0x1a, nullptr, -1}, {0x1b, nullptr, -1}, {0x1c, nullptr, 8}, {0x1d, nullptr, 8},
        {0x1e, nullptr, 8}, {0x1f, nullptr, -1}, {0x20, nullptr, -1}, {0x41, nullptr, -1}, {0x45, nullptr, -1},
    };
    // The message prints the code in decimal, so a failure in the 0x1d row reads as type code 29.
    for (const Case& c : cases)
        EXPECT_EQ(RuntimeApiElementSizeForTypeCode(c.code, c.klass), c.size) << "type code " << c.code;

    // Through classes: the class's own code decides.
    EXPECT_EQ(RuntimeApiClassElementSize(Corlib("System", "Boolean")), 1);
    EXPECT_EQ(RuntimeApiClassElementSize(Corlib("System", "Char")), 2);
    EXPECT_EQ(RuntimeApiClassElementSize(Corlib("System", "Single")), 4);
    EXPECT_EQ(RuntimeApiClassElementSize(Corlib("System", "Double")), 8);
    EXPECT_EQ(RuntimeApiClassElementSize(Corlib("System", "String")), 8);
    EXPECT_EQ(RuntimeApiClassElementSize(Corlib("System", "Void")), 0);
    EXPECT_EQ(RuntimeApiClassElementSize(vec3), 12);
    EXPECT_EQ(RuntimeApiClassElementSize(tint), 2);
    // A reference class occupies one pointer per element, whatever the size of its instances,
    // while a value type such as Vec3 is stored inline with its full 12 bytes.
    EXPECT_EQ(RuntimeApiClassElementSize(Shape::StaticClass()), 8);
    EXPECT_EQ(RuntimeApiArrayElementSize(RuntimeApiArrayClassGet(vec3, 1)), 12);
}

TEST(CilnatMetadata, ClassQueries)
{
    const RuntimeImage* image = TestImage();
    RuntimeClass* shape = RuntimeApiClassFromName(image, "TestNs", "Shape");
    ASSERT_EQ(shape, Shape::StaticClass());
    // Names are case-sensitive, and a failed lookup gives null rather than an error.
    EXPECT_EQ(RuntimeApiClassFromName(image, "testns", "Shape"), nullptr);
    EXPECT_EQ(RuntimeApiClassFromName(image, "TestNs", "Inner"), nullptr) << "nested classes are not found by name";
    EXPECT_STREQ(RuntimeApiClassGetName(shape), "Shape");
    EXPECT_STREQ(RuntimeApiClassGetNamespace(shape), "TestNs");
    EXPECT_STREQ(RuntimeApiClassGetImageName(shape), "CilnatTests.dll");
    EXPECT_STREQ(RuntimeApiImageGetName(RuntimeApiGetCorlib()), "mscorlib.dll");
    // The parent chain of a plain class ends at Object, whose own parent is null; code that walks
    // upward can stop on that null.
    EXPECT_EQ(RuntimeApiClassGetParent(shape), Corlib("System", "Object"));
    EXPECT_EQ(RuntimeApiClassGetParent(Corlib("System", "Object")), nullptr);
    EXPECT_STREQ(RuntimeApiClassGetNamespace(Corlib("System", "Object")), "System");

    std::vector<RuntimeClass*> nested;
    // Nested classes use the same cursor protocol as fields and methods: start from null and stop
    // when null is returned.
    void* iter = nullptr;
    while (RuntimeClass* n = RuntimeApiClassGetNestedTypes(shape, &iter))
        nested.push_back(n);
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_STREQ(RuntimeApiClassGetName(nested[0]), "Inner");
    EXPECT_EQ(RuntimeApiClassGetDeclaringClass(nested[0]), shape);
    EXPECT_EQ(RuntimeApiClassGetDeclaringClass(shape), nullptr);

    EXPECT_TRUE(RuntimeApiClassIsValueType(ClassSlot<Vec3>()));
    EXPECT_FALSE(RuntimeApiClassIsValueType(shape));
    EXPECT_TRUE(RuntimeApiClassIsEnum(ClassSlot<Tint>()));
    // Tint is stored as an Int16, which explains its element size of 2. A class that is not an
    // enum has no base type here and gives null.
    EXPECT_EQ(RuntimeApiClassFromType(RuntimeApiClassEnumBaseType(ClassSlot<Tint>())), Corlib("System", "Int16"));
    EXPECT_EQ(RuntimeApiClassEnumBaseType(shape), nullptr);
    EXPECT_TRUE(RuntimeApiClassIsAbstract(AbstractThing::StaticClass()));
    EXPECT_TRUE(RuntimeApiClassIsInterface(ClassSlot<IDrawable>()));
    EXPECT_FALSE(RuntimeApiClassIsInterface(shape));
    EXPECT_TRUE(RuntimeApiClassIsGenericTypeDefinition(Corlib("System.Collections.Generic", "List`1")));
    // Compared for equality, so an additional flag on Shape fails the test just as a missing one
    // does.
    EXPECT_EQ(RuntimeApiClassGetFlags(shape), cilnat::kTypeAttrPublic | cilnat::kTypeAttrSerializable);
    // For a reference class the C++ object already contains the header, so its sizeof is the
    // instance size. A value type has none, so the size of its boxed form is counted: 16 + 12 = 28
    // for Vec3.
    EXPECT_EQ(RuntimeApiClassInstanceSize(shape), int32_t(sizeof(Shape)));
    EXPECT_EQ(RuntimeApiClassInstanceSize(ClassSlot<Vec3>()), 16 + 12);
}

TEST(CilnatMetadata, SubclassWithAndWithoutInterfaces)
{
    RuntimeClass* object = RuntimeApiClassFromName(RuntimeApiGetCorlib(), "System", "Object");
    RuntimeClass* shape = Shape::StaticClass();
    RuntimeClass* square = Square::StaticClass();
    RuntimeClass* sized = ClassSlot<ISized>();
    RuntimeClass* drawable = ClassSlot<IDrawable>();
    struct Case
    {
        RuntimeClass* klass;
        RuntimeClass* base;
        bool withInterfaces;
        bool hasParent;
    };
    // The two expected columns differ only where Square is tested against an interface: it counts
    // when interfaces are included and not otherwise. A class counts as its own subclass, and the
    // relation doesn't run from base to derived.
    const Case cases[] = {
        {square, square, true, true}, {square, shape, true, true},  {square, object, true, true},
        {shape, square, false, false}, {square, sized, true, false}, {square, drawable, true, false},
        {shape, sized, false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(RuntimeApiClassIsSubclassOf(c.klass, c.base, true), c.withInterfaces)
            << c.klass->fullName << " / " << c.base->fullName;
        EXPECT_EQ(RuntimeApiClassIsSubclassOf(c.klass, c.base, false), c.hasParent) << c.klass->fullName << " / " << c.base->fullName;
        // HasParent takes no interface switch and must give the same answer as the subclass query
        // with interfaces left out.
        EXPECT_EQ(RuntimeApiClassHasParent(c.klass, c.base), c.hasParent) << c.klass->fullName << " / " << c.base->fullName;
    }
}

TEST(CilnatMetadata, AttributesOfDerivedAttributeClassesCount)
{
    RuntimeClass* base = BaseMarkAttribute::StaticClass();
    RuntimeClass* derived = DerivedMarkAttribute::StaticClass();
    RuntimeClass* shape = Shape::StaticClass();
    // Asking for a base attribute also finds one of a derived class. The match goes one way only,
    // as the GetSides checks at the end show.
    EXPECT_TRUE(RuntimeApiClassHasAttribute(shape, base));
    EXPECT_TRUE(RuntimeApiClassHasAttribute(shape, derived));
    EXPECT_FALSE(RuntimeApiClassHasAttribute(Square::StaticClass(), base)) << "class attributes are the class's own";
    EXPECT_TRUE(RuntimeApiFieldHasAttribute(RuntimeApiClassGetFieldFromName(shape, "sides"), base));
    EXPECT_FALSE(RuntimeApiFieldHasAttribute(RuntimeApiClassGetFieldFromName(shape, "scale"), base));
    const RuntimeMethod* getSides = FindMethod(shape, "GetSides");
    EXPECT_TRUE(RuntimeApiMethodHasAttribute(getSides, base));
    EXPECT_FALSE(RuntimeApiMethodHasAttribute(getSides, derived)) << "a base attribute is not a derived one";
}

TEST(CilnatMetadata, FieldsSearchClassThenBasesAndEnumerateOwnOnly)
{
    RuntimeClass* square = Square::StaticClass();
    RuntimeField* side = RuntimeApiClassGetFieldFromName(square, "side");
    RuntimeField* sides = RuntimeApiClassGetFieldFromName(square, "sides");
    ASSERT_NE(side, nullptr);
    ASSERT_NE(sides, nullptr);
    EXPECT_EQ(RuntimeApiFieldGetParent(side), square);
    // The search from Square reaches Shape's field, and the field still reports the class that
    // declares it, not the class the search began with.
    EXPECT_EQ(RuntimeApiFieldGetParent(sides), Shape::StaticClass());
    EXPECT_EQ(RuntimeApiClassGetFieldFromName(square, "missing"), nullptr);
    // Access doesn't limit the lookup: this private field belongs to a base, since Square's own
    // list below holds only "side", and it is found all the same.
    EXPECT_EQ(RuntimeApiFieldGetFlags(RuntimeApiClassGetFieldFromName(square, "name")), cilnat::kFieldAttrPrivate);
    EXPECT_EQ(RuntimeApiClassFromType(RuntimeApiFieldGetType(side)), RuntimeApiClassFromName(RuntimeApiGetCorlib(), "System", "Double"));

    std::vector<std::string> names;
    void* iter = nullptr;
    while (RuntimeField* f = RuntimeApiClassGetFields(square, &iter))
        names.push_back(RuntimeApiFieldGetName(f));
    EXPECT_EQ(names, std::vector<std::string>({"side"}));
    char* typeName = RuntimeApiTypeGetName(RuntimeApiFieldGetType(RuntimeApiClassGetFieldFromName(square, "name")));
    EXPECT_STREQ(typeName, "System.String");
    RuntimeApiFree(typeName);
}

TEST(CilnatMetadata, MethodsInDeclarationOrderWithSignatures)
{
    RuntimeClass* shape = Shape::StaticClass();
    std::vector<std::string> names;
    void* iter = nullptr;
    while (const RuntimeMethod* m = RuntimeApiClassGetMethods(shape, &iter))
        names.push_back(RuntimeApiMethodGetName(m));
    // Only the first five methods are pinned down, so later ones can be added to Shape without
    // touching this test. The two constructors share a name and are listed as separate entries.
    ASSERT_GE(names.size(), 5u);
    EXPECT_EQ(names[0], ".ctor");
    EXPECT_EQ(names[1], ".ctor");
    EXPECT_EQ(names[2], "GetSides");
    EXPECT_EQ(names[3], "SetScale");
    EXPECT_EQ(names[4], "Speak");

    const RuntimeMethod* describe = FindMethod(shape, "Describe");
    EXPECT_EQ(RuntimeApiMethodGetParamCount(describe), 2u);
    EXPECT_EQ(RuntimeApiTypeGetTypeCode(RuntimeApiMethodGetParam(describe, 0)), cilnat::kTypeString);
    EXPECT_EQ(RuntimeApiTypeGetTypeCode(RuntimeApiMethodGetParam(describe, 1)), cilnat::kTypeI4);
    // Valid parameter indices here are 0 and 1; asking for the one past the end gives null, so a
    // caller can use that as a stop.
    EXPECT_EQ(RuntimeApiMethodGetParam(describe, 2), nullptr);
    EXPECT_EQ(RuntimeApiTypeGetTypeCode(RuntimeApiMethodGetReturnType(describe)), cilnat::kTypeString);
    EXPECT_TRUE(RuntimeApiMethodIsInstance(describe));
    EXPECT_FALSE(RuntimeApiMethodIsInstance(FindMethod(shape, "Add")));
    EXPECT_EQ(RuntimeApiMethodGetClass(describe), shape);
    // A by-reference parameter keeps that in its type, shown by the trailing ampersand in the
    // name.
    const RuntimeType* byRef = RuntimeApiMethodGetParam(FindMethod(shape, "Increment"), 0);
    char* name = RuntimeApiTypeGetName(byRef);
    EXPECT_STREQ(name, "System.Int32&");
    RuntimeApiFree(name);

    // The override the object's class uses.
    Ref<Square> square = cilnat::NewObject<Square>();
    // The base method is the starting point, and the object's class decides which body is chosen.
    // For a Square that is the override, while a plain Shape resolves to the very same method
    // record.
    const RuntimeMethod* speak = FindMethod(shape, "Speak");
    EXPECT_EQ(RuntimeApiObjectGetVirtualMethod(square.Get(), speak), FindMethod(Square::StaticClass(), "Speak"));
    EXPECT_EQ(RuntimeApiObjectGetVirtualMethod(cilnat::NewObject<Shape>().Get(), speak), speak);
}

TEST(CilnatMetadata, MembersAroundANestedClassKeepTheirOrderAndTheNestedOnesStayItsOwn)
{
    // Generic over the record type, because field and method records both expose a name; order is
    // kept so the lists can be compared whole.
    const auto names = [](const auto& records) {
        std::vector<std::string> list;
        for (const auto* record : records)
            list.push_back(record->name);
        return list;
    };
    const cilnat::ClassInfo* crate = Crate::StaticClass();
    // Whole lists are compared, so a member of Lid that leaked into Crate, or a Crate member lost
    // around the nested class, would show up at once.
    EXPECT_EQ(names(crate->fields), (std::vector<std::string>{"width", "lid", "weight"}));
    EXPECT_EQ(names(crate->methods), (std::vector<std::string>{".ctor", "GetWidth", "SetWidth"}));
    const cilnat::ClassInfo* lid = Crate::Lid::StaticClass();
    EXPECT_EQ(names(lid->fields), (std::vector<std::string>{"open"}));
    EXPECT_EQ(names(lid->methods), (std::vector<std::string>{".ctor", "Open"}));

    // The registered offsets are the C++ members'.
    Ref<Crate> made = cilnat::NewObject<Crate>();
    made->weight = 2.5f;
    // Index 2 is "weight" in the list checked above. The value 2.5 is exact in a float, so plain
    // equality is enough for the raw read.
    const cilnat::FieldInfo* weight = crate->fields[2];
    EXPECT_EQ(*reinterpret_cast<const float*>(reinterpret_cast<const char*>(made.Get()) + weight->offset), 2.5f);
}

TEST(CilnatMetadata, TypeObjectsAndArrayClasses)
{
    RuntimeClass* shape = Shape::StaticClass();
    RuntimeObject* type = RuntimeApiGetTypeObject(RuntimeApiClassGetType(shape));
    ASSERT_NE(type, nullptr);
    // A type has one type object, so repeated requests return the same pointer and identity can
    // stand for type equality.
    EXPECT_EQ(RuntimeApiGetTypeObject(RuntimeApiClassGetType(shape)), type);
    EXPECT_EQ(RuntimeApiClassFromSystemType(type), shape);
    // The reverse lookup accepts null and objects that are not type objects, and answers both with
    // null.
    EXPECT_EQ(RuntimeApiClassFromSystemType(nullptr), nullptr);
    EXPECT_EQ(RuntimeApiClassFromSystemType(cilnat::NewObject<Shape>().Get()), nullptr);

    RuntimeClass* arrayClass = RuntimeApiArrayClassGet(shape, 1);
    ASSERT_NE(arrayClass, nullptr);
    EXPECT_EQ(RuntimeApiArrayClassGet(shape, 1), arrayClass);
    EXPECT_STREQ(RuntimeApiClassGetName(arrayClass), "Shape[]");
    EXPECT_EQ(RuntimeApiTypeGetTypeCode(RuntimeApiClassGetType(arrayClass)), cilnat::kTypeSzArray);
    EXPECT_EQ(RuntimeApiTypeGetClassOrElementClass(RuntimeApiClassGetType(arrayClass)), shape);
    // Rank 2 gives a different type code from rank 1, so code that tests for kTypeSzArray alone
    // sees only one-dimensional arrays.
    EXPECT_EQ(RuntimeApiTypeGetTypeCode(RuntimeApiClassGetType(RuntimeApiArrayClassGet(shape, 2))), cilnat::kTypeArray);
    EXPECT_EQ(RuntimeApiArrayElementSize(arrayClass), 8);
    EXPECT_TRUE(RuntimeApiClassHasParent(arrayClass, RuntimeApiClassFromName(RuntimeApiGetCorlib(), "System", "Array")));
    // The array is created from the element class, not from the array class, and its object then
    // reports the shared array class.
    RuntimeArray* array = RuntimeApiArrayNew(shape, 3);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(RuntimeApiObjectGetClass(array), arrayClass);
    EXPECT_EQ(RuntimeApiArrayLength(array), 3u);
    EXPECT_EQ(RuntimeApiArrayLength(nullptr), 0u);
    // A fresh array holds null references. With 8-byte elements, index 2 is read at 32 + 2 * 8 =
    // 48.
    EXPECT_EQ(reinterpret_cast<RuntimeObject**>(reinterpret_cast<char*>(array) + 32)[2], nullptr);
}

TEST(CilnatMetadata, AssembliesOpenByFileName)
{
    // Assemblies are opened by file name with its extension, and an unknown name gives null.
    // Opening the core library this way must lead to the same image that RuntimeApiGetCorlib
    // returns.
    const RuntimeAssembly* assembly = RuntimeApiDomainAssemblyOpen(RuntimeApiDomainGet(), "CilnatTests.dll");
    ASSERT_NE(assembly, nullptr);
    EXPECT_EQ(RuntimeApiAssemblyGetImage(assembly), TestImage());
    EXPECT_EQ(RuntimeApiDomainAssemblyOpen(RuntimeApiDomainGet(), "Missing.dll"), nullptr);
    EXPECT_EQ(RuntimeApiAssemblyGetImage(RuntimeApiDomainAssemblyOpen(RuntimeApiDomainGet(), "mscorlib.dll")), RuntimeApiGetCorlib());
    EXPECT_STREQ(RuntimeApiDomainGet()->friendlyName.c_str(), "CILNAT Root Domain");
}
