// The script attributes: their constructors, and what reflection builds from the arguments
// the metadata keeps.
#include <gtest/gtest.h>

#include "ApiTestSupport.h"
#include "TestClasses.h"
#include "api/attributes/AssemblyIsEditorAssembly.h"
#include "api/attributes/ContextMenu.h"
#include "api/attributes/HeaderFileAttribute.h"
#include "api/attributes/NativeClassNameAttribute.h"
#include "api/attributes/NativeContainerAttributes.h"
#include "api/attributes/PreferBinarySerialization.h"
#include "api/attributes/SerializePrivateVariables.h"
#include "api/attributes/SpaceAttribute.h"
#include "api/attributes/TextAreaAttribute.h"
#include "api/math/Quaternion.h"
#include "api/math/Vector2.h"
#include "api/math/Vector3.h"
#include "api/rendering/Sprite.h"
#include "api/transforms/RectTransform.h"
#include "api/ui/Canvas.h"
#include "cilnat/Runtime.h"
#include "cilnat/System/DefaultMemberAttribute.h"
#include "cilnat/System/Reflection.h"

using namespace ApiTests;
using System::TypeOps;
using System::Reflection::BindingFlags;
using TolvaEngine::Bindings::HeaderFileAttribute;

namespace
{
// Returns an instance field whether it is public or private, since the lookup asks for both;
// without NonPublic a private field would not be found. The result is null when no instance field
// has that name, which is how the tests use it to prove that a field exists.
Ref<System::Reflection::FieldInfo> FieldOf(cilnat::ClassInfo* klass, const char* name)
{
    return TypeOps::GetField(TypeOps::Of(klass), System::String::New(name),
                             BindingFlags::Instance | BindingFlags::Public | BindingFlags::NonPublic);
}

// Unpacks a lookup that must give exactly one attribute and casts that element to A. With none or
// several it records a failure and returns a null reference, so a caller that needs a clear stop
// asserts on the result before using it.
template<class A>
Ref<A> Only(Ref<System::Array> attributes)
{
    // EXPECT rather than ASSERT, because a fatal googletest assertion returns without a value and
    // does not compile in a function that returns one.
    EXPECT_EQ(attributes->Length(), 1);
    // The failed expectation above does not leave the function, so the length is tested again to
    // keep At(0) away from an empty array.
    return attributes->Length() == 1 ? cilnat::Cast<A>(Ref<System::Object>::FromObject(attributes->At<System::Object*>(0)))
                                     : Ref<A>();
}
} // namespace

TEST(ApiAttributes, HeaderFileChecksItsHeader)
{
    // The typed null selects the constructor that takes a string. Calling NewObject without
    // arguments would select the parameterless constructor, which accepts a missing header.
    System::Exception* e = CatchManaged([] { cilnat::NewObject<HeaderFileAttribute>(Ref<System::String>()); });
    EXPECT_EQ(ClassNameOf(e), "System.ArgumentNullException");
    // ArgumentNullException derives from ArgumentException, so this one cast serves both the null
    // and the empty case for reading the parameter name.
    EXPECT_EQ(Utf8(static_cast<System::ArgumentException*>(e)->_paramName), "header");
    // An empty string is refused as a plain ArgumentException. The names are compared exactly, so
    // raising the derived ArgumentNullException here would fail the test.
    e = CatchManaged([] { cilnat::NewObject<HeaderFileAttribute>(System::String::Empty()); });
    EXPECT_EQ(ClassNameOf(e), "System.ArgumentException");
    // MessageOf reads the stored _message field, so the expected text is the bare message without
    // the parameter name that the Message property of the class library adds.
    EXPECT_EQ(MessageOf(e), "The header file path must not be empty.");
    EXPECT_EQ(Utf8(static_cast<System::ArgumentException*>(e)->_paramName), "header");

    Ref<HeaderFileAttribute> header = cilnat::NewObject<HeaderFileAttribute>(System::String::New("Runtime/Math/Vector3.h"));
    EXPECT_EQ(Utf8(header->header), "Runtime/Math/Vector3.h");
    EXPECT_FALSE(header->get_IsSystemHeader());
    // The parameterless constructor does not run the header check: it leaves the field null and
    // raises nothing.
    EXPECT_EQ(cilnat::NewObject<HeaderFileAttribute>()->header.Get(), nullptr);

    // The bound types carry theirs.
    struct Case
    {
        cilnat::ClassInfo* klass;
        const char* header;
    };
    // The header path is not always derived from the class name: Sprite names SpriteFrame.h.
    // Renaming a class therefore does not imply a new path here.
    for (const Case& c : {Case{cilnat::ClassOf<TolvaEngine::Vector3>(), "Runtime/Math/Vector3.h"},
                          Case{cilnat::ClassOf<TolvaEngine::Quaternion>(), "Runtime/Math/Quaternion.h"},
                          Case{TolvaEngine::Sprite::StaticClass(), "Runtime/Graphics/SpriteFrame.h"}})
    {
        SCOPED_TRACE(c.header);
        // With inherit false only attributes declared on the type itself count, so one found on a
        // base class cannot satisfy the case.
        Ref<System::Array> found = TypeOps::GetCustomAttributes(TypeOps::Of(c.klass), TypeOps::Of<HeaderFileAttribute>(), false);
        Ref<HeaderFileAttribute> attribute = Only<HeaderFileAttribute>(found);
        // Only returns null when the count is wrong, and the next line dereferences the result.
        // ASSERT leaves the whole test, so later cases do not run after a failure here.
        ASSERT_NE(attribute.Get(), nullptr);
        EXPECT_EQ(Utf8(attribute->header), c.header);
    }
    // A type without the attribute gives an empty array, not null, so the length can be read
    // directly.
    EXPECT_EQ(TypeOps::GetCustomAttributes(TypeOps::Of<TolvaEngine::Vector2>(), TypeOps::Of<HeaderFileAttribute>(), false)->Length(), 0);
}

// Vector3 and Quaternion name their indexer "Item"; a type without an indexer names none.
TEST(ApiAttributes, IndexedValueTypesNameTheirIndexer)
{
    using System::Reflection::DefaultMemberAttribute;
    // Both value types go through the same check, and the trace names the class that failed.
    // DefaultMemberAttribute is how .NET metadata records the name of an indexer.
    for (cilnat::ClassInfo* klass : {cilnat::ClassOf<TolvaEngine::Vector3>(), cilnat::ClassOf<TolvaEngine::Quaternion>()})
    {
        SCOPED_TRACE(klass->fullName);
        Ref<DefaultMemberAttribute> member =
            Only<DefaultMemberAttribute>(TypeOps::GetCustomAttributes(TypeOps::Of(klass), TypeOps::Of<DefaultMemberAttribute>(), false));
        ASSERT_NE(member.Get(), nullptr);
        EXPECT_EQ(Utf8(member->get_MemberName()), "Item");
    }
    // Vector2 is the counterexample: the lookup must come back empty, which shows that the
    // attribute is not given to every vector type.
    EXPECT_EQ(TypeOps::GetCustomAttributes(TypeOps::Of<TolvaEngine::Vector2>(), TypeOps::Of<DefaultMemberAttribute>(), false)->Length(), 0);
}

TEST(ApiAttributes, NativeClassNameNamesTheEngineClass)
{
    using TolvaEngine::NativeClassNameAttribute;
    Ref<NativeClassNameAttribute> name = cilnat::NewObject<NativeClassNameAttribute>(System::String::New("UI::Canvas"));
    EXPECT_EQ(Utf8(name->get_QualifiedNativeName()), "UI::Canvas");
    // The setter must replace the name the constructor stored, so the second value differs from
    // the first; with equal names a setter that did nothing would pass.
    name->set_QualifiedNativeName(System::String::New("UI::CanvasGroup"));
    EXPECT_EQ(Utf8(name->get_QualifiedNativeName()), "UI::CanvasGroup");

    // The managed components whose engine classes are named otherwise carry it.
    struct Case
    {
        cilnat::ClassInfo* klass;
        const char* engineName;
    };
    // The expected names carry the "UI::" scope of the engine class, which the managed class name
    // alone does not give.
    for (const Case& c : {Case{TolvaEngine::RectTransform::StaticClass(), "UI::RectTransform"},
                          Case{TolvaEngine::Canvas::StaticClass(), "UI::Canvas"}})
    {
        Ref<System::Array> found = TypeOps::GetCustomAttributes(TypeOps::Of(c.klass), TypeOps::Of<NativeClassNameAttribute>(), false);
        EXPECT_EQ(Utf8(Only<NativeClassNameAttribute>(found)->get_QualifiedNativeName()), c.engineName);
    }
    // Transform has no such attribute of its own, so the lookup returns an empty array.
    EXPECT_EQ(TypeOps::GetCustomAttributes(TypeOps::Of<TolvaEngine::Transform>(), TypeOps::Of<NativeClassNameAttribute>(), false)->Length(), 0);
}

TEST(ApiAttributes, ConstructorsStoreTheirArguments)
{
    // Without an argument the height is 8. Both 8.0 and 3.5 are exact in a float, so plain
    // equality is enough.
    EXPECT_EQ(cilnat::NewObject<TolvaEngine::SpaceAttribute>()->height, 8.0f);
    EXPECT_EQ(cilnat::NewObject<TolvaEngine::SpaceAttribute>(3.5f)->height, 3.5f);
    Ref<TolvaEngine::TextAreaAttribute> area = cilnat::NewObject<TolvaEngine::TextAreaAttribute>(3, 10);
    // Two different numbers, so that swapped constructor arguments would be noticed.
    EXPECT_EQ(area->minLines, 3);
    EXPECT_EQ(area->maxLines, 10);
    using TolvaEngineInternal::TypeInferenceRuleAttribute;
    using TolvaEngineInternal::TypeInferenceRules;
    // The constructor taking the enum stores the name of the constant as text, so value 0 reads
    // back as "TypeNamedByFirstArgument". The string constructor stores its text unchanged, and
    // ToString returns whichever was stored.
    EXPECT_EQ(Utf8(cilnat::NewObject<TypeInferenceRuleAttribute>(TypeInferenceRules(0))->ToString()), "TypeNamedByFirstArgument");
    EXPECT_EQ(Utf8(cilnat::NewObject<TypeInferenceRuleAttribute>(System::String::New("custom"))->ToString()), "custom");
    // The text is the attribute's one field, "rule".
    EXPECT_NE(FieldOf(TypeInferenceRuleAttribute::StaticClass(), "rule").Get(), nullptr);
}

TEST(ApiAttributes, ReflectionBuildsFieldAttributesFromTheirArguments)
{
    Ref<System::Reflection::FieldInfo> speed = FieldOf(Mover::StaticClass(), "speed");
    ASSERT_NE(speed.Get(), nullptr);
    using TolvaEngine::Serialization::FormerlySerializedAsAttribute;
    // The filter picks one attribute out of the three on the field; Only fails if the others come
    // along.
    auto former = Only<FormerlySerializedAsAttribute>(speed->GetCustomAttributes(TypeOps::Of<FormerlySerializedAsAttribute>(), true));
    EXPECT_EQ(Utf8(former->get_oldName()), "m_Speed");
    // Every attribute, in the order the field declares them, in an array of the asked type.
    Ref<System::Array> all = speed->GetCustomAttributes(TypeOps::Of<System::Attribute>(), false);
    // Fatal, because elements 1 and 2 are read below. Element 0 is the FormerlySerializedAs
    // attribute already examined.
    ASSERT_EQ(all->Length(), 3);
    // The element class of the array is the type that was asked for, Attribute, and not the class
    // of any element, so each element needs a cast before its fields can be read.
    EXPECT_EQ(all->GetClass()->elementClass, System::Attribute::StaticClass());
    EXPECT_EQ(Utf8(cilnat::Cast<TolvaEngine::TooltipAttribute>(Ref<System::Object>::FromObject(all->At<System::Object*>(1)))->tooltip),
              "Units per second");
    Ref<TolvaEngine::RangeAttribute> range = cilnat::Cast<TolvaEngine::RangeAttribute>(Ref<System::Object>::FromObject(all->At<System::Object*>(2)));
    EXPECT_EQ(range->min, 0.0f);   // an integer constant given to a float parameter
    EXPECT_EQ(range->max, 4.5f);
    // Each request builds new objects.
    EXPECT_NE(speed->GetCustomAttributes(TypeOps::Of<FormerlySerializedAsAttribute>(), true)->At<System::Object*>(0),
              former.Get());

    // The same attribute stands twice on this field, so Only does not fit here. Both must come
    // back in declaration order: first the one with the default height of 8, then the one given
    // 12.
    Ref<System::Array> spaces = FieldOf(Mover::StaticClass(), "gap")->GetCustomAttributes(TypeOps::Of<TolvaEngine::SpaceAttribute>(), true);
    ASSERT_EQ(spaces->Length(), 2);
    EXPECT_EQ(cilnat::Cast<TolvaEngine::SpaceAttribute>(Ref<System::Object>::FromObject(spaces->At<System::Object*>(0)))->height, 8.0f);
    EXPECT_EQ(cilnat::Cast<TolvaEngine::SpaceAttribute>(Ref<System::Object>::FromObject(spaces->At<System::Object*>(1)))->height, 12.0f);

    // A null attribute type is an error and does not mean "all attributes"; asking for all is done
    // with System::Attribute, as above.
    System::Exception* e = CatchManaged([&] { speed->GetCustomAttributes(nullptr, true); });
    EXPECT_EQ(ClassNameOf(e), "System.ArgumentNullException");
}

TEST(ApiAttributes, ReflectionBuildsClassAndMethodAttributes)
{
    using TolvaEngine::RequiredComponentAttribute;
    // FastMover and its base class both carry this attribute. With inherit false only the one on
    // FastMover may appear, so the length is 1 here and 2 below.
    auto own = TypeOps::GetCustomAttributes(TypeOps::Of<FastMover>(), TypeOps::Of<RequiredComponentAttribute>(), false);
    ASSERT_EQ(own->Length(), 1);
    auto first = cilnat::Cast<RequiredComponentAttribute>(Ref<System::Object>::FromObject(own->At<System::Object*>(0)));
    // Type objects are compared by address, which works because the runtime hands out one and the
    // same Type object for a class. The two slots that received no type stay null.
    EXPECT_EQ(first->m_Type0.Get(), TypeOps::Of<Mover>().Get());
    EXPECT_EQ(first->m_Type1.Get(), nullptr);
    EXPECT_EQ(first->m_Type2.Get(), nullptr);
    // With inherit, the base class's follow.
    auto inherited = TypeOps::GetCustomAttributes(TypeOps::Of<FastMover>(), TypeOps::Of<RequiredComponentAttribute>(), true);
    // The order matters as well as the count: index 0 is FastMover's own attribute and index 1 the
    // inherited one, which names Probe.
    ASSERT_EQ(inherited->Length(), 2);
    EXPECT_EQ(cilnat::Cast<RequiredComponentAttribute>(Ref<System::Object>::FromObject(inherited->At<System::Object*>(1)))->m_Type0.Get(),
              TypeOps::Of<Probe>().Get());

    using TolvaEngineInternal::TypeInferenceRuleAttribute;
    Ref<System::Reflection::MethodInfo> step = TypeOps::GetMethod(TypeOps::Of<Mover>(), System::String::New("Step"));
    ASSERT_NE(step.Get(), nullptr);
    // Attributes on methods are built by the same route as those on fields and classes, here with
    // the rule text as the visible result of the constructor argument.
    auto rule = Only<TypeInferenceRuleAttribute>(step->GetCustomAttributes(TypeOps::Of<TypeInferenceRuleAttribute>(), true));
    EXPECT_EQ(Utf8(rule->ToString()), "ArrayOfTypeNamedByFirstArgument");
}

// The engine looks these class markers up by name in the core module; each is the sealed
// attribute class of its C++ type, without fields of its own.
TEST(ApiAttributes, TheMarkersTheEngineLooksUpAreFieldlessSealedAttributes)
{
    using namespace TolvaEngine;
    // Each row pairs the name used for the lookup with the class reached through the C++ type. A
    // new marker needs both, or the comparison below has nothing to hold it to.
    const struct
    {
        // Spelled with a z because "namespace" is a C++ keyword.
        const char* namespaze;
        const char* name;
        cilnat::ClassInfo* klass;
    } markers[] = {
        {"TolvaEngine", "SerializePrivateVariables", cilnat::ClassOf<SerializePrivateVariables>()},
        {"TolvaEngine", "PreferBinarySerialization", cilnat::ClassOf<PreferBinarySerialization>()},
        {"TolvaEngine", "ContextMenu", cilnat::ClassOf<ContextMenu>()},
        {"TolvaEngine", "AssemblyIsEditorAssembly", cilnat::ClassOf<AssemblyIsEditorAssembly>()},
        {"TolvaEngine.Collections", "NativeContainerAttribute", cilnat::ClassOf<Collections::NativeContainerAttribute>()},
        {"TolvaEngine.Collections", "NativeContainerIsAtomicWriteOnlyAttribute",
         cilnat::ClassOf<Collections::NativeContainerIsAtomicWriteOnlyAttribute>()},
        {"TolvaEngine.Collections", "NativeContainerSupportsDeallocateOnJobCompletionAttribute",
         cilnat::ClassOf<Collections::NativeContainerSupportsDeallocateOnJobCompletionAttribute>()},
        {"TolvaEngine.Collections", "NativeContainerSupportsMinMaxWriteRestrictionAttribute",
         cilnat::ClassOf<Collections::NativeContainerSupportsMinMaxWriteRestrictionAttribute>()},
        {"TolvaEngine.Collections", "DeallocateOnJobCompletionAttribute", cilnat::ClassOf<Collections::DeallocateOnJobCompletionAttribute>()},
        {"TolvaEngine.Collections", "NativeDisableParallelForRestrictionAttribute",
         cilnat::ClassOf<Collections::NativeDisableParallelForRestrictionAttribute>()},
        {"TolvaEngine.Collections", "NativeFixedLengthAttribute", cilnat::ClassOf<Collections::NativeFixedLengthAttribute>()},
        {"TolvaEngine.Collections", "NativeMatchesParallelForLengthAttribute",
         cilnat::ClassOf<Collections::NativeMatchesParallelForLengthAttribute>()},
        {"TolvaEngine.Collections", "ReadOnlyAttribute", cilnat::ClassOf<Collections::ReadOnlyAttribute>()},
        {"TolvaEngine.Collections", "WriteOnlyAttribute", cilnat::ClassOf<Collections::WriteOnlyAttribute>()},
    };
    // The image is found by its file name, extension included. Without it no class lookup below
    // would mean anything, hence the fatal check.
    const cilnat::ImageInfo* core = cilnat::FindImage("TolvaEngine.CoreModule.dll");
    ASSERT_NE(core, nullptr);
    for (const auto& m : markers)
    {
        SCOPED_TRACE(std::string(m.namespaze) + "." + m.name);
        const cilnat::ClassInfo* klass = cilnat::FindClass(core, m.namespaze, m.name);
        ASSERT_NE(klass, nullptr);
        // Compares addresses, not names: the lookup by name and the C++ type must lead to the same
        // ClassInfo, since a second class with an equal name would otherwise go unnoticed.
        EXPECT_EQ(klass, m.klass);
        EXPECT_EQ(klass->fullName, std::string(m.namespaze) + "." + m.name);
        // The parent must be Attribute itself; a class derived from it through another class would
        // fail.
        EXPECT_EQ(klass->parent, System::Attribute::StaticClass());
        EXPECT_NE(klass->flags & cilnat::kTypeAttrSealed, 0u);
        // The list holds static fields as well as instance fields, as StaticValuesOf shows by
        // filtering it, so an empty list rules out both kinds.
        EXPECT_TRUE(klass->fields.empty());
    }
}
