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
// The distance in bytes between neighbouring elements in raw storage. Value types lie inline and
// references take one pointer, so element 3 starts at byte 12 for a four-byte value type and at
// byte 24 for references with eight-byte pointers.
size_t SlotSize(const ClassInfo* klass) { return klass->isValueType ? size_t(klass->valueSize) : sizeof(Object*); }

// Turns a raw slot into an object: a value type is boxed from the slot's bytes, while for a
// reference type the slot holds the object pointer itself, which may be null.
Ref<Object> ElementAt(const uint8_t* slot, ClassInfo* klass)
{
    if (klass->isValueType)
        return Ref<Object>::FromObject(cilnat::BoxValue(klass, slot));
    return Ref<Object>::FromObject(*reinterpret_cast<Object* const*>(slot));
}

// The counterpart of ElementAt. The slot is raw memory and the compiler cannot check what goes
// into it, so klass must be the element class of the storage that slot points into.
void StoreElement(uint8_t* slot, ClassInfo* klass, Ref<Object> item)
{
    // Has to come before the write: the copy below takes valueSize bytes from the box without
    // looking at its class, and the pointer store would accept any object.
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

// Reports a collection whose element, key or value type has no matching C++ form among the erased
// types. It only logs; the caller decides what becomes of the record or the result.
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
    // Inside the callback, output goes through w, the writer WriteBody hands over, and not through
    // this.
    WriteBody([&](Ref<SaveKitWriter> w) {
        const int32_t rank = cilnat::ArrayRank(array.Get());
        w->binaryWriter->Write(rank);
        // Each dimension is stored as its highest index, not its length. An array of 2 by 3 writes
        // rank 2, then 1 and 2, then its six elements; an empty dimension writes -1.
        for (int32_t d = 0; d < rank; ++d)
            w->binaryWriter->Write(cilnat::ArrayLength(array.Get(), d) - 1);
        ClassInfo* element = array->ElementClass();
        const size_t size = SlotSize(element);
        // Walks the flat storage, so one loop serves every rank. The index is widened before it is
        // multiplied, since the byte offset of a large array can exceed 32 bits.
        for (int32_t i = 0; i < array->Length(); ++i)
            w->WriteValue(ElementAt(array->Data() + size_t(i) * size, element), serializer);
    });
}

void SaveKitWriter::WriteListUntyped(Ref<Object> collection, Ref<SaveKitTypeSerializer> serializer)
{
    ClassInfo* klass = collection->GetClass();
    ClassInfo* definition = klass->genericDefinition;
    // A list can be written for any element class, because its backing array is reached through
    // ListBase and walked by slot size. The other collections need their real C++ type and go
    // through WithValueType below.
    if (definition == cilnat::ClassSlot<G::ListBase>())
    {
        ClassInfo* element = klass->genericArguments.at(0);
        G::ListBase* items = static_cast<G::ListBase*>(collection.Get());
        const size_t size = SlotSize(element);
        WriteBody([&](Ref<SaveKitWriter> w) {
            w->binaryWriter->Write(uint8_t(0));
            w->binaryWriter->Write(items->Count());
            for (int32_t i = 0; i < items->Count(); ++i)
                w->WriteValue(ElementAt(items->_items->Data() + size_t(i) * size, element), serializer);
        });
        return;
    }
    // Raised before WriteBody is entered, so an object of the wrong kind leaves no partly written
    // body.
    if (definition != cilnat::ClassSlot<G::HashSetBase>() && definition != cilnat::ClassSlot<G::QueueBase>()
        && definition != cilnat::ClassSlot<G::StackBase>())
        cilnat::RaiseInvalidCast(klass, cilnat::ClassSlot<G::ListBase>());
    ClassInfo* element = klass->genericArguments.at(0);
    // The same body as a list's: a set in its enumeration order, a queue from its head, a
    // stack from its bottom, so that pushing the stored elements in turn rebuilds it.
    const bool known = erased::WithValueType(element, [&](auto tag) {
        using T = typename decltype(tag)::type;
        // WriteBody is called inside the typed callback, so an element type that WithValueType
        // does not know writes nothing at all, not even the leading byte.
        WriteBody([&](Ref<SaveKitWriter> w) {
            auto write = [&](const T& item) { w->WriteValue(erased::ToObject(item, element), serializer); };
            w->binaryWriter->Write(uint8_t(0));
            if (definition == cilnat::ClassSlot<G::HashSetBase>())
            {
                auto* set = static_cast<G::HashSet<T>*>(collection.Get());
                w->binaryWriter->Write(set->Count());
                for (const T& item : *set)
                    write(item);
            }
            else if (definition == cilnat::ClassSlot<G::QueueBase>())
            {
                auto* queue = static_cast<G::Queue<T>*>(collection.Get());
                w->binaryWriter->Write(queue->Count());
                queue->ForEach(write);
            }
            else
            {
                auto* stack = static_cast<G::Stack<T>*>(collection.Get());
                w->binaryWriter->Write(stack->Count());
                // At(0) is the top of the stack, so the loop counts down. After pushing 1, 2 and
                // 3, the values are written as 1, 2, 3, and a reader that pushes them in that
                // order has 3 on top again.
                for (int32_t i = stack->Count() - 1; i >= 0; --i)
                    write(stack->At(i));
            }
        });
    });
    // The failure is recorded on this writer, as no w exists when the callback never ran.
    if (!known)
    {
        LogNoCollection(klass);
        recordFailed = true;
    }
}

void SaveKitWriter::WriteDictionaryUntyped(Ref<Object> dictionary, Ref<SaveKitTypeSerializer> keySerializer,
                                           Ref<SaveKitTypeSerializer> valueSerializer)
{
    // Both lookups also check that the object is a dictionary, and raise InvalidCastException
    // before anything is written.
    ClassInfo* keyClass = GenericArgument(dictionary, cilnat::ClassSlot<G::DictionaryBase>(), 0);
    ClassInfo* valueClass = GenericArgument(dictionary, cilnat::ClassSlot<G::DictionaryBase>(), 1);
    // Set in the inner callback, so it becomes true only if the key type and the value type are
    // both known. One unknown type is enough to fail the record.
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
                // Each key is written directly before its value, the order in which
                // ReadDictionaryUntyped takes them back.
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
    // Tested ahead of Decrypting because the element class is taken from the serializer; without
    // one there is nothing to build an array of. The body is left unread.
    if (serializer.Get() == nullptr)
    {
        LogNoSerializer("array");
        return nullptr;
    }
    return Decrypting([&](Ref<SaveKitReader> r) {
        const int32_t rank = r->binaryReader->ReadInt32();
        // Must precede ReadLengths, since lengths has room for three entries only.
        if (rank < 1 || rank > 3)
        {
            // Steps back over the four bytes of the rank just read, so that the stream stands at
            // the start of the bad field when the error is raised.
            r->storage->SetPosition(r->storage->GetPosition() - 4);
            r->RaiseBadField("array rank");
        }
        int32_t lengths[3];
        r->ReadLengths(lengths, rank);
        // The element class comes from the serializer, not from the stream, so the caller's choice
        // of serializer fixes the type of the array.
        ClassInfo* element = serializer->type->m_Impl;
        Ref<System::Array> array = rank == 1 ? System::Array::New(element, lengths[0]) : cilnat::NewMultiArray(element, lengths, rank);
        const size_t size = SlotSize(element);
        // Length() covers all dimensions together, 6 for an array of 2 by 3, and the slots are
        // filled in the flat order WriteArrayUntyped writes them in.
        for (int32_t i = 0; i < array->Length(); ++i)
            StoreElement(array->Data() + size_t(i) * size, element, r->ReadValue(serializer));
        return array;
    });
}

Ref<Object> SaveKitReader::ReadListUntyped(Ref<SaveKitTypeSerializer> serializer) { return ReadListUntyped(serializer, format::kList); }

// Recognises the list, set and queue codes; any other code builds a stack, so callers must pass
// one of the four collection codes.
Ref<Object> SaveKitReader::ReadListUntyped(Ref<SaveKitTypeSerializer> serializer, uint8_t collectionCode)
{
    if (serializer.Get() == nullptr)
    {
        LogNoSerializer("list");
        return nullptr;
    }
    return Decrypting([&](Ref<SaveKitReader> r) {
        ClassInfo* element = serializer->type->m_Impl;
        r->binaryReader->ReadByte();
        const int32_t count = r->ReadCount("collection count");
        if (collectionCode == format::kList)
        {
            Ref<G::ListBase> list =
                cilnat::NewObjectOfClass<G::ListBase>(cilnat::GenericInstance(cilnat::ClassSlot<G::ListBase>(), {element}));
            for (int32_t i = 0; i < count; ++i)
            {
                // The value is read before a slot is added. A failed read then leaves no unfilled
                // element behind, and the raw slot pointer is not held while a serializer runs.
                Ref<Object> item = r->ReadValue(serializer);
                StoreElement(list->AddSlot(element), element, item);
            }
            return Ref<Object>(list);
        }
        // A set, a queue or a stack of the element's class, filled as its typed read fills it.
        Ref<Object> made;
        // Chooses T, the C++ type the elements are held as, from the run-time class. The class is
        // still passed along with it, because the new collection and the conversion of each
        // element need it too.
        const bool known = erased::WithValueType(element, [&](auto tag) {
            using T = typename decltype(tag)::type;
            // One fill loop for three containers: the template arguments name the container and
            // its base, and add supplies the call that differs. The arguments cannot be deduced,
            // which is why the calls below spell out operator().
            auto fill = [&]<template<class> class C, class Base>(auto add) {
                Ref<C<T>> collection = erased::NewCollection<C, Base, T>(element);
                for (int32_t i = 0; i < count; ++i)
                    add(collection, erased::FromObject<T>(r->ReadValue(serializer), element));
                made = Ref<Object>(collection);
            };
            if (collectionCode == format::kHashSet)
                fill.template operator()<G::HashSet, G::HashSetBase>([](auto& c, const T& v) { c->Add(v); });
            else if (collectionCode == format::kQueue)
                fill.template operator()<G::Queue, G::QueueBase>([](auto& c, const T& v) { c->Enqueue(v); });
            else
                fill.template operator()<G::Stack, G::StackBase>([](auto& c, const T& v) { c->Push(v); });
        });
        // The count has already been consumed, so the values must follow. In an encrypted body,
        // leaving them unread would also make Decrypting raise the wrong-password error.
        if (!known)
        {
            // Read through and dropped, as a dictionary of types the kit cannot hold.
            for (int32_t i = 0; i < count; ++i)
                r->ReadValue(serializer);
            LogNoCollection(element);
        }
        // Still null if the element type was unknown, so the caller gets null after a logged error
        // and not an exception.
        return made;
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
                // Created only once both types are resolved, which lets the null test on made
                // below tell whether either lookup failed.
                Ref<G::Dictionary<K, V>> dictionary = erased::NewDictionary<K, V>(keyClass, valueClass);
                for (int32_t i = 0; i < count; ++i)
                {
                    // Read in its own statement so that the key leaves the stream before the
                    // value.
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
            // Keys and values alternate just as in the typed loop; each must be read with its own
            // serializer to advance by the right number of bytes.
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
