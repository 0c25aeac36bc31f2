/*
 * Serves read-only files out of an asset catalog, with the prefix marking which paths belong to
 * it. A path loses its prefix and leading slashes to become an asset name, and the asset looked up
 * under that name supplies the bytes. Open hangs a record on entry.file holding the asset, its
 * length and the current position; reads, seeks and Close work on that record and fail when there
 * is none. Size and Exists also work without an open file, by looking the asset up.
 */
#include "shell/engine/AssetCatalogFileSystem.h"

#include <cstring>

#include "apple/DataAsset.h"
#include "apple/Device.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "shell/app/ShellState.h"
#include "shell/device/ShellEnvironment.h"

namespace
{
// The open-file record of an entry.
struct AssetCatalogFile
{
    // Holding the asset here keeps its bytes alive for the reads, which copy straight from its
    // data.
    Retained<DataAsset> asset;
    uint64_t length;
    uint64_t position;
};

AssetCatalogFile* OpenFileOf(FileSystemEntry& entry)
{
    return static_cast<AssetCatalogFile*>(entry.file);
}

// Reads are cut at the end and still succeed: with a length of 10, asking for 5 bytes at offset 8
// copies 2 and leaves the position at 10. An offset beyond the end gives 0 bytes, also with
// success, so callers must look at bytesRead.
bool ReadFrom(AssetCatalogFile& file, uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    uint64_t count = 0;
    if (offset <= file.length)
    {
        // The size is compared with what remains, not offset + size with the length, since that
        // sum could overflow; the test above keeps the subtraction from wrapping.
        count = size < file.length - offset ? size : file.length - offset;
        if (count != 0)
            memcpy(buffer, file.asset->GetData().data() + offset, size_t(count));
    }
    if (bytesRead != nullptr)
        *bytesRead = count;
    file.position = offset + count;
    return true;
}
} // namespace

AssetCatalogFileSystemHandler::AssetCatalogFileSystemHandler(const char* prefix, const Bundle* bundle)
    : m_Prefix(prefix != nullptr ? prefix : "", kMemFile), m_Bundle(bundle)
{
}

const Bundle& AssetCatalogFileSystemHandler::GetBundle() const
{
    return m_Bundle != nullptr ? *m_Bundle : GetMainBundle();
}

Retained<DataAsset> AssetCatalogFileSystemHandler::LookUp(const core::string& name) const
{
    // Data assets came with system 9.0; an older system has no catalog to read.
    if (CompareSystemVersions(Device::GetSystemVersion().c_str(), "9.0") < 0)
    {
        PrintConsole("Asset catalog file system is since iOS9 (path: \"%s\")", name.c_str());
        return nullptr;
    }
    return DataAsset::Create(GetBundle(), name.c_str());
}

core::string AssetCatalogFileSystemHandler::AssetNameOf(const char* path) const
{
    if (path == nullptr)
        return core::string();
    size_t i = 0;
    while (i < m_Prefix.size() && path[i] != '\0' && path[i] == m_Prefix[i])
        ++i;
    while (path[i] == '/')
        ++i;
    return core::string(path + i);
}

// The entry's handler and file fields are set only once the asset is found. An unacceptable name
// that is not empty also sets an error; the other refusals just return false.
bool AssetCatalogFileSystemHandler::Open(FileSystemEntry& entry, FileAccessMode mode, uint32_t)
{
    if (mode != kFileRead)
        return false;
    const core::string name = AssetNameOf(entry.path);
    if (!DataAsset::IsAcceptableName(name.c_str()))
    {
        if (!name.empty())
        {
            WarningStringMsg("Refused asset catalog path outside the catalog: %s", entry.path);
            entry.error = kFileErrorNotSupported;
        }
        return false;
    }
    Retained<DataAsset> asset = LookUp(name);
    if (!asset)
        return false;
    // The entry holds this record by raw pointer until Close deletes it, so each successful Open
    // needs its Close.
    AssetCatalogFile* file = TOLVA_NEW(AssetCatalogFile, kMemFile)();
    // The length must be read before the asset is moved into the record below.
    file->length = asset->GetData().size();
    file->position = 0;
    file->asset = std::move(asset);
    entry.handler = this;
    entry.accessorHandler = this;
    entry.file = file;
    return true;
}

bool AssetCatalogFileSystemHandler::ReadAt(FileSystemEntry& entry, uint64_t offset, uint64_t count, void* buffer, uint64_t* bytesRead)
{
    AssetCatalogFile* file = OpenFileOf(entry);
    return file != nullptr && ReadFrom(*file, offset, count, buffer, bytesRead);
}

bool AssetCatalogFileSystemHandler::Read(FileSystemEntry& entry, uint64_t count, void* buffer, uint64_t* bytesRead)
{
    AssetCatalogFile* file = OpenFileOf(entry);
    return file != nullptr && ReadFrom(*file, file->position, count, buffer, bytesRead);
}

bool AssetCatalogFileSystemHandler::Close(FileSystemEntry& entry)
{
    AssetCatalogFile* file = OpenFileOf(entry);
    if (file == nullptr)
        return false;
    TOLVA_DELETE(file, kMemFile);
    entry.error = kFileErrorNone;
    // Clearing the pointer makes a second Close return false instead of deleting the record again.
    entry.file = nullptr;
    return true;
}

bool AssetCatalogFileSystemHandler::Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin)
{
    AssetCatalogFile* file = OpenFileOf(entry);
    if (file == nullptr)
        return false;
    // Unsigned arithmetic: a position that wraps below 0 lands far beyond the length.
    uint64_t position;
    switch (origin)
    {
    case kSeekBegin:
        position = uint64_t(offset);
        break;
    case kSeekCurrent:
        position = file->position + uint64_t(offset);
        break;
    case kSeekEnd:
        // The offset counts back from the end: with a length of 100, 10 gives 90, while -10 gives
        // 110 and is refused below.
        position = file->length - uint64_t(offset);
        break;
    default:
        // An unknown origin rewinds to the start and reports success.
        file->position = 0;
        return true;
    }
    // A position equal to the length is allowed, and a refused seek leaves the old position.
    if (position > file->length)
        return false;
    file->position = position;
    return true;
}

uint64_t AssetCatalogFileSystemHandler::Position(FileSystemEntry& entry)
{
    AssetCatalogFile* file = OpenFileOf(entry);
    return file != nullptr ? file->position : 0;
}

uint64_t AssetCatalogFileSystemHandler::Size(FileSystemEntry& entry)
{
    // An open entry answers from its record, which spares a new catalog lookup.
    if (AssetCatalogFile* file = OpenFileOf(entry))
        return file->length;
    Retained<DataAsset> asset = LookUp(AssetNameOf(entry.path));
    return asset ? asset->GetData().size() : 0;
}

bool AssetCatalogFileSystemHandler::HandlesPath(const char* path)
{
    return path != nullptr && strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

PathString AssetCatalogFileSystemHandler::ToAbsolutePath(const char* path)
{
    return PathJoin(m_Prefix, PathString(path != nullptr ? path : ""));
}

bool AssetCatalogFileSystemHandler::IsAbsolutePath(const char* path)
{
    return HandlesPath(path);
}

bool AssetCatalogFileSystemHandler::GetRealPath(const char*, FileSystemEntry& out)
{
    out.error = kFileErrorNotSupported;
    return false;
}

bool AssetCatalogFileSystemHandler::Exists(const char* path)
{
    // The asset is made only to learn whether it is there and is released at once.
    return bool(LookUp(AssetNameOf(path)));
}
