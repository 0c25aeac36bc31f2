// Kind 6: the type-tree nodes of a script instance's fields. The nodes are also the byte
// layout the stream reader and writer follow: sizes, counts and align marks. Primitives and
// the value types with children are declared at their address in the holder when there is
// one, so the builder can record field offsets; strings, references, nested values, wrapped
// values and arrays (and everything without data) are declared on temporaries.
#include <cstring>

#include "core/strings/String.h"
#include "objects/transfer/ObjectReferenceField.h"
#include "scriptdata/commands/ManagedFieldAccess.h"
#include "scriptdata/stream/WrappedEngineValues.h"
#include "scriptdata/style/GUIStyleSerialization.h"
#include "scriptdata/tables/TransferFunctionTable.h"
#include "serialize/transfer/TransferTypeTreeBuilder.h"

namespace
{
typedef TransferTypeTreeBuilder Builder;

// The callbacks below fetch their builder here, so a state handed to them must carry a
// TransferTypeTreeBuilder as its transfer.
Builder& TreeBuilder(const ManagedTransferState& state) { return state.Transfer<Builder>(); }

// Added to the caller's flags on vector, quaternion and float colour nodes and on both halves of
// the bounds; rects, matrices and Color32 go without it.
constexpr uint32_t kVectorNodeFlag = kMetaVectorValue; // 0x200000

// A leaf at its address, or on a temporary.
template<class T>
void DeclareLeaf(Builder& builder, const char* name, char* address, uint32_t metaFlags)
{
    // Zero-initialised, so a leaf without an address still has a valid object to refer to. With an
    // address the builder receives a reference to the field itself, and that is what lets it work
    // out an offset.
    T temporary{};
    builder.Transfer(address != nullptr ? *reinterpret_cast<T*>(address) : temporary, name, metaFlags);
}

// A node of same-sized 4-byte leaves that lie one after the other from address.
template<class Leaf>
void DeclareGroup(Builder& builder, const char* name, const char* type, uint32_t metaFlags, char* address,
                  const char* const* childNames, int childCount, uint32_t childMetaFlags = 0, int version = 1)
{
    // The group node and its first child share one address; the children follow at a fixed step of
    // 4 bytes. A rect at address a puts x at a, y at a + 4, width at a + 8 and height at a + 12.
    // Leaf must therefore be 4 bytes wide, and childCount must not exceed the length of
    // childNames.
    builder.BeginTransfer(name, type, address, metaFlags);
    // Only a version other than the default 1 is written, on the node just opened and before its
    // children; Rectf is the group that passes 2.
    if (version != 1)
        builder.SetVersion(version);
    for (int i = 0; i < childCount; ++i)
        DeclareLeaf<Leaf>(builder, childNames[i], address != nullptr ? address + i * 4 : nullptr, childMetaFlags);
    builder.EndTransfer();
}

const char* const kXYZW[] = {"x", "y", "z", "w"};
const char* const kRGBA[] = {"r", "g", "b", "a"};
const char* const kRect[] = {"x", "y", "width", "height"};
const char* const kRectOffset[] = {"m_Left", "m_Right", "m_Top", "m_Bottom"};

// Keeps null as null. Plain addition would turn a missing address into a small non-null one, which
// DeclareLeaf would then dereference.
char* Offset(char* address, int bytes) { return address != nullptr ? address + bytes : nullptr; }

// ---- The single-value form of each row ---------------------------------------------------------
// Form::Declare(builder, name, metaFlags, address, command) declares one value; kSmall marks
// the 1- and 2-byte values whose arrays align once more after the "vector" node.
template<class T>
struct PrimitiveForm
{
    // True for the 1- and 2-byte types, false for 4- and 8-byte ones. TreeArray reads the same
    // constant to decide on its second align mark.
    static constexpr bool kSmall = sizeof(T) < 4;
    static void Declare(Builder& builder, const char* name, uint32_t metaFlags, char* address, const SerializationCommandData&)
    {
        DeclareLeaf<T>(builder, name, address, metaFlags);
        // A lone small field is followed by filler, so the field after it starts aligned: a
        // one-byte boolean in front of an int needs three bytes of it.
        if constexpr (kSmall)
            builder.Align();
    }
    // Array elements lie packed: one align follows the whole array instead.
    static void DeclareElement(Builder& builder, const SerializationCommandData&)
    {
        // An element has no fixed place in the holder, so it is declared on a temporary and
        // without flags.
        DeclareLeaf<T>(builder, "data", nullptr, 0);
    }
};

// The vector forms share the kXYZW names and cut them by count, so two children give x and y. The
// integer forms differ from the float ones in leaf type and in the node's type name.
struct Vector2Form { static constexpr bool kSmall = false; static void Declare(Builder& b, const char* n, uint32_t f, char* a, const SerializationCommandData&) { DeclareGroup<float>(b, n, "Vector2f", f | kVectorNodeFlag, a, kXYZW, 2); } };
struct Vector3Form { static constexpr bool kSmall = false; static void Declare(Builder& b, const char* n, uint32_t f, char* a, const SerializationCommandData&) { DeclareGroup<float>(b, n, "Vector3f", f | kVectorNodeFlag, a, kXYZW, 3); } };
struct Vector4Form { static constexpr bool kSmall = false; static void Declare(Builder& b, const char* n, uint32_t f, char* a, const SerializationCommandData&) { DeclareGroup<float>(b, n, "Vector4f", f | kVectorNodeFlag, a, kXYZW, 4); } };
struct Vector2IntForm { static constexpr bool kSmall = false; static void Declare(Builder& b, const char* n, uint32_t f, char* a, const SerializationCommandData&) { DeclareGroup<int32_t>(b, n, "int2_storage", f | kVectorNodeFlag, a, kXYZW, 2); } };
struct Vector3IntForm { static constexpr bool kSmall = false; static void Declare(Builder& b, const char* n, uint32_t f, char* a, const SerializationCommandData&) { DeclareGroup<int32_t>(b, n, "int3_storage", f | kVectorNodeFlag, a, kXYZW, 3); } };
struct QuaternionForm { static constexpr bool kSmall = false; static void Declare(Builder& b, const char* n, uint32_t f, char* a, const SerializationCommandData&) { DeclareGroup<float>(b, n, "Quaternionf", f | kVectorNodeFlag, a, kXYZW, 4); } };
// Each channel leaf is hidden in the editor, while the node keeps the caller's flags. The type
// name is the same as in Color32Form; the two are told apart by the version and by the children.
struct ColorForm { static constexpr bool kSmall = false; static void Declare(Builder& b, const char* n, uint32_t f, char* a, const SerializationCommandData&) { DeclareGroup<float>(b, n, "ColorRGBA", f | kVectorNodeFlag, a, kRGBA, 4, kMetaHideInEditor); } };
// The 0 before the version is the children's flags, spelled out only to reach the last parameter.
// RectIntForm keeps the default version 1.
struct RectForm { static constexpr bool kSmall = false; static void Declare(Builder& b, const char* n, uint32_t f, char* a, const SerializationCommandData&) { DeclareGroup<float>(b, n, "Rectf", f, a, kRect, 4, 0, 2); } };
struct RectIntForm { static constexpr bool kSmall = false; static void Declare(Builder& b, const char* n, uint32_t f, char* a, const SerializationCommandData&) { DeclareGroup<int32_t>(b, n, "RectInt", f, a, kRect, 4); } };

struct BoundsForm
{
    static constexpr bool kSmall = false;
    static void Declare(Builder& b, const char* n, uint32_t f, char* a, const SerializationCommandData&)
    {
        b.BeginTransfer(n, "AABB", a, f);
        DeclareGroup<float>(b, "m_Center", "Vector3f", kVectorNodeFlag, a, kXYZW, 3);
        // The extent starts after the three 4-byte floats of the centre, at byte 12, so the struct
        // spans 24 bytes.
        DeclareGroup<float>(b, "m_Extent", "Vector3f", kVectorNodeFlag, Offset(a, 12), kXYZW, 3);
        b.EndTransfer();
    }
};
struct BoundsIntForm
{
    static constexpr bool kSmall = false;
    static void Declare(Builder& b, const char* n, uint32_t f, char* a, const SerializationCommandData&)
    {
        b.BeginTransfer(n, "BoundsInt", a, f);
        DeclareGroup<int32_t>(b, "m_Position", "int3_storage", kVectorNodeFlag, a, kXYZW, 3);
        // The same split as in BoundsForm with integer leaves: position in bytes 0 to 11, size in
        // bytes 12 to 23.
        DeclareGroup<int32_t>(b, "m_Size", "int3_storage", kVectorNodeFlag, Offset(a, 12), kXYZW, 3);
        b.EndTransfer();
    }
};

// The nodes run row by row; "e" R C is float C * 4 + R of the column-major struct.
struct MatrixForm
{
    static constexpr bool kSmall = false;
    static void Declare(Builder& b, const char* n, uint32_t f, char* a, const SerializationCommandData&)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        b.BeginTransfer(n, "Matrix4x4f", a, f);
        // k / 4 is the row and k % 4 the column. For k = 1, "e01", the index is 1 * 4 + 0 = 4, so
        // byte 16; for k = 4, "e10", it is 0 * 4 + 1 = 1, so byte 4. Declaring the floats in
        // memory order would attach the names to the wrong elements.
        for (int k = 0; k < 16; ++k)
            DeclareLeaf<float>(b, kNames[k], Offset(a, ((k % 4) * 4 + k / 4) * 4), 0);
        b.EndTransfer();
    }
};

// One 32-bit leaf holds the whole colour, unlike the four float children of ColorForm. Version 2
// is what separates the two layouts under the shared type name.
struct Color32Form
{
    static constexpr bool kSmall = false;
    static void Declare(Builder& b, const char* n, uint32_t f, char* a, const SerializationCommandData&)
    {
        b.BeginTransfer(n, "ColorRGBA", a, f);
        b.SetVersion(2);
        DeclareLeaf<uint32_t>(b, "rgba", a, kMetaHideInEditor);
        b.EndTransfer();
    }
};

struct LayerMaskForm
{
    static constexpr bool kSmall = false;
    static void Declare(Builder& b, const char* n, uint32_t f, char* a, const SerializationCommandData&)
    {
        // A node around a single 32-bit leaf at the same address; the version is set while the
        // node is open and before the leaf is declared.
        b.BeginTransfer(n, "BitField", a, f);
        b.SetVersion(2);
        DeclareLeaf<uint32_t>(b, "m_Bits", a, 0x400000 | kMetaHideInEditor);
        b.EndTransfer();
    }
};

// Typed "string", yet its only child is a 4-byte id. Code that walks the tree cannot take the type
// name alone as proof of character data.
struct PropertyNameForm
{
    static constexpr bool kSmall = false;
    static void Declare(Builder& b, const char* n, uint32_t f, char* a, const SerializationCommandData&)
    {
        b.BeginTransfer(n, "string", a, f);
        DeclareLeaf<int32_t>(b, "id", a, 0);
        // Called after the leaf and before the node closes, so the mark goes to "id" and not to
        // the enclosing node.
        b.Align();
        b.EndTransfer();
    }
};

struct StringForm
{
    static constexpr bool kSmall = false;
    // The address goes unused: a managed string field holds a reference to a string object, not a
    // core::string that could be read in place.
    static void Declare(Builder& b, const char* n, uint32_t f, char*, const SerializationCommandData&)
    {
        core::string temporary(kMemTempAlloc);
        b.Transfer(temporary, n, f);
    }
};

// The native value's own nodes (curve, gradient, rect offset), on a default temporary.
template<class Native>
struct WrappedForm
{
    static constexpr bool kSmall = false;
    static void Declare(Builder& b, const char* n, uint32_t f, char*, const SerializationCommandData&)
    {
        // The child nodes come from Native's own transfer, so a change there also changes this
        // tree. Native must be default-constructible. GUIStyle goes through this form as well.
        Native temporary;
        b.Transfer(temporary, n, f);
    }
};

struct ReferenceForm
{
    static constexpr bool kSmall = false;
    static void Declare(Builder& b, const char* n, uint32_t f, char*, const SerializationCommandData& command)
    {
        // Builds the type name from the field's class: a class named Foo gives "PPtr<$Foo>", and a
        // command without a class gives "PPtr<$>". The string stays alive until after EndTransfer.
        core::string type("PPtr<$", kMemTempAlloc);
        type += command.valueClass != nullptr ? ScriptingClassGetName(command.valueClass) : "";
        type += ">";
        b.BeginTransfer(n, type.c_str(), nullptr, f);
        // Stands in for the reference so that its fields can be declared; the object the script
        // field points to is not looked up.
        int32_t instanceID = 0;
        TransferObjectReferenceFields(b, instanceID, kReferenceFieldMetaFlags);
        b.EndTransfer();
    }
};

// ---- Callbacks --------------------------------------------------------------------------------------
template<class Form>
void TreeField(const SerializationCommandData& command, ManagedTransferState& state)
{
    // The address may be null, and each form decides whether to use it at all.
    Form::Declare(TreeBuilder(state), command.fieldName, command.metaFlags, state.FieldAddress(command), command);
}

// Arrays, lists and fixed buffers alike: "vector" holding "Array" ("size", then one "data"
// element), the "Array" aligned; 1- and 2-byte elements align the "vector" node as well.
// Reference vectors carry no align mark (their stream never needs filler).
template<class Form, bool kAligned = true>
void TreeArray(const SerializationCommandData& command, ManagedTransferState& state)
{
    // For a byte array this yields vector { Array { size, data } } with align marks on both Array
    // and vector; for an int array only Array is marked.
    Builder& builder = TreeBuilder(state);
    builder.BeginTransfer(command.fieldName, "vector", nullptr, command.metaFlags);
    // The count stays 0 and one "data" element is declared all the same, because the tree
    // describes the element's layout and not the contents of an array.
    int32_t size = 0;
    builder.BeginArrayTransfer("Array", "Array", size, 0);
    // Chosen at compile time: primitives have DeclareElement, the other forms reuse Declare with
    // the name "data". Using Declare for bytes would mark each element aligned, so three bytes
    // would take 12 in the stream instead of 3 plus one filler byte.
    if constexpr (requires { &Form::DeclareElement; })
        Form::DeclareElement(builder, command);
    else
        Form::Declare(builder, "data", 0, nullptr, command);
    builder.EndArrayTransfer();
    if constexpr (kAligned)
        builder.Align();
    builder.EndTransfer();
    // Placed after EndTransfer so that the mark lands on "vector"; the one above, after
    // EndArrayTransfer, lands on "Array".
    if constexpr (Form::kSmall)
        builder.Align();
}

// Empty: building the tree does not call into the script.
void TreeSerializationCallback(const SerializationCommandData&, ManagedTransferState&) {}

void TreeArrayField(const SerializationCommandData& command, ManagedTransferState& state)
{
    ScriptArrayAccessor accessor(command, state);
    ScriptArrayView slot;
    // Without an instance there is no array to fetch. The default view is passed on instead, so
    // the element callback still runs and declares its nodes.
    if (state.data != nullptr)
        slot = accessor.GetArray();
    RunArrayElementCallback(command, state, slot);
}

void TreeNestedClass(const SerializationCommandData& command, ManagedTransferState& state)
{
    Builder& builder = TreeBuilder(state);
    // The class's commands are taken from the outer state and then run against the nested state
    // made below.
    const SerializationCommand* first = TakeSubCommands(state, command.subCommandCount);
    // The node itself gets no address; the fields inside resolve theirs through the nested state.
    builder.BeginTransfer(command.fieldName, command.typeName, nullptr, command.metaFlags);
    RunSubCommands(first, command.subCommandCount, MakeNestedTransferState(command, state));
    builder.EndTransfer();
}

// A node typed with the element class's name (not "vector") holding "Array" with "size" and
// one "data" element of the class's own nodes; no align marks.
void TreeClassArrayElements(const SerializationCommandData& command, ManagedTransferState& state)
{
    Builder& builder = TreeBuilder(state);
    const SerializationCommand* first = TakeSubCommands(state, command.subCommandCount);
    // Names both the outer node and its "data" child, so the two always agree. For a class Foo the
    // result is Foo { Array { size, data: Foo { fields } } }.
    const char* elementType = command.elementClassName != nullptr ? command.elementClassName : "Generic Mono";
    builder.BeginTransfer(command.fieldName, elementType, nullptr, command.metaFlags);
    int32_t size = 0;
    builder.BeginArrayTransfer("Array", "Array", size, 0);
    builder.BeginTransfer("data", elementType, nullptr, 0);
    // The element is declared without an instance: a struct gets a fresh boxed one.
    ManagedTransferState element = state;
    // Only the copy is changed. It keeps the builder but stops the fields from resolving against
    // the array's holder, and the caller's state stays as it was for the commands that follow.
    element.isObject = 1;
    element.baseOffset = -1;
    element.klass = command.valueClass;
    element.arrayView = nullptr;
    // For a class, data is null, and an array field inside the element then skips GetArray in
    // TreeArrayField.
    element.data = ScriptingClassIsValueType(command.valueClass) ? ScriptingObjectBytes(ScriptingObjectNew(command.valueClass)) : nullptr;
    RunSubCommands(first, command.subCommandCount, element);
    builder.EndTransfer();
    builder.EndArrayTransfer();
    builder.EndTransfer();
}

// The third callback stays null for these rows; PrimitiveRow fills it with the array callback,
// since a fixed buffer of primitives has the same nodes as an array.
template<class Form>
constexpr BuiltinRowCallbacks Row()
{
    return BuiltinRowCallbacks{&TreeField<Form>, &TreeArray<Form>, nullptr};
}
template<class T>
constexpr BuiltinRowCallbacks PrimitiveRow()
{
    return BuiltinRowCallbacks{&TreeField<PrimitiveForm<T>>, &TreeArray<PrimitiveForm<T>>, &TreeArray<PrimitiveForm<T>>};
}
} // namespace

void FillTypeTreeTransferFunctions(TransferFunctionTable& table)
{
    // Value-initialised, so a row or callback not assigned below is null and not garbage.
    TransferKindCallbacks callbacks{};
    BuiltinRowCallbacks* rows = callbacks.rows;
    rows[kRowInt32] = PrimitiveRow<int32_t>();
    // Both are one unsigned byte in the stream, so they share a set of callbacks.
    rows[kRowBoolean] = rows[kRowByte] = PrimitiveRow<uint8_t>();
    rows[kRowSingle] = PrimitiveRow<float>();
    rows[kRowString] = Row<StringForm>();
    rows[kRowVector3] = Row<Vector3Form>();
    rows[kRowVector3Int] = Row<Vector3IntForm>();
    rows[kRowVector2] = Row<Vector2Form>();
    rows[kRowVector2Int] = Row<Vector2IntForm>();
    rows[kRowQuaternion] = Row<QuaternionForm>();
    rows[kRowColor] = Row<ColorForm>();
    rows[kRowBounds] = Row<BoundsForm>();
    rows[kRowBoundsInt] = Row<BoundsIntForm>();
    rows[kRowInt16] = PrimitiveRow<int16_t>();
    rows[kRowInt64] = PrimitiveRow<int64_t>();
    // A managed char is a 16-bit UTF-16 unit and is laid out like a ushort.
    rows[kRowChar] = rows[kRowUInt16] = PrimitiveRow<uint16_t>();
    rows[kRowVector4] = Row<Vector4Form>();
    rows[kRowRect] = Row<RectForm>();
    rows[kRowRectInt] = Row<RectIntForm>();
    rows[kRowMatrix4x4] = Row<MatrixForm>();
    rows[kRowColor32] = Row<Color32Form>();
    rows[kRowLayerMask] = Row<LayerMaskForm>();
    rows[kRowPropertyName] = Row<PropertyNameForm>();
    rows[kRowAnimationCurve] = Row<WrappedForm<AnimationCurve>>();
    rows[kRowGradient] = Row<WrappedForm<Gradient>>();
    rows[kRowRectOffset] = Row<WrappedForm<RectOffsetValue>>();
    rows[kRowSByte] = PrimitiveRow<int8_t>();
    rows[kRowUInt32] = PrimitiveRow<uint32_t>();
    rows[kRowUInt64] = PrimitiveRow<uint64_t>();
    rows[kRowDouble] = PrimitiveRow<double>();
    // GUIStyle has its own slot beside the rows but uses the same field and array callbacks.
    callbacks.guiStyle = Row<WrappedForm<GUIStyle>>();
    callbacks.invokeSerializationCallback = &TreeSerializationCallback;
    callbacks.transferArrayField = &TreeArrayField;
    callbacks.transferNestedClass = &TreeNestedClass;
    callbacks.transferClassArrayElement = &TreeClassArrayElements;
    callbacks.referenceField = &TreeField<ReferenceForm>;
    // The false drops the align mark on "Array"; ReferenceForm is not small, so "vector" gets none
    // either.
    callbacks.referenceArray = &TreeArray<ReferenceForm, false>;
    // Runs last, once the callbacks are complete, because the table is filled from this local set.
    FillScriptFieldTransferTable(table, callbacks);
}
