#pragma once
// Files whose path begins with "res:" are the data assets of the application's asset
// catalog: read-only, read whole when opened, named by the path without the prefix and the
// slashes after it ("res:/Level/intro" and "res:Level/intro" both name "Level/intro").
// Opening, reading, seeking, sizing and existence queries work; every operation that would
// change, list or inspect files refuses (error code 15 where the operation has an entry).
// A name that would leave the catalog (absolute, or with a ".." segment) names no asset. A
// system older than 9.0 has no data assets: every lookup (open, size, existence) prints a
// console line with the asset name and finds nothing.
#include "apple/RefCounted.h"
#include "core/strings/String.h"
#include "files/vfs/FileSystemHandler.h"

class Bundle;
class DataAsset;

class AssetCatalogFileSystemHandler : public FileSystemHandler
{
public:
    // The bundle whose catalog is read; null: the main bundle.
    explicit AssetCatalogFileSystemHandler(const char* prefix, const Bundle* bundle = nullptr);

    bool Open(FileSystemEntry& entry, FileAccessMode mode, uint32_t flags) override;
    bool ReadAt(FileSystemEntry& entry, uint64_t offset, uint64_t count, void* buffer, uint64_t* bytesRead) override;
    bool Read(FileSystemEntry& entry, uint64_t count, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(FileSystemEntry&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FileSystemEntry&, uint64_t, const void*, uint64_t*) override { return false; }
    bool Close(FileSystemEntry& entry) override;
    // From the end the offset counts back: (end, 20) lands 20 bytes before the end.
    bool Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin) override;
    uint64_t Position(FileSystemEntry& entry) override;
    bool SetSize(FileSystemEntry&, uint64_t) override { return false; }
    // The length at open time for an open file; otherwise the named asset's, 0 without one.
    uint64_t Size(FileSystemEntry& entry) override;

    bool HandlesPath(const char* path) override;
    PathString ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    const char* GetName() override { return "AssetCatalog"; }
    bool GetParentPath(const char*, PathString&) override { return false; }
    const char* GetLastPathComponent(const char*) override { return nullptr; }
    bool IsDirectory(const char*) override { return false; }
    bool HasAttribute4(const char*) override { return false; }
    bool IsSymbolicLink(const char*) override { return false; }
    int64_t GetModificationTime(const char*) override { return 0; }
    bool IsLocked(const char*) override { return false; }
    bool SetAttributes(const char*, uint32_t, uint32_t) override { return false; }
    bool CreateAsFile(const char*) override { return false; }
    bool CreateAsDirectory(const char*) override { return false; }
    bool Delete(const char*, bool) override { return false; }
    bool GetRealPath(const char*, FileSystemEntry& out) override;
    bool Lock(FileSystemEntry&, int32_t) override { return true; }
    bool Copy(const char*, const char*) override { return false; }
    bool ExistsWhenFlagClear(const char*, uint32_t) override { return false; }
    bool Enumerate(const char*, FileEntryInfoList&, bool, uint32_t) override { return false; }
    bool Touch(const char*) override { return false; }
    bool Exists(const char* path) override;

    // The asset name of a path: the prefix skipped while it matches, then every '/' after it.
    core::string AssetNameOf(const char* path) const;

private:
    const Bundle& GetBundle() const;
    // The named data asset with its data; null when there is none.
    Retained<DataAsset> LookUp(const core::string& name) const;
    core::string m_Prefix;
    const Bundle* m_Bundle;
};
