/*
 * Converts between libplist's node trees and PropertyList values, and implements access to those
 * values. Parse loads a libplist tree, copies it through the recursive FromNode and frees it, so
 * the result holds no libplist memory. ToXML goes the other way through ToNode. Reading is all or
 * nothing: one refused node fails the whole list.
 */
#include "apple/PropertyList.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <plist/plist.h>

namespace
{
// The accessors return references, so these shared empty values stand in when the kind does not
// match.
const std::string kEmptyString;
const PropertyList::Array kEmptyArray;
const PropertyList::Dictionary kEmptyDictionary;

// Deeper trees are refused rather than walked: no file this system reads nests this far.
const int kMaxDepth = 128;

struct PlistDeleter
{
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
// plist_t is itself a void pointer, hence the holder of void. Freeing the root frees the whole
// tree, so child nodes are never put in a holder.
typedef std::unique_ptr<void, PlistDeleter> PlistHolder;

// Writes out only on success. The root has depth 0, so a node at depth 128 is still read and one
// at 129 fails the parse.
bool FromNode(plist_t node, int depth, PropertyList& out)
{
    if (node == nullptr || depth > kMaxDepth)
        return false;
    switch (plist_get_node_type(node))
    {
    case PLIST_BOOLEAN:
    {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        out = PropertyList::Boolean(value != 0);
        return true;
    }
    case PLIST_UINT:
    // A UID becomes a plain integer, so its separate type is not kept when the value is written
    // again.
    case PLIST_UID:
    {
        uint64_t value = 0;
        if (plist_get_node_type(node) == PLIST_UID)
            plist_get_uid_val(node, &value);
        else
            plist_get_uint_val(node, &value);
        // Negative integers are kept in two's complement.
        out = PropertyList::Integer(int64_t(value));
        return true;
    }
    case PLIST_REAL:
    {
        double value = 0;
        plist_get_real_val(node, &value);
        out = PropertyList::Real(value);
        return true;
    }
    case PLIST_STRING:
    {
        uint64_t length = 0;
        // This pointer refers to memory inside the node and must not be freed, unlike the copy
        // that plist_get_data_val makes below.
        const char* text = plist_get_string_ptr(node, &length);
        out = PropertyList::String(text != nullptr ? std::string(text, size_t(length)) : std::string());
        return true;
    }
    case PLIST_DATE:
    {
        int32_t seconds = 0, microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        out = PropertyList::Date(double(seconds) + double(microseconds) * 1e-6);
        return true;
    }
    case PLIST_DATA:
    {
        char* bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &bytes, &length);
        out = PropertyList::Data(bytes != nullptr ? std::string(bytes, size_t(length)) : std::string());
        free(bytes);
        return true;
    }
    case PLIST_ARRAY:
    {
        PropertyList::Array items;
        const uint32_t count = plist_array_get_size(node);
        items.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            PropertyList item;
            if (!FromNode(plist_array_get_item(node, i), depth + 1, item))
                return false;
            items.push_back(std::move(item));
        }
        out = PropertyList::MakeArray(std::move(items));
        return true;
    }
    case PLIST_DICT:
    {
        PropertyList::Dictionary entries;
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        bool ok = iterator != nullptr;
        while (ok)
        {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iterator, &key, &value);
            // A null key marks the end of the dictionary, so ok stays true and the entries read so
            // far are the full set.
            if (key == nullptr)
                break;
            PropertyList item;
            ok = FromNode(value, depth + 1, item);
            if (ok)
                entries[key] = std::move(item);
            // The key is a copy owned by the caller and is freed on failure too, before the loop
            // ends. The value still belongs to the dictionary.
            free(key);
        }
        free(iterator);
        if (!ok)
            return false;
        out = PropertyList::MakeDictionary(std::move(entries));
        return true;
    }
    default:
        return false;
    }
}

// The caller owns the returned node. Children pass to their parent when appended or set, so only
// the root needs freeing.
plist_t ToNode(const PropertyList& value)
{
    switch (value.GetKind())
    {
    case PropertyList::kBoolean:
        return plist_new_bool(value.AsBoolean() ? 1 : 0);
    case PropertyList::kInteger:
        return plist_new_uint(uint64_t(value.AsInteger()));
    case PropertyList::kReal:
        return plist_new_real(value.AsReal());
    case PropertyList::kString:
        return plist_new_string(value.AsString().c_str());
    case PropertyList::kDate:
    {
        const double seconds = value.AsDate();
        // Clamped first, because converting a double outside the int32_t range is undefined.
        const double whole = seconds < double(INT32_MIN) ? double(INT32_MIN) : seconds > double(INT32_MAX) ? double(INT32_MAX) : seconds;
        const int32_t s = int32_t(whole);
        // The conversion truncates toward zero, so both parts carry the same sign: 10.25 gives 10
        // and 250000, and -1.5 gives -1 and -500000.
        int32_t us = int32_t((whole - double(s)) * 1e6);
        return plist_new_date(s, us);
    }
    case PropertyList::kData:
        return plist_new_data(value.AsData().data(), value.AsData().size());
    case PropertyList::kArray:
    {
        plist_t array = plist_new_array();
        for (const PropertyList& item : value.AsArray())
            plist_array_append_item(array, ToNode(item));
        return array;
    }
    case PropertyList::kDictionary:
    // A value without a kind shares this branch because AsDictionary returns the empty dictionary
    // for it.
    case PropertyList::kNone:
    default:
    {
        plist_t dict = plist_new_dict();
        for (const auto& [key, item] : value.AsDictionary())
            plist_dict_set_item(dict, key.c_str(), ToNode(item));
        return dict;
    }
    }
}
} // namespace

// The kind check comes first in each accessor because std::get throws when the variant holds
// another alternative.
bool PropertyList::AsBoolean() const { return Is(kBoolean) && std::get<bool>(m_Value); }
int64_t PropertyList::AsInteger() const { return Is(kInteger) ? std::get<int64_t>(m_Value) : 0; }
double PropertyList::AsReal() const { return Is(kReal) ? std::get<double>(m_Value) : 0.0; }
const std::string& PropertyList::AsString() const { return Is(kString) ? std::get<std::string>(m_Value) : kEmptyString; }
double PropertyList::AsDate() const { return Is(kDate) ? std::get<DateValue>(m_Value).seconds : 0.0; }
const std::string& PropertyList::AsData() const { return Is(kData) ? std::get<DataValue>(m_Value).bytes : kEmptyString; }
const PropertyList::Array& PropertyList::AsArray() const { return Is(kArray) ? std::get<Array>(m_Value) : kEmptyArray; }
const PropertyList::Dictionary& PropertyList::AsDictionary() const
{
    return Is(kDictionary) ? std::get<Dictionary>(m_Value) : kEmptyDictionary;
}

PropertyList::Array& PropertyList::MutableArray()
{
    // Any value of another kind is discarded here, not converted.
    if (!Is(kArray))
        m_Value = Array();
    return std::get<Array>(m_Value);
}

PropertyList::Dictionary& PropertyList::MutableDictionary()
{
    if (!Is(kDictionary))
        m_Value = Dictionary();
    return std::get<Dictionary>(m_Value);
}

const PropertyList* PropertyList::Find(const std::string& key) const
{
    if (!Is(kDictionary))
        return nullptr;
    const Dictionary& entries = std::get<Dictionary>(m_Value);
    auto it = entries.find(key);
    // The pointer refers into this value's own map. Adding other keys leaves it valid, but
    // removing the entry or replacing the whole value does not.
    return it != entries.end() ? &it->second : nullptr;
}

bool PropertyList::Remove(const std::string& key)
{
    return Is(kDictionary) && std::get<Dictionary>(m_Value).erase(key) != 0;
}

bool PropertyList::Parse(const void* bytes, size_t size, PropertyList& out)
{
    out = PropertyList();
    // libplist takes 32-bit lengths, so a larger size would be cut by the casts below.
    if (bytes == nullptr || size == 0 || size > UINT32_MAX)
        return false;
    const char* text = static_cast<const char*>(bytes);
    plist_t root = nullptr;
    if (plist_is_binary(text, uint32_t(size)))
    {
        // The binary reader lets keys hold zero bytes, which libplist's key accessor
        // refuses by aborting; the list goes through its XML form, where text ends at the
        // first zero byte, so only well-formed keys reach the walk below.
        plist_t binary = nullptr;
        plist_from_bin(text, uint32_t(size), &binary);
        if (binary == nullptr)
            return false;
        char* xml = nullptr;
        uint32_t length = 0;
        plist_to_xml(binary, &xml, &length);
        plist_free(binary);
        // If no XML was produced, root stays null and FromNode refuses it, so this case needs no
        // return of its own.
        if (xml != nullptr)
            plist_from_xml(xml, length, &root);
        plist_to_xml_free(xml);
    }
    else
        plist_from_xml(text, uint32_t(size), &root);
    PlistHolder holder(root);
    PropertyList parsed;
    if (!FromNode(root, 0, parsed))
        return false;
    out = std::move(parsed);
    return true;
}

std::string PropertyList::ToXML() const
{
    PlistHolder root(ToNode(*this));
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(static_cast<plist_t>(root.get()), &xml, &length);
    // Copied because the buffer belongs to libplist and is released on the next line. A failed
    // conversion gives an empty string.
    std::string text = xml != nullptr ? std::string(xml, length) : std::string();
    plist_to_xml_free(xml);
    return text;
}
