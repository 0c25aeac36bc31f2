#pragma once
// A scene's GI folder in a fresh temporary folder, with the file system created, and the GI
// data writer's system and probe set to fill it with.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "datatools/GIDataWriter.h"
#include "files/vfs/FileSystem.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace gitest
{
// The captured messages without the log's location suffix.
inline std::vector<std::string> Messages(const LogCapture& log)
{
    std::vector<std::string> messages;
    for (const std::string& line : log.Lines())
        messages.push_back(line.substr(0, line.find("\n \n(Filename:")));
    return messages;
}

// A system of the writer with two sample points on the x axis, a 4 × 2 output and small
// payloads in every block.
inline gidata::System WriterSystem(const Hash128& hash)
{
    gidata::System system;
    system.hash = hash;
    system.samplePoints = {{{0, 0, 0}, {0, 1, 0}}, {{2, 0, 0}, {0, 1, 0}}};
    system.outputWidth = 4;
    system.outputHeight = 2;
    gidata::FillRequiredBlocks(system);
    return system;
}

class GIFolderTest : public TempFolderFixture
{
protected:
    void SetUp() override
    {
        TempFolderFixture::SetUp();
        if (GetFileSystem() == nullptr)
            CreateFileSystem();
        folder = P("Levels/GI/Forest");
        Hash128 hash;
        hash.u64[0] = 0x0a; // first stored byte 0x0a
        hash.u64[1] = 0x0123456789abcdefull;
        system = WriterSystem(hash);
        probeSet.hash.u64[0] = 0x77;
        probeSet.hash.u64[1] = 0x88;
        probeSet.positions = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    }

    // Writes raw bytes under the GI folder at a path of the test's choosing.
    void WriteRaw(const std::string& relative, const gidata::Bytes& bytes)
    {
        const std::filesystem::path path = std::filesystem::path(folder) / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    std::string folder;
    gidata::System system;
    gidata::ProbeSet probeSet;
};
} // namespace gitest
