// The writer's and reader's untyped bodies: collections whose element types are known only
// at run time, walked and filled through their element classes.
#include <cstring>
#include <string>

#include "api/logging/Debug.h"
#include "cilnat/System/IO/BinaryStreams.h"
#include "cilnat/System/MultiArray.h"
#include "cilnat/System/Reflection.h"
#include "savekit/SaveKitText.h"
#include "savekit/format/SaveKitFormatException.h"
#include "savekit/io/SaveKitReader.h"
#include "savekit/io/SaveKitReaderTyped.h"
#include "savekit/io/SaveKitWriter.h"
#include "savekit/io/SaveKitWriterTyped.h"
#include "savekit/reflection/SaveKitErasedTypes.h"

namespace savekit
{
using cilnat::ClassInfo;
using System::Object;
using System::String;
namespace G = System::Collections::Generic;

namespace
{
size_t SlotSize(const ClassInfo* klass) { return klass->isValueType ? size_t(klass->valueSize) : sizeof(Object*); }

Ref<Object> ElementAt(const uint8_t* slot, ClassInfo* klass)
{
    if (klass->isValueType)
        return Ref<Object>::FromObject(cilnat::BoxValue(klass, slot));
    return Ref<Object>::FromObject(*reinterpret_cast<Object* const*>(slot));
}

void StoreElement(uint8_t* slot, ClassInfo* klass, Ref<Object> item)
{
    erased::CheckElement(item, klass);
    if (klass->isValueType)
        std::memcpy(slot, erased::BoxedData(item), size_t(klass->valueSize));
    else
        *reinterpret_cast<Object**>(slot) = item.Get();
}

// The element class of a collection of the given generic definition; InvalidCastException
// for any other object.
ClassInfo* GenericArgument(Ref<Object> collection, ClassInfo* definition, size_t index)
{
    ClassInfo* klass = collection->GetClass();
    if (klass->genericDefinition != definition)
        cilnat::RaiseInvalidCast(klass, definition);
    return klass->genericArguments.at(index);
}

void LogNoCollection(const ClassInfo* klass)
{
    TolvaEngine::Debug::LogError(
        String::New(std::string(text::kNoErasedCollectionOpen) + System::TypeOps::FullName(klass) + text::kNoErasedCollectionClose));
}

void LogNoSerializer(const char* form)
{
    TolvaEngine::Debug::LogError(String::New(std::string(text::kNoUntypedSerializerOpen) + form + text::kNoReadSerializerClose));
}
} // namespace

void SaveKitWriter::WriteArrayUntyped(Ref<System::Array> array, Ref<SaveKitTypeSerializer> serializer)
{
    WriteBody([&](Ref<SaveKitWriter> w) {
        const int32_t rank = cilnat::ArrayRank(array.Get());
        w->binaryWriter->Write(rank);
        for (int32_t d = 0; d < rank; ++d)
            w->binaryWriter->Write(cilnat::ArrayLength(array.Get(), d) - 1);
        ClassInfo* element = array->ElementClass();
        const size_t size = SlotSize(element);
        for (int32_t i = 0; i < array->Length(); ++i)
            w->WriteValue(ElementAt(array->Data() + size_t(i) * size, element), serializer);
    });
}

void SaveKitWriter::WriteListUntyped(Ref<Object> list, Ref<SaveKitTypeSerializer> serializer)
{
    ClassInfo* element = GenericArgument(list, cilnat::ClassSlot<G::ListBase>(), 0);
    G::ListBase* items = static_cast<G::ListBase*>(list.Get());
    const size_t size = SlotSize(element);
    WriteBody([&](Ref<SaveKitWriter> w) {
        w->binaryWriter->Write(uint8_t(0));
        w->binaryWriter->Write(items->Count());
        for (int32_t i = 0; i < items->Count(); ++i)
            w->WriteValue(ElementAt(items->_items->Data() + size_t(i) * size, element), serializer);
    });
}

void SaveKitWriter::WriteDictionaryUntyped(Ref<Object> dictionary, Ref<SaveKitTypeSerializer> keySerializer,
                                           Ref<SaveKitTypeSerializer> valueSerializer)
{
    ClassInfo* keyClass = GenericArgument(dictionary, cilnat::ClassSlot<G::DictionaryBase>(), 0);
    ClassInfo* valueClass = GenericArgument(dictionary, cilnat::ClassSlot<G::DictionaryBase>(), 1);
    bool known = false;
    erased::WithKeyType(keyClass, [&](auto key) {
        erased::WithValueType(valueClass, [&](auto value) {
            using D = G::Dictionary<typename decltype(key)::type, typename decltype(value)::type>;
            known = true;
            D* entries = static_cast<D*>(dictionary.Get());
            WriteBody([&](Ref<SaveKitWriter> w) {
                w->binaryWriter->Write(uint8_t(0));
                w->binaryWriter->Write(uint8_t(0));
                w->binaryWriter->Write(entries->Count());
                for (const auto entry : *entries)
                {
                    w->WriteValue(erased::ToObject(entry.Key, keyClass), keySerializer);
                    w->WriteValue(erased::ToObject(entry.Value, valueClass), valueSerializer);
                }
            });
        });
    });
    if (!known)
    {
        // Nothing can be written for it: the record that holds it is dropped as a whole.
        LogNoCollection(dictionary->GetClass());
        recordFailed = true;
    }
}

Ref<System::Array> SaveKitReader::ReadArrayUntyped(Ref<SaveKitTypeSerializer> serializer)
{
    if (serializer.Get() == nullptr)
    {
        LogNoSerializer("array");
        return nullptr;
    }
    return Decrypting([&](Ref<SaveKitReader> r) {
        const int32_t rank = r->binaryReader->ReadInt32();
        if (rank < 1 || rank > 3)
        {
            r->storage->SetPosition(r->storage->GetPosition() - 4);
            r->RaiseBadField("array rank");
        }
        int32_t lengths[3];
        r->ReadLengths(lengths, rank);
        ClassInfo* element = serializer->type->m_Impl;
        Ref<System::Array> array = rank == 1 ? System::Array::New(element, lengths[0]) : cilnat::NewMultiArray(element, lengths, rank);
        const size_t size = SlotSize(element);
        for (int32_t i = 0; i < array->Length(); ++i)
            StoreElement(array->Data() + size_t(i) * size, element, r->ReadValue(serializer));
        return array;
    });
}

Ref<Object> SaveKitReader::ReadListUntyped(Ref<SaveKitTypeSerializer> serializer)
{
    if (serializer.Get() == nullptr)
    {
        LogNoSerializer("list");
        return nullptr;
    }
    return Decrypting([&](Ref<SaveKitReader> r) {
        ClassInfo* element = serializer->type->m_Impl;
        Ref<G::ListBase> list =
            cilnat::NewObjectOfClass<G::ListBase>(cilnat::GenericInstance(cilnat::ClassSlot<G::ListBase>(), {element}));
        r->binaryReader->ReadByte();
        const int32_t count = r->ReadCount("collection count");
        for (int32_t i = 0; i < count; ++i)
        {
            Ref<Object> item = r->ReadValue(serializer);
            StoreElement(list->AddSlot(element), element, item);
        }
        return Ref<Object>(list);
    });
}

Ref<Object> SaveKitReader::ReadDictionaryUntyped(Ref<SaveKitTypeSerializer> keySerializer, Ref<SaveKitTypeSerializer> valueSerializer)
{
    if (keySerializer.Get() == nullptr || valueSerializer.Get() == nullptr)
    {
        LogNoSerializer("dictionary");
        return nullptr;
    }
    return Decrypting([&](Ref<SaveKitReader> r) {
        ClassInfo* keyClass = keySerializer->type->m_Impl;
        ClassInfo* valueClass = valueSerializer->type->m_Impl;
        r->binaryReader->ReadByte();
        r->binaryReader->ReadByte();
        const int32_t count = r->ReadCount("dictionary count");
        Ref<Object> made;
        erased::WithKeyType(keyClass, [&](auto key) {
            erased::WithValueType(valueClass, [&](auto value) {
                using K = typename decltype(key)::type;
                using V = typename decltype(value)::type;
                Ref<G::Dictionary<K, V>> dictionary = erased::NewDictionary<K, V>(keyClass, valueClass);
                for (int32_t i = 0; i < count; ++i)
                {
                    K k = erased::FromObject<K>(r->ReadValue(keySerializer), keyClass);
                    dictionary->Add(k, erased::FromObject<V>(r->ReadValue(valueSerializer), valueClass));
                }
                made = dictionary;
            });
        });
        if (made.Get() == nullptr)
        {
            // Read through, so the stream stands after the body, and dropped.
            LogNoCollection(cilnat::GenericInstance(cilnat::ClassSlot<G::DictionaryBase>(), {keyClass, valueClass}));
            for (int32_t i = 0; i < count; ++i)
            {
                r->ReadValue(keySerializer);
                r->ReadValue(valueSerializer);
            }
        }
        return made;
    });
}
} // namespace savekit
