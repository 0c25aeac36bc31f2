#pragma once
// The reader of one serialized file: header, metadata (types with their optional type
// trees, object table, script types, externals) and single objects read into produced
// objects through the transfer back ends.
//
// Not locked: its owner (the persistent manager) calls it under its loading lock. The
// reference count changes atomically.
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/hash/Hash128.h"
#include "core/memory/MemLabel.h"
#include "core/strings/String.h"
#include "files/serialized/FileIdentifier.h"
#include "serialize/cache/CacheReaderBase.h"

class Object;
class ResourceImage;
class TypeTree;
struct RuntimeTypeInfo;

// The newest format version this reader knows.
inline constexpr uint32_t kCurrentSerializedFileVersion = 17;
// The platform number of this system; files for other targets are refused.
inline constexpr int32_t kSerializedFileTargetPlatform = 9;
// The engine version that files without type trees must come from.
inline constexpr const char* kSerializedFileEngineVersion = "2017.3.1f1";
// Options: bit 8 is always set on opened files; bit 24 marks a built-in resources file.
inline constexpr uint32_t kSerializedFileOptionAlways = 0x100;
inline constexpr uint32_t kSerializedFileOptionSwapBytes = 0x200;
inline constexpr uint32_t kSerializedFileOptionBuiltinResources = 0x1000000;
// Block size of the persistent manager's file reader.
inline constexpr uint64_t kSerializedFileCacheBlockSize = 7168;

enum SerializedFileLoadResult : int
{
    kSerializedFileLoadSuccess = 0,
    kSerializedFileLoadInvalid = -1,
    kSerializedFileLoadNewerVersion = 1,
    kSerializedFileLoadTooLarge = 2,
};

typedef Hash128 SerializedHash128;

struct SerializedType
{
    const RuntimeTypeInfo* m_Type = nullptr;
    SerializedHash128 m_ScriptID;
    SerializedHash128 m_TypeHash;
    bool m_IsStrippedType = false;
    bool m_NeedsLayoutCheck = true;
    int16_t m_ScriptTypeIndex = -1;
    TypeTree* m_OldType = nullptr;
    int32_t m_LayoutDiffers = -1;

    // The persistent class ID, -1 for no class.
    int32_t GetClassID() const;
};

struct ObjectInfo
{
    uint32_t byteStart = 0;  // relative to the base offset (data offset already added)
    uint32_t byteSize = 0;
    int32_t typeIndex = 0;
};

// (local serialized-file index, local identifier) of a script object.
struct SerializedScriptType
{
    int32_t localSerializedFileIndex = 0;
    int64_t localIdentifier = 0;
};

class SerializedFile
{
public:
    typedef std::vector<std::pair<int64_t, ObjectInfo>> ObjectTable;

    explicit SerializedFile(MemLabelId label = kMemSerialization);
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // Opens the file at path and reads header and metadata. length -1: to the end of the
    // storage. resourceImages: three side-file images the file takes over (may be null).
    int InitializeRead(const char* path, ResourceImage* const* resourceImages, uint64_t cacheBlockSize, bool readAhead,
                       uint32_t options, uint32_t baseOffset, int64_t length);
    // The same over a reader the file takes over (memory-backed data, tools, fuzzing).
    int InitializeRead(CacheReaderBase* reader, ResourceImage* const* resourceImages, uint32_t options, uint32_t baseOffset,
                       int64_t length);

    // Reads one object into an already produced object. mode 1: the object is being loaded
    // (transfer flag 0x800000). extraFlags may hold kTransferReadHeadOnly: then only the
    // object's leading fields are read and the size check is left to the full read.
    void ReadObjectData(int64_t localIdentifier, int mode, bool persistent, TypeTree** outTypeTree, bool* outLayoutDiffers,
                        Object& object, uint32_t extraFlags = 0);

    bool HasObject(int64_t localIdentifier) const { return FindObject(localIdentifier) != nullptr; }
    const RuntimeTypeInfo* GetRuntimeType(int64_t localIdentifier) const;
    bool GetProduceData(int64_t localIdentifier, const RuntimeTypeInfo*& type, SerializedScriptType& script,
                        MemLabelId& label) const;
    void GetAllLocalIdentifiers(std::vector<int64_t>& out) const;
    int64_t GetHighestLocalIdentifier() const { return m_Objects.empty() ? 0 : m_Objects.back().first; }

    size_t GetExternalCount() const { return m_Externals.size(); }
    const FileIdentifier& GetExternal(size_t index) const { return m_Externals[index]; }
    // Returns the new external count.
    int32_t AddExternal(const FileIdentifier& identifier);

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Destroys the file when the count reaches 0.
    void Release();

    // Inspection.
    uint32_t GetFormatVersion() const { return m_FormatVersion; }
    uint32_t GetOptions() const { return m_Options; }
    bool IsSwapped() const { return m_SwapEndianess != 0; }
    bool HasTypeTrees() const { return m_EnableTypeTree; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }
    const core::string& GetEngineVersion() const { return m_EngineVersion; }
    const std::vector<SerializedType>& GetTypes() const { return m_Types; }
    const ObjectTable& GetObjects() const { return m_Objects; }
    const std::vector<SerializedScriptType>& GetScriptTypes() const { return m_ScriptTypes; }
    MemLabelId GetMemoryLabel() const { return m_MemLabel; }
    const core::string& GetPathName() const { return m_PathName; }
    // Why InitializeRead refused the file, in words that follow "the file ..." (where the data
    // ends, which field holds what, which table entry is out of range); empty after a success.
    const core::string& GetRefusal() const { return m_Refusal; }
    const ObjectInfo* FindObject(int64_t localIdentifier) const;
    uint32_t GetDataOffset() const { return m_DataOffset; }

    // Use Release; the destructor is public only for the labelled delete.
    ~SerializedFile();

private:
    int ReadHeader();
    bool ReadMetadata(const uint8_t* begin, const uint8_t* end, uint32_t dataOffset, uint64_t objectBound);
    bool ValidateIndices();
    // Records why the file is refused (printf-style) and returns false.
    bool Refuse(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void PatchClassIDs();
    int32_t FindOrCreateType(const RuntimeTypeInfo* type, bool stripped, int16_t scriptTypeIndex, int32_t sourceTypeIndex);
    bool ExtractScriptReference(const SerializedType& type, uint32_t byteStart, uint32_t byteSize, int32_t& fileID,
                                int64_t& pathID);
    bool DecideLayout(SerializedType& type, Object& object);
    void ReportSizeMismatch(Object& object, const SerializedType& type, uint64_t read, uint64_t expected);

    std::vector<SerializedType> m_Types;
    MemLabelId m_MemLabel;
    uint32_t m_BaseOffset = 0;
    uint64_t m_ReadableLength = 0;
    ObjectTable m_Objects;
    uint8_t m_SwapEndianess = 0;
    uint32_t m_Options = 0;
    bool m_EnableTypeTree = true;
    int32_t m_TargetPlatform = -2;
    std::vector<SerializedScriptType> m_ScriptTypes;
    std::vector<FileIdentifier> m_Externals;
    CacheReaderBase* m_Reader = nullptr;
    ResourceImage* m_ResourceImages[3] = {nullptr, nullptr, nullptr};
    std::atomic<int32_t> m_RefCount{1};

    uint32_t m_FormatVersion = 0;
    uint32_t m_DataOffset = 0;
    core::string m_EngineVersion;
    core::string m_PathName;
    core::string m_Refusal;
};

// The class name of a script behaviour's script when the behaviour names one and that script
// is loaded, else empty. The scripting layer installs it; the size-mismatch report of a
// behaviour uses it to say which script is probably at fault.
typedef core::string (*LoadedScriptNameFunction)(const Object& behaviour);
void SetLoadedScriptNameFunction(LoadedScriptNameFunction function);

// Resolves a persistent class ID: the registered class, the registry's record for an
// unregistered ID, or null for -1 (and when no registry exists).
const RuntimeTypeInfo* ResolveSerializedClassID(int32_t classID);
