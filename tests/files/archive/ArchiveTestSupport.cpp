/*
 * Produces input for the archive tests and runs the lz4 and xz command line tools on it. Seeded
 * bytes are written into a TempDir, a tool is spawned with its standard output sent to a second
 * file there, and that file is read back whole. Two parsers then strip the tools' containers down
 * to bare codec data. Tool failures come back as an empty vector, so callers check for that first.
 */
#include "ArchiveTestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "core/memory/MemoryManager.h"

extern char** environ;

namespace archivetest
{
TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tolva-archive-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs a writable, null-terminated copy.
    // If it fails, m_Path stays empty and the destructor removes nothing.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (::mkdtemp(buffer.data()))
        m_Path = buffer.data();
}

TempDir::~TempDir()
{
    // The error_code overload reports failure without throwing, which matters inside a destructor.
    std::error_code ec;
    if (!m_Path.empty())
        std::filesystem::remove_all(m_Path, ec);
}

std::vector<uint8_t> MakeData(size_t size, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> out;
    out.reserve(size);
    static const char* phrases[] = {"level0 ", "sharedassets ", "GameObject ", "Transform ", "m_LocalPosition "};
    while (out.size() < size)
    {
        switch (rng() % 4)
        {
        case 0:
            out.insert(out.end(), rng() % 64 + 1, uint8_t(rng()));
            break;
        case 1:
        {
            const char* p = phrases[rng() % 5];
            while (*p)
                out.push_back(uint8_t(*p++));
            break;
        }
        // Cases 2 and 3 both land here, so about half the draws are noise. The countdown includes
        // zero, giving 1 to 32 bytes.
        default:
            for (int i = int(rng() % 32); i >= 0; --i)
                out.push_back(uint8_t(rng()));
            break;
        }
    }
    // The last piece can overshoot: a 64-byte run added at size - 1 ends 63 bytes too long.
    out.resize(size);
    return out;
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int RunTool(const std::vector<std::string>& argv, const std::string& outputPath)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The open happens in the child as descriptor 1, so the test program's own output is
    // untouched.
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    // A child ended by a signal has no exit status and also gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<uint8_t> XzLzma(const TempDir& dir, const std::vector<uint8_t>& data, const char* preset)
{
    std::string input = dir.File("lzma-input.bin");
    std::string output = dir.File("lzma-output.lzma");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before xz opens it.
    std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    if (RunTool({"xz", "--format=lzma", preset, "--stdout", "--keep", input}, output) != 0)
        return {};
    return ReadFile(output);
}

std::vector<uint8_t> WithoutLzmaLength(const std::vector<uint8_t>& lzmaAlone)
{
    if (lzmaAlone.size() < 13)
        return {};
    // Keeps bytes 0 to 4 and drops the length in bytes 5 to 12, so 100 bytes become 92.
    std::vector<uint8_t> out(lzmaAlone.begin(), lzmaAlone.begin() + 5);
    out.insert(out.end(), lzmaAlone.begin() + 13, lzmaAlone.end());
    return out;
}

static uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

bool ParseLz4Frame(const std::vector<uint8_t>& frame, std::vector<Lz4FrameBlock>& blocks)
{
    if (frame.size() < 7 || Le32(frame.data()) != 0x184D2204u)
        return false;
    uint8_t flg = frame[4];
    // Skips the 4-byte magic, the flag byte and the block descriptor byte. With no optional fields
    // the first block starts at 7.
    size_t pos = 6;
    if (flg & 0x08)
        pos += 8; // content size
    if (flg & 0x01)
        pos += 4; // dictionary id
    pos += 1;     // header checksum
    bool blockChecksum = (flg & 0x10) != 0;
    while (pos + 4 <= frame.size())
    {
        uint32_t word = Le32(frame.data() + pos);
        pos += 4;
        if (word == 0)
            return true;
        // The top bit marks a stored block and the rest is its size: 0x80010000 is 65536 stored
        // bytes.
        uint32_t size = word & 0x7FFFFFFFu;
        if (pos + size > frame.size())
            return false;
        blocks.push_back({std::vector<uint8_t>(frame.begin() + long(pos), frame.begin() + long(pos + size)),
                          (word & 0x80000000u) != 0});
        pos += size + (blockChecksum ? 4 : 0);
    }
    // The data ended without the zero end word. Blocks found so far remain in the output vector.
    return false;
}

std::vector<uint8_t> Lz4Tool(const TempDir& dir, const std::vector<uint8_t>& data, const std::vector<std::string>& options)
{
    std::string input = dir.File("lz4-input.bin");
    std::string output = dir.File("lz4-output.lz4");
    std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    std::vector<std::string> argv = {"lz4", "-q", "-c"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(input);
    if (RunTool(argv, output) != 0)
        return {};
    return ReadFile(output);
}

ArchiveStorageReader* OpenReader(const std::vector<uint8_t>& bytes, int* result, const char* name)
{
    // The reader is returned whatever *result says, so it needs releasing after a failed header
    // too.
    ArchiveStorageReader* reader = TOLVA_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
    *result = reader->ReadHeader(name, TOLVA_NEW(MemoryArchiveSource, kMemFile)(bytes.data(), bytes.size()), 0, true);
    return reader;
}
} // namespace archivetest
