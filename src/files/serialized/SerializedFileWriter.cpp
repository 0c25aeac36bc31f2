/*
 * Turns a description of a serialized file into bytes, and builds such descriptions from live
 * objects. WriteSerializedFile first lays out the object data, then has WriteMetadata serialize
 * the tables with those positions, and finally joins header, metadata and data in the order the
 * format version asks for. SerializedFileBuilder::Build fills the types, objects and externals of
 * a description whose format version is already set. While it runs, a temporary services object
 * sits in the global PersistentManagerServices slot, so references met during object writing
 * become pairs of file ID and path ID. The builder owns the type trees that the description points
 * to, so it must outlive any writing of that description.
 */
#include "files/serialized/SerializedFileWriter.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "objects/base/PersistentManagerServices.h"
#include "objects/transfer/ObjectCopy.h"
#include "objects/transfer/ObjectTransfer.h"
#include "serialize/transfer/SwapEndianBytes.h"
#include "serialize/transfer/TypeTree.h"

namespace
{
// Appends metadata fields to a byte vector it only borrows. Alignment is measured from the start
// of that vector, not from the start of the finished file.
struct ByteWriter
{
    std::vector<uint8_t>& out;
    bool swap;

    template<typename T>
    void Write(T value)
    {
        // Values leave in host byte order unless swapped, and swap is set from bigEndian alone, so
        // the code counts on a little-endian host.
        if (swap)
            SwapEndianBytes(value);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
        out.insert(out.end(), p, p + sizeof(T));
    }
    void WriteHash(const SerializedHash128& hash)
    {
        // The hash goes out as four separate 32-bit words, so a big-endian file swaps bytes within
        // each word and keeps the order of the words.
        uint32_t words[4];
        memcpy(words, hash.u64, 16);
        for (uint32_t w : words)
            Write(w);
    }
    // Strings are zero-terminated with no length in front, so text holding a zero byte would read
    // back shorter.
    void WriteString(const std::string& text)
    {
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
    }
    void Align4()
    {
        while (out.size() % 4 != 0)
            out.push_back(0);
    }
};

// Header fields are big-endian whatever order the metadata uses. Shifting makes this independent
// of the host: 0x01020304 gives the bytes 01 02 03 04.
void PutBigEndian32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

uint64_t AlignUp(uint64_t value, uint64_t alignment)
{
    if (alignment <= 1)
        return value;
    // Rounds up to the next multiple and leaves exact multiples alone: 21 with alignment 8 gives
    // 28 / 8 * 8 = 24, and 24 stays 24. Division rather than a bit mask lets the alignment be any
    // number, not just a power of two.
    return (value + alignment - 1) / alignment * alignment;
}

// Appends the metadata for one format version. The fields carry no tags, so each version test has
// to match the layout a reader of that version expects; one field too many or too few shifts
// everything after it. byteStarts needs one entry per object, in the same order.
void WriteMetadata(const SerializedFileDescription& d, const std::vector<uint32_t>& byteStarts, std::vector<uint8_t>& meta)
{
    const uint32_t v = d.formatVersion;
    ByteWriter w{meta, d.bigEndian};
    if (v >= 7)
        w.WriteString(d.engineVersion);
    if (v >= 8)
        w.Write<int32_t>(d.targetPlatform);
    if (v >= 13)
        w.Write<uint8_t>(d.typeTrees ? 1 : 0);
    // Below format 13 there is no flag byte to tell a reader that trees are absent, so they are
    // written even when typeTrees is false.
    const bool trees = v < 13 || d.typeTrees;
    w.Write<int32_t>(int32_t(d.types.size()));
    for (const SerializedFileWriterType& t : d.types)
    {
        w.Write<int32_t>(t.classID);
        if (v >= 16)
            w.Write<uint8_t>(t.stripped ? 1 : 0);
        if (v >= 17)
            w.Write<int16_t>(t.scriptTypeIndex);
        if (v >= 13)
        {
            // Below 16 every negative class ID is read as -1.
            if ((v < 16 ? t.classID < 0 : t.classID == -1) || t.classID == 114)
                w.WriteHash(t.scriptID);
            w.WriteHash(t.typeHash);
        }
        if (trees)
        {
            // A type without a tree still takes up its place with an empty one, which keeps the
            // entries that follow in step.
            TypeTree empty;
            WriteTypeTree(t.typeTree ? *t.typeTree : empty, meta, int(v), d.bigEndian);
        }
    }
    if (v >= 7 && v <= 13)
        w.Write<int32_t>(0);
    w.Write<int32_t>(int32_t(d.objects.size()));
    for (size_t i = 0; i < d.objects.size(); ++i)
    {
        const SerializedFileWriterObject& o = d.objects[i];
        if (v < 14)
            w.Write<int32_t>(int32_t(o.pathID));
        else
        {
            // The 64-bit path ID starts on a 4-byte boundary. Meta is later placed at offset 20,
            // itself a multiple of 4, so the boundary holds in the file as well.
            w.Align4();
            w.Write<int64_t>(o.pathID);
        }
        w.Write<uint32_t>(byteStarts[i]);
        w.Write<uint32_t>(uint32_t(o.data.size()));
        w.Write<uint32_t>(o.typeID);
        if (v <= 15)
            w.Write<int16_t>(o.classID);
        if (v <= 10)
            w.Write<uint16_t>(0);
        if (v >= 11 && v <= 16)
            w.Write<int16_t>(o.scriptTypeIndex);
        if (v == 15 || v == 16)
            w.Write<uint8_t>(o.stripped ? 1 : 0);
    }
    if (v >= 11)
    {
        w.Write<int32_t>(int32_t(d.scriptTypes.size()));
        for (const SerializedScriptType& s : d.scriptTypes)
        {
            w.Write<int32_t>(s.localSerializedFileIndex);
            if (v < 14)
                w.Write<int32_t>(int32_t(s.localIdentifier));
            else
            {
                w.Align4();
                w.Write<int64_t>(s.localIdentifier);
            }
        }
    }
    w.Write<int32_t>(int32_t(d.externals.size()));
    for (const SerializedFileWriterExternal& e : d.externals)
    {
        if (v >= 6)
            w.WriteString(e.tempEmpty);
        if (v >= 5)
        {
            // Swapped word by word, like the hashes above.
            for (uint32_t word : e.guid)
                w.Write<uint32_t>(word);
            w.Write<int32_t>(e.type);
        }
        w.WriteString(e.pathName);
    }
    if (v >= 5)
        w.WriteString(d.userInformation);
}
} // namespace

// Formats 9 and later are laid out as header, metadata, data; formats 2 to 8 as header, data,
// metadata. Both start with a 20-byte header whose first four fields are metadata size, file size,
// version and data offset.
bool WriteSerializedFile(const SerializedFileDescription& d, std::vector<uint8_t>& out)
{
    out.clear();
    const uint32_t v = d.formatVersion;
    if (v < 2 || v > kCurrentSerializedFileVersion)
    {
        ErrorStringMsg("Serialized files of format version %u cannot be written.", v);
        return false;
    }
    // An explicit byte changes only this marker. The metadata still follows bigEndian, so the two
    // can be made to disagree on purpose.
    const uint8_t endianess = d.endianessByte != 0xFF ? d.endianessByte : (d.bigEndian ? 1 : 0);
    const uint64_t alignment = d.objectAlignment == 0 ? 1 : d.objectAlignment;

    // Object data positions relative to where the data begins.
    std::vector<uint32_t> relative(d.objects.size());
    uint64_t dataSize = 0;
    for (size_t i = 0; i < d.objects.size(); ++i)
    {
        dataSize = AlignUp(dataSize, alignment);
        // The cast can wrap for huge inputs, but a position past 32 bits also pushes the file size
        // over the limit checked further down, and the write then fails.
        relative[i] = uint32_t(dataSize);
        dataSize += d.objects[i].data.size();
    }

    std::vector<uint8_t> meta;
    uint64_t dataStart = 0;
    if (v >= 9)
    {
        // The metadata size does not depend on the byte starts' values.
        WriteMetadata(d, relative, meta);
        // Rounds the end of the metadata up to 16: with 100 bytes of metadata, 20 + 100 = 120
        // becomes 128, and bytes 120 to 127 stay zero.
        dataStart = AlignUp(20 + meta.size(), 16);
        const uint64_t fileSize = dataStart + dataSize;
        if (fileSize > 0xFFFFFFFEull)
            return false;
        // Zero-filling also settles the three header bytes after the endianness byte and the gap
        // in front of the data.
        out.assign(size_t(dataStart), 0);
        PutBigEndian32(out.data(), uint32_t(meta.size()));
        PutBigEndian32(out.data() + 4, uint32_t(fileSize));
        PutBigEndian32(out.data() + 8, v);
        PutBigEndian32(out.data() + 12, uint32_t(dataStart));
        out[16] = endianess;
        memcpy(out.data() + 20, meta.data(), meta.size());
    }
    else
    {
        // Data offset 0: the byte starts count from the start of the file, after the header.
        dataStart = 20;
        std::vector<uint32_t> absolute(relative);
        for (uint32_t& start : absolute)
            start += uint32_t(dataStart);
        // Here the byte starts have to be absolute: an object at relative position 8 is recorded
        // as 28.
        WriteMetadata(d, absolute, meta);
        out.assign(size_t(dataStart), 0);
        relative.swap(absolute);
        for (uint32_t& start : relative)
            start -= uint32_t(dataStart);
    }
    // Growing with zeros fills the alignment gaps between objects, since the loop below copies
    // only the data itself.
    out.resize(size_t(dataStart + dataSize), 0);
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    for (size_t i = 0; i < d.objects.size(); ++i)
        if (!d.objects[i].data.empty())
            memcpy(out.data() + dataStart + relative[i], d.objects[i].data.data(), d.objects[i].data.size());
    if (v < 9)
    {
        // The extra byte is the endianness byte, which in these formats stands directly before the
        // metadata instead of in the header.
        const uint64_t metadataSize = meta.size() + 1;
        out.push_back(endianess);
        out.insert(out.end(), meta.begin(), meta.end());
        if (out.size() > 0xFFFFFFFEull)
            return false;
        // The header is filled in last because the total size is known only once the metadata has
        // been appended.
        PutBigEndian32(out.data(), uint32_t(metadataSize));
        PutBigEndian32(out.data() + 4, uint32_t(out.size()));
        PutBigEndian32(out.data() + 8, v);
        PutBigEndian32(out.data() + 12, 0);
    }
    return true;
}

bool WriteSerializedFileToPath(const SerializedFileDescription& description, const char* path)
{
    std::vector<uint8_t> bytes;
    if (!WriteSerializedFile(description, bytes))
        return false;
    // Opened only after the bytes were built, so a description that is refused leaves an existing
    // file at this path untouched.
    FILE* file = fopen(path, "wb");
    if (file == nullptr)
    {
        ErrorStringMsg("Cannot write the serialized file \"%s\".", path);
        return false;
    }
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    fclose(file);
    return ok;
}

namespace
{
// Expresses instance IDs relative to the file being built while its objects are written;
// everything else goes to the services that were installed before.
class BuilderReferenceServices : public PersistentManagerServices
{
public:
    // Remembers the services installed so far and takes their place; the destructor puts them
    // back. The table is held by reference and must outlive this object.
    explicit BuilderReferenceServices(std::unordered_map<int32_t, PPtrLocalIdentifier>& table)
        : m_Table(table), m_Previous(GetPersistentManagerServices())
    {
        SetPersistentManagerServices(this);
    }
    ~BuilderReferenceServices() override { SetPersistentManagerServices(m_Previous); }

    // Looks only in the table and never asks the previous services, so an object that was not
    // registered becomes the null reference {0, 0} even if it is known elsewhere.
    PPtrLocalIdentifier InstanceIDToLocalIdentifier(int32_t id) override
    {
        auto it = m_Table.find(id);
        return it != m_Table.end() ? it->second : PPtrLocalIdentifier{0, 0};
    }
    int32_t LocalIdentifierToInstanceID(const PPtrLocalIdentifier& l) override
    {
        return m_Previous ? m_Previous->LocalIdentifierToInstanceID(l) : 0;
    }
    void MakeObjectUnpersistent(int32_t id, bool destroying) override
    {
        if (m_Previous)
            m_Previous->MakeObjectUnpersistent(id, destroying);
    }
    Object* ReadObject(int32_t id) override { return m_Previous ? m_Previous->ReadObject(id) : nullptr; }
    Object* ReadObjectThreaded(int32_t id) override { return m_Previous ? m_Previous->ReadObjectThreaded(id) : nullptr; }
    Object* ReadObjectHeadThreaded(int32_t id) override { return m_Previous ? m_Previous->ReadObjectHeadThreaded(id) : nullptr; }
    Object* FindLoadedNotIntegrated(int32_t id) override { return m_Previous ? m_Previous->FindLoadedNotIntegrated(id) : nullptr; }
    bool IsInstanceIDAvailableOnDisk(int32_t id) override { return m_Previous && m_Previous->IsInstanceIDAvailableOnDisk(id); }
    int32_t GetInstanceIDFromPathAndLocalIdentifier(const char* path, int64_t local) override
    {
        return m_Previous ? m_Previous->GetInstanceIDFromPathAndLocalIdentifier(path, local) : 0;
    }
    void LoadPreloadDataObjects(Object* preloadData) override
    {
        if (m_Previous)
            m_Previous->LoadPreloadDataObjects(preloadData);
    }
    bool LoadAndIntegrateAllObjects(const char* path) override { return m_Previous && m_Previous->LoadAndIntegrateAllObjects(path); }
    bool AwakeInLoadOrder(Object* const* objects, size_t count, AwakeFromLoadMode mode) override
    {
        return m_Previous && m_Previous->AwakeInLoadOrder(objects, count, mode);
    }

private:
    std::unordered_map<int32_t, PPtrLocalIdentifier>& m_Table;
    PersistentManagerServices* m_Previous;
};
} // namespace

SerializedFileBuilder::SerializedFileBuilder(bool typeTrees) : m_TypeTrees(typeTrees) {}

SerializedFileBuilder::~SerializedFileBuilder()
{
    // Descriptions filled by Build hold these same pointers without owning them.
    for (TypeTree*& tree : m_Trees)
        TOLVA_DELETE(tree, kMemTypeTree);
}

void SerializedFileBuilder::AddObject(Object* object, int64_t pathID)
{
    if (object != nullptr)
        m_Entries.push_back(Entry{object, pathID});
}

int32_t SerializedFileBuilder::AddExternal(const std::string& pathName)
{
    m_Externals.push_back(pathName);
    // The size after the push is the file ID: the first external gets 1, the second 2. ID 0 stays
    // reserved for the file being built.
    return int32_t(m_Externals.size());
}

void SerializedFileBuilder::AddForeignReference(int32_t instanceID, int32_t fileID, int64_t pathID)
{
    m_Foreign.push_back(Foreign{instanceID, fileID, pathID});
}

// Replaces typeTrees, types, objects and externals and leaves the other settings alone. It reads
// formatVersion to choose the kind of type key, so changing the version across 16 afterwards would
// leave the objects with the wrong keys.
bool SerializedFileBuilder::Build(SerializedFileDescription& d)
{
    d.typeTrees = m_TypeTrees;
    d.types.clear();
    d.objects.clear();
    d.externals.clear();
    for (const std::string& path : m_Externals)
    {
        SerializedFileWriterExternal external;
        external.pathName = path;
        d.externals.push_back(external);
    }
    // The table is completed before any object is written, so an object can refer to one that
    // comes later in the list.
    std::unordered_map<int32_t, PPtrLocalIdentifier> table;
    for (const Entry& e : m_Entries)
        table[e.object->GetInstanceID()] = PPtrLocalIdentifier{0, e.pathID};
    // Runs second, so if an instance ID is both added and foreign, the foreign entry wins.
    for (const Foreign& f : m_Foreign)
        table[f.instanceID] = PPtrLocalIdentifier{f.fileID, f.pathID};

    std::map<const RuntimeTypeInfo*, uint32_t> typeIndex;
    // Declared after the table and therefore destroyed before it, which restores the previous
    // services on leaving the function.
    BuilderReferenceServices services(table);
    bool ok = true;
    for (const Entry& e : m_Entries)
    {
        const RuntimeTypeInfo* type = e.object->GetType();
        auto it = typeIndex.find(type);
        // A script behaviour's layout is its script's: each layout is a type entry of its own.
        uint32_t scriptTypeEntry = UINT32_MAX;
        if (m_TypeTrees && e.object->IsScriptBehaviour())
        {
            TypeTree* tree = TOLVA_NEW(TypeTree, kMemTypeTree)(kMemTypeTree);
            GenerateObjectTypeTree(*e.object, *tree, 0);
            // The tree is generated first and then compared with the entries of the same class.
            // Two behaviours with equal layouts share one entry; a different layout gets a new
            // one.
            for (uint32_t i = 0; i < d.types.size() && scriptTypeEntry == UINT32_MAX; ++i)
                if (d.types[i].classID == type->persistentTypeID && d.types[i].typeTree != nullptr &&
                    IsTypeTreeEqual(RootOf(*d.types[i].typeTree), RootOf(*tree)))
                    scriptTypeEntry = i;
            if (scriptTypeEntry == UINT32_MAX)
            {
                SerializedFileWriterType t;
                t.classID = type->persistentTypeID;
                // From here the builder owns the tree. A duplicate is never added to this list and
                // is deleted at once below.
                m_Trees.push_back(tree);
                t.typeTree = tree;
                t.typeHash.u64[0] = uint64_t(uint32_t(t.classID)) + 1;
                // The entry's index keeps hashes apart when one class has several layouts: class
                // 114 at index 3 gets {115, 3}.
                t.typeHash.u64[1] = d.types.size();
                scriptTypeEntry = uint32_t(d.types.size());
                d.types.push_back(t);
            }
            else
                TOLVA_DELETE(tree, kMemTypeTree);
        }
        else if (it == typeIndex.end())
        {
            SerializedFileWriterType t;
            t.classID = type->persistentTypeID;
            if (m_TypeTrees)
            {
                TypeTree* tree = TOLVA_NEW(TypeTree, kMemTypeTree)(kMemTypeTree);
                GenerateObjectTypeTree(*e.object, *tree, 0);
                m_Trees.push_back(tree);
                t.typeTree = tree;
            }
            // Format 17 refers to types by index; a class ID serves as a non-zero hash.
            t.typeHash.u64[0] = uint64_t(uint32_t(t.classID)) + 1;
            // Must come before the push, while the size still equals the index the new entry will
            // get.
            it = typeIndex.emplace(type, uint32_t(d.types.size())).first;
            d.types.push_back(t);
        }
        // On the script path the iterator may still be end(), so it is read only when no script
        // entry was chosen.
        const uint32_t entryIndex = scriptTypeEntry != UINT32_MAX ? scriptTypeEntry : it->second;
        SerializedFileWriterObject o;
        o.pathID = e.pathID;
        o.typeID = d.formatVersion >= 16 ? entryIndex : uint32_t(type->persistentTypeID);
        o.classID = int16_t(type->persistentTypeID);
        // One failure does not stop the loop. The object is still listed, so the table keeps one
        // row per added object, and the caller learns of the failure from the result.
        if (!WriteObjectToMemory(*e.object, o.data, kTransferFileReferences))
            ok = false;
        d.objects.push_back(std::move(o));
    }
    return ok;
}
