/*
 * Keeps two process-wide tables that let data stored in an older layout be read into the current
 * one. The first maps a pair of type names to a function that reads the file's value through the
 * reader and stores it converted. The second maps a type name and a current field name to the
 * field's older names. Registration takes no lock, so both tables must be filled before several
 * threads look things up.
 */
#include "serialize/transfer/TransferConversions.h"

#include <atomic>
#include <cstring>
#include <string>
#include <type_traits>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "serialize/transfer/TransferConvertingReader.h"

namespace
{
// Keyed by the texts of (file type name, requested type name).
std::map<std::pair<std::string, std::string>, ConversionFunction*>& ConversionTable()
{
    // Built at the first call, so code that registers during static initialisation finds the table
    // ready.
    static std::map<std::pair<std::string, std::string>, ConversionFunction*> table;
    return table;
}

std::atomic<TypeRecordByClassIDFunction> g_TypeRecordByClassID{nullptr};
std::atomic<DerivedConcreteTypeNamesFunction> g_DerivedConcreteTypeNames{nullptr};
TransferConversionRegistry* g_FieldNameRegistry = nullptr;

// Integer to integer: the source is sign- or zero-extended by its own signedness, then
// truncated to the target. Any integer to bool is "not zero"; bool to bool copies the
// stored byte.
template<typename Source, typename Target>
bool ConvertInteger(void* field, TransferConvertingReader& reader)
{
    Source value;
    reader.ReadCurrentValue(value);
    if constexpr (std::is_same_v<Target, bool>)
    {
        if constexpr (std::is_same_v<Source, bool>)
        {
            memcpy(field, &value, 1);
        }
        else
        {
            *static_cast<bool*>(field) = value != 0;
        }
    }
    else
    {
        // Going through 64 bits keeps the low bits of the source: an SInt8 of -1 widens to -1 and
        // becomes 65535 in a UInt16, and a UInt8 of 255 becomes -1 in an SInt8. Nothing is
        // clamped.
        int64_t wide;
        if constexpr (std::is_same_v<Source, bool>)
        {
            // Taking the byte itself keeps a stored 2 as 2; converting the bool would rely on its
            // byte being 0 or 1.
            uint8_t byte;
            memcpy(&byte, &value, 1);
            wide = byte;
        }
        else
        {
            wide = int64_t(value);
        }
        *static_cast<Target*>(field) = Target(wide);
    }
    return true;
}

template<typename Source, typename Target>
bool ConvertFloating(void* field, TransferConvertingReader& reader)
{
    // The nearest value is good enough here: an int of 16777217 has no exact float and is stored
    // as 16777216.
    Source value;
    reader.ReadCurrentValue(value);
    *static_cast<Target*>(field) = Target(value);
    return true;
}

template<typename Source>
bool ConvertToTypeRecord(void* field, TransferConvertingReader& reader)
{
    Source value;
    reader.ReadCurrentValue(value);
    const void* record = nullptr;
    // All bits set stands for no class, -1 in the signed types and 65535 in uint16_t. The outer
    // cast is needed because ~ promotes a short type to int.
    if (value != Source(~Source(0)))
    {
        if (TypeRecordByClassIDFunction lookup = g_TypeRecordByClassID.load())
            record = lookup(int32_t(value));
    }
    *static_cast<const void**>(field) = record;
    return true;
}

template<typename Source>
void RegisterIntegerTargets(const char* sourceName)
{
    RegisterConversion(sourceName, "UInt64", ConvertInteger<Source, uint64_t>);
    RegisterConversion(sourceName, "SInt64", ConvertInteger<Source, int64_t>);
    RegisterConversion(sourceName, "int", ConvertInteger<Source, int32_t>);
    RegisterConversion(sourceName, "unsigned int", ConvertInteger<Source, uint32_t>);
    RegisterConversion(sourceName, "UInt16", ConvertInteger<Source, uint16_t>);
    RegisterConversion(sourceName, "SInt16", ConvertInteger<Source, int16_t>);
    RegisterConversion(sourceName, "UInt8", ConvertInteger<Source, uint8_t>);
    RegisterConversion(sourceName, "SInt8", ConvertInteger<Source, int8_t>);
    RegisterConversion(sourceName, "bool", ConvertInteger<Source, bool>);
}
} // namespace

void RegisterConversion(const char* fileTypeName, const char* requestedTypeName, ConversionFunction* function)
{
    ConversionTable()[std::make_pair(std::string(fileTypeName), std::string(requestedTypeName))] = function;
}

// Compares the texts, not the pointers, and neither name may be null because both are made into
// strings.
ConversionFunction* FindConversion(const char* fileTypeName, const char* requestedTypeName)
{
    const auto& table = ConversionTable();
    auto it = table.find(std::make_pair(std::string(fileTypeName), std::string(requestedTypeName)));
    return it == table.end() ? nullptr : it->second;
}

size_t GetConversionCount()
{
    return ConversionTable().size();
}

void CleanupTypeConversions()
{
    ConversionTable().clear();
}

// The 8 integer sources with 9 targets each give 72 entries, which with 3 floating and 4 type
// record conversions make 79. A repeated run assigns the same functions to the same keys.
void RegisterTypeConversions()
{
    RegisterConversion("float", "double", ConvertFloating<float, double>);
    RegisterConversion("double", "float", ConvertFloating<double, float>);
    RegisterConversion("int", "float", ConvertFloating<int32_t, float>);

    RegisterIntegerTargets<uint64_t>("UInt64");
    RegisterIntegerTargets<int32_t>("int");
    RegisterIntegerTargets<uint32_t>("unsigned int");
    RegisterIntegerTargets<uint16_t>("UInt16");
    RegisterIntegerTargets<int16_t>("SInt16");
    RegisterIntegerTargets<uint8_t>("UInt8");
    RegisterIntegerTargets<int8_t>("SInt8");
    RegisterIntegerTargets<bool>("bool");

    RegisterConversion("SInt16", "Type*", ConvertToTypeRecord<int16_t>);
    RegisterConversion("UInt16", "Type*", ConvertToTypeRecord<uint16_t>);
    RegisterConversion("int", "Type*", ConvertToTypeRecord<int32_t>);
    RegisterConversion("unsigned int", "Type*", ConvertToTypeRecord<uint32_t>);
}

TypeRecordByClassIDFunction SetTypeRecordByClassIDFunction(TypeRecordByClassIDFunction function)
{
    return g_TypeRecordByClassID.exchange(function);
}

void TransferConversionRegistry::Register(const char* typeName, const char* oldName, const char* newName)
{
    // The current name is part of the key and the old names gather in its set, so a field renamed
    // twice needs both older names registered under its latest name.
    m_Names[std::make_pair(std::string_view(typeName), std::string_view(newName))].insert(std::string_view(oldName));
}

const TransferConversionRegistry::NameSet* TransferConversionRegistry::FindConversion(const TransferConversionRegistry* registry,
                                                                                     const char* typeName, const char* fieldName)
{
    if (registry == nullptr || typeName == nullptr || fieldName == nullptr)
        return nullptr;
    auto it = registry->m_Names.find(std::make_pair(std::string_view(typeName), std::string_view(fieldName)));
    return it == registry->m_Names.end() ? nullptr : &it->second;
}

void InitializeTransferConversionRegistry()
{
    if (g_FieldNameRegistry == nullptr)
        g_FieldNameRegistry = TOLVA_NEW(TransferConversionRegistry, kMemSerialization)();
}

void CleanupTransferConversionRegistry()
{
    TOLVA_DELETE(g_FieldNameRegistry, kMemSerialization);
}

TransferConversionRegistry* GetTransferConversionRegistry()
{
    return g_FieldNameRegistry;
}

void RegisterFieldNameConversion(const char* typeName, const char* oldName, const char* newName)
{
    InitializeTransferConversionRegistry();
    g_FieldNameRegistry->Register(typeName, oldName, newName);
}

DerivedConcreteTypeNamesFunction SetDerivedConcreteTypeNamesFunction(DerivedConcreteTypeNamesFunction function)
{
    return g_DerivedConcreteTypeNames.exchange(function);
}

namespace
{
// The names of the concrete classes of the range; empty when no such class is registered.
std::vector<const char*> DerivedConcreteTypeNames(const char* typeName)
{
    // Loaded once, so the null test and the call use the same function even if another is
    // installed meanwhile.
    DerivedConcreteTypeNamesFunction derived = g_DerivedConcreteTypeNames.load();
    return derived != nullptr ? derived(typeName) : std::vector<const char*>();
}
} // namespace

// The class range is expanded now, because lookups match the exact type name and never walk to a
// base class. Classes registered later are not covered.
void RegisterFieldNameConversionForDerived(const char* typeName, const char* oldName, const char* newName)
{
    const std::vector<const char*> names = DerivedConcreteTypeNames(typeName);
    if (names.empty())
    {
        ErrorStringMsg("Cannot register the field name change '%s' -> '%s' for the classes derived from '%s': no such class is registered.",
                       oldName, newName, typeName);
        return;
    }
    // The registry keeps views of these names, so the texts must outlive it; the vector itself
    // need not.
    for (const char* name : names)
        RegisterFieldNameConversion(name, oldName, newName);
}
