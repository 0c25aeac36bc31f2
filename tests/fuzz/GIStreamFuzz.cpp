// Fuzz target: the paged GI stream over a file, driven by reads and seeks of arbitrary sizes.
// The first byte counts the operations (3 bytes each: kind, 16-bit size or position); the rest
// is the file. Every read that succeeds returns the file's bytes at the position; a read fails
// only when it runs past the end.
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/logging/Log.h"
#include "files/memory/MemoryFileSystem.h"
#include "files/vfs/FileAccessor.h"
#include "files/vfs/FileSystem.h"
#include "lighting/gi/TolvaGeoStream.h"

namespace
{
int QuietHook(int, const char*, va_list)
{
    return 0;
}

void Check(bool condition)
{
    if (!condition)
        abort();
}

void EnsureStorage()
{
    static bool made = [] {
        CreateFileSystem();
        GetFileSystem()->MountHandler(new MemoryFileSystem("gistream:/"));
        return true;
    }();
    (void)made;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    SetConsoleOutputHook(&QuietHook);
    EnsureStorage();
    const size_t operations = std::min<size_t>(data[0], (size - 1) / 3);
    const uint8_t* ops = data + 1;
    const uint8_t* content = ops + operations * 3;
    const uint64_t length = size - 1 - operations * 3;
    // Short inputs get a longer file of their own bytes repeated, so pages are crossed.
    std::vector<uint8_t> file(content, content + length);
    while (!file.empty() && file.size() < 9000)
        file.insert(file.end(), content, content + length);
    {
        FileAccessor writer;
        Check(writer.OpenPath("gistream:/file.bin", kFileWrite));
        writer.SetSize(0);
        uint64_t written = 0;
        Check(file.empty() || (writer.Write(file.size(), file.data(), &written) && written == file.size()));
    }
    FileAccessor reader;
    Check(reader.OpenPath("gistream:/file.bin", kFileRead));
    TolvaGeoStream stream(reader);
    Check(stream.GetLength() == file.size());
    std::vector<uint8_t> buffer;
    for (size_t i = 0; i < operations; ++i)
    {
        const uint8_t kind = ops[i * 3];
        const uint32_t value = uint32_t(ops[i * 3 + 1]) | uint32_t(ops[i * 3 + 2]) << 8;
        if (kind % 4 == 0)
        {
            Check(stream.Seek(value * (kind >> 2 ? 3u : 1u)));
            continue;
        }
        const size_t elementSize = kind % 4;
        const size_t count = value / elementSize;
        const uint64_t at = stream.Tell();
        buffer.assign(elementSize * count, 0);
        const size_t got = stream.Read(buffer.data(), elementSize, count);
        if (count == 0)
        {
            Check(got == 0 && stream.Tell() == at);
            continue;
        }
        if (got == count)
        {
            Check(at + buffer.size() <= file.size());
            Check(std::memcmp(buffer.data(), file.data() + at, buffer.size()) == 0);
            Check(stream.Tell() == at + buffer.size());
        }
        else
        {
            Check(got == 0 && !stream.IsOk());
            Check(at + buffer.size() > file.size());
        }
    }
    reader.Close();
    SetConsoleOutputHook(nullptr);
    return 0;
}
