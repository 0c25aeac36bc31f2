// Fuzz target: the cloud service's event archive reader over arbitrary folder names and file
// bytes. The input is split at its zero bytes into a block folder name, the "e" file, the
// "s" file and the "g" file; the name goes through the name checks, and the files are read
// back from a block folder as a later run would find them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "core/logging/Log.h"
#include "files/vfs/FileSystem.h"
#include "online/cloud/CloudServiceEvent.h"
#include "online/cloud/DataBlock.h"

namespace
{
using namespace TolvaEngine::CloudWebService;

int QuietHook(int, const char*, va_list)
{
    return 0;
}

struct Setup
{
    Setup()
    {
        SetConsoleOutputHook(&QuietHook);
        CreateFileSystem();
        archive = "/tmp/tolva-event-archive-fuzz-" + std::to_string(getpid());
        std::filesystem::create_directories(archive);
    }
    ~Setup()
    {
        std::error_code ignored;
        std::filesystem::remove_all(archive, ignored);
    }
    std::string archive;
};

bool UsableOnDisk(const std::string& name)
{
    return !name.empty() && name.size() < 200 && name != "." && name != ".." && name.find('/') == std::string::npos;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    if (FILE* file = fopen(path.c_str(), "wb"))
    {
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    std::string parts[4];
    int part = 0;
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0 && part < 3)
        {
            ++part;
            continue;
        }
        parts[part] += char(data[i]);
    }
    const std::string& name = parts[0];
    uint64_t id = 0;
    const bool parsed = ParseBlockFolderName(name, id);
    const uint64_t created = BlockCreationTimeFromName(name);
    if (parsed && created != id / 100000)
        abort();

    const std::string folderName = UsableOnDisk(name) ? name : std::string("1.00000000");
    const std::string folder = setup.archive + "/" + folderName;
    std::filesystem::create_directories(folder);
    WriteFile(folder + "/e", parts[1]);
    if (!parts[2].empty())
        WriteFile(folder + "/s", parts[2]);
    if (!parts[3].empty())
        WriteFile(folder + "/g", parts[3]);

    DataBlock block;
    block.Setup(setup.archive, 0, nullptr);
    char buffer[64];
    const bool loaded = block.LoadBlock(folderName, buffer, sizeof(buffer));
    if (loaded && !ParseBlockFolderName(folderName, id))
        abort();
    // What the reader promises: no envelope holds a line break, and together they hold no
    // more than the file. A line "(%u)" with nothing after it is an envelope of empty text.
    size_t bytes = 0;
    for (const EventEnvelope* envelope : block.GetEvents())
    {
        if (envelope->GetText().find('\n') != std::string::npos)
            abort();
        bytes += envelope->GetText().size();
    }
    if (bytes > parts[1].size())
        abort();
    block.DeleteFolder();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
