#include "savekit/serializers/SaveKitComponentSerializers.h"

#include "api/math/Quaternion.h"
#include "api/math/Vector3.h"
#include "api/transforms/Transform.h"
#include "cilnat/System/IO/BinaryStreams.h"
#include "cilnat/System/Reflection.h"
#include "savekit/io/SaveKitReader.h"
#include "savekit/io/SaveKitReaderTyped.h"
#include "savekit/io/SaveKitWriter.h"
#include "savekit/io/SaveKitWriterTyped.h"

namespace savekit
{
using System::Object;
using namespace TolvaEngine;

SaveKitTransformSerializer::SaveKitTransformSerializer() : SaveKitTypeSerializer(System::TypeOps::Of<Transform>()) { typeCode = 16; }

void SaveKitTransformSerializer::Write(Ref<Object> value, Ref<SaveKitWriter> writer)
{
    Ref<Transform> transform = cilnat::Cast<Transform>(value);
    writer->binaryWriter->Write(uint8_t(4));
    writer->Write<Vector3>(transform->get_localPosition());
    writer->Write<Quaternion>(transform->get_localRotation());
    writer->Write<Vector3>(transform->get_localScale());
    writer->binaryWriter->Write(transform->get_gameObject()->get_tag());
}

void SaveKitTransformSerializer::ReadInto(Ref<SaveKitReader> reader, Ref<Object> target)
{
    Ref<Transform> transform = cilnat::Cast<Transform>(target);
    const int32_t count = reader->binaryReader->ReadByte();
    for (int32_t step = 0; step < count; ++step)
    {
        switch (step)
        {
        case 0:
            transform->set_localPosition(reader->Read<Vector3>());
            break;
        case 1:
            transform->set_localRotation(reader->Read<Quaternion>());
            break;
        case 2:
            transform->set_localScale(reader->Read<Vector3>());
            break;
        case 3:
            transform->get_gameObject()->set_tag(reader->ReadText());
            break;
        default:
            return;   // later properties: the reader finds the next record by its length
        }
    }
}
} // namespace savekit
