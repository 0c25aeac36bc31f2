#pragma once
// The two global tables the converting reader consults to read older layouts: value
// conversions between primitive type names, and old field names that stand for current
// ones. Both are filled at start-up and read-only afterwards, so loading threads look them
// up without a lock.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

class TransferConvertingReader;

// Reads the file field at the reader's current entry and stores it, converted, into the
// class's field. Returns true on success.
typedef bool ConversionFunction(void* field, TransferConvertingReader& reader);

// Enters a conversion; a second registration of the same pair replaces the function.
void RegisterConversion(const char* fileTypeName, const char* requestedTypeName, ConversionFunction* function);
// The conversion for (file type name, requested type name), or null.
ConversionFunction* FindConversion(const char* fileTypeName, const char* requestedTypeName);
size_t GetConversionCount();
// Fills the conversion table with the engine's 79 conversions. Runs when the persistent
// manager is created; running it again changes nothing.
void RegisterTypeConversions();
// Empties the conversion table (the runtime clean-up).
void CleanupTypeConversions();

// "Type*" fields hold a pointer to a class's type record and are stored as the persistent
// class ID: the record registered for the ID, or the type registry's placeholder record for
// unregistered IDs. The type registry lives above this library: it installs its lookup when
// it is created (without one the field reads as null). Returns the lookup it replaces.
typedef const void* (*TypeRecordByClassIDFunction)(int32_t classID);
TypeRecordByClassIDFunction SetTypeRecordByClassIDFunction(TypeRecordByClassIDFunction function);

// Old field names. Keys and names are the registering code's constant texts; nothing is
// copied.
class TransferConversionRegistry
{
public:
    typedef std::set<std::string_view> NameSet;

    void Register(const char* typeName, const char* oldName, const char* newName);
    // The old names registered for (type name, current field name), or null; also null
    // when the registry is null.
    static const NameSet* FindConversion(const TransferConversionRegistry* registry, const char* typeName, const char* fieldName);
    size_t GetEntryCount() const { return m_Names.size(); }

private:
    std::map<std::pair<std::string_view, std::string_view>, NameSet> m_Names;
};

// The registry's life: created and destroyed by the start-up and shut-down routines.
void InitializeTransferConversionRegistry();
void CleanupTransferConversionRegistry();
TransferConversionRegistry* GetTransferConversionRegistry();

// Each class or record registers its own older field names from its start-up code.
void RegisterFieldNameConversion(const char* typeName, const char* oldName, const char* newName);

// Registers the change under every non-abstract class of the given class's descendant
// range, the class itself included when it is not abstract, as the type registry knows
// them: the registry installs the enumeration when it is created. Returns the one replaced.
typedef std::vector<const char*> (*DerivedConcreteTypeNamesFunction)(const char* typeName);
DerivedConcreteTypeNamesFunction SetDerivedConcreteTypeNamesFunction(DerivedConcreteTypeNamesFunction function);
void RegisterFieldNameConversionForDerived(const char* typeName, const char* oldName, const char* newName);
