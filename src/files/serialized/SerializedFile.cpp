/*
 * Loads the header and tables of a serialized file and reads single objects from it.
 * InitializeRead takes over a reader and calls ReadHeader, which loads the metadata block and
 * passes it to ReadMetadata; the tables this fills are checked by ValidateIndices and then
 * adjusted by PatchClassIDs. After that an object is found by path ID with FindObject, and
 * ReadObjectData picks a plain or a converting reader by the state of its type entry. The tables
 * refer to one another by index, so their checks must pass before a lookup uses them.
 */
#include "files/serialized/SerializedFile.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstring>
#include <map>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/text/StringUtilities.h"
#include "files/cache/FileCacherRead.h"
#include "files/persistent/PersistentManager.h"
#include "objects/base/Object.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/type/TypeManager.h"
#include "serialize/transfer/SwapEndianBytes.h"
#include "serialize/transfer/TypeTree.h"

namespace
{
constexpr int32_t kMonoBehaviourClassID = 114;

// The header's numbers are big-endian in every format version, whatever the endianness byte says:
// the bytes 00 00 01 02 give 258.
uint32_t ReadBigEndian32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Bounded reads from the metadata buffer, in the file's byte order. A read past the end
// marks the reader failed and yields zeros.
struct MetadataReader
{
    const uint8_t* begin;
    const uint8_t* p;
    const uint8_t* end;
    bool swap;
    // Once false it stays false, so a caller can make several reads and test once after them.
    bool ok = true;

    size_t Left() const { return size_t(end - p); }

    template<typename T>
    T Read()
    {
        T value{};
        if (!ok || Left() < sizeof(T))
        {
            ok = false;
            return value;
        }
        // p may be unaligned for T, so the value is copied out rather than read through a cast
        // pointer.
        memcpy(&value, p, sizeof(T));
        p += sizeof(T);
        if (swap)
            SwapEndianBytes(value);
        return value;
    }

    // The hash is swapped as four 32-bit words, not as two 64-bit ones; reading it as uint64_t
    // would exchange the halves of each in a swapped file.
    void ReadHash(SerializedHash128& hash)
    {
        uint32_t words[4];
        for (uint32_t& w : words)
            w = Read<uint32_t>();
        memcpy(hash.u64, words, 16);
    }

    // Up to the NUL or the end of the metadata; the NUL is skipped.
    core::string ReadString()
    {
        // A string with no NUL before the end does not fail the reader: it gives the remaining
        // bytes, and at the very end an empty text.
        const uint8_t* nul = static_cast<const uint8_t*>(memchr(p, 0, Left()));
        const uint8_t* stop = nul ? nul : end;
        core::string text(reinterpret_cast<const char*>(p), size_t(stop - p));
        p = nul ? nul + 1 : end;
        return text;
    }

    void Align4()
    {
        // The offset counts from the start of the metadata, not of the file: offset 10 gives a pad
        // of 2, offset 12 a pad of 0.
        const size_t offset = size_t(p - begin);
        const size_t pad = (4 - offset % 4) % 4;
        if (pad > Left())
        {
            ok = false;
            return;
        }
        p += pad;
    }

    // A count read from the metadata must fit into what is left before anything is sized
    // for it.
    bool CountFits(int32_t count, size_t minEntrySize)
    {
        // The product is formed in 64 bits so that a large count cannot wrap: 1000 entries of at
        // least 4 bytes need 4000 bytes left. An earlier failure also gives false.
        if (count < 0 || uint64_t(count) * minEntrySize > Left())
            ok = false;
        return ok;
    }
};

bool HashIsZero(const SerializedHash128& h)
{
    return h.u64[0] == 0 && h.u64[1] == 0;
}
} // namespace

const RuntimeTypeInfo* ResolveSerializedClassID(int32_t classID)
{
    if (classID == -1 || GetRuntimeTypeRegistryPtr() == nullptr)
        return nullptr;
    if (const RuntimeTypeInfo* type = FindTypeByClassID(classID))
        return type;
    return GetTypeForUnregisteredClassID(classID);
}

int32_t SerializedType::GetClassID() const
{
    return m_Type ? m_Type->persistentTypeID : -1;
}

SerializedFile::SerializedFile(MemLabelId label) : m_MemLabel(label) {}

// The file owns its reader, the resource images it was given and the old type tree of each type
// entry. The images are freed under kMemResource, not under the file's own label.
SerializedFile::~SerializedFile()
{
    if (m_Reader != nullptr)
        TOLVA_DELETE(m_Reader, m_MemLabel);
    for (ResourceImage*& image : m_ResourceImages)
        if (image != nullptr)
            TOLVA_DELETE(image, kMemResource);
    for (SerializedType& type : m_Types)
        if (type.m_OldType != nullptr)
            TOLVA_DELETE(type.m_OldType, m_MemLabel);
}

void SerializedFile::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means that this was the last
    // reference. The acquire-release order makes the other holders' writes visible before the
    // deletion.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        SerializedFile* self = this;
        // Copied first because the label is a member of the object being deleted.
        const MemLabelId label = m_MemLabel;
        DeleteLabelled(self, label);
    }
}

int SerializedFile::InitializeRead(const char* path, ResourceImage* const* resourceImages, uint64_t cacheBlockSize,
                                   bool readAhead, uint32_t options, uint32_t baseOffset, int64_t length)
{
    CacheReaderBase* reader = TOLVA_NEW(FileCacherRead, m_MemLabel)(m_MemLabel, PathString(path), cacheBlockSize, readAhead);
    return InitializeRead(reader, resourceImages, options, baseOffset, length);
}

// Takes ownership of the reader at once, so the destructor deletes it after a failed load too.
// resourceImages may be null; otherwise it must have three entries, which the file then owns as
// well. A negative length means the whole storage, and a longer one is cut to it.
int SerializedFile::InitializeRead(CacheReaderBase* reader, ResourceImage* const* resourceImages, uint32_t options,
                                   uint32_t baseOffset, int64_t length)
{
    m_BaseOffset = baseOffset;
    m_Reader = reader;
    m_PathName = reader->GetPathName().c_str();
    m_Refusal.clear();
    const uint64_t storageLength = reader->GetFileLength();
    // Object positions are held in 32 bits, so 4294967295 bytes is the longest file accepted and
    // 4294967296 the first length refused.
    if (storageLength >= 4294967296ull)
    {
        const core::string size = FormatBytes(int64_t(storageLength));
        const core::string limit = FormatBytes(int64_t(4294967295ull));
        ErrorStringMsg("Serialized file size of %s (%llu bytes) exceeds maximum. File name: %s.  Serialized files over %s (%llu bytes) "
                       "cannot be loaded by the player.  Some likely ways to reduce this are utilizing asset bundles, re-balancing "
                       "asset locations, or limiting their serialized size e.g. limiting the maximum texture sizes.",
                       size.c_str(), (unsigned long long)storageLength, m_PathName.c_str(), limit.c_str(), 4294967295ull);
        Refuse("the file is %llu bytes long, past the limit of 4294967295 bytes", (unsigned long long)storageLength);
        return kSerializedFileLoadTooLarge;
    }
    // Counts from the start of the storage, not from baseOffset: ReadHeader compares it with the
    // base offset plus the file size.
    m_ReadableLength = length < 0 ? storageLength : std::min<uint64_t>(uint64_t(length), storageLength);
    if (resourceImages != nullptr)
        for (int i = 0; i < 3; ++i)
            m_ResourceImages[i] = resourceImages[i];
    m_Options = options | kSerializedFileOptionAlways;
    m_SwapEndianess = (options & kSerializedFileOptionSwapBytes) ? 1 : 0;
    return ReadHeader();
}

// Keeps the reason of the refusal and returns false in every case, so a bool method can leave with
// return Refuse(...). A later call replaces the text.
bool SerializedFile::Refuse(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    m_Refusal = FormatToStringVA(format, args);
    va_end(args);
    return false;
}

int SerializedFile::ReadHeader()
{
    if (m_ReadableLength < 20)
    {
        Refuse("the file is truncated at byte %llu, inside its 20-byte header", (unsigned long long)m_ReadableLength);
        return kSerializedFileLoadInvalid;
    }
    uint8_t header[20];
    m_Reader->DirectRead(header, m_BaseOffset, 20);
    const uint32_t metadataSize = ReadBigEndian32(header);
    const uint32_t fileSize = ReadBigEndian32(header + 4);
    const uint32_t version = ReadBigEndian32(header + 8);
    const uint32_t dataOffset = ReadBigEndian32(header + 12);
    m_FormatVersion = version;
    if (metadataSize == 0xFFFFFFFFu || version == 1)
    {
        if (version == 1)
            Refuse("its header gives format version 1, which cannot be read");
        else
            Refuse("its header gives no metadata size (0xFFFFFFFF)");
        return kSerializedFileLoadInvalid;
    }
    if (version > kCurrentSerializedFileVersion)
        return kSerializedFileLoadNewerVersion;

    uint64_t metadataStart = 0;
    uint64_t metadataLength = 0;
    uint64_t objectBound = 0;
    // From version 9 on the metadata follows the header and the object data starts at dataOffset.
    // With 300 bytes of metadata, dataOffset must be at least 320.
    if (version >= 9)
    {
        if (fileSize == 0 || fileSize == 0xFFFFFFFFu)
        {
            Refuse("its header gives file size %u", fileSize);
            return kSerializedFileLoadInvalid;
        }
        if (dataOffset > fileSize)
        {
            Refuse("its header puts the object data at byte %u, past its file size of %u bytes", dataOffset, fileSize);
            return kSerializedFileLoadInvalid;
        }
        // The sum is formed in 64 bits. With a base offset of 1000, a file size of 600 and 1500
        // readable bytes, 1600 is past the end and the message gives byte 500.
        if (uint64_t(m_BaseOffset) + fileSize > m_ReadableLength)
        {
            Refuse("the file is truncated at byte %llu (its header gives %u bytes)",
                   (unsigned long long)(m_ReadableLength - std::min<uint64_t>(m_BaseOffset, m_ReadableLength)), fileSize);
            return kSerializedFileLoadInvalid;
        }
        // The metadata lies between the header and the object data; a size that says
        // otherwise is refused before a buffer is sized by it.
        if (20ull + metadataSize > dataOffset)
        {
            ErrorStringMsg("Invalid serialized file header. File: \"%s\". Metadata of %u bytes does not fit before the object data at %u.",
                           m_PathName.c_str(), metadataSize, dataOffset);
            Refuse("its metadata of %u bytes does not fit before the object data at byte %u", metadataSize, dataOffset);
            return kSerializedFileLoadInvalid;
        }
        m_SwapEndianess = header[16];
        metadataStart = 20;
        metadataLength = metadataSize;
        m_DataOffset = dataOffset;
        objectBound = fileSize;
    }
    else
    {
        if (metadataSize == 0 || metadataSize > fileSize)
        {
            Refuse("its header gives metadata of %u bytes in a file of %u bytes", metadataSize, fileSize);
            return kSerializedFileLoadInvalid;
        }
        if (uint64_t(m_BaseOffset) + fileSize > m_ReadableLength)
        {
            Refuse("the file is truncated at byte %llu (its header gives %u bytes)",
                   (unsigned long long)(m_ReadableLength - std::min<uint64_t>(m_BaseOffset, m_ReadableLength)), fileSize);
            return kSerializedFileLoadInvalid;
        }
        // Before version 9 the metadata block is the tail of the file and its first byte is the
        // endianness. A file of 1000 bytes with 200 of metadata has that byte at 800, the tables
        // in 801 to 999 and its objects below 800.
        const uint64_t blockStart = uint64_t(fileSize) - metadataSize;
        uint8_t endianess = 0;
        m_Reader->DirectRead(&endianess, m_BaseOffset + blockStart, 1);
        m_SwapEndianess = endianess;
        metadataStart = blockStart + 1;
        metadataLength = metadataSize - 1;
        m_DataOffset = 0;
        objectBound = blockStart;
    }
    if (m_SwapEndianess > 1)
    {
        Refuse("its endianness byte is %u (0 or 1 expected)", unsigned(m_SwapEndianess));
        return kSerializedFileLoadInvalid;
    }

    uint8_t* metadata = nullptr;
    if (metadataLength != 0)
    {
        metadata = static_cast<uint8_t*>(TOLVA_MALLOC(kMemTempAlloc, size_t(metadataLength)));
        m_Reader->DirectRead(metadata, m_BaseOffset + metadataStart, metadataLength);
    }
    // A metadata length of 0 allocates nothing, but the metadata reader still needs valid pointers
    // for an empty range.
    static const uint8_t kEmpty = 0;
    const uint8_t* begin = metadata ? metadata : &kEmpty;
    // Nothing may keep a pointer into this buffer: it is freed right after the call, whatever the
    // result.
    const bool ok = ReadMetadata(begin, begin + metadataLength, m_DataOffset, objectBound);
    if (metadata != nullptr)
        TOLVA_FREE(kMemTempAlloc, metadata);
    if (!ok)
    {
        if (m_Refusal.empty())
            Refuse("its metadata could not be read");
        return kSerializedFileLoadInvalid;
    }
    // Runs last because it indexes the tables, which ReadMetadata has just validated.
    PatchClassIDs();
    return kSerializedFileLoadSuccess;
}

// Returns the index of an entry with this class, stripped flag and script index, adding one when
// none matches. With a source index, the new entry gets a copy of that entry's hash and type tree,
// provided the hash is not zero; with -1 it has neither. Adding an entry may move m_Types, so
// references into it do not survive the call.
int32_t SerializedFile::FindOrCreateType(const RuntimeTypeInfo* type, bool stripped, int16_t scriptTypeIndex, int32_t source)
{
    const int32_t classID = type ? type->persistentTypeID : -1;
    // A source of another class skips the search: an entry found there need not have the source's
    // type tree, which describes the object's data.
    const bool sourceMatches = source < 0 || m_Types[size_t(source)].GetClassID() == classID;
    if (sourceMatches)
    {
        for (size_t i = 0; i < m_Types.size(); ++i)
        {
            const SerializedType& t = m_Types[i];
            if (t.GetClassID() == classID && t.m_IsStrippedType == stripped && t.m_ScriptTypeIndex == scriptTypeIndex)
                return int32_t(i);
        }
    }
    SerializedType created;
    created.m_Type = type;
    created.m_IsStrippedType = stripped;
    created.m_ScriptTypeIndex = scriptTypeIndex;
    if (source >= 0 && !HashIsZero(m_Types[size_t(source)].m_TypeHash))
    {
        const SerializedType& from = m_Types[size_t(source)];
        // Copied, not shared, because the destructor deletes the tree of each entry.
        if (from.m_OldType != nullptr)
            created.m_OldType = TOLVA_NEW(TypeTree, m_MemLabel)(*from.m_OldType);
        created.m_TypeHash = from.m_TypeHash;
    }
    m_Types.push_back(created);
    return int32_t(m_Types.size() - 1);
}

// Finds m_Script in the object's bytes by adding up the sizes of the root's children before it in
// the type tree, then reads it as two 32-bit numbers. Gives false when there is no tree, no such
// field, a field of negative size before it, or fewer than 8 bytes left for it.
bool SerializedFile::ExtractScriptReference(const SerializedType& type, uint32_t byteStart, uint32_t byteSize, int32_t& fileID,
                                            int64_t& pathID)
{
    if (type.m_OldType == nullptr || type.m_OldType->m_Nodes.empty())
        return false;
    uint64_t offset = 0;
    bool found = false;
    for (TypeTreeIterator child = RootOf(*type.m_OldType).Children(); !child.IsNull(); child = child.Next())
    {
        if (strcmp(child.GetName(), "m_Script") == 0)
        {
            found = true;
            break;
        }
        const int32_t size = child.GetNode().m_ByteSize;
        if (size < 0)
            return false;
        offset += uint64_t(size);
        // A field with this flag is followed by padding to 4 bytes: after sizes 12 and 1, the
        // offset 13 becomes 16.
        if (child.GetNode().m_MetaFlag & 0x4000)
            offset = (offset + 3) & ~uint64_t(3);
    }
    if (!found || offset + 8 > byteSize)
        return false;
    uint8_t bytes[8];
    // byteStart already contains the data offset, so only the base offset is added.
    m_Reader->DirectRead(bytes, uint64_t(m_BaseOffset) + byteStart + offset, 8);
    int32_t file = 0;
    int32_t path = 0;
    memcpy(&file, bytes, 4);
    memcpy(&path, bytes + 4, 4);
    if (m_SwapEndianess)
    {
        SwapEndianBytes(file);
        SwapEndianBytes(path);
    }
    fileID = file;
    pathID = path;
    return true;
}

// Reads the tables in file order; their fields depend on the version, and one taken in the wrong
// version shifts everything after it. The types come first and object entries are matched to them
// while reading, but script and external indices can be checked only at the end. On failure the
// tables stay partly filled.
bool SerializedFile::ReadMetadata(const uint8_t* begin, const uint8_t* end, uint32_t dataOffset, uint64_t objectBound)
{
    const uint32_t v = m_FormatVersion;
    MetadataReader r{begin, begin, end, m_SwapEndianess != 0};
    // The metadata ran out (or a count does not fit in it) while reading `part`.
    const auto endsEarly = [&](const char* part) {
        return Refuse("its metadata ends early, in the %s at byte %zu of %zu", part, size_t(r.p - r.begin), size_t(r.end - r.begin));
    };

    if (v >= 7)
        m_EngineVersion = r.ReadString();
    if (v >= 8)
    {
        m_TargetPlatform = r.Read<int32_t>();
        if (!r.ok)
            return endsEarly("target platform");
        if (m_TargetPlatform != kSerializedFileTargetPlatform)
        {
            ErrorStringMsg("The file can not be loaded because it was created for another build target that is not compatible with "
                           "this platform.\nPlease make sure to build AssetBundles using the build target platform that it is used "
                           "by.\nFile's Build target is: %d\n",
                           m_TargetPlatform);
            return Refuse("it was made for build target %d", m_TargetPlatform);
        }
    }
    // Before version 13 there is no flag and the type trees are always present.
    m_EnableTypeTree = v >= 13 ? r.Read<uint8_t>() != 0 : true;

    const int32_t typeCount = r.Read<int32_t>();
    if (!r.ok)
        return endsEarly("type count");
    // Before version 16 an object whose type key is unknown falls back to entry 0, so the table
    // must have one. Later versions may have an empty table, and CountFits refuses a negative
    // count.
    if (v < 16 && typeCount <= 0)
    {
        ErrorStringMsg("Unable to load type information from this file.");
        return Refuse("its type table is empty");
    }
    if (!r.CountFits(typeCount, 4))
        return endsEarly("type table");
    m_Types.resize(size_t(typeCount));
    std::map<int32_t, int32_t> typeKeys;
    for (int32_t i = 0; i < typeCount; ++i)
    {
        SerializedType& type = m_Types[size_t(i)];
        int32_t classID = r.Read<int32_t>();
        // The raw ID is kept as the lookup key because objects before version 16 name their type
        // by it. Entries with IDs -1 and -2 both become class -1 but remain separate keys.
        const int32_t key = classID;
        if (v < 16 && classID < 0)
            classID = -1;
        if (v >= 16)
            type.m_IsStrippedType = r.Read<uint8_t>() != 0;
        if (v >= 17)
            type.m_ScriptTypeIndex = r.Read<int16_t>();
        if (v >= 13)
        {
            if (classID == -1 || classID == kMonoBehaviourClassID)
                r.ReadHash(type.m_ScriptID);
            r.ReadHash(type.m_TypeHash);
        }
        if (!r.ok)
            return endsEarly("type table");
        if (m_EnableTypeTree)
        {
            // Stored in the entry before it is read, so the destructor frees it when the read
            // fails.
            type.m_OldType = TOLVA_NEW(TypeTree, m_MemLabel)(kMemTypeTree);
            if (!ReadTypeTree(*type.m_OldType, r.p, r.end, int(v), r.swap))
                return Refuse("the type tree of type table entry %d cannot be read", i);
        }
        type.m_Type = ResolveSerializedClassID(classID);
        if (v < 16)
            typeKeys[key] = i;
    }

    if (v >= 7 && v <= 13)
        (void)r.Read<int32_t>();
    const int32_t objectCount = r.Read<int32_t>();
    if (!r.ok || !r.CountFits(objectCount, 12))
        return endsEarly("object table");
    m_Objects.reserve(size_t(objectCount));
    std::vector<uint8_t> typeSeen(m_Types.size(), 0);
    for (int32_t i = 0; i < objectCount; ++i)
    {
        int64_t pathID = 0;
        if (v < 14)
            pathID = r.Read<int32_t>();
        else
        {
            r.Align4();
            pathID = r.Read<int64_t>();
        }
        const uint32_t byteStart = r.Read<uint32_t>();
        const uint32_t byteSize = r.Read<uint32_t>();
        // Before version 16 this is a key for typeKeys, from 16 on an index into m_Types.
        const uint32_t typeID = r.Read<uint32_t>();
        int32_t entryClassID = 0;
        if (v <= 15)
            entryClassID = r.Read<int16_t>();
        if (v <= 10)
            (void)r.Read<uint16_t>();
        int16_t scriptTypeIndex = -1;
        if (v >= 11 && v <= 16)
            scriptTypeIndex = r.Read<int16_t>();
        bool stripped = false;
        if (v == 15 || v == 16)
            stripped = r.Read<uint8_t>() != 0;
        if (!r.ok)
            return endsEarly("object table");

        // Where the object's data lies; it must end inside the object data.
        const uint64_t start = uint64_t(byteStart) + dataOffset;
        // start is a 64-bit sum and cannot wrap. The 32-bit limit is tested as well because
        // ObjectInfo gets the position as uint32_t.
        if (start > 0xFFFFFFFFull || start + byteSize > 0xFFFFFFFFull || start + byteSize > objectBound)
            return Refuse("object table entry %d (path ID %" PRId64 ") is out of range: its bytes %llu to %llu lie past the object "
                          "data's end at byte %llu",
                          i, pathID, (unsigned long long)start, (unsigned long long)(start + byteSize), (unsigned long long)objectBound);

        int32_t typeIndex = 0;
        if (v < 16)
        {
            auto key = typeKeys.find(int32_t(typeID));
            typeIndex = key != typeKeys.end() ? key->second : 0;
            const RuntimeTypeInfo* entryType = ResolveSerializedClassID(entryClassID);
            // An entry without a class takes the class of the object that names it, which keeps
            // the object on the entry that has its type tree.
            if (m_Types[size_t(typeIndex)].m_Type == nullptr || m_Types[size_t(typeIndex)].GetClassID() == -1)
            {
                m_Types[size_t(typeIndex)].m_Type = entryType;
                m_Types[size_t(typeIndex)].m_NeedsLayoutCheck = false;
            }
            // The key led to an entry of another class, for example through the fallback to entry
            // 0, so the object moves to an entry of its own class. A newly made one has no type
            // tree.
            if (m_Types[size_t(typeIndex)].GetClassID() != entryClassID)
            {
                typeIndex = FindOrCreateType(entryType, stripped, scriptTypeIndex, -1);
                m_Types[size_t(typeIndex)].m_NeedsLayoutCheck = false;
            }
        }
        else
        {
            if (typeID >= m_Types.size())
            {
                ErrorStringMsg("Invalid serialized file. File: \"%s\". Object %" PRId64 " names type %u of %u.", m_PathName.c_str(),
                               pathID, typeID, uint32_t(m_Types.size()));
                return Refuse("object table entry %d (path ID %" PRId64 ") is out of range: it names type %u of %u", i, pathID,
                              typeID, uint32_t(m_Types.size()));
            }
            typeIndex = int32_t(typeID);
        }

        if (v <= 16)
        {
            // Up to version 10 the script is taken from the object's own data. Each distinct pair
            // of file and path ID is added to m_ScriptTypes once, and its position becomes the
            // script index.
            if (v <= 10 && m_Types[size_t(typeIndex)].GetClassID() == kMonoBehaviourClassID)
            {
                int32_t fileID = 0;
                int64_t scriptPathID = 0;
                if (!ExtractScriptReference(m_Types[size_t(typeIndex)], uint32_t(start), byteSize, fileID, scriptPathID))
                {
                    ErrorStringMsg("Script extraction failure");
                    return Refuse("the script of object %" PRId64 " cannot be found in its data", pathID);
                }
                size_t s = 0;
                while (s < m_ScriptTypes.size() &&
                       !(m_ScriptTypes[s].localSerializedFileIndex == fileID && m_ScriptTypes[s].localIdentifier == scriptPathID))
                    ++s;
                if (s == m_ScriptTypes.size())
                    m_ScriptTypes.push_back(SerializedScriptType{fileID, scriptPathID});
                // The index must fit int16_t: 32767 is the last one, and 32768 would turn
                // negative.
                if (s > 0x7FFF)
                    return Refuse("it names more than 32767 scripts");
                scriptTypeIndex = int16_t(s);
            }
            if (typeSeen.size() < m_Types.size())
                typeSeen.resize(m_Types.size(), 0);
            SerializedType& type = m_Types[size_t(typeIndex)];
            // The first object of an entry settles its stripped flag and script index. A later one
            // with another script index moves to an entry with that index, but a different
            // stripped flag refuses the file.
            if (!typeSeen[size_t(typeIndex)])
            {
                typeSeen[size_t(typeIndex)] = 1;
                type.m_IsStrippedType = stripped;
                type.m_ScriptTypeIndex = scriptTypeIndex;
            }
            else if (type.m_IsStrippedType != stripped)
            {
                ErrorStringMsg("Invalid serialized file. File: \"%s\"", m_PathName.c_str());
                return Refuse("object %" PRId64 " and an earlier object of its type differ in their stripped flag", pathID);
            }
            else if (type.m_ScriptTypeIndex != scriptTypeIndex)
            {
                typeIndex = FindOrCreateType(type.m_Type, stripped, scriptTypeIndex, -1);
                if (typeSeen.size() < m_Types.size())
                    typeSeen.resize(m_Types.size(), 0);
                typeSeen[size_t(typeIndex)] = 1;
            }
        }

        ObjectInfo info;
        // The data offset is already included, so ReadObjectData adds only m_BaseOffset.
        info.byteStart = uint32_t(start);
        info.byteSize = byteSize;
        info.typeIndex = typeIndex;
        m_Objects.emplace_back(pathID, info);
    }

    // Files without type trees can only be read by the engine version that wrote them.
    if (!m_Objects.empty() && !m_EnableTypeTree && (m_Options & kSerializedFileOptionBuiltinResources) == 0)
    {
        // A version text with a line feed is judged by what follows it, which must be exactly "2";
        // without one the whole text must match.
        const char* text = m_EngineVersion.c_str();
        const char* lineFeed = strchr(text, '\n');
        const bool matches = lineFeed ? strcmp(lineFeed + 1, "2") == 0 : strcmp(text, kSerializedFileEngineVersion) == 0;
        if (!matches)
        {
            ErrorStringMsg("Invalid serialized file version. File: \"%s\". Expected version: 2017.3.1f1. Actual version: %s.",
                           m_PathName.c_str(), text);
            return Refuse("it was written by engine version %s and carries no type trees", text);
        }
    }

    if (v >= 11)
    {
        const int32_t scriptCount = r.Read<int32_t>();
        if (!r.ok || !r.CountFits(scriptCount, 8))
            return endsEarly("script type table");
        for (int32_t i = 0; i < scriptCount; ++i)
        {
            SerializedScriptType script;
            script.localSerializedFileIndex = r.Read<int32_t>();
            if (v < 14)
                script.localIdentifier = r.Read<int32_t>();
            else
            {
                r.Align4();
                script.localIdentifier = r.Read<int64_t>();
            }
            m_ScriptTypes.push_back(script);
        }
    }
    const int32_t externalCount = r.Read<int32_t>();
    if (!r.ok || !r.CountFits(externalCount, 1))
        return endsEarly("external file table");
    for (int32_t i = 0; i < externalCount && r.ok; ++i)
    {
        FileIdentifier external;
        if (v >= 6)
            (void)r.ReadString();
        if (v >= 5)
        {
            for (uint32_t& word : external.guid)
                word = r.Read<uint32_t>();
            external.type = r.Read<int32_t>();
        }
        external.pathName = r.ReadString();
        m_Externals.push_back(external);
    }
    if (v >= 5)
        (void)r.ReadString();
    if (!r.ok)
        return endsEarly("external file table");
    if (r.p != r.end)
        return Refuse("its metadata holds %zu bytes after its last table", size_t(r.end - r.p));

    // ValidateIndices has set the reason. It can run only now because types name script types and
    // script types name externals, and each of these tables is read later than the one naming it.
    if (!ValidateIndices())
        return false;

    // Objects are found by binary search on the path ID: an unsorted table is sorted here,
    // and a path ID that appears twice would hide one of its objects, so it is refused.
    if (!std::is_sorted(m_Objects.begin(), m_Objects.end(), [](const auto& a, const auto& b) { return a.first < b.first; }))
        std::stable_sort(m_Objects.begin(), m_Objects.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 1; i < m_Objects.size(); ++i)
    {
        if (m_Objects[i].first == m_Objects[i - 1].first)
        {
            ErrorStringMsg("Invalid serialized file. File: \"%s\". Path ID %" PRId64 " is used by more than one object.",
                           m_PathName.c_str(), m_Objects[i].first);
            return Refuse("path ID %" PRId64 " is used by more than one object", m_Objects[i].first);
        }
    }

    // Object data of a big-endian file is only read field by field through its type tree.
    if (m_SwapEndianess && !m_EnableTypeTree && !m_Objects.empty())
    {
        ErrorStringMsg("Invalid serialized file. File: \"%s\". Its data is big-endian and it carries no type trees, so its objects cannot be read.",
                       m_PathName.c_str());
        return Refuse("its data is big-endian and it carries no type trees");
    }
    return true;
}

bool SerializedFile::ValidateIndices()
{
    for (size_t i = 0; i < m_Types.size(); ++i)
    {
        const int32_t index = m_Types[i].m_ScriptTypeIndex;
        if (index < -1 || index >= int32_t(m_ScriptTypes.size()))
        {
            ErrorStringMsg("Invalid serialized file. File: \"%s\". Type %d names script type %d of %d.", m_PathName.c_str(), int32_t(i),
                           index, int32_t(m_ScriptTypes.size()));
            return Refuse("type table entry %d is out of range: it names script type %d of %d", int32_t(i), index,
                          int32_t(m_ScriptTypes.size()));
        }
    }
    for (const SerializedScriptType& script : m_ScriptTypes)
    {
        // External indices count from 1: 0 names no external and n stands for m_Externals[n - 1],
        // so an index equal to the table's size is still valid.
        if (script.localSerializedFileIndex < 0 || size_t(script.localSerializedFileIndex) > m_Externals.size())
        {
            ErrorStringMsg("Invalid serialized file. File: \"%s\". A script type names external file %d of %d.", m_PathName.c_str(),
                           script.localSerializedFileIndex, int32_t(m_Externals.size()));
            return Refuse("a script type table entry is out of range: it names external file %d of %d", script.localSerializedFileIndex,
                          int32_t(m_Externals.size()));
        }
    }
    for (const auto& entry : m_Objects)
    {
        if (entry.second.typeIndex < 0 || size_t(entry.second.typeIndex) >= m_Types.size())
        {
            ErrorStringMsg("Invalid serialized file. File: \"%s\". Object %" PRId64 " names type %d of %d.", m_PathName.c_str(),
                           entry.first, entry.second.typeIndex, int32_t(m_Types.size()));
            return Refuse("the object table entry of path ID %" PRId64 " is out of range: it names type %d of %d", entry.first,
                          entry.second.typeIndex, int32_t(m_Types.size()));
        }
    }
    return true;
}

// Moves objects of certain class IDs to entries with another class, for instance from 241 to 240,
// and passes the old entry as the source so that its type tree can come along. Entries without a
// type are left alone.
void SerializedFile::PatchClassIDs()
{
    for (auto& entry : m_Objects)
    {
        const int32_t previous = entry.second.typeIndex;
        const SerializedType& type = m_Types[size_t(previous)];
        if (type.m_Type == nullptr)
            continue;
        const int32_t classID = type.GetClassID();
        int32_t newClassID = classID;
        bool toNoClass = false;
        if (classID == kMonoBehaviourClassID)
        {
            const int16_t scriptIndex = type.m_ScriptTypeIndex;
            if (scriptIndex >= 0 && size_t(scriptIndex) < m_ScriptTypes.size())
            {
                const SerializedScriptType& script = m_ScriptTypes[size_t(scriptIndex)];
                // An index of at least 1 is required before the subtraction below, which would
                // wrap for 0.
                if (script.localSerializedFileIndex >= 1 && size_t(script.localSerializedFileIndex) <= m_Externals.size() &&
                    script.localIdentifier == 12000)
                {
                    const FileIdentifier& external = m_Externals[size_t(script.localSerializedFileIndex - 1)];
                    if (strcmp(external.pathName.c_str(), "library/tolva default resources") == 0 ||
                        (external.guid[0] == 0 && external.guid[1] == 0 && external.guid[2] == 14 && external.guid[3] == 0))
                        newClassID = 218;
                }
            }
        }
        else if (classID < -1)
            toNoClass = true;
        else if (classID == 241)
            newClassID = 240;
        else if (classID == 243)
            newClassID = 273;
        else if (classID == 245)
            newClassID = 272;
        else if (classID == 1011 || classID == 1012)
            newClassID = 319;
        else if (classID == 1046 || classID == 1052 || classID == 1053 || classID == 1054)
            newClassID = 1055;
        if (!toNoClass && newClassID == classID)
            continue;
        const RuntimeTypeInfo* newType = toNoClass ? nullptr : ResolveSerializedClassID(newClassID);
        const bool stripped = type.m_IsStrippedType;
        // The new entry has no script index. type must not be used after this call, which may move
        // the entries.
        entry.second.typeIndex = FindOrCreateType(newType, stripped, -1, previous);
    }
}

// Needs the table sorted by path ID, as ReadMetadata leaves it. The pointer returned is into
// m_Objects; null means that no object has this identifier.
const ObjectInfo* SerializedFile::FindObject(int64_t localIdentifier) const
{
    // Most files number their objects consecutively from the first one: then the entry sits
    // at its identifier's distance from the first, and the search is not needed.
    if (!m_Objects.empty())
    {
        // With a first ID of 1, ID 5 gives the guess 4. An ID below the first wraps to a huge
        // number and fails the bounds test.
        const uint64_t guess = uint64_t(localIdentifier) - uint64_t(m_Objects.front().first);
        // The entry before must differ, so a repeated identifier still answers its first entry.
        if (guess < m_Objects.size() && m_Objects[size_t(guess)].first == localIdentifier &&
            (guess == 0 || m_Objects[size_t(guess) - 1].first != localIdentifier))
            return &m_Objects[size_t(guess)].second;
    }
    auto it = std::lower_bound(m_Objects.begin(), m_Objects.end(), localIdentifier,
                               [](const std::pair<int64_t, ObjectInfo>& e, int64_t id) { return e.first < id; });
    if (it == m_Objects.end() || it->first != localIdentifier)
        return nullptr;
    return &it->second;
}

const RuntimeTypeInfo* SerializedFile::GetRuntimeType(int64_t localIdentifier) const
{
    const ObjectInfo* info = FindObject(localIdentifier);
    return info ? m_Types[size_t(info->typeIndex)].m_Type : nullptr;
}

// Gives false for an unknown object, with the three outputs left untouched. A type without a
// usable script index gives the script {-1, 0}.
bool SerializedFile::GetProduceData(int64_t localIdentifier, const RuntimeTypeInfo*& type, SerializedScriptType& script,
                                    MemLabelId& label) const
{
    const ObjectInfo* info = FindObject(localIdentifier);
    if (info == nullptr)
        return false;
    const SerializedType& t = m_Types[size_t(info->typeIndex)];
    type = t.m_Type;
    if (t.m_ScriptTypeIndex >= 0 && size_t(t.m_ScriptTypeIndex) < m_ScriptTypes.size())
        script = m_ScriptTypes[size_t(t.m_ScriptTypeIndex)];
    else
        script = SerializedScriptType{-1, 0};
    label = m_MemLabel;
    return true;
}

// Appends to out without clearing it. Objects of unresolved types, of types with no factory and of
// abstract types are left out.
void SerializedFile::GetAllLocalIdentifiers(std::vector<int64_t>& out) const
{
    out.reserve(out.size() + m_Objects.size());
    for (const auto& entry : m_Objects)
    {
        const RuntimeTypeInfo* type = m_Types[size_t(entry.second.typeIndex)].m_Type;
        if (type != nullptr && type->factory != nullptr && !type->isAbstract)
            out.push_back(entry.first);
    }
}

// Returns the 1-based index that script references use: the first external added to an empty table
// gives 1.
int32_t SerializedFile::AddExternal(const FileIdentifier& identifier)
{
    m_Externals.push_back(identifier);
    return int32_t(m_Externals.size());
}

// Compares the object's running layout with the one stored in the file and keeps the answer in the
// type entry, so later objects of the type need no new comparison. A missing or empty stored tree
// counts as different.
bool SerializedFile::DecideLayout(SerializedType& type, Object& object)
{
    TypeTree running(kMemTypeTree);
    GenerateObjectTypeTree(object, running, m_Options | kTransferForComparison);
    const bool differs = type.m_OldType == nullptr || type.m_OldType->m_Nodes.empty() ||
                         !IsTypeTreeEqual(RootOf(running), RootOf(*type.m_OldType));
    type.m_LayoutDiffers = differs ? 1 : 0;
    return differs;
}

namespace
{
LoadedScriptNameFunction gLoadedScriptName = nullptr;
}

void SetLoadedScriptNameFunction(LoadedScriptNameFunction function) { gLoadedScriptName = function; }

// Chooses the message by what is known of the object: a script behaviour first, then no type, a
// type with a factory, and last a type that has only its ID. It only reports; the object keeps
// what was read.
void SerializedFile::ReportSizeMismatch(Object& object, const SerializedType& type, uint64_t read, uint64_t expected)
{
    // An object that does not read back as it was written is damaged data: a run that met it
    // ends with a failure status, as one that met an unreadable file does.
    NoteUnreadableDataFile();
    const RuntimeTypeInfo* rtti = type.m_Type;
    if (object.IsScriptBehaviour())
    {
        const core::string script = gLoadedScriptName != nullptr ? gLoadedScriptName(object) : core::string();
        core::string description("script unknown or not yet loaded");
        if (!script.empty())
        {
            description = "probably ";
            description += script;
            description += "?";
        }
        ErrorStringMsg("A script behaviour (%s) has a different serialization layout when loading. (Read %d bytes but expected %d bytes)\n"
                       "Did you #ifdef TOLVA_EDITOR a section of your serialized properties in any of your scripts?",
                       description.c_str(), int(read), int(expected));
    }
    else if (rtti == nullptr)
        ErrorStringMsg("Mismatched serialization in an unknown class. (Read %d bytes but expected %d bytes)", int(read), int(expected));
    else if (rtti->factory != nullptr)
        ErrorStringMsg("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d bytes)", rtti->className,
                       int(read), int(expected));
    else
        ErrorStringMsg("Mismatched serialization in the unknown class with type id '%d'. (Read %d bytes but expected %d bytes)",
                       rtti->persistentTypeID, int(read), int(expected));
}

// Fills the object from its stored bytes. An unknown identifier returns silently, with outTypeTree
// not written. In a file that needs no swapping, the stream reader serves a type whose layout was
// found equal or that has no tree; the converting reader follows the stored tree in the other
// cases where there is one.
void SerializedFile::ReadObjectData(int64_t localIdentifier, int mode, bool persistent, TypeTree** outTypeTree,
                                    bool* outLayoutDiffers, Object& object, uint32_t extraFlags)
{
    if (outLayoutDiffers != nullptr)
        *outLayoutDiffers = false;
    const ObjectInfo* info = FindObject(localIdentifier);
    if (info == nullptr)
        return;
    SerializedType& type = m_Types[size_t(info->typeIndex)];
    // Decided once per type: -1 means undecided, 0 equal, 1 different. An undecided entry that
    // needs no check stays at -1 and, as that is not 0, goes through the converting reader when it
    // has a tree.
    if (m_EnableTypeTree && type.m_NeedsLayoutCheck && type.m_LayoutDiffers == -1)
        DecideLayout(type, object);

    uint32_t flags = m_Options | kTransferFileReferences | extraFlags;
    const bool headOnly = (extraFlags & kTransferReadHeadOnly) != 0;
    if (m_SwapEndianess)
        flags |= kTransferSwapBytes;
    if (mode == 1)
        flags |= kTransferReadMode;
    object.SetIsPersistent(persistent);
    const uint64_t start = uint64_t(m_BaseOffset) + info->byteStart;
    const bool hasTree = type.m_OldType != nullptr && !type.m_OldType->m_Nodes.empty();

    // A big-endian file is read only through the converting reader, which swaps.
    if (hasTree && (type.m_LayoutDiffers != 0 || m_SwapEndianess))
    {
        TransferConvertingReader reader(flags, m_MemLabel);
        reader.GetCachedReader().InitRead(*m_Reader, start, info->byteSize);
        reader.SetDataRange(start, info->byteSize);
        reader.SetOldBaseType(RootOf(*type.m_OldType));
        // The stored layout may lack fields the class has, so the object is reset before the
        // reader fills it.
        object.Reset();
        object.VirtualRedirectTransfer(reader);
        const uint64_t end = reader.GetCachedReader().End();
        const uint64_t read = end > start ? end - start : 0;
        // The two layouts may differ in size, so reading less is accepted here and only reading
        // past the object's bytes is reported. The stream reader below must use up exactly
        // byteSize.
        if (read > info->byteSize && !headOnly)
            ReportSizeMismatch(object, type, read, info->byteSize);
        if (outLayoutDiffers != nullptr)
            *outLayoutDiffers = !headOnly;
    }
    else if (!m_SwapEndianess)
    {
        TransferStreamReader reader(flags, m_MemLabel);
        for (int i = 0; i < 3; ++i)
            reader.GetCachedReader().m_ResourceImages[i] = m_ResourceImages[i];
        reader.GetCachedReader().InitRead(*m_Reader, start, info->byteSize);
        object.VirtualRedirectTransfer(reader);
        const uint64_t end = reader.GetCachedReader().End();
        const uint64_t read = end > start ? end - start : 0;
        if (read != info->byteSize && !headOnly)
            ReportSizeMismatch(object, type, read, info->byteSize);
    }
    else
    {
        // Reached when the entry has no usable tree, such as one made by FindOrCreateType without
        // a source. ReadMetadata already refuses a big-endian file with objects whose header flag
        // says it has no type trees at all.
        ErrorStringMsg("Cannot read object %" PRId64 " of the big-endian file \"%s\": its type carries no type tree.", localIdentifier,
                       m_PathName.c_str());
    }
    // The tree still belongs to the type entry; the caller must not delete it.
    if (outTypeTree != nullptr)
        *outTypeTree = type.m_OldType;
    // The qualified call names Object's own SetHideFlags, so an override in a derived class would
    // not run.
    if (m_Options & kSerializedFileOptionBuiltinResources)
        object.Object::SetHideFlags(63);
}
