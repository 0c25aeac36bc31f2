#pragma once
// JSONWrite: the transfer back end that turns engine values into JSON text. A value's
// transfer routine names its fields in order; each named transfer adds one member to the
// value being written (members are never looked up or replaced, so a name written twice
// appears twice), and OutputToString prints the document, compact or indented.
//
// Only the sources include the JSON library: the document is opaque here.
#include <cstdint>
#include <memory>

#include "scriptdata/json/JSONRead.h"

class JSONWrite : public TransferBase
{
public:
    static constexpr bool kIsWriting = true;

    // name is kept for the caller and not consulted.
    explicit JSONWrite(uint32_t flags = 0, const char* name = nullptr);
    ~JSONWrite();
    JSONWrite(const JSONWrite&) = delete;
    JSONWrite& operator=(const JSONWrite&) = delete;

    const core::string& GetName() const { return m_Name; }

    // Prints the root: compact (no whitespace), or indented by 4 spaces per level with one
    // member or element per line and a blank after each colon.
    void OutputToString(core::string& text, bool pretty = false) const;

    // Adds "serializedVersion" with the version as a decimal string to the current value.
    void SetVersion(int version);
    // Replaces the current value by a copy of the text.
    void SetStringValue(const char* text);

    template<class T>
    void Transfer(T& value, const char* name, uint32_t metaFlags = 0);
    template<class Container>
    void TransferArray(Container& array, const char* name, uint32_t metaFlags = 0) { Transfer(array, name, metaFlags); }
    template<class Container>
    void TransferSTLStyleArray(Container& container, bool, uint32_t);

    // A named transfer whose value body() writes into the new current value.
    template<class Body>
    void TransferNode(const char* name, uint32_t metaFlags, Body&& body);
    // Makes the current value an array; elements are then appended by transfers into it.
    void MakeCurrentArray();

private:
    struct Document;

    // Pushes the meta flags and opens a new empty object as the current value.
    void BeginValue(uint32_t metaFlags);
    // Moves the current value into its parent (under name when the parent is an object),
    // then pops the meta flags.
    void EndValue(const char* name);
    uint32_t TopMetaFlags() const { return m_MetaFlags.back(); }
    template<class T>
    void WriteInto(T& value);

    void WriteScalar(bool value);
    void WriteScalar(uint8_t value);
    void WriteScalar(int8_t value);
    void WriteScalar(char value);
    void WriteScalar(int16_t value);
    void WriteScalar(uint16_t value);
    void WriteScalar(int32_t value);
    void WriteScalar(uint32_t value);
    void WriteScalar(int64_t value);
    void WriteScalar(uint64_t value);
    void WriteScalar(float value);
    void WriteScalar(double value);
    void WriteText(const char* text, size_t length);

    dynamic_array<uint32_t> m_MetaFlags{kMemTempAlloc};
    core::string m_Name;
    std::unique_ptr<Document> m_Document;
};

template<class T>
void JSONWrite::WriteInto(T& value)
{
    if constexpr (std::is_arithmetic_v<T>)
        WriteScalar(value);
    else if constexpr (JSONForm<T>::kDefined)
        JSONForm<T>::Transfer(value, *this);
    else
        SerializeTraits<T>::Transfer(value, *this);
}

template<class Body>
void JSONWrite::TransferNode(const char* name, uint32_t metaFlags, Body&& body)
{
    if ((metaFlags & kJSONMetaSkippable) != 0 && (m_Flags & kJSONTransferSkipMarkedFields) != 0)
        return;
    BeginValue(metaFlags);
    body();
    EndValue(name);
}

template<class T>
void JSONWrite::Transfer(T& value, const char* name, uint32_t metaFlags)
{
    TransferNode(name, metaFlags, [&] { WriteInto(value); });
}

template<class Container>
void JSONWrite::TransferSTLStyleArray(Container& container, bool, uint32_t)
{
    if constexpr (json_detail::kIsJSONString<Container>)
        WriteText(container.c_str(), container.size());
    else
    {
        MakeCurrentArray();
        for (auto& element : container)
            Transfer(element, "data", 0);
    }
}
