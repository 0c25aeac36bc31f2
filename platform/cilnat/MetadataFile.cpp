// The script metadata file "global-metadata.dat": ties a data folder to the layout of the
// managed classes that wrote it. Little-endian: magic "CILM", uint32 version, uint32 class
// count, uint64 fingerprint of the registered classes and their field layouts.
#include <cstdio>
#include <cstring>
#include <string>

#include "cilnat/Runtime.h"
#include "core/logging/Log.h"

namespace cilnat
{
// CheckMetadataFile appends this name to the data folder it is given, whereas WriteMetadataFile
// takes a complete path, so the caller that writes the file has to supply the same name for the
// check to find it.
const char* const kMetadataFileName = "global-metadata.dat";

namespace
{
constexpr uint32_t kMetadataVersion = 1;
// Magic at 0, version at 4, class count at 8 and fingerprint at 12 give 4 + 4 + 4 + 8 bytes. A new
// field must change this size and the offsets in both the parser and the writer.
constexpr size_t kMetadataSize = 20;
const uint8_t kMagic[4] = {'C', 'I', 'L', 'M'};

// Assembling single bytes keeps the result independent of host byte order and alignment: 01 02 00
// 00 reads as 513.
uint32_t ReadU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void WriteU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

std::string MetadataPath(const char* dataDir)
{
    // A null or empty folder gets no slash, so the path stays relative instead of pointing at the
    // root.
    std::string path = dataDir ? dataDir : "";
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + kMetadataFileName;
}
} // namespace

bool ParseMetadataFile(const uint8_t* data, size_t size, MetadataHeader* out)
{
    // The exact size test comes before any byte is read, which keeps every offset below in bounds.
    // On failure the output is left untouched, and the version is not judged here.
    if (data == nullptr || size != kMetadataSize || std::memcmp(data, kMagic, 4) != 0)
        return false;
    MetadataHeader header;
    header.version = ReadU32(data + 4);
    header.classCount = ReadU32(data + 8);
    header.fingerprint = uint64_t(ReadU32(data + 12)) | uint64_t(ReadU32(data + 16)) << 32;
    if (out != nullptr)
        *out = header;
    return true;
}

bool WriteMetadataFile(const char* path)
{
    // The count and fingerprint are taken only after finalisation succeeds; otherwise no file is
    // opened.
    if (!FinalizeRegistry())
        return false;
    uint8_t bytes[kMetadataSize];
    std::memcpy(bytes, kMagic, 4);
    WriteU32(bytes + 4, kMetadataVersion);
    WriteU32(bytes + 8, RegisteredClassCount());
    uint64_t fingerprint = RegistryFingerprint();
    WriteU32(bytes + 12, uint32_t(fingerprint));
    WriteU32(bytes + 16, uint32_t(fingerprint >> 32));
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
    {
        ErrorStringMsg("Could not write the script metadata file '%s'.", path);
        return false;
    }
    bool ok = std::fwrite(bytes, 1, sizeof(bytes), file) == sizeof(bytes);
    // Closing comes first in the expression so it also happens after a short write, and it can
    // itself fail while flushing buffered bytes.
    ok = std::fclose(file) == 0 && ok;
    if (!ok)
        ErrorStringMsg("Could not write the script metadata file '%s'.", path);
    return ok;
}

bool CheckMetadataFile(const char* dataDir)
{
    std::string path = MetadataPath(dataDir);
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        ErrorStringMsg("The script metadata file '%s' could not be opened.", path.c_str());
        return false;
    }
    // One byte more than a valid file holds, so a longer file is told apart.
    uint8_t bytes[kMetadataSize + 1];
    // An empty or truncated file gives fewer than 20 bytes, which the parser rejects.
    size_t size = std::fread(bytes, 1, sizeof(bytes), file);
    std::fclose(file);
    MetadataHeader header;
    if (!ParseMetadataFile(bytes, size, &header))
    {
        ErrorStringMsg("The script metadata file '%s' is not a valid metadata file.", path.c_str());
        return false;
    }
    if (header.version != kMetadataVersion)
    {
        ErrorStringMsg("The script metadata file '%s' has version %u; this runtime reads version %u.", path.c_str(),
                       header.version, kMetadataVersion);
        return false;
    }
    uint32_t classCount = RegisteredClassCount();
    uint64_t fingerprint = RegistryFingerprint();
    // An equal class count is not enough, since a field layout can change without adding a class.
    if (header.classCount != classCount || header.fingerprint != fingerprint)
    {
        ErrorStringMsg("The script metadata file '%s' does not match the managed classes of this build "
                       "(%u classes, fingerprint %016llx; expected %u classes, fingerprint %016llx).",
                       path.c_str(), header.classCount, static_cast<unsigned long long>(header.fingerprint), classCount,
                       static_cast<unsigned long long>(fingerprint));
        return false;
    }
    return true;
}
} // namespace cilnat
