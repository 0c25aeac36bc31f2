#include "savekit/serializers/SaveKitEngineValueSerializers.h"

#include <array>

#include "api/curves/Gradient.h"
#include "api/math/Bounds.h"
#include "api/math/Color.h"
#include "api/math/Matrix4x4.h"
#include "api/math/Quaternion.h"
#include "api/math/Rect.h"
#include "api/math/Vector2.h"
#include "api/math/Vector3.h"
#include "api/math/Vector4.h"
#include "cilnat/System/IO/BinaryStreams.h"
#include "cilnat/System/Reflection.h"
#include "savekit/io/SaveKitReader.h"
#include "savekit/io/SaveKitReaderTyped.h"
#include "savekit/io/SaveKitWriter.h"
#include "savekit/io/SaveKitWriterTyped.h"

namespace savekit
{
using cilnat::Box;
using cilnat::Unbox;
using System::Object;
using System::TypeOps;
using namespace TolvaEngine;

namespace
{
void WriteFloats(Ref<SaveKitWriter> writer, std::initializer_list<float> values)
{
    for (float v : values)
        writer->binaryWriter->Write(v);
}
float F(Ref<SaveKitReader> reader) { return reader->binaryReader->ReadSingle(); }
// N floats in stream order.
template<size_t N>
std::array<float, N> Floats(Ref<SaveKitReader> reader)
{
    std::array<float, N> values;
    for (float& v : values)
        v = F(reader);
    return values;
}
} // namespace

SaveKitVector2Serializer::SaveKitVector2Serializer() : SaveKitTypeSerializer(TypeOps::Of<Vector2>()) { typeCode = 10; }
void SaveKitVector2Serializer::Write(Ref<Object> value, Ref<SaveKitWriter> writer)
{
    const Vector2 v = Unbox<Vector2>(value);
    WriteFloats(writer, {v.x, v.y});
}
Ref<Object> SaveKitVector2Serializer::Read(Ref<SaveKitReader> reader)
{
    const auto f = Floats<2>(reader);
    return Box(Vector2(f[0], f[1]));
}

SaveKitVector3Serializer::SaveKitVector3Serializer() : SaveKitTypeSerializer(TypeOps::Of<Vector3>()) { typeCode = 11; }
void SaveKitVector3Serializer::Write(Ref<Object> value, Ref<SaveKitWriter> writer)
{
    const Vector3 v = Unbox<Vector3>(value);
    WriteFloats(writer, {v.x, v.y, v.z});
}
Ref<Object> SaveKitVector3Serializer::Read(Ref<SaveKitReader> reader)
{
    const auto f = Floats<3>(reader);
    return Box(Vector3(f[0], f[1], f[2]));
}

SaveKitVector4Serializer::SaveKitVector4Serializer() : SaveKitTypeSerializer(TypeOps::Of<Vector4>()) { typeCode = 12; }
void SaveKitVector4Serializer::Write(Ref<Object> value, Ref<SaveKitWriter> writer)
{
    const Vector4 v = Unbox<Vector4>(value);
    WriteFloats(writer, {v.x, v.y, v.z, v.w});
}
Ref<Object> SaveKitVector4Serializer::Read(Ref<SaveKitReader> reader)
{
    const auto f = Floats<4>(reader);
    return Box(Vector4(f[0], f[1], f[2], f[3]));
}

SaveKitQuaternionSerializer::SaveKitQuaternionSerializer() : SaveKitTypeSerializer(TypeOps::Of<Quaternion>()) { typeCode = 14; }
void SaveKitQuaternionSerializer::Write(Ref<Object> value, Ref<SaveKitWriter> writer)
{
    const Quaternion q = Unbox<Quaternion>(value);
    WriteFloats(writer, {q.x, q.y, q.z, q.w});
}
Ref<Object> SaveKitQuaternionSerializer::Read(Ref<SaveKitReader> reader)
{
    const auto f = Floats<4>(reader);
    return Box(Quaternion(f[0], f[1], f[2], f[3]));
}

SaveKitColorSerializer::SaveKitColorSerializer() : SaveKitTypeSerializer(TypeOps::Of<Color>()) { typeCode = 13; }
void SaveKitColorSerializer::Write(Ref<Object> value, Ref<SaveKitWriter> writer)
{
    const Color c = Unbox<Color>(value);
    for (float part : {c.r, c.g, c.b, c.a})
        writer->Write<float>(part);
}
Ref<Object> SaveKitColorSerializer::Read(Ref<SaveKitReader> reader)
{
    const auto f = Floats<4>(reader);
    return Box(Color(f[0], f[1], f[2], f[3]));
}

SaveKitColor32Serializer::SaveKitColor32Serializer() : SaveKitTypeSerializer(TypeOps::Of<Color32>()) { typeCode = 26; }
void SaveKitColor32Serializer::Write(Ref<Object> value, Ref<SaveKitWriter> writer)
{
    const Color32 c = Unbox<Color32>(value);
    for (uint8_t part : {c.r, c.g, c.b, c.a})
        writer->Write<uint8_t>(part);
}
Ref<Object> SaveKitColor32Serializer::Read(Ref<SaveKitReader> reader)
{
    Ref<System::IO::BinaryReader> in = reader->binaryReader;
    const uint8_t r = in->ReadByte();
    const uint8_t g = in->ReadByte();
    const uint8_t b = in->ReadByte();
    return Box(Color32(r, g, b, in->ReadByte()));
}

SaveKitRectSerializer::SaveKitRectSerializer() : SaveKitTypeSerializer(TypeOps::Of<Rect>()) { typeCode = 29; }
void SaveKitRectSerializer::Write(Ref<Object> value, Ref<SaveKitWriter> writer)
{
    const Rect r = Unbox<Rect>(value);
    for (float part : {r.get_x(), r.get_y(), r.get_width(), r.get_height()})
        writer->Write<float>(part);
}
Ref<Object> SaveKitRectSerializer::Read(Ref<SaveKitReader> reader)
{
    const auto f = Floats<4>(reader);
    return Box(Rect(f[0], f[1], f[2], f[3]));
}

SaveKitBoundsSerializer::SaveKitBoundsSerializer() : SaveKitTypeSerializer(TypeOps::Of<Bounds>()) { typeCode = 30; }
void SaveKitBoundsSerializer::Write(Ref<Object> value, Ref<SaveKitWriter> writer)
{
    const Bounds b = Unbox<Bounds>(value);
    writer->Write<Vector3>(b.get_center());
    writer->Write<Vector3>(b.get_size());
}
Ref<Object> SaveKitBoundsSerializer::Read(Ref<SaveKitReader> reader)
{
    const Vector3 center = reader->Read<Vector3>();
    return Box(Bounds(center, reader->Read<Vector3>()));
}

SaveKitMatrix4x4Serializer::SaveKitMatrix4x4Serializer() : SaveKitTypeSerializer(TypeOps::Of<Matrix4x4>()) { typeCode = 32; }
void SaveKitMatrix4x4Serializer::Write(Ref<Object> value, Ref<SaveKitWriter> writer)
{
    const Matrix4x4 m = Unbox<Matrix4x4>(value);
    for (int32_t column = 0; column < 4; ++column)
        writer->Write<Vector4>(m.GetColumn(column));
}
Ref<Object> SaveKitMatrix4x4Serializer::Read(Ref<SaveKitReader> reader)
{
    Matrix4x4 m{};
    for (int32_t column = 0; column < 4; ++column)
        m.SetColumn(column, reader->Read<Vector4>());
    return Box(m);
}
SaveKitBoneWeightSerializer::SaveKitBoneWeightSerializer() : SaveKitTypeSerializer(TypeOps::Of<BoneWeight>()) { typeCode = 33; }
void SaveKitBoneWeightSerializer::Write(Ref<Object> value, Ref<SaveKitWriter> writer)
{
    const BoneWeight w = Unbox<BoneWeight>(value);
    for (int32_t index : {w.get_boneIndex0(), w.get_boneIndex1(), w.get_boneIndex2(), w.get_boneIndex3()})
        writer->Write<int32_t>(index);
    for (float weight : {w.get_weight0(), w.get_weight1(), w.get_weight2(), w.get_weight3()})
        writer->Write<float>(weight);
}
Ref<Object> SaveKitBoneWeightSerializer::Read(Ref<SaveKitReader> reader)
{
    Ref<System::IO::BinaryReader> in = reader->binaryReader;
    BoneWeight w{};
    w.set_boneIndex0(in->ReadInt32());
    w.set_boneIndex1(in->ReadInt32());
    w.set_boneIndex2(in->ReadInt32());
    w.set_boneIndex3(in->ReadInt32());
    w.set_weight0(F(reader));
    w.set_weight1(F(reader));
    w.set_weight2(F(reader));
    w.set_weight3(F(reader));
    return Box(w);
}

SaveKitGradientAlphaKeySerializer::SaveKitGradientAlphaKeySerializer() : SaveKitTypeSerializer(TypeOps::Of<GradientAlphaKey>()) {}
void SaveKitGradientAlphaKeySerializer::Write(Ref<Object> value, Ref<SaveKitWriter> writer)
{
    const GradientAlphaKey k = Unbox<GradientAlphaKey>(value);
    writer->Write<float>(k.keyAlpha);
    writer->Write<float>(k.keyTime);
}
Ref<Object> SaveKitGradientAlphaKeySerializer::Read(Ref<SaveKitReader> reader)
{
    const auto f = Floats<2>(reader);
    return Box(GradientAlphaKey(f[0], f[1]));
}

SaveKitGradientColorKeySerializer::SaveKitGradientColorKeySerializer() : SaveKitTypeSerializer(TypeOps::Of<GradientColorKey>()) {}
void SaveKitGradientColorKeySerializer::Write(Ref<Object> value, Ref<SaveKitWriter> writer)
{
    const GradientColorKey k = Unbox<GradientColorKey>(value);
    writer->Write<Color>(k.keyColor);
    writer->Write<float>(k.keyTime);
}
Ref<Object> SaveKitGradientColorKeySerializer::Read(Ref<SaveKitReader> reader)
{
    const Color color = reader->Read<Color>();
    return Box(GradientColorKey(color, F(reader)));
}
} // namespace savekit
