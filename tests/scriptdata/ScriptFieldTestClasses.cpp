/*
 * Supplies the script classes that the field tests work on, both their method bodies and the type
 * descriptions through which the scripting side knows them. The callbacks append lines to one
 * shared log, which tests clear and then compare, so the exact text and order of the lines matter.
 * Wrapper constructors obtain a native value and keep its address in m_Ptr. Registration fills two
 * images, one with the engine's classes and one with the test scripts, and sets the attributes
 * that decide which fields are serialized.
 */
#include "ScriptFieldTestClasses.h"

#include <memory>
#include <mutex>

#include "cilnat/Registration.h"
#include "core/curves/AnimationCurve.h"
#include "core/math/Gradient.h"
#include "cilnat/Ref.h"
#include "imgui/GUIStyle.h"
#include "scriptdata/stream/WrappedEngineValues.h"

// Created on first use and handed out by reference, so every caller shares one vector. Lines stay
// until a test clears them, and access is not locked.
std::vector<std::string>& FieldTestLog()
{
    static std::vector<std::string> log;
    return log;
}

// Addresses of native GUIStyle values, stored untyped and not owned. The style callback casts each
// one back to ::GUIStyle, so no other kind of pointer may be added.
std::vector<void*>& FieldTestWatchedStyles()
{
    static std::vector<void*> styles;
    return styles;
}

namespace
{
// The wrappers' native values: kept for the whole run (the collector never tells us when a
// wrapper goes), never destroyed, since the engine's allocator is gone by the time static
// destructors would free them.
template<class Native>
void* NewNativeValue()
{
    // The function is a template, so each native type has its own lock and its own list.
    static std::mutex lock;
    // The list holds pointers to the values, so when the vector grows only those pointers move and
    // an address already stored in a wrapper stays valid.
    static auto* values = new std::vector<std::unique_ptr<Native>>();
    std::lock_guard<std::mutex> guard(lock);
    values->push_back(std::make_unique<Native>());
    // Read while the lock is still held; otherwise another thread could append in between, and
    // back() would name its value.
    return values->back().get();
}
} // namespace

namespace FieldTests
{
// The leading :: selects the engine's native type. Without it the name would mean the wrapper
// class being constructed, which has the same name.
AnimationCurve::AnimationCurve() { m_Ptr = NewNativeValue<::AnimationCurve>(); }
Gradient::Gradient() { m_Ptr = NewNativeValue<::Gradient>(); }
RectOffset::RectOffset() { m_Ptr = NewNativeValue<RectOffsetValue>(); }
GUIStyle::GUIStyle() { m_Ptr = NewNativeValue<::GUIStyle>(); }
// Logs a single line with this style's name, then those of the watched styles separated by commas.
// For a style "a" with "b" and "c" watched it ends in "name=a watched=b,c"; with none watched that
// last part is missing.
void GUIStyle::InternalOnAfterDeserialize()
{
    std::string line = std::string("GUIStyle.InternalOnAfterDeserialize name=") + static_cast<::GUIStyle*>(m_Ptr)->name.c_str();
    // What the watched styles hold while this one is told.
    for (size_t i = 0; i < FieldTestWatchedStyles().size(); ++i)
        line += std::string(i == 0 ? " watched=" : ",") + static_cast<::GUIStyle*>(FieldTestWatchedStyles()[i])->name.c_str();
    FieldTestLog().push_back(line);
}
// Fixed text without a value, because the test of the back ends compares only which calls were
// made and in what order.
void VectorCallbackScript::OnBeforeSerialize() { FieldTestLog().push_back("Vector.OnBeforeSerialize"); }
void VectorCallbackScript::OnAfterDeserialize() { FieldTestLog().push_back("Vector.OnAfterDeserialize"); }
// Raising here makes the initialisation of the class fail, so no instance of it can be created.
// Registration below has to name this function for that to happen.
void Unmakeable::ClassConstructor() { cilnat::RaiseNullReferenceException(); }

// Includes the current value, so the log shows whether the call came before or after the field
// itself was changed.
void NestedCallback::OnBeforeSerialize() { FieldTestLog().push_back("Nested.OnBeforeSerialize value=" + std::to_string(value)); }
void NestedCallback::OnAfterDeserialize() { FieldTestLog().push_back("Nested.OnAfterDeserialize value=" + std::to_string(value)); }

// Changes the value before it is written, and reports what was read after every field.
void CallbackScript::OnBeforeSerialize()
{
    // Logged before the assignment. Starting from 1, the log says 1 while the field then holds 42,
    // so a 42 in the written data shows that the callback ran before the field was written.
    FieldTestLog().push_back("OnBeforeSerialize value=" + std::to_string(value));
    value = 42;
}
void CallbackScript::OnAfterDeserialize()
{
    // Also reports the nested object, which shows whether it was already read by the time of this
    // call; -1 stands for a null reference.
    FieldTestLog().push_back("OnAfterDeserialize value=" + std::to_string(value) +
                             " nested=" + std::to_string(nested.Get() != nullptr ? nested->value : -1));
}
} // namespace FieldTests

// Describes every class by its C++ type, its namespace and the name it is looked up by, which need
// not be the C++ name.
void RegisterScriptFieldTestClasses()
{
    using namespace cilnat;
    using namespace FieldTests;
    // The serializable bit is passed explicitly. Classes registered without these attributes do
    // not carry it, which is how the tests get plain classes that the selection must refuse.
    const uint32_t kSerializableClass = kTypeAttrPublic | kTypeAttrSerializable;
    const uint32_t kSerializableStruct = kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSequentialLayout | kTypeAttrSerializable;
    {
        // The inner scope ends the builder of the engine image before the one for the test
        // scripts, which has the same variable name, begins.
        ImageBuilder image("TolvaEngine.CoreModule.dll");
        // The qualified names in this block avoid a clash with the engine's global types, since
        // the using directive alone would leave Object ambiguous.
        image.Class<FieldTests::Object>("TolvaEngine", "Object");
        image.Class<Component>("TolvaEngine", "Component");
        image.Class<FieldTests::Behaviour>("TolvaEngine", "Behaviour");
        image.Class<FieldTests::MonoBehaviour>("TolvaEngine", "MonoBehaviour");
        image.Class<ScriptableObject>("TolvaEngine", "ScriptableObject");
        image.Class<SerializeField>("TolvaEngine", "SerializeField");
        image.Class<SerializePrivateVariables>("TolvaEngine", "SerializePrivateVariables");
        image.Interface<ISerializationCallbackReceiver>("TolvaEngine", "ISerializationCallbackReceiver");
        image.ValueType<Vector2>("TolvaEngine", "Vector2");
        image.ValueType<Vector3>("TolvaEngine", "Vector3");
        image.ValueType<Vector4>("TolvaEngine", "Vector4");
        image.ValueType<Vector2Int>("TolvaEngine", "Vector2Int");
        image.ValueType<Vector3Int>("TolvaEngine", "Vector3Int");
        image.ValueType<Quaternion>("TolvaEngine", "Quaternion");
        image.ValueType<Color>("TolvaEngine", "Color");
        image.ValueType<Color32>("TolvaEngine", "Color32");
        image.ValueType<Rect>("TolvaEngine", "Rect");
        image.ValueType<RectInt>("TolvaEngine", "RectInt");
        image.ValueType<Bounds>("TolvaEngine", "Bounds");
        image.ValueType<BoundsInt>("TolvaEngine", "BoundsInt");
        image.ValueType<Matrix4x4>("TolvaEngine", "Matrix4x4");
        image.ValueType<LayerMask>("TolvaEngine", "LayerMask");
        image.ValueType<PropertyName>("TolvaEngine", "PropertyName");
        image.Class<FieldTests::AnimationCurve>("TolvaEngine", "AnimationCurve");
        image.Class<FieldTests::Gradient>("TolvaEngine", "Gradient");
        image.Class<RectOffset>("TolvaEngine", "RectOffset");
        image.Class<FieldTests::GUIStyle>("TolvaEngine", "GUIStyle");
        image.Class<Texture2D>("TolvaEngine", "Texture2D");
        // The suffix `1 is the usual .NET mark for one type parameter. The attributes and kind
        // match those of Pair`1 further down, yet only this struct is to be serialized.
        image.ValueType<ExposedTextureReference>("TolvaEngine", "ExposedReference`1", kSerializableStruct, kTypeGenericInst);
    }
    ImageBuilder image("TestScripts.dll");
    image.Enum<Mode>("", "Mode");
    image.Enum<LongMode>("", "LongMode");
    image.Interface<IThing>("", "IThing");
    image.Class<Item>("", "Item", kSerializableClass);
    image.ValueType<Inner>("", "Inner", kSerializableStruct);
    image.Class<Node>("", "Node", kSerializableClass);
    image.Class<NotSerializable>("", "NotSerializable");
    // Carries the serializable attribute on purpose, leaving its being abstract as the reason for
    // refusing a field of this type.
    image.Class<AbstractThing>("", "AbstractThing", kSerializableClass | kTypeAttrAbstract);
    // The two classes refer to each other, which gives the endless composition that the depth
    // limit has to stop.
    image.Class<CycleA>("", "CycleA", kSerializableClass);
    image.Class<CycleB>("", "CycleB", kSerializableClass);
    // The buffers' own structs describe only their first element.
    image.ValueType<IntBuffer4>("", "<ints>e__FixedBuffer").Class()->runtimeLayout = true;
    image.ValueType<ByteBuffer3>("", "<bytes>e__FixedBuffer").Class()->runtimeLayout = true;
    image.ValueType<Buffers>("", "Buffers", kSerializableStruct);
    image.Class<NestedCallback>("", "NestedCallback", kSerializableClass);
    // Needs no serializable attribute: it is an engine object, so fields of this type are stored
    // as references and not as nested data.
    image.Class<Enemy>("", "Enemy");
    // The class description is kept to rename one of its fields. A C++ member cannot have a '.' in
    // its name, so it is registered as explicitMember and gets its real name afterwards, before
    // any test compiles the class.
    ClassInfo* selection = image.Class<SelectionScript>("", "SelectionScript").Class();
    // An explicitly implemented member's backing field carries the interface's name.
    for (FieldInfo* field : selection->fields)
        if (field->name == "explicitMember")
            field->name = "IThing.explicitMember";
    image.ValueType<IntPair>("", "Pair`1", kSerializableStruct, kTypeGenericInst);
    image.Class<GenericStructScript>("", "GenericStructScript");
    image.Class<PrivateBase>("", "PrivateBase");
    // The attribute is put on the derived class only; adding it to PrivateBase as well would
    // defeat the test that it does not reach base classes.
    image.Class<PrivateDerived>("", "PrivateDerived").Attribute<SerializePrivateVariables>();
    image.Class<CycleScript>("", "CycleScript");
    // The chain is registered from the innermost struct outwards, so each one is described before
    // the struct that contains it.
    image.ValueType<Deep9>("", "Deep9", kSerializableStruct);
    image.ValueType<Deep8>("", "Deep8", kSerializableStruct);
    image.ValueType<Deep7>("", "Deep7", kSerializableStruct);
    image.ValueType<Deep6>("", "Deep6", kSerializableStruct);
    image.ValueType<Deep5>("", "Deep5", kSerializableStruct);
    image.ValueType<Deep4>("", "Deep4", kSerializableStruct);
    image.ValueType<Deep3>("", "Deep3", kSerializableStruct);
    image.ValueType<Deep2>("", "Deep2", kSerializableStruct);
    image.ValueType<Deep1>("", "Deep1", kSerializableStruct);
    image.ValueType<Deep0>("", "Deep0", kSerializableStruct);
    image.Class<DeepStructScript>("", "DeepStructScript");
    image.Class<LongEnumScript>("", "LongEnumScript");
    image.Class<ShapesScript>("", "ShapesScript");
    image.Class<BoolIntScript>("", "BoolIntScript");
    image.Class<Color32Script>("", "Color32Script");
    image.Class<MatrixScript>("", "MatrixScript");
    image.Class<StringScript>("", "StringScript");
    image.Class<IntArrayScript>("", "IntArrayScript");
    image.Class<IntListScript>("", "IntListScript");
    image.Class<FloatListScript>("", "FloatListScript");
    image.Class<FloatArrayScript>("", "FloatArrayScript");
    image.Class<BufferScript>("", "BufferScript");
    image.Class<CurveScript>("", "CurveScript");
    image.Class<ItemArrayScript>("", "ItemArrayScript");
    image.Class<CallbackScript>("", "CallbackScript");
    // A separate name from the three-byte buffer above, as both live in the same image and
    // namespace. It needs the runtime layout for the same reason as the other buffers.
    image.ValueType<ByteBuffer4>("", "<bytes>e__FixedBuffer4").Class()->runtimeLayout = true;
    image.ValueType<SmallBuffer>("", "SmallBuffer", kSerializableStruct);
    image.Class<ConvertScript>("", "ConvertScript");
    image.ValueType<Outer>("", "Outer", kSerializableStruct);
    image.Class<OuterArrayScript>("", "OuterArrayScript");
    image.Class<Holder>("", "Holder", kSerializableClass);
    image.Class<ReferenceScript>("", "ReferenceScript");
    image.Class<VectorCallbackScript>("", "VectorCallbackScript");
    // Serializable like any valid nested class, so the selection accepts the field and the failure
    // comes only when an object is to be made.
    image.Class<Unmakeable>("", "Unmakeable", kSerializableClass).ClassConstructor(&Unmakeable::ClassConstructor);
    image.Class<UnmakeableScript>("", "UnmakeableScript");
    image.Class<GradientScript>("", "GradientScript");
    image.Class<StyleScript>("", "StyleScript");
    image.Class<OrderScript>("", "OrderScript");
    image.Class<Everything>("", "Everything");
    image.Class<SkinFields>("", "SkinFields");
}
