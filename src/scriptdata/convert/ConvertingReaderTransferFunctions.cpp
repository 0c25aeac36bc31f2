// Kind 5: the converting reader fills a script instance's fields from data written with
// another layout, finding every field by name in the file's type tree. A field absent from
// the data keeps its value, and so does a member of a value type; a primitive stored as
// another type is converted when a conversion is registered for the pair of type names and
// left alone otherwise. Values with children (vectors, colours, rects, bounds, the matrix,
// the int storages, layer masks and property names) are found under any type name and read
// member by member. Wrapped values (curve, gradient, rect offset, style) read into a
// default temporary, so members missing in the data take their defaults. Every stored count
// is checked against the data left before anything is sized for it.
#include <cstring>
#include <iterator>
#include <type_traits>
#include <vector>

#include "core/containers/dynamic_array.h"
#include "objects/transfer/ObjectReferenceField.h"
#include "scriptdata/commands/ManagedFieldAccess.h"
#include "scriptdata/commands/ScriptReferenceRecords.h"
#include "scriptdata/commands/ScriptCallbackInvocation.h"
#include "scriptdata/stream/WrappedEngineValues.h"
#include "scriptdata/style/GUIStyleSerialization.h"
#include "scriptdata/tables/TransferFunctionTable.h"
#include "serialize/transfer/TransferConvertingReader.h"

namespace
{
typedef TransferConvertingReader Reader;

Reader& ReaderOf(const ManagedTransferState& state) { return state.Transfer<Reader>(); }

// A field's node: under its name, else under each name it was stored under before.
int BeginFieldTransfer(Reader& reader, const SerializationCommandData& command, const char* typeName,
                       ConversionFunction** conversion, bool allowMismatch)
{
    int result = reader.BeginTransfer(command.fieldName, typeName, conversion, allowMismatch);
    for (int32_t i = 0; result == 0 && i < kMaxFormerFieldNames && command.formerNames[i] != nullptr; ++i)
        result = reader.BeginTransfer(command.formerNames[i], typeName, conversion, allowMismatch);
    return result;
}

// The node of a value: looked up by name (and type name unless any is accepted), or for a
// field also by its former names; when found and readable Form::Read reads it at address,
// when stored as another type a registered conversion writes it. True when the value was
// read or converted.
template<class Form>
bool ReadValueNode(Reader& reader, const char* name, char* address, const SerializationCommandData* field = nullptr)
{
    ConversionFunction* conversion = nullptr;
    const int result = field != nullptr ? BeginFieldTransfer(reader, *field, Form::TypeName(), &conversion, Form::kAcceptAny)
                                        : reader.BeginTransfer(name, Form::TypeName(), &conversion, Form::kAcceptAny);
    if (result == 0)
        return false;
    bool read = false;
    if (result > 0)
    {
        Form::Read(reader, address);
        read = true;
    }
    else if (conversion != nullptr)
    {
        read = conversion(address, reader);
    }
    reader.EndTransfer();
    return read;
}

// ---- Forms of the plain values: Form::TypeName(), kAcceptAny, kSize, Read(reader, address) ----
template<class T>
struct PrimitiveForm
{
    static const char* TypeName() { return SerializeTraits<T>::GetTypeString(); }
    static constexpr bool kAcceptAny = false;
    static constexpr size_t kSize = sizeof(T);
    static void Read(Reader& reader, char* address)
    {
        T value;
        reader.ReadCurrentValue(value);
        memcpy(address, &value, sizeof(T));
    }
};

// Same-typed members one after the other; Names gives the node's type name and member names.
template<class Leaf, class Names>
struct LeafGroupForm
{
    static const char* TypeName() { return Names::kType; }
    static constexpr bool kAcceptAny = true;
    static constexpr size_t kSize = sizeof(Leaf) * std::size(Names::kMembers);
    static void Read(Reader& reader, char* address)
    {
        for (size_t i = 0; i < std::size(Names::kMembers); ++i)
            ReadValueNode<PrimitiveForm<Leaf>>(reader, Names::kMembers[i], address + i * sizeof(Leaf));
    }
};
struct Vector2Names { static constexpr const char* kType = "Vector2f"; static constexpr const char* kMembers[] = {"x", "y"}; };
struct Vector3Names { static constexpr const char* kType = "Vector3f"; static constexpr const char* kMembers[] = {"x", "y", "z"}; };
struct Vector4Names { static constexpr const char* kType = "Vector4f"; static constexpr const char* kMembers[] = {"x", "y", "z", "w"}; };
struct QuaternionNames { static constexpr const char* kType = "Quaternionf"; static constexpr const char* kMembers[] = {"x", "y", "z", "w"}; };
struct ColorNames { static constexpr const char* kType = "ColorRGBA"; static constexpr const char* kMembers[] = {"r", "g", "b", "a"}; };
struct RectNames { static constexpr const char* kType = "Rectf"; static constexpr const char* kMembers[] = {"x", "y", "width", "height"}; };
struct Int2Names { static constexpr const char* kType = "int2_storage"; static constexpr const char* kMembers[] = {"x", "y"}; };
struct Int3Names { static constexpr const char* kType = "int3_storage"; static constexpr const char* kMembers[] = {"x", "y", "z"}; };
struct RectIntNames { static constexpr const char* kType = "RectInt"; static constexpr const char* kMembers[] = {"x", "y", "width", "height"}; };

// Two same-formed halves ("m_Center" and "m_Extent", "m_Position" and "m_Size").
template<class Half, class Names>
struct PairForm
{
    static const char* TypeName() { return Names::kType; }
    static constexpr bool kAcceptAny = true;
    static constexpr size_t kSize = 2 * Half::kSize;
    static void Read(Reader& reader, char* address)
    {
        ReadValueNode<Half>(reader, Names::kMembers[0], address);
        ReadValueNode<Half>(reader, Names::kMembers[1], address + Half::kSize);
    }
};
struct BoundsNames { static constexpr const char* kType = "AABB"; static constexpr const char* kMembers[] = {"m_Center", "m_Extent"}; };
struct BoundsIntNames { static constexpr const char* kType = "BoundsInt"; static constexpr const char* kMembers[] = {"m_Position", "m_Size"}; };

// The nodes run row by row; "e" R C is float C * 4 + R of the column-major struct.
struct MatrixForm
{
    static const char* TypeName() { return "Matrix4x4f"; }
    static constexpr bool kAcceptAny = true;
    static constexpr size_t kSize = 64;
    static void Read(Reader& reader, char* address)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        for (int k = 0; k < 16; ++k)
            ReadValueNode<PrimitiveForm<float>>(reader, kNames[k], address + ((k % 4) * 4 + k / 4) * 4);
    }
};

// Its four bytes keep their stored order in either byte order (the shared colour transfer).
struct Color32Form
{
    static const char* TypeName() { return "ColorRGBA"; }
    static constexpr bool kAcceptAny = true;
    static constexpr size_t kSize = 4;
    static void Read(Reader& reader, char* address)
    {
        ColorRGBA32 color;
        memcpy(static_cast<void*>(&color), address, 4);
        SerializeTraits<ColorRGBA32>::Transfer(color, reader);
        memcpy(address, static_cast<const void*>(&color), 4);
    }
};

// Version 1 kept only the low 16 layers: a set bit 5 meant every layer above as well.
struct LayerMaskForm
{
    static const char* TypeName() { return "BitField"; }
    static constexpr bool kAcceptAny = true;
    static constexpr size_t kSize = 4;
    static void Read(Reader& reader, char* address)
    {
        reader.SetVersion(2);
        if (!ReadValueNode<PrimitiveForm<uint32_t>>(reader, "m_Bits", address))
            return;
        uint32_t bits;
        memcpy(&bits, address, 4);
        if (reader.IsOldVersion(1) && (bits & 0x20u) != 0)
            bits |= 0xFFFF0000u;
        memcpy(address, &bits, 4);
    }
};

struct PropertyNameForm
{
    static const char* TypeName() { return "string"; }
    static constexpr bool kAcceptAny = true;
    static constexpr size_t kSize = 4;
    static void Read(Reader& reader, char* address) { ReadValueNode<PrimitiveForm<int32_t>>(reader, "id", address); }
};

// kSize bytes of a plain value read into a temporary array; new elements are zero.
template<size_t kSize>
struct PlainElement
{
    char bytes[kSize] = {};
};

// ---- Plain values ----------------------------------------------------------------------------
template<class Form>
void ConvertPlainField(const SerializationCommandData& command, ManagedTransferState& state)
{
    if (char* address = state.FieldAddress(command))
        ReadValueNode<Form>(ReaderOf(state), command.fieldName, address, &command);
}

// After a stored count the data cannot hold: nothing is stored into the field, which keeps
// its value (a null List stays null).
void KeepArrayField(ScriptArrayView& slot) { slot = ScriptArrayView{}; }

// The "vector" node of an array field, found under any type name. False when absent.
bool BeginVectorNode(Reader& reader, const SerializationCommandData& command)
{
    ConversionFunction* conversion = nullptr;
    return BeginFieldTransfer(reader, command, "vector", &conversion, true) != 0;
}

// Reads the elements of the current "vector" node with Form into values. False when the
// stored count does not fit the data (logged, naming the field).
template<class Form>
bool ReadPlainElements(Reader& reader, const SerializationCommandData& command, dynamic_array<PlainElement<Form::kSize>>& values)
{
    return reader.ReadArrayElements(values, Form::TypeName(), Form::kAcceptAny, command.fieldName,
                                    [&reader](PlainElement<Form::kSize>& element) { Form::Read(reader, element.bytes); });
}

// Reads an array field's "vector" node into values and sizes the field's array to match.
// False when nothing is to be stored: the node is absent, or its stored count does not fit
// the data (logged, naming the field; the field keeps its value).
template<class T, class ReadElement>
bool ReadArrayField(const SerializationCommandData& command, ManagedTransferState& state, dynamic_array<T>& values,
                    const char* typeName, bool acceptAny, ReadElement readElement)
{
    Reader& reader = ReaderOf(state);
    if (!BeginVectorNode(reader, command))
        return false;
    const bool read = reader.ReadArrayElements(values, typeName, acceptAny, command.fieldName, readElement);
    reader.EndTransfer();
    if (!read)
    {
        KeepArrayField(*state.arrayView);
        return false;
    }
    return ResizeScriptArrayView(command, *state.arrayView, int32_t(values.size()));
}

template<class Form>
void ConvertPlainArray(const SerializationCommandData& command, ManagedTransferState& state)
{
    Reader& reader = ReaderOf(state);
    dynamic_array<PlainElement<Form::kSize>> values(kMemTempAlloc);
    if (!ReadArrayField(command, state, values, Form::TypeName(), Form::kAcceptAny,
                        [&reader](PlainElement<Form::kSize>& element) { Form::Read(reader, element.bytes); }))
        return;
    ScriptArrayView& slot = *state.arrayView;
    if (!values.empty())
        memcpy(ScriptingArrayElementPtr(slot.array, 0, int32_t(Form::kSize)), values.data(), values.size() * Form::kSize);
}

// The first min(stored, capacity) elements go into the buffer; the rest of it is untouched.
template<class Form>
void ConvertFixedBuffer(const SerializationCommandData& command, ManagedTransferState& state)
{
    Reader& reader = ReaderOf(state);
    char* address = state.FieldAddress(command);
    if (address == nullptr || !BeginVectorNode(reader, command))
        return;
    dynamic_array<PlainElement<Form::kSize>> values(kMemTempAlloc);
    const bool read = ReadPlainElements<Form>(reader, command, values);
    reader.EndTransfer();
    if (!read)
        return;
    const size_t taken = values.size() < size_t(command.fixedBufferCapacity) ? values.size() : size_t(command.fixedBufferCapacity);
    if (taken != 0)
        memcpy(address, values.data(), taken * Form::kSize);
}

// ---- Strings -------------------------------------------------------------------------------------
struct TextElement
{
    core::string text{kMemTempAlloc};
};

void ConvertStringField(const SerializationCommandData& command, ManagedTransferState& state)
{
    Reader& reader = ReaderOf(state);
    char* address = state.FieldAddress(command);
    if (address == nullptr)
        return;
    core::string text(kMemTempAlloc);
    ConversionFunction* conversion = nullptr;
    const int result = BeginFieldTransfer(reader, command, "string", &conversion, false);
    if (result == 0)
        return;
    bool read = false;
    if (result > 0)
    {
        SerializeTraits<core::string>::Transfer(text, reader);
        read = true;
    }
    else if (conversion != nullptr)
    {
        read = conversion(&text, reader);
    }
    reader.EndTransfer();
    if (read)
        *reinterpret_cast<ScriptingStringPtr*>(address) = ScriptingStringNewWithLength(text.c_str(), uint32_t(text.size()));
}

void ConvertStringArray(const SerializationCommandData& command, ManagedTransferState& state)
{
    Reader& reader = ReaderOf(state);
    dynamic_array<TextElement> values(kMemTempAlloc);
    if (!ReadArrayField(command, state, values, "string", false,
                        [&reader](TextElement& element) { SerializeTraits<core::string>::Transfer(element.text, reader); }))
        return;
    ScriptArrayView& slot = *state.arrayView;
    for (size_t i = 0; i < values.size(); ++i)
        ScriptingArraySetObject(slot.array, uint32_t(i),
                                ScriptingStringNewWithLength(values[i].text.c_str(), uint32_t(values[i].text.size())));
}

// ---- Wrapped engine values ---------------------------------------------------------------------
// Read into the type's default, not the managed object's current value.
template<class Native>
void ConvertWrappedField(const SerializationCommandData& command, ManagedTransferState& state)
{
    Reader& reader = ReaderOf(state);
    if (state.FieldAddress(command) == nullptr)
        return;
    Native value;
    if (BeginFieldTransfer(reader, command, SerializeTraits<Native>::GetTypeString(), nullptr, true) == 0)
        return;
    SerializeTraits<Native>::Transfer(value, reader);
    reader.EndTransfer();
    StoreReadWrappedValue(command, state, value);
}

template<class Native>
void ConvertWrappedArray(const SerializationCommandData& command, ManagedTransferState& state)
{
    Reader& reader = ReaderOf(state);
    dynamic_array<Native> values(kMemTempAlloc);
    if (!ReadArrayField(command, state, values, SerializeTraits<Native>::GetTypeString(), true,
                        [&reader](Native& value) { SerializeTraits<Native>::Transfer(value, reader); }))
        return;
    StoreReadWrappedValues(command, values, *state.arrayView);
}

// ---- Engine-object references -----------------------------------------------------------------
core::string ReferenceTypeName(const SerializationCommandData& command)
{
    core::string type("PPtr<$", kMemTempAlloc);
    type += command.valueClass != nullptr ? ScriptingClassGetName(command.valueClass) : "";
    type += ">";
    return type;
}

void ConvertReferenceField(const SerializationCommandData& command, ManagedTransferState& state)
{
    Reader& reader = ReaderOf(state);
    char* address = state.FieldAddress(command);
    if (address == nullptr)
        return;
    // The reader keeps the type name while the node is open: it must outlive the transfer.
    const core::string typeName = ReferenceTypeName(command);
    if (BeginFieldTransfer(reader, command, typeName.c_str(), nullptr, true) == 0)
        return;
    int32_t instanceID = 0;
    TransferObjectReferenceFields(reader, instanceID, kReferenceFieldMetaFlags);
    reader.EndTransfer();
    *reinterpret_cast<ScriptingObjectPtr*>(address) = ResolveReferenceForField(instanceID, reader.GetFlags(), command.valueClass);
}

void ConvertReferenceArray(const SerializationCommandData& command, ManagedTransferState& state)
{
    Reader& reader = ReaderOf(state);
    dynamic_array<ScriptReferenceRecord> records(kMemTempAlloc);
    const core::string typeName = ReferenceTypeName(command);
    if (!ReadArrayField(command, state, records, typeName.c_str(), true, [&reader](ScriptReferenceRecord& record) {
            TransferObjectReferenceFields(reader, record.instanceID, kReferenceFieldMetaFlags);
        }))
        return;
    RecordsToScriptReferences(command, records, reader.GetFlags(), *state.arrayView);
}

// ---- Fixed slots ----------------------------------------------------------------------------------
void ConvertSerializationCallback(const SerializationCommandData& command, ManagedTransferState& state)
{
    if (command.after && (ReaderOf(state).GetFlags() & kTransferNoScriptCallbacks) == 0)
        InvokeScriptSerializationCallback(command, state);
}

// The view is stored back whenever there is one: a null List field read into the new list
// made for it holds that list afterwards, even when the data lacks the field.
void ConvertArrayField(const SerializationCommandData& command, ManagedTransferState& state)
{
    ScriptArrayAccessor accessor(command, state);
    ScriptArrayView slot;
    if (state.data != nullptr)
        slot = accessor.GetArray();
    RunArrayElementCallback(command, state, slot);
    if (slot.count != -1)
        accessor.SetArray(slot);
}

// Absent: the nested fields keep their values (a null field has a new object by then).
void ConvertNestedClass(const SerializationCommandData& command, ManagedTransferState& state)
{
    Reader& reader = ReaderOf(state);
    const SerializationCommand* first = TakeSubCommands(state, command.subCommandCount);
    ManagedTransferState nested = MakeNestedTransferState(command, state);
    if (BeginFieldTransfer(reader, command, command.typeName, nullptr, true) == 0)
        return;
    if (nested.data != nullptr)
        RunSubCommands(first, command.subCommandCount, nested);
    reader.EndTransfer();
}

// The elements of an array of nested values as the reader's array sees them: resizing to the
// stored count replaces the managed array when the count differs (old elements are not
// carried over), and reading element i runs the element class's commands on it.
struct NestedElement
{
    int32_t index = 0;
};
class NestedElementRange
{
public:
    // A record, so the reader never copies stored bytes over the elements as a block.
    typedef NestedElement value_type;
    NestedElementRange(const SerializationCommandData& command, ScriptArrayView& slot)
        : m_Command(command), m_Slot(slot), m_Indices(kMemTempAlloc)
    {
        m_Indices.resize_initialized(size_t(slot.count > 0 ? slot.count : 0));
    }
    size_t size() const { return m_Indices.size(); }
    void resize(size_t count)
    {
        if (!ResizeScriptArrayView(m_Command, m_Slot, int32_t(count)))
            count = 0;
        m_Indices.resize_initialized(count);
        for (size_t i = 0; i < count; ++i)
            m_Indices[i].index = int32_t(i);
    }
    NestedElement& operator[](size_t i) { return m_Indices[i]; }
    NestedElement* begin() { return m_Indices.begin(); }
    NestedElement* end() { return m_Indices.end(); }

private:
    const SerializationCommandData& m_Command;
    ScriptArrayView& m_Slot;
    dynamic_array<NestedElement> m_Indices;
};

void ConvertClassArrayElements(const SerializationCommandData& command, ManagedTransferState& state)
{
    Reader& reader = ReaderOf(state);
    const SerializationCommand* first = TakeSubCommands(state, command.subCommandCount);
    const char* elementType = command.elementClassName != nullptr ? command.elementClassName : "Generic Mono";
    if (BeginFieldTransfer(reader, command, elementType, nullptr, true) == 0)
        return;
    ScriptArrayView& slot = *state.arrayView;
    NestedElementRange elements(command, slot);
    const bool read = reader.ReadArrayElements(elements, elementType, true, command.fieldName, [&](NestedElement& index) {
        ManagedTransferState element = MakeClassArrayElementState(command, state, slot.array, uint32_t(index.index));
        if (element.data != nullptr)
            RunSubCommands(first, command.subCommandCount, element);
    });
    reader.EndTransfer();
    if (!read)
        KeepArrayField(slot);
}

template<class Form>
constexpr BuiltinRowCallbacks PlainRow(bool fixedBuffer)
{
    return BuiltinRowCallbacks{&ConvertPlainField<Form>, &ConvertPlainArray<Form>, fixedBuffer ? &ConvertFixedBuffer<Form> : nullptr};
}
template<class Native>
constexpr BuiltinRowCallbacks WrappedRow()
{
    return BuiltinRowCallbacks{&ConvertWrappedField<Native>, &ConvertWrappedArray<Native>, nullptr};
}
} // namespace

void FillConvertingReaderTransferFunctions(TransferFunctionTable& table)
{
    TransferKindCallbacks callbacks{};
    BuiltinRowCallbacks* rows = callbacks.rows;
    rows[kRowInt32] = PlainRow<PrimitiveForm<int32_t>>(true);
    rows[kRowBoolean] = rows[kRowByte] = PlainRow<PrimitiveForm<uint8_t>>(true);
    rows[kRowSingle] = PlainRow<PrimitiveForm<float>>(true);
    rows[kRowString] = BuiltinRowCallbacks{&ConvertStringField, &ConvertStringArray, nullptr};
    rows[kRowVector3] = PlainRow<LeafGroupForm<float, Vector3Names>>(false);
    rows[kRowVector3Int] = PlainRow<LeafGroupForm<int32_t, Int3Names>>(false);
    rows[kRowVector2] = PlainRow<LeafGroupForm<float, Vector2Names>>(false);
    rows[kRowVector2Int] = PlainRow<LeafGroupForm<int32_t, Int2Names>>(false);
    rows[kRowQuaternion] = PlainRow<LeafGroupForm<float, QuaternionNames>>(false);
    rows[kRowColor] = PlainRow<LeafGroupForm<float, ColorNames>>(false);
    rows[kRowBounds] = PlainRow<PairForm<LeafGroupForm<float, Vector3Names>, BoundsNames>>(false);
    rows[kRowBoundsInt] = PlainRow<PairForm<LeafGroupForm<int32_t, Int3Names>, BoundsIntNames>>(false);
    rows[kRowInt16] = PlainRow<PrimitiveForm<int16_t>>(true);
    rows[kRowInt64] = PlainRow<PrimitiveForm<int64_t>>(true);
    rows[kRowChar] = rows[kRowUInt16] = PlainRow<PrimitiveForm<uint16_t>>(true);
    rows[kRowVector4] = PlainRow<LeafGroupForm<float, Vector4Names>>(false);
    rows[kRowRect] = PlainRow<LeafGroupForm<float, RectNames>>(false);
    rows[kRowRectInt] = PlainRow<LeafGroupForm<int32_t, RectIntNames>>(false);
    rows[kRowMatrix4x4] = PlainRow<MatrixForm>(false);
    rows[kRowColor32] = PlainRow<Color32Form>(false);
    rows[kRowLayerMask] = PlainRow<LayerMaskForm>(false);
    rows[kRowPropertyName] = PlainRow<PropertyNameForm>(false);
    rows[kRowAnimationCurve] = WrappedRow<AnimationCurve>();
    rows[kRowGradient] = WrappedRow<Gradient>();
    rows[kRowRectOffset] = WrappedRow<RectOffsetValue>();
    rows[kRowSByte] = PlainRow<PrimitiveForm<int8_t>>(true);
    rows[kRowUInt32] = PlainRow<PrimitiveForm<uint32_t>>(true);
    rows[kRowUInt64] = PlainRow<PrimitiveForm<uint64_t>>(true);
    rows[kRowDouble] = PlainRow<PrimitiveForm<double>>(true);
    callbacks.guiStyle = WrappedRow<GUIStyle>();
    callbacks.invokeSerializationCallback = &ConvertSerializationCallback;
    callbacks.transferArrayField = &ConvertArrayField;
    callbacks.transferNestedClass = &ConvertNestedClass;
    callbacks.transferClassArrayElement = &ConvertClassArrayElements;
    callbacks.referenceField = &ConvertReferenceField;
    callbacks.referenceArray = &ConvertReferenceArray;
    FillScriptFieldTransferTable(table, callbacks);
}
