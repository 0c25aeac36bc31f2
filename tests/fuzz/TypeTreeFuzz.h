#pragma once
// The records the type-tree fuzz target reads with each fuzzed tree, and the input layout
// shared by the target and its corpus generator:
//   byte 0: file version (low 5 bits), bit 5: byte order swapped;
//   then the type tree in that version's form, then the object's data.
// Every input's data is read as both records: FuzzRecord (references, curves, gradients,
// arrays of strings) and FuzzValues (every primitive the value conversions know, the
// small value types, maps, nested arrays, typeless bytes and a versioned field).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "objects/transfer/ObjectReferenceField.h"
#include "serialize/transfer/SerializedValueTypes.h"

struct FuzzRecord
{
    int32_t m_Count = 0;
    std::string m_Name;
    std::vector<std::string> m_Tags;
    std::vector<ObjectReference> m_Targets;
    AnimationCurve m_Curve;
    Gradient m_Gradient;
    Vector3f m_Position;
    std::vector<int16_t> m_Values;

    static const char* GetTypeString() { return "FuzzRecord"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Tags, "m_Tags");
        transfer.Transfer(m_Targets, "m_Targets");
        transfer.Transfer(m_Curve, "m_Curve");
        transfer.Transfer(m_Gradient, "m_Gradient");
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Values, "m_Values");
    }
};

// The names of FuzzValues' integer fields, in the order of their types (bool, SInt8,
// UInt8, SInt16, UInt16, int, unsigned int, SInt64, UInt64): the corpus generator stores
// each of them as another of these types, so the seeds reach every integer conversion.
inline constexpr const char* kFuzzIntegerFieldNames[9] = {"m_Flag", "m_Tiny",  "m_Byte", "m_Short", "m_UShort",
                                                          "m_Int",  "m_UInt",  "m_Long", "m_ULong"};

// A field of FuzzValues renamed since: files may still carry the old name.
inline constexpr const char kFuzzValuesOldIntName[] = "m_Integer";

struct FuzzValues
{
    bool m_Flag = false;
    int8_t m_Tiny = 0;
    uint8_t m_Byte = 0;
    int16_t m_Short = 0;
    uint16_t m_UShort = 0;
    int32_t m_Int = 0;
    uint32_t m_UInt = 0;
    int64_t m_Long = 0;
    uint64_t m_ULong = 0;
    float m_Float = 0;
    double m_Double = 0;
    int32_t m_Legacy = 0;
    Vector2f m_Vector2;
    Vector4f m_Vector4;
    Quaternionf m_Rotation;
    Rectf m_Rect;
    ColorRGBAf m_Color;
    ColorRGBA32 m_Color32;
    Hash128 m_Hash;
    GUID m_Guid;
    StreamingInfo m_Stream;
    std::vector<std::pair<std::string, int32_t>> m_Map;
    std::vector<std::vector<float>> m_Rows;
    std::vector<Vector3f> m_Points;
    std::vector<uint8_t> m_Bytes;

    static const char* GetTypeString() { return "FuzzValues"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Version 1 kept m_Legacy as a 16-bit value.
        transfer.SetVersion(2);
        transfer.Transfer(m_Flag, "m_Flag");
        transfer.Transfer(m_Tiny, "m_Tiny");
        transfer.Transfer(m_Byte, "m_Byte");
        transfer.Transfer(m_Short, "m_Short");
        transfer.Transfer(m_UShort, "m_UShort");
        transfer.Transfer(m_Int, "m_Int");
        transfer.Transfer(m_UInt, "m_UInt");
        transfer.Transfer(m_Long, "m_Long");
        transfer.Transfer(m_ULong, "m_ULong");
        transfer.Align();
        transfer.Transfer(m_Float, "m_Float");
        transfer.Transfer(m_Double, "m_Double");
        if (transfer.IsOldVersion(1))
        {
            int16_t legacy = 0;
            transfer.Transfer(legacy, "m_Legacy");
            m_Legacy = legacy;
        }
        else
        {
            transfer.Transfer(m_Legacy, "m_Legacy");
        }
        transfer.Transfer(m_Vector2, "m_Vector2");
        transfer.Transfer(m_Vector4, "m_Vector4");
        transfer.Transfer(m_Rotation, "m_Rotation");
        transfer.Transfer(m_Rect, "m_Rect");
        transfer.Transfer(m_Color, "m_Color");
        transfer.Transfer(m_Color32, "m_Color32");
        transfer.Transfer(m_Hash, "m_Hash");
        transfer.Transfer(m_Guid, "m_Guid");
        transfer.Transfer(m_Stream, "m_Stream");
        TransferAsMap(transfer, m_Map, "m_Map");
        transfer.Transfer(m_Rows, "m_Rows");
        TransferAlignedArray(transfer, m_Points, "m_Points");
        int32_t size = int32_t(m_Bytes.size());
        transfer.TransferTypelessSize(size, "m_Bytes");
        if constexpr (TransferFunction::kIsReading)
            m_Bytes.resize(size_t(size));
        transfer.TransferTypelessBytes(size, m_Bytes.empty() ? nullptr : m_Bytes.data());
    }
};

class TypeTree;

// Fills what the player sets up before it reads any file: the value conversion table, the
// old field name of FuzzValues, and the records' own trees. Once per process.
void SetUpFuzzRecords();

// Reads the object's data as each record the way a serialized file reads an object: in one
// pass with the stream reader when the file's tree is the record's own layout and in the
// machine's byte order, else field by field with the converting reader. What was read is
// written back and read again. Aborts when data it wrote itself does not read back whole.
void ReadFuzzRecords(const TypeTree& fileTree, const std::vector<uint8_t>& object, bool swap);
