#pragma once
// The typed writes of SaveKitWriter. A tag form checks every serializer it needs before it
// writes, and a value found unwritable while the body is written takes the whole record
// back out: a record is written complete or not at all.
#include <string>

#include "api/logging/Debug.h"
#include "cilnat/System/IO/BinaryStreams.h"
#include "cilnat/Using.h"
#include "savekit/SaveKitText.h"
#include "savekit/io/SaveKitTypedForms.h"
#include "savekit/io/SaveKitWriter.h"

namespace savekit
{
namespace typed
{
template<class E>
void WriteElement(Ref<SaveKitWriter> writer, const E& element, const Ref<SaveKitTypeSerializer>& serializer, bool direct)
{
    if constexpr (!std::is_void_v<typename DirectSerializer<E>::type>)
        if (direct)
        {
            writer->binaryWriter->Write(element);
            return;
        }
    writer->WriteValue(ToObject(element), serializer);
}
} // namespace typed

template<class F>
void SaveKitWriter::WriteBody(F body)
{
    if (!settings->encrypt)
        body(Ref<SaveKitWriter>(this));
    else
        WriteSealed(body);
}

template<class F>
void SaveKitWriter::WriteSealed(F body)
{
    Ref<SaveKitWriter> memory = CreateMemoryWriter();
    cilnat::Using(memory, [&] {
        body(memory);
        if (memory->recordFailed)
            recordFailed = true;
        Ref<Bytes> bytes = EncryptRecord(memory, settings->encryptionPassword);
        binaryWriter->Write(bytes->Length());
        binaryWriter->Write(bytes);
    });
}

template<class T>
void SaveKitWriter::Write(const T& value, Ref<SaveKitTypeSerializer> serializer)
{
    using Form = typed::Form<T>;
    using E = typename Form::Element;
    const bool direct = typed::IsDirect<E>(serializer);
    WriteBody([&](Ref<SaveKitWriter> w) {
        if constexpr (Form::code == format::kSingle)
            w->WriteValue(typed::ToObject(value), serializer);
        else if constexpr (Form::code == format::kArray && requires { Form::rank; })
        {
            // Rank, the upper bounds, then the elements with the first index outermost.
            w->binaryWriter->Write(int32_t(Form::rank));
            for (int32_t d = 0; d < Form::rank; ++d)
                w->binaryWriter->Write(value->GetLength(d) - 1);
            for (const auto& element : *value)
                typed::WriteElement<E>(w, element, serializer, direct);
        }
        else if constexpr (Form::code == format::kArray)
        {
            w->binaryWriter->Write(value->Length());
            for (const auto& element : *value)
                typed::WriteElement<E>(w, element, serializer, direct);
        }
        else if constexpr (Form::code == format::kStack)
        {
            w->binaryWriter->Write(uint8_t(0));
            w->binaryWriter->Write(value->Count());
            for (int32_t i = value->Count() - 1; i >= 0; --i)   // bottom first
                typed::WriteElement<E>(w, value->At(i), serializer, direct);
        }
        else if constexpr (Form::code == format::kQueue)
        {
            w->binaryWriter->Write(uint8_t(0));
            w->binaryWriter->Write(value->Count());
            value->ForEach([&](const E& element) { typed::WriteElement<E>(w, element, serializer, direct); });
        }
        else
        {
            static_assert(Form::code != format::kDictionary, "a dictionary takes a key and a value serializer");
            w->binaryWriter->Write(uint8_t(0));
            w->binaryWriter->Write(value->Count());
            for (const auto& element : *value)
                typed::WriteElement<E>(w, element, serializer, direct);
        }
    });
}

template<class K, class V>
void SaveKitWriter::Write(const Ref<System::Collections::Generic::Dictionary<K, V>>& value, Ref<SaveKitTypeSerializer> keySerializer,
                          Ref<SaveKitTypeSerializer> valueSerializer)
{
    const bool directKeys = typed::IsDirect<K>(keySerializer);
    const bool directValues = typed::IsDirect<V>(valueSerializer);
    WriteBody([&](Ref<SaveKitWriter> w) {
        w->binaryWriter->Write(uint8_t(0));
        w->binaryWriter->Write(uint8_t(0));
        w->binaryWriter->Write(value->Count());
        for (const auto& entry : *value)
        {
            typed::WriteElement<K>(w, entry.Key, keySerializer, directKeys);
            typed::WriteElement<V>(w, entry.Value, valueSerializer, directValues);
        }
    });
}

template<class T>
void SaveKitWriter::WriteEncrypted(const T& value, Ref<SaveKitTypeSerializer> serializer)
{
    WriteSealed([&](Ref<SaveKitWriter> memory) { memory->Write<T>(value, serializer); });
}

template<class K, class V>
void SaveKitWriter::WriteEncrypted(const Ref<System::Collections::Generic::Dictionary<K, V>>& value, Ref<SaveKitTypeSerializer> keySerializer,
                                   Ref<SaveKitTypeSerializer> valueSerializer)
{
    WriteSealed([&](Ref<SaveKitWriter> memory) { memory->Write<K, V>(value, keySerializer, valueSerializer); });
}

template<class T>
void SaveKitWriter::Write(const T& value)
{
    using Form = typed::Form<T>;
    if constexpr (Form::code == format::kDictionary)
        Write(value, typed::DeclaredSerializer<typename Form::Key>(), typed::DeclaredSerializer<typename Form::Element>());
    else
        Write(value, typed::ElementSerializer(value));
}

template<class T>
void SaveKitWriter::Write(const T& value, Ref<System::String> tag, Ref<SaveKitTypeSerializer> serializer)
{
    static_assert(typed::Form<T>::code != format::kDictionary, "a dictionary record is written by its tag form");
    if (!WriteRecord(tag, typed::Form<T>::code, serializer, nullptr))
        return;
    Write(value, serializer);
    FinishRecord(tag);
}

template<class T>
void SaveKitWriter::Write(const T& value, Ref<System::String> tag)
{
    using Form = typed::Form<T>;
    if constexpr (Form::code == format::kDictionary)
    {
        Ref<SaveKitTypeSerializer> keySerializer = typed::DeclaredSerializer<typename Form::Key>();
        Ref<SaveKitTypeSerializer> valueSerializer = typed::DeclaredSerializer<typename Form::Element>();
        if (keySerializer.Get() == nullptr || valueSerializer.Get() == nullptr)
        {
            // Without both no readable record can be written; the stored one stays.
            if (keySerializer.Get() == nullptr)
                ReportMissingSerializer(text::kNoSerializerOpen, typed::DeclaredType<typename Form::Key>(), text::kNoSerializerClose);
            if (valueSerializer.Get() == nullptr)
                ReportMissingSerializer(text::kNoSerializerOpen, typed::DeclaredType<typename Form::Element>(), text::kNoSerializerClose);
            recordFailed = false;
            return;
        }
        WriteRecord(tag, Form::code, valueSerializer, keySerializer);
        Write(value, keySerializer, valueSerializer);
        FinishRecord(tag);
    }
    else
    {
        Ref<System::Type> elementType = typed::ElementType(value);
        Ref<SaveKitTypeSerializer> serializer = SaveKitTypeRegistry::GetType(elementType);
        if (serializer.Get() == nullptr)
        {
            ReportMissingSerializer(text::kNoSerializerOpen, elementType, text::kNoSerializerClose);
            recordFailed = false;
            return;
        }
        Write(value, tag, serializer);
    }
}

template<class T>
void SaveKitWriter::WriteBlock(const T& value)
{
    const int32_t start = BeginBlock();
    Write(value);
    EndBlock(start);
}
} // namespace savekit
