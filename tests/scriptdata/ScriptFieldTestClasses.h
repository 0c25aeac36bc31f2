/*
 * Describes C++ types to the managed runtime through the CIL_ macros, so that script field
 * serialization can run over layouts known in advance. The value types and wrappers come first,
 * since the behaviours further down hold them by value or through Ref. The behaviours are what the
 * transfer helpers start from; plain classes and structs are reached through their fields. Many
 * behaviours isolate one case, while Everything combines most of them. Several end in an int32
 * whose value goes wrong if the field before it takes the wrong number of bytes.
 */
#pragma once
// The managed side of the script field tests: the engine classes the serialization looks up
// in the core module (the object and behaviour bases, the attributes, the callback
// interface, the math and colour value types and the wrapped curve, gradient and rect
// offset), and script classes in the script assembly shaped for each case: every entry type,
// nested classes and structs, lists, arrays, fixed buffers, enums and the callback interface.
// Callback methods record what they saw in FieldTestLog().
#include <string>
#include <vector>

#include "cilnat/Class.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/Attribute.h"
#include "cilnat/System/Collections/Generic/Dictionary.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/DateTime.h"
#include "cilnat/System/Delegate.h"
#include "cilnat/System/Markers.h"
#include "cilnat/System/String.h"
#include "support/ManagedEngineBases.h"

// Returned by reference, so callbacks and tests work on the same vector, and what one appends or
// clears is what the next one sees.
std::vector<std::string>& FieldTestLog();
// Native styles whose names GUIStyle.InternalOnAfterDeserialize adds to its log line.
std::vector<void*>& FieldTestWatchedStyles();

namespace FieldTests
{
using cilnat::Array;
using cilnat::Ref;
using System::Collections::Generic::Dictionary;
using System::Collections::Generic::List;
using FixedBuffer = System::Runtime::CompilerServices::FixedBufferAttribute;
using TolvaEngine::Behaviour;
using TolvaEngine::Component;
using TolvaEngine::MonoBehaviour;
using TolvaEngine::Object;
using TolvaEngine::ScriptableObject;

// ---- Engine classes (TolvaEngine, core module) ---------------------------------------------
class SerializeField : public System::Attribute
{
    // A bare marker without state. SelectionScript passes it as the extra argument of its private
    // field hidden, while secret beside it is private without the marker.
    CIL_CLASS(SerializeField, System::Attribute)
public:
    SerializeField() {}
};
// Marks a whole class where SerializeField marks one field, so it carries no list of names.
class SerializePrivateVariables : public System::Attribute
{
    CIL_CLASS(SerializePrivateVariables, System::Attribute)
public:
    SerializePrivateVariables() {}
};
// Implemented here by two behaviours and by one plain object held in a field. Both methods are
// abstract, so an implementer has to override the pair even if it needs one of them.
class ISerializationCallbackReceiver : public cilnat::Interface
{
    CIL_INTERFACE(ISerializationCallbackReceiver)
public:
    CIL_ABSTRACT_METHOD(public, void, OnBeforeSerialize, ());
    CIL_ABSTRACT_METHOD(public, void, OnAfterDeserialize, ());
};

// Declaration order is memory order in these value types, so swapping or inserting a field moves
// the bytes of those after it.
struct Vector2
{
    CIL_VALUE_TYPE(Vector2)
    CIL_FIELD(public, float, x);
    CIL_FIELD(public, float, y);
};
struct Vector3
{
    CIL_VALUE_TYPE(Vector3)
    CIL_FIELD(public, float, x);
    CIL_FIELD(public, float, y);
    CIL_FIELD(public, float, z);
};
struct Vector4
{
    CIL_VALUE_TYPE(Vector4)
    CIL_FIELD(public, float, x);
    CIL_FIELD(public, float, y);
    CIL_FIELD(public, float, z);
    CIL_FIELD(public, float, w);
};
// The integer vectors name their fields m_X, m_Y and m_Z, where the float vectors use x, y and z;
// a lookup by field name has to use the matching form.
struct Vector2Int
{
    CIL_VALUE_TYPE(Vector2Int)
    CIL_FIELD(public, int32_t, m_X);
    CIL_FIELD(public, int32_t, m_Y);
};
struct Vector3Int
{
    CIL_VALUE_TYPE(Vector3Int)
    CIL_FIELD(public, int32_t, m_X);
    CIL_FIELD(public, int32_t, m_Y);
    CIL_FIELD(public, int32_t, m_Z);
};
struct Quaternion
{
    CIL_VALUE_TYPE(Quaternion)
    CIL_FIELD(public, float, x);
    CIL_FIELD(public, float, y);
    CIL_FIELD(public, float, z);
    CIL_FIELD(public, float, w);
};
struct Color
{
    CIL_VALUE_TYPE(Color)
    CIL_FIELD(public, float, r);
    CIL_FIELD(public, float, g);
    CIL_FIELD(public, float, b);
    CIL_FIELD(public, float, a);
};
// Four single bytes, 4 in total, against 16 for the four floats of Color, so the two cannot share
// a plain memory copy.
struct Color32
{
    CIL_VALUE_TYPE(Color32)
    CIL_FIELD(public, uint8_t, r);
    CIL_FIELD(public, uint8_t, g);
    CIL_FIELD(public, uint8_t, b);
    CIL_FIELD(public, uint8_t, a);
};
// Keeps one corner and a size, not two corners: a rect from (1, 2) to (4, 6) has m_Width 3 and
// m_Height 4.
struct Rect
{
    CIL_VALUE_TYPE(Rect)
    CIL_FIELD(public, float, m_XMin);
    CIL_FIELD(public, float, m_YMin);
    CIL_FIELD(public, float, m_Width);
    CIL_FIELD(public, float, m_Height);
};
struct RectInt
{
    CIL_VALUE_TYPE(RectInt)
    CIL_FIELD(public, int32_t, m_XMin);
    CIL_FIELD(public, int32_t, m_YMin);
    CIL_FIELD(public, int32_t, m_Width);
    CIL_FIELD(public, int32_t, m_Height);
};
// A value type made of value types: two Vector3 fields give six floats, 24 bytes, one level
// further down.
struct Bounds
{
    CIL_VALUE_TYPE(Bounds)
    CIL_FIELD(public, Vector3, m_Center);
    CIL_FIELD(public, Vector3, m_Extents);
};
struct BoundsInt
{
    CIL_VALUE_TYPE(BoundsInt)
    CIL_FIELD(public, Vector3Int, m_Position);
    CIL_FIELD(public, Vector3Int, m_Size);
};
// Column by column, as the engine's matrices.
struct Matrix4x4
{
    // The first digit is the row and the second the column, so m10 is the second field, at byte 4,
    // and m01 the fifth, at byte 16.
    CIL_VALUE_TYPE(Matrix4x4)
    CIL_FIELD(public, float, m00);
    CIL_FIELD(public, float, m10);
    CIL_FIELD(public, float, m20);
    CIL_FIELD(public, float, m30);
    CIL_FIELD(public, float, m01);
    CIL_FIELD(public, float, m11);
    CIL_FIELD(public, float, m21);
    CIL_FIELD(public, float, m31);
    CIL_FIELD(public, float, m02);
    CIL_FIELD(public, float, m12);
    CIL_FIELD(public, float, m22);
    CIL_FIELD(public, float, m32);
    CIL_FIELD(public, float, m03);
    CIL_FIELD(public, float, m13);
    CIL_FIELD(public, float, m23);
    CIL_FIELD(public, float, m33);
};
// One int32 in a struct: the size is that of a bare int, 4 bytes, so it is the class of the field
// and not its size that tells them apart. PropertyName below is alike.
struct LayerMask
{
    CIL_VALUE_TYPE(LayerMask)
    CIL_FIELD(public, int32_t, m_Mask);
};
struct PropertyName
{
    CIL_VALUE_TYPE(PropertyName)
    CIL_FIELD(public, int32_t, id);
};
// Wrappers of a native value, which their constructor makes (kept by the test world).
class AnimationCurve : public System::Object
{
    CIL_CLASS(AnimationCurve, System::Object)
public:
    AnimationCurve();
    // A plain address and not a Ref, so the managed side knows nothing of the type behind it, and
    // two wrappers given the same value would share one native curve.
    CIL_FIELD(internal, void*, m_Ptr);
};
// Same shape as AnimationCurve. The void* says nothing of its target, so the wrapper's class is
// what tells which native type has to be read or written.
class Gradient : public System::Object
{
    CIL_CLASS(Gradient, System::Object)
public:
    Gradient();
    CIL_FIELD(internal, void*, m_Ptr);
};
class RectOffset : public System::Object
{
    CIL_CLASS(RectOffset, System::Object)
public:
    RectOffset();
    CIL_FIELD(internal, void*, m_Ptr);
};

// The immediate-mode GUI's style wrapper (the test's GUI module supplies it): its constructor
// makes the native style; the engine calls InternalOnAfterDeserialize after reading one.
class GUIStyle : public System::Object
{
    CIL_CLASS(GUIStyle, System::Object)
public:
    GUIStyle();
    CIL_FIELD(internal, void*, m_Ptr);
    // GUIStyle does not implement ISerializationCallbackReceiver, so this is a hook of its own,
    // separate from OnAfterDeserialize.
    CIL_METHOD(internal, void, InternalOnAfterDeserialize, ());
};
// Derives from the engine's Object and not straight from System::Object as the wrappers do, which
// makes a field of this class a reference to an engine object.
class Texture2D : public Object
{
    CIL_CLASS(Texture2D, Object)
public:
    Texture2D() {}
};

// ---- Script classes (the script assembly) ----------------------------------------------------
enum class Mode : int32_t
{
    Idle = 0,
    // The second enumerator has the value 7, so a result of 1 would show that its position was
    // used in place of its value.
    Run = 7,
};
// The underlying type has 64 bits, so a value takes 8 bytes where one of Mode takes 4.
enum class LongMode : int64_t
{
    Small = 1,
};

// Sets the read-only (init-only) field flag.
struct ReadOnlyField
{
    // CIL_FIELD takes the flag from the type given as its extra argument, as
    // SelectionScript.fixedAtStart does. In CIL field attributes 0x20 is the init-only bit.
    static constexpr uint32_t kCilFieldFlags = 0x20;
};

// Has no methods, since it is needed just as the declared type of SelectionScript.thing: an
// interface says nothing about which class the object has.
class IThing : public cilnat::Interface
{
    CIL_INTERFACE(IThing)
};

class Item : public System::Object
{
    CIL_CLASS(Item, System::Object)
public:
    // Starts at 5 and not 0, so an Item made by running its constructor can be told from one whose
    // memory was merely zeroed.
    Item() { value = 5; }
    CIL_FIELD(public, int32_t, value);
    CIL_FIELD(public, Ref<System::String>, label);
};
struct Inner
{
    CIL_VALUE_TYPE(Inner)
    CIL_FIELD(public, int32_t, a);
    CIL_FIELD(public, float, b);
};
class Node : public System::Object
{
    CIL_CLASS(Node, System::Object)
public:
    Node() {}
    CIL_FIELD(public, int32_t, id);
    // The class refers to itself, so following field types alone never ends: Node, next, Node,
    // next and so on. Whatever walks them needs a depth limit.
    CIL_FIELD(public, Ref<Node>, next);
};
// Its one field is public and a plain int32, so when SelectionScript.plain is left out the reason
// lies in the class and not in its content.
class NotSerializable : public System::Object
{
    CIL_CLASS(NotSerializable, System::Object)
public:
    NotSerializable() {}
    CIL_FIELD(public, int32_t, x);
};
class AbstractThing : public System::Object
{
    CIL_CLASS(AbstractThing, System::Object)
public:
    AbstractThing() {}
    CIL_FIELD(public, int32_t, x);
};
// CycleA needs the name before CycleB is complete. That is enough for a Ref, which does not hold
// the object by value.
class CycleB;
class CycleA : public System::Object
{
    CIL_CLASS(CycleA, System::Object)
public:
    CycleA() {}
    CIL_FIELD(public, Ref<CycleB>, b);
};
// Closes the loop through two classes: CycleA.b leads here and a leads back. A check that a class
// has no field of its own type would let both pass.
class CycleB : public System::Object
{
    CIL_CLASS(CycleB, System::Object)
public:
    CycleB() {}
    CIL_FIELD(public, Ref<CycleA>, a);
};

// Fixed buffers: the compiler's nested struct holding the first element; the rest of the
// buffer's bytes follow it.
struct IntBuffer4
{
    CIL_VALUE_TYPE(IntBuffer4)
    CIL_FIELD(public, int32_t, FixedElementField);
    // Not a CIL_FIELD, so the metadata shows a single int32, but it brings the struct to 4 + 3 * 4
    // = 16 bytes, room for four elements. Without it, writing the second element would run past
    // the struct.
    int32_t tail[3];
};
struct ByteBuffer3
{
    CIL_VALUE_TYPE(ByteBuffer3)
    CIL_FIELD(public, uint8_t, FixedElementField);
    // 1 + 2 = 3 bytes, a length that is not a multiple of 4, so alignment after the buffer
    // matters.
    uint8_t tail[2];
};
// ints takes bytes 0 to 15 and bytes takes 16 to 18; the int32 alignment then pads the struct from
// 19 to 20 bytes. The FixedBuffer argument is what sets these fields apart from ordinary nested
// structs.
struct Buffers
{
    CIL_VALUE_TYPE(Buffers)
    CIL_FIELD(public, IntBuffer4, ints, FixedBuffer);
    CIL_FIELD(public, ByteBuffer3, bytes, FixedBuffer);
};

// A plain object and not a behaviour, so its log lines show whether the callbacks also run for a
// value held in a field.
class NestedCallback : public System::Object, public ISerializationCallbackReceiver
{
    CIL_CLASS(NestedCallback, System::Object, ISerializationCallbackReceiver)
public:
    NestedCallback() {}
    CIL_FIELD(public, int32_t, value);
    CIL_OVERRIDE_METHOD(public, void, OnBeforeSerialize, ());
    CIL_OVERRIDE_METHOD(public, void, OnAfterDeserialize, ());
};

// Adds no fields of its own, since it serves as the target class of references; fields of type
// Ref<Enemy> point at a behaviour and do not contain it.
class Enemy : public MonoBehaviour
{
    CIL_CLASS(Enemy, MonoBehaviour)
public:
    Enemy() {}
};

// What the selection takes and leaves.
class SelectionScript : public MonoBehaviour
{
    CIL_CLASS(SelectionScript, MonoBehaviour)
public:
    SelectionScript() {}
    // Belongs to the class and not to an instance, so there is nothing to read from or write to a
    // single component.
    CIL_STATIC_FIELD(public, int32_t, shared);
    // Public and of a plain type like kept, so the init-only flag is the one thing that can cause
    // a different treatment.
    CIL_FIELD(public, int32_t, fixedAtStart, ReadOnlyField);
    CIL_FIELD(public, int32_t, notStored, System::NonSerializedAttribute);
    CIL_FIELD(public, int32_t, explicitMember); // renamed "IThing.explicitMember" at registration
    // The parentheses keep the comma between the two type arguments from splitting the macro's
    // argument.
    CIL_FIELD(public, (Ref<Dictionary<int32_t, int32_t>>), table);
    CIL_FIELD(public, Ref<System::Action<int32_t>>, handler);
    CIL_FIELD(public, Ref<System::Object>, anything);
    CIL_FIELD(public, Ref<IThing>, thing);
    CIL_FIELD(public, System::DateTime, when);
    CIL_FIELD(public, Ref<NotSerializable>, plain);
    CIL_FIELD(public, Ref<AbstractThing>, abstractThing);
    CIL_FIELD(private, int32_t, secret);
    CIL_FIELD(private, int32_t, hidden, SerializeField);
    CIL_FIELD(public, int32_t, kept);
    // The declaring class again, as in Node.next, but a behaviour, so it is a reference to an
    // engine object and does not start an endless nesting.
    CIL_FIELD(public, Ref<SelectionScript>, self);
    CIL_FIELD(public, Ref<Node>, node);
    CIL_FIELD(public, Ref<List<int32_t>>, list);
    CIL_FIELD(public, Ref<Array<int32_t>>, array);
};

// Closed generic structs as the runtime gives a field's class: the engine's exposed reference
// (of a texture) and another generic struct. The runtime makes closed generics of classes
// only, so these are registered as value types with the generic-instance type code and the
// layout of the closed struct.
struct ExposedTextureReference
{
    CIL_VALUE_TYPE(ExposedTextureReference)
    CIL_FIELD(public, PropertyName, exposedName);
    CIL_FIELD(public, Ref<Texture2D>, defaultValue);
};
// Two plain int32, the counterpart to the struct above: it shows whether a closed generic struct
// is judged by which generic it is or just by being one.
struct IntPair
{
    CIL_VALUE_TYPE(IntPair)
    CIL_FIELD(public, int32_t, first);
    CIL_FIELD(public, int32_t, second);
};
class GenericStructScript : public MonoBehaviour
{
    CIL_CLASS(GenericStructScript, MonoBehaviour)
public:
    GenericStructScript() {}
    CIL_FIELD(public, ExposedTextureReference, exposed);
    CIL_FIELD(public, IntPair, pair);
    CIL_FIELD(public, int32_t, after);
};

class PrivateBase : public MonoBehaviour
{
    CIL_CLASS(PrivateBase, MonoBehaviour)
public:
    PrivateBase() {}
    // Private in the base, while the marker goes on the derived class. Together with derivedSecret
    // it shows whether the marker reaches up the hierarchy.
    CIL_FIELD(private, int32_t, baseSecret);
    CIL_FIELD(public, int32_t, basePublic);
};
// Marked SerializePrivateVariables at registration.
class PrivateDerived : public PrivateBase
{
    CIL_CLASS(PrivateDerived, PrivateBase)
public:
    PrivateDerived() {}
    CIL_FIELD(private, int32_t, derivedSecret);
};

// Ten nested Serializable structs: value types nest past the depth limit of classes.
struct Deep9
{
    // Holds the chain's one number. Each struct around it adds just its next field, so Deep0 is
    // still 4 bytes in size.
    CIL_VALUE_TYPE(Deep9)
    CIL_FIELD(public, int32_t, leaf);
};
#define FIELD_TEST_DEEP_STRUCT(name, inner) \
    struct name                             \
    {                                       \
        CIL_VALUE_TYPE(name)                \
        CIL_FIELD(public, inner, next);     \
    };
// The order runs from the inside out, because next holds its struct by value and that struct has
// to be complete by then.
FIELD_TEST_DEEP_STRUCT(Deep8, Deep9)
FIELD_TEST_DEEP_STRUCT(Deep7, Deep8)
FIELD_TEST_DEEP_STRUCT(Deep6, Deep7)
FIELD_TEST_DEEP_STRUCT(Deep5, Deep6)
FIELD_TEST_DEEP_STRUCT(Deep4, Deep5)
FIELD_TEST_DEEP_STRUCT(Deep3, Deep4)
FIELD_TEST_DEEP_STRUCT(Deep2, Deep3)
FIELD_TEST_DEEP_STRUCT(Deep1, Deep2)
FIELD_TEST_DEEP_STRUCT(Deep0, Deep1)
#undef FIELD_TEST_DEEP_STRUCT
class DeepStructScript : public MonoBehaviour
{
    CIL_CLASS(DeepStructScript, MonoBehaviour)
public:
    DeepStructScript() {}
    // The number is reached through chain, nine next fields and leaf, so a limit that cut the walk
    // short would lose it and shift after.
    CIL_FIELD(public, Deep0, chain);
    CIL_FIELD(public, int32_t, after);
};

class CycleScript : public MonoBehaviour
{
    CIL_CLASS(CycleScript, MonoBehaviour)
public:
    CycleScript() {}
    CIL_FIELD(public, Ref<CycleA>, a);
    CIL_FIELD(public, int32_t, after);
};

// Both the single value and the array elements are 8 bytes wide, so treating them as 4-byte enums
// would leave after at the wrong place.
class LongEnumScript : public MonoBehaviour
{
    CIL_CLASS(LongEnumScript, MonoBehaviour)
public:
    LongEnumScript() {}
    CIL_FIELD(public, LongMode, mode);
    CIL_FIELD(public, Ref<Array<LongMode>>, modes);
    CIL_FIELD(public, int32_t, after);
};

class ShapesScript : public MonoBehaviour
{
    CIL_CLASS(ShapesScript, MonoBehaviour)
public:
    ShapesScript() {}
    CIL_FIELD(public, bool, flag);
    CIL_FIELD(public, char16_t, letter);
    CIL_FIELD(public, Ref<Enemy>, enemy);
    CIL_FIELD(public, Ref<List<Ref<Item>>>, items);
    CIL_FIELD(public, Buffers, buffers);
    CIL_FIELD(public, Matrix4x4, matrix);
};

// One case of the written bytes each.
class BoolIntScript : public MonoBehaviour
{
    // number needs a 4-byte boundary and flag is one byte, so padding can lie between them and the
    // two are not one packed run.
    CIL_CLASS(BoolIntScript, MonoBehaviour)
public:
    BoolIntScript() {}
    CIL_FIELD(public, bool, flag);
    CIL_FIELD(public, int32_t, number);
};
class Color32Script : public MonoBehaviour
{
    CIL_CLASS(Color32Script, MonoBehaviour)
public:
    Color32Script() {}
    CIL_FIELD(public, Color32, color);
};
class MatrixScript : public MonoBehaviour
{
    CIL_CLASS(MatrixScript, MonoBehaviour)
public:
    MatrixScript() {}
    CIL_FIELD(public, Matrix4x4, matrix);
};
class StringScript : public MonoBehaviour
{
    CIL_CLASS(StringScript, MonoBehaviour)
public:
    StringScript() {}
    // A Ref can be null, so there are three cases to keep in mind: null, empty and with
    // characters.
    CIL_FIELD(public, Ref<System::String>, text);
};
class IntArrayScript : public MonoBehaviour
{
    CIL_CLASS(IntArrayScript, MonoBehaviour)
public:
    IntArrayScript() {}
    CIL_FIELD(public, Ref<Array<int32_t>>, values);
};
class IntListScript : public MonoBehaviour
{
    CIL_CLASS(IntListScript, MonoBehaviour)
public:
    IntListScript() {}
    // A List keeps its count apart from its backing array: with 3 elements it can have room for 4,
    // and the spare slot is not content.
    CIL_FIELD(public, Ref<List<int32_t>>, values);
};
class FloatListScript : public MonoBehaviour
{
    CIL_CLASS(FloatListScript, MonoBehaviour)
public:
    FloatListScript() {}
    CIL_FIELD(public, Ref<List<float>>, values);
};
class FloatArrayScript : public MonoBehaviour
{
    CIL_CLASS(FloatArrayScript, MonoBehaviour)
public:
    FloatArrayScript() {}
    CIL_FIELD(public, Ref<Array<float>>, values);
};
class BufferScript : public MonoBehaviour
{
    CIL_CLASS(BufferScript, MonoBehaviour)
public:
    BufferScript() {}
    CIL_FIELD(public, Buffers, buffers);
};
class CurveScript : public MonoBehaviour
{
    CIL_CLASS(CurveScript, MonoBehaviour)
public:
    CurveScript() {}
    // The field leads to the wrapper and the keys sit behind its m_Ptr, so copying the field's
    // bytes would not carry the curve.
    CIL_FIELD(public, Ref<AnimationCurve>, curve);
};
class ItemArrayScript : public MonoBehaviour
{
    CIL_CLASS(ItemArrayScript, MonoBehaviour)
public:
    ItemArrayScript() {}
    // The elements are references, so single ones can be null, which cannot happen in an array of
    // structs such as OuterArrayScript.outers.
    CIL_FIELD(public, Ref<Array<Ref<Item>>>, items);
};

class CallbackScript : public MonoBehaviour, public ISerializationCallbackReceiver
{
    CIL_CLASS(CallbackScript, MonoBehaviour, ISerializationCallbackReceiver)
public:
    CallbackScript() {}
    CIL_FIELD(public, int32_t, value);
    // This object and the behaviour write to the same log, so the order of their calls can be read
    // from it.
    CIL_FIELD(public, Ref<NestedCallback>, nested);
    CIL_OVERRIDE_METHOD(public, void, OnBeforeSerialize, ());
    CIL_OVERRIDE_METHOD(public, void, OnAfterDeserialize, ());
};


// The converting reader's cases.
struct ByteBuffer4
{
    CIL_VALUE_TYPE(ByteBuffer4)
    CIL_FIELD(public, uint8_t, FixedElementField);
    // 1 + 3 = 4 bytes, so unlike ByteBuffer3 this buffer ends on a multiple of 4.
    uint8_t tail[3];
};
struct SmallBuffer
{
    CIL_VALUE_TYPE(SmallBuffer)
    CIL_FIELD(public, ByteBuffer4, bytes, FixedBuffer);
};
// Goes with ConvertScriptFields, which hands over the source's type tree along with its bytes, so
// a source may give these names other types or another order.
class ConvertScript : public MonoBehaviour
{
    CIL_CLASS(ConvertScript, MonoBehaviour)
public:
    ConvertScript() {}
    CIL_FIELD(public, int32_t, number);
    CIL_FIELD(public, Vector3, point);
    CIL_FIELD(public, Ref<RectOffset>, offset);
    CIL_FIELD(public, Ref<Array<float>>, floats);
    CIL_FIELD(public, Ref<List<float>>, floatList);
    CIL_FIELD(public, SmallBuffer, small);
    CIL_FIELD(public, Color32, color32);
    CIL_FIELD(public, LayerMask, layers);
    CIL_FIELD(public, Ref<List<Ref<Item>>>, items);
};

// A struct inside a struct inside an array.
struct Outer
{
    // An element takes 12 bytes, with tag at 0, inner.a at 4 and inner.b at 8, so the third
    // element of an array begins at byte 24.
    CIL_VALUE_TYPE(Outer)
    CIL_FIELD(public, int32_t, tag);
    CIL_FIELD(public, Inner, inner);
};
class OuterArrayScript : public MonoBehaviour
{
    CIL_CLASS(OuterArrayScript, MonoBehaviour)
public:
    OuterArrayScript() {}
    CIL_FIELD(public, Ref<Array<Outer>>, outers);
};

// References: single, in arrays and lists, and inside nested values.
class Holder : public System::Object
{
    CIL_CLASS(Holder, System::Object)
public:
    Holder() {}
    // The reference sits inside a plain object, so a remapper has to go down through holder and
    // holders to find it.
    CIL_FIELD(public, Ref<Enemy>, target);
};
class ReferenceScript : public MonoBehaviour
{
    CIL_CLASS(ReferenceScript, MonoBehaviour)
public:
    ReferenceScript() {}
    CIL_FIELD(public, Ref<Texture2D>, texture);
    CIL_FIELD(public, Ref<Enemy>, enemy);
    CIL_FIELD(public, Ref<Array<Ref<Enemy>>>, enemies);
    CIL_FIELD(public, Ref<List<Ref<Enemy>>>, enemyList);
    CIL_FIELD(public, Ref<Holder>, holder);
    CIL_FIELD(public, Ref<Array<Ref<Holder>>>, holders);
    // An ordinary int32 behind the references; a remap has to leave it alone, even if its value
    // equals some instance ID.
    CIL_FIELD(public, int32_t, number);
};

// Numbers and vectors only, with the callbacks.
class VectorCallbackScript : public MonoBehaviour, public ISerializationCallbackReceiver
{
    CIL_CLASS(VectorCallbackScript, MonoBehaviour, ISerializationCallbackReceiver)
public:
    VectorCallbackScript() {}
    CIL_FIELD(public, int32_t, value);
    // value and point come to 4 + 12 = 16 bytes of fixed size without a reference, so the
    // callbacks are the one thing here that calls for managed code.
    CIL_FIELD(public, Vector3, point);
    CIL_OVERRIDE_METHOD(public, void, OnBeforeSerialize, ());
    CIL_OVERRIDE_METHOD(public, void, OnAfterDeserialize, ());
};

// A nested class whose objects cannot be made (its class constructor throws).
class Unmakeable : public System::Object
{
    CIL_CLASS(Unmakeable, System::Object)
public:
    Unmakeable() {}
    // In .NET a class constructor runs once, and after it throws the type stays unusable, so later
    // attempts to make an object fail as well.
    static void ClassConstructor();
    CIL_FIELD(public, int32_t, value);
};
class UnmakeableScript : public MonoBehaviour
{
    CIL_CLASS(UnmakeableScript, MonoBehaviour)
public:
    UnmakeableScript() {}
    CIL_FIELD(public, Ref<Unmakeable>, broken);
    // Shows whether the transfer goes on correctly behind a field whose object could not be made.
    CIL_FIELD(public, int32_t, after);
};

class GradientScript : public MonoBehaviour
{
    CIL_CLASS(GradientScript, MonoBehaviour)
public:
    GradientScript() {}
    CIL_FIELD(public, Ref<Gradient>, gradient);
};

class StyleScript : public MonoBehaviour
{
    CIL_CLASS(StyleScript, MonoBehaviour)
public:
    StyleScript() {}
    CIL_FIELD(public, Ref<GUIStyle>, style);
    // The hook runs per style and not per field: one in style and two in this array make three
    // calls.
    CIL_FIELD(public, Ref<Array<Ref<GUIStyle>>>, styles);
};

// Fields written in declaration order by the JSON writer.
class OrderScript : public MonoBehaviour
{
    CIL_CLASS(OrderScript, MonoBehaviour)
public:
    OrderScript() {}
    // The three fields differ in kind, so a writer that grouped them, say with the array last,
    // would give a, c, b.
    CIL_FIELD(public, int32_t, a);
    CIL_FIELD(public, Ref<Array<float>>, b);
    CIL_FIELD(public, Ref<System::String>, c);
};

// A field of every entry type, single and in arrays and lists, with nested classes and
// structs, references, an enum and fixed buffers.
class Everything : public MonoBehaviour
{
    CIL_CLASS(Everything, MonoBehaviour)
public:
    Everything() {}
    CIL_FIELD(public, bool, flag);
    // The narrow types follow one another with widths of 1, 1, 2, 2 and 2 bytes, so one wrong
    // width shifts the rest.
    CIL_FIELD(public, uint8_t, byteValue);
    CIL_FIELD(public, int8_t, sbyteValue);
    CIL_FIELD(public, int16_t, shortValue);
    CIL_FIELD(public, uint16_t, ushortValue);
    CIL_FIELD(public, char16_t, charValue);
    CIL_FIELD(public, int32_t, intValue);
    CIL_FIELD(public, uint32_t, uintValue);
    CIL_FIELD(public, int64_t, longValue);
    CIL_FIELD(public, uint64_t, ulongValue);
    CIL_FIELD(public, float, floatValue);
    CIL_FIELD(public, double, doubleValue);
    CIL_FIELD(public, Ref<System::String>, text);
    CIL_FIELD(public, Vector2, v2);
    CIL_FIELD(public, Vector3, v3);
    CIL_FIELD(public, Vector4, v4);
    CIL_FIELD(public, Vector2Int, v2i);
    CIL_FIELD(public, Vector3Int, v3i);
    CIL_FIELD(public, Quaternion, rotation);
    CIL_FIELD(public, Color, color);
    CIL_FIELD(public, Color32, color32);
    CIL_FIELD(public, Rect, rect);
    CIL_FIELD(public, RectInt, rectInt);
    CIL_FIELD(public, Bounds, bounds);
    CIL_FIELD(public, BoundsInt, boundsInt);
    CIL_FIELD(public, Matrix4x4, matrix);
    CIL_FIELD(public, LayerMask, layers);
    CIL_FIELD(public, PropertyName, property);
    CIL_FIELD(public, Ref<AnimationCurve>, curve);
    CIL_FIELD(public, Ref<Gradient>, gradient);
    CIL_FIELD(public, Ref<RectOffset>, offset);
    CIL_FIELD(public, Mode, mode);
    CIL_FIELD(public, Ref<Enemy>, enemy);
    CIL_FIELD(public, Ref<Item>, item);
    CIL_FIELD(public, Inner, inner);
    CIL_FIELD(public, Buffers, buffers);
    CIL_FIELD(public, Ref<Array<bool>>, flags);
    CIL_FIELD(public, Ref<Array<int16_t>>, shorts);
    CIL_FIELD(public, Ref<Array<int32_t>>, ints);
    CIL_FIELD(public, Ref<List<float>>, floats);
    CIL_FIELD(public, Ref<Array<double>>, doubles);
    // The elements differ in length and can be null, unlike the numeric arrays around it, where
    // count times element size gives the bytes.
    CIL_FIELD(public, Ref<Array<Ref<System::String>>>, texts);
    CIL_FIELD(public, Ref<List<Vector3>>, points);
    CIL_FIELD(public, Ref<Array<Matrix4x4>>, matrices);
    CIL_FIELD(public, Ref<Array<Color32>>, colors);
    CIL_FIELD(public, Ref<Array<PropertyName>>, properties);
    CIL_FIELD(public, Ref<Array<Ref<AnimationCurve>>>, curves);
    CIL_FIELD(public, Ref<List<Ref<Gradient>>>, gradients);
    CIL_FIELD(public, Ref<Array<Ref<RectOffset>>>, offsets);
    CIL_FIELD(public, Ref<Array<Mode>>, modes);
    CIL_FIELD(public, Ref<Array<Ref<Enemy>>>, enemies);
    CIL_FIELD(public, Ref<Array<Ref<Item>>>, itemArray);
    CIL_FIELD(public, Ref<List<Inner>>, inners);
    CIL_FIELD(public, Ref<GUIStyle>, style);
    CIL_FIELD(public, Ref<List<Ref<GUIStyle>>>, styles);
    CIL_FIELD(public, Ref<Array<Outer>>, outers);
    CIL_FIELD(public, Ref<List<Ref<Holder>>>, holders);
    // Comes last, after the nested arrays and lists, so a miscount in any of them shows in these
    // four bytes.
    CIL_FIELD(public, SmallBuffer, small);
};
// The serialized shape of a GUI skin: a font reference, twenty style slots and the custom
// style list.
class SkinFields : public MonoBehaviour
{
    CIL_CLASS(SkinFields, MonoBehaviour)
public:
    SkinFields() {}
    CIL_FIELD(public, Ref<Texture2D>, m_Font);
    // Each slot is a reference to a style of its own, so a full skin with two custom styles holds
    // 22 of them.
    CIL_FIELD(public, Ref<GUIStyle>, m_Box);
    CIL_FIELD(public, Ref<GUIStyle>, m_Button);
    CIL_FIELD(public, Ref<GUIStyle>, m_Toggle);
    CIL_FIELD(public, Ref<GUIStyle>, m_Label);
    CIL_FIELD(public, Ref<GUIStyle>, m_TextField);
    CIL_FIELD(public, Ref<GUIStyle>, m_TextArea);
    CIL_FIELD(public, Ref<GUIStyle>, m_Window);
    CIL_FIELD(public, Ref<GUIStyle>, m_HorizontalSlider);
    CIL_FIELD(public, Ref<GUIStyle>, m_HorizontalSliderThumb);
    CIL_FIELD(public, Ref<GUIStyle>, m_VerticalSlider);
    CIL_FIELD(public, Ref<GUIStyle>, m_VerticalSliderThumb);
    CIL_FIELD(public, Ref<GUIStyle>, m_HorizontalScrollbar);
    CIL_FIELD(public, Ref<GUIStyle>, m_HorizontalScrollbarThumb);
    CIL_FIELD(public, Ref<GUIStyle>, m_HorizontalScrollbarLeftButton);
    CIL_FIELD(public, Ref<GUIStyle>, m_HorizontalScrollbarRightButton);
    CIL_FIELD(public, Ref<GUIStyle>, m_VerticalScrollbar);
    CIL_FIELD(public, Ref<GUIStyle>, m_VerticalScrollbarThumb);
    CIL_FIELD(public, Ref<GUIStyle>, m_VerticalScrollbarUpButton);
    CIL_FIELD(public, Ref<GUIStyle>, m_VerticalScrollbarDownButton);
    CIL_FIELD(public, Ref<GUIStyle>, m_ScrollView);
    CIL_FIELD(public, Ref<Array<Ref<GUIStyle>>>, m_CustomStyles);
};
} // namespace FieldTests

// Registers the classes above into the core module and the script assembly (after the
// class library, before the runtime starts).
void RegisterScriptFieldTestClasses();
