#include "savekit/serializers/SaveKitEngineValueSerializers.h"

#include "api/math/Bounds.h"
#include "api/math/Color.h"
#include "api/math/Matrix4x4.h"
#include "api/math/Quaternion.h"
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
} // namespace

SaveKitVector2Serializer::SaveKitVector2Serializer() : SaveKitTypeSerializer(TypeOps::Of<Vector2>()) { typeCode = 10; }
void SaveKitVector2Serializer::Write(Ref<Object> value, Ref<SaveKitWriter> writer)
{
    const Vector2 v = Unbox<Vector2>(value);
    WriteFloats(writer, {v.x, v.y});
}
Ref<Object> SaveKitVector2Serializer::Read(Ref<SaveKitReader> reader)
{
    const float x = F(reader);
    return Box(Vector2(x, F(reader)));
}

SaveKitVector3Serializer::SaveKitVector3Serializer() : SaveKitTypeSerializer(TypeOps::Of<Vector3>()) { typeCode = 11; }
void SaveKitVector3Serializer::Write(Ref<Object> value, Ref<SaveKitWriter> writer)
{
    const Vector3 v = Unbox<Vector3>(value);
    WriteFloats(writer, {v.x, v.y, v.z});
}
Ref<Object> SaveKitVector3Serializer::Read(Ref<SaveKitReader> reader)
{
    const float x = F(reader);
    const float y = F(reader);
    return Box(Vector3(x, y, F(reader)));
}

SaveKitVector4Serializer::SaveKitVector4Serializer() : SaveKitTypeSerializer(TypeOps::Of<Vector4>()) { typeCode = 12; }
void SaveKitVector4Serializer::Write(Ref<Object> value, Ref<SaveKitWriter> writer)
{
    const Vector4 v = Unbox<Vector4>(value);
    WriteFloats(writer, {v.x, v.y, v.z, v.w});
}
Ref<Object> SaveKitVector4Serializer::Read(Ref<SaveKitReader> reader)
{
    const float x = F(reader);
    const float y = F(reader);
    const float z = F(reader);
    return Box(Vector4(x, y, z, F(reader)));
}

SaveKitQuaternionSerializer::SaveKitQuaternionSerializer() : SaveKitTypeSerializer(TypeOps::Of<Quaternion>()) { typeCode = 14; }
void SaveKitQuaternionSerializer::Write(Ref<Object> value, Ref<SaveKitWriter> writer)
{
    const Quaternion q = Unbox<Quaternion>(value);
    WriteFloats(writer, {q.x, q.y, q.z, q.w});
}
Ref<Object> SaveKitQuaternionSerializer::Read(Ref<SaveKitReader> reader)
{
    const float x = F(reader);
    const float y = F(reader);
    const float z = F(reader);
    return Box(Quaternion(x, y, z, F(reader)));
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
    const float r = F(reader);
    const float g = F(reader);
    const float b = F(reader);
    return Box(Color(r, g, b, F(reader)));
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
} // namespace savekit
