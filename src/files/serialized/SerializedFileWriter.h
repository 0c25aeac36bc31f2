#pragma once
// Writes whole serialized files: header, metadata (with or without type trees), object
// table, script types and externals, then the object data. The player never writes these
// files; the project's data tools and the tests build them with this writer.
//
// WriteSerializedFile lays out exactly what the description says (including an object
// table in the given order), so that malformed files can be made on purpose.
// SerializedFileBuilder makes the description from live objects.
#include <cstdint>
#include <string>
#include <vector>

#include "files/serialized/FileIdentifier.h"
#include "files/serialized/SerializedFile.h"

class Object;
class TypeTree;

struct SerializedFileWriterType
{
    int32_t classID = -1;
    bool stripped = false;          // format 16 and later
    int16_t scriptTypeIndex = -1;   // format 17
    SerializedHash128 scriptID;     // format 13 and later, classes -1 and 114
    SerializedHash128 typeHash;     // format 13 and later
    const TypeTree* typeTree = nullptr;  // written when the file has type trees (null: an empty tree)
};

struct SerializedFileWriterObject
{
    int64_t pathID = 0;
    // Format 16 and later: the index of the type entry; below 16: the class-ID key.
    uint32_t typeID = 0;
    int16_t classID = 0;            // format 15 and below
    int16_t scriptTypeIndex = -1;   // formats 11 to 16
    bool stripped = false;          // formats 15 and 16
    std::vector<uint8_t> data;
};

struct SerializedFileWriterExternal
{
    std::string tempEmpty;          // format 6 and later, dropped by the reader
    uint32_t guid[4] = {0, 0, 0, 0};
    int32_t type = 0;
    std::string pathName;
};

struct SerializedFileDescription
{
    uint32_t formatVersion = kCurrentSerializedFileVersion;
    bool bigEndian = false;         // metadata in big-endian (object data is written as given)
    uint8_t endianessByte = 0xFF;   // 0xFF: derived from bigEndian; anything else is written as is
    std::string engineVersion = kSerializedFileEngineVersion;
    int32_t targetPlatform = kSerializedFileTargetPlatform;
    bool typeTrees = true;
    std::vector<SerializedFileWriterType> types;
    std::vector<SerializedFileWriterObject> objects;
    std::vector<SerializedScriptType> scriptTypes;
    std::vector<SerializedFileWriterExternal> externals;
    std::string userInformation;
    uint32_t objectAlignment = 8;   // each object's data starts at a multiple of this
};

// False (nothing written) when the description cannot be expressed in the format version.
bool WriteSerializedFile(const SerializedFileDescription& description, std::vector<uint8_t>& out);
bool WriteSerializedFileToPath(const SerializedFileDescription& description, const char* path);

// Builds a file from live objects. References between the added objects are written as
// file ID 0 and the target's path ID; references to objects of other files as the file
// IDs of the externals added for them; every other reference as null.
class SerializedFileBuilder
{
public:
    explicit SerializedFileBuilder(bool typeTrees = true);
    ~SerializedFileBuilder();

    void AddObject(Object* object, int64_t pathID);
    // An external file; returns its file ID (1 for the first).
    int32_t AddExternal(const std::string& pathName);
    // A reference to an object outside this file, written as (file ID, path ID).
    void AddForeignReference(int32_t instanceID, int32_t fileID, int64_t pathID);

    // Types, data and the object table, in the order the objects were added. The type
    // trees live as long as the builder.
    bool Build(SerializedFileDescription& description);

private:
    struct Entry
    {
        Object* object;
        int64_t pathID;
    };
    struct Foreign
    {
        int32_t instanceID;
        int32_t fileID;
        int64_t pathID;
    };
    bool m_TypeTrees;
    std::vector<Entry> m_Entries;
    std::vector<Foreign> m_Foreign;
    std::vector<std::string> m_Externals;
    std::vector<TypeTree*> m_Trees;
};
