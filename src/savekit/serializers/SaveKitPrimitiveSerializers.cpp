#include "savekit/serializers/SaveKitPrimitiveSerializers.h"

#include <cstring>

#include "cilnat/System/Decimal.h"
#include "cilnat/System/IO/BinaryStreams.h"
#include "cilnat/System/Reflection.h"
#include "savekit/io/SaveKitReader.h"
#include "savekit/io/SaveKitWriter.h"
#include "savekit/io/SaveKitWriterTyped.h"

namespace savekit
{
using cilnat::Box;
using cilnat::Unbox;
using System::Object;
using System::TypeOps;

// One serializer per primitive: the constructor names the type and the old code, Write and
// Read go straight to the binary streams.
#define SAVEKIT_PRIMITIVE(Name, V, Code, ReadCall)                                                 \
    Name::Name() : SaveKitTypeSerializer(TypeOps::Of<V>()) { typeCode = Code; }                   \
    void Name::Write(Ref<Object> value, Ref<SaveKitWriter> writer) { writer->binaryWriter->Write(Unbox<V>(value)); } \
    Ref<Object> Name::Read(Ref<SaveKitReader> reader) { return Box<V>(reader->binaryReader->ReadCall()); }

SAVEKIT_PRIMITIVE(SaveKitBoolSerializer, bool, 9, ReadBoolean)
SAVEKIT_PRIMITIVE(SaveKitByteSerializer, uint8_t, 0, ReadByte)
SAVEKIT_PRIMITIVE(SaveKitSByteSerializer, int8_t, 32, ReadSByte)
SAVEKIT_PRIMITIVE(SaveKitCharSerializer, char16_t, 19, ReadChar)
SAVEKIT_PRIMITIVE(SaveKitShortSerializer, int16_t, 4, ReadInt16)
SAVEKIT_PRIMITIVE(SaveKitUShortSerializer, uint16_t, 5, ReadUInt16)
SAVEKIT_PRIMITIVE(SaveKitIntSerializer, int32_t, 2, ReadInt32)
SAVEKIT_PRIMITIVE(SaveKitUIntSerializer, uint32_t, 3, ReadUInt32)
SAVEKIT_PRIMITIVE(SaveKitLongSerializer, int64_t, 7, ReadInt64)
SAVEKIT_PRIMITIVE(SaveKitULongSerializer, uint64_t, 20, ReadUInt64)
SAVEKIT_PRIMITIVE(SaveKitFloatSerializer, float, 6, ReadSingle)
SAVEKIT_PRIMITIVE(SaveKitDoubleSerializer, double, 8, ReadDouble)

SaveKitDecimalSerializer::SaveKitDecimalSerializer() : SaveKitTypeSerializer(TypeOps::Of<System::Decimal>()) { typeCode = 34; }
void SaveKitDecimalSerializer::Write(Ref<Object> value, Ref<SaveKitWriter> writer)
{
    const System::Decimal d = Unbox<System::Decimal>(value);
    writer->binaryWriter->WriteDecimal(d.Lo(), d.Mid(), d.Hi(), d.Flags());
}
Ref<Object> SaveKitDecimalSerializer::Read(Ref<SaveKitReader> reader)
{
    int32_t words[4];
    reader->binaryReader->ReadDecimal(words);
    return Box(System::Decimal::FromBits(words[0], words[1], words[2], words[3]));
}

SaveKitStringSerializer::SaveKitStringSerializer() : SaveKitTypeSerializer(TypeOps::Of<System::String>()) { typeCode = 1; }
void SaveKitStringSerializer::Write(Ref<Object> value, Ref<SaveKitWriter> writer)
{
    writer->binaryWriter->Write(cilnat::Cast<System::String>(value));
}
Ref<Object> SaveKitStringSerializer::Read(Ref<SaveKitReader> reader) { return reader->ReadText(); }

SaveKitEnumSerializer::SaveKitEnumSerializer() : SaveKitTypeSerializer(TypeOps::GetType(System::String::New("System.Enum")))
{
    typeCode = 32;
}
void SaveKitEnumSerializer::Write(Ref<Object> value, Ref<SaveKitWriter> writer)
{
    // Only 32-bit values: an Int32 or an enumeration over one.
    cilnat::ClassInfo* klass = value->GetClass();
    if (klass != cilnat::ClassOf<int32_t>() && !(klass->isEnum && klass->valueSize == 4))
        cilnat::RaiseInvalidCast(klass, cilnat::ClassOf<int32_t>());
    int32_t raw;
    std::memcpy(&raw, reinterpret_cast<const char*>(value.Get()) + 16, 4);
    writer->binaryWriter->Write(raw);
}
Ref<Object> SaveKitEnumSerializer::Read(Ref<SaveKitReader> reader) { return Box<int32_t>(reader->binaryReader->ReadInt32()); }

SaveKitDateTimeSerializer::SaveKitDateTimeSerializer() : SaveKitTypeSerializer(TypeOps::Of<System::DateTime>()) {}
void SaveKitDateTimeSerializer::Write(Ref<Object> value, Ref<SaveKitWriter> writer)
{
    writer->Write<int64_t>(Unbox<System::DateTime>(value).Ticks());
}
Ref<Object> SaveKitDateTimeSerializer::Read(Ref<SaveKitReader> reader)
{
    return Box(System::DateTime::FromTicks(reader->binaryReader->ReadInt64()));
}
} // namespace savekit
