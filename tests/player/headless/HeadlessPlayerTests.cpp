// The player program as `make run` starts it, through the application shell over the null
// graphics device: on the bundled sample it prints the life-cycle lines on standard output
// and the engine's lines (version, first scene, frames run) on the device log (standard
// error), and exits 0; on Data folders the builder makes incomplete it logs its stage's line,
// prints the shell's fatal line and exits 1.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "support/LogCapture.h"
#include "support/ProgramRun.h"
#include "support/SampleDescription.h"
#include "support/TempFolder.h"

namespace
{
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sanitizer builds' heaps make the allocator report its address windows (see LogCapture.h):
// the report is about the host heap, not the player, so it is taken out of the output.
std::string WithoutHeapWindowReport(std::string out)
{
    if (!kLogCaptureDropsHeapWindowReport)
        return out;
    const size_t at = out.find("Using memoryadresses from more that 16GB of memory");
    const size_t end = at == std::string::npos ? at : out.find("\n\n", at);
    if (end != std::string::npos)
        out.erase(at, end + 2 - at);
    return out;
}

// Neither a log error nor a warning reached the console.
void ExpectNoErrorOrWarning(const ProgramRun& run)
{
    for (const std::string* text : {&run.out, &run.err})
    {
        EXPECT_EQ(text->find("rror"), std::string::npos) << *text;
        EXPECT_EQ(text->find("arning"), std::string::npos) << *text;
    }
}

class HeadlessPlayerTest : public TempFolderFixture
{
protected:
    // Builds a Data folder from the sample's description with `edit` applied to its text.
    std::string BuildData(const std::string& name, const std::string& from, const std::string& to)
    {
        std::string description = ReadSampleDescriptionWithoutSplash();
        if (!from.empty())
        {
            const size_t at = description.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos)
                description.replace(at, from.size(), to);
        }
        const std::string descriptionPath = P(name + ".json");
        std::ofstream(descriptionPath, std::ios::binary) << description;
        const std::string data = P(name + "/Data");
        const ProgramRun built = RunProgram(TOLVA_DATABUILD, {"--metadata-tool", TOLVA_METADATA_TOOL, descriptionPath, data});
        EXPECT_EQ(built.status, 0) << built.err;
        return data;
    }
};
// A run of 103 frames on the standard output: the last frame ends it as a terminate does, and
// as batch mode renders and presents every frame after the first (the shell's forced one), the
// frame statistics report comes every 32 presents between.
void ExpectLifeCycleAroundThreeReports(const std::string& out)
{
    const std::string start = "-> applicationDidFinishLaunching()\n-> applicationDidBecomeActive()\niPhone Tolva internal profiler stats\n";
    const std::string end = "----------------------------------------\n-> applicationWillTerminate()\n";
    EXPECT_EQ(out.rfind(start, 0), 0u) << out;
    EXPECT_EQ(out.size() >= end.size() ? out.compare(out.size() - end.size(), end.size(), end) : -1, 0) << out;
    size_t reports = 0;
    for (size_t at = out.find("iPhone Tolva internal profiler stats\n"); at != std::string::npos; at = out.find("iPhone Tolva", at + 1))
        ++reports;
    EXPECT_EQ(reports, 3u) << out;
}
} // namespace

TEST(HeadlessPlayer, RunsTheSampleFramesAndExitsZero)
{
    // Once as `make run` starts it (the sample found from the program's place), once named. The
    // sample shows the engine logo for 2 s, 100 frames at 0.02 s: its first scene comes in on
    // frame 102.
    for (const bool named : {false, true})
    {
        SCOPED_TRACE(named);
        std::vector<std::string> arguments = {"-fixed-frame-time", "0.02", "-frames", "103", "-batchmode", "-null-gfx-device"};
        if (named)
            arguments.insert(arguments.begin(), {"-data", TOLVA_SAMPLE_DATA_DIR});
        const ProgramRun run = RunProgram(TOLVA_PLAYER, arguments);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        ExpectLifeCycleAroundThreeReports(run.out);
        const std::string log = WithoutHeapWindowReport(run.err);
        const size_t version = log.find("Initialize engine version: 2017.3.1f1 (fc1d3344e6ea)\n");
        const size_t scene = log.find("First scene: Assets/Scenes/Sample.tolva (20 game objects)\n");
        const size_t frames = log.find("Ran 103 frames in ");
        EXPECT_EQ(log.rfind("-> registered mono modules 0x", 0), 0u) << log;
        EXPECT_NE(version, std::string::npos) << log;
        EXPECT_NE(scene, std::string::npos) << log;
        EXPECT_NE(frames, std::string::npos) << log;
        EXPECT_TRUE(version < scene && scene < frames) << log;
        // The GI runtime took the first scene's load: the kit's worker threads started with it.
        const size_t gi = log.find(" worker threads for Enlighten.\n");
        EXPECT_TRUE(gi != std::string::npos && version < gi && gi < scene) << log;
        EXPECT_EQ(log.find("no boot config"), std::string::npos) << "the sample has its boot.config";
        ExpectNoErrorOrWarning(run);
    }
}

// Ended on frame 30, while the sample's first scene still loads behind the engine logo (it
// comes in on frame 102): the shutdown finishes the load's threaded work, the device's queued
// work and its reads before it releases what they use, and ends as a normal run does. A
// sanitizer build runs its own player here: a report there fails the run.
TEST(HeadlessPlayer, EndingWhileTheFirstSceneLoadsShutsDownCleanly)
{
    const ProgramRun run = RunProgram(TOLVA_PLAYER, {"-data", TOLVA_SAMPLE_DATA_DIR, "-fixed-frame-time", "0.02", "-frames", "30",
                                                     "-null-gfx-device"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const std::string log = WithoutHeapWindowReport(run.err);
    EXPECT_NE(log.find("Ran 30 frames in "), std::string::npos) << log;
    EXPECT_NE(log.find("First scene: not started; the run ended while the splash showed\n"), std::string::npos) << log;
    const std::string terminate = "-> applicationWillTerminate()\n";
    EXPECT_EQ(run.out.find(terminate), run.out.size() - terminate.size()) << run.out;
    for (const char* report : {"ThreadSanitizer", "AddressSanitizer", "LeakSanitizer", "runtime error:"})
        EXPECT_EQ(log.find(report), std::string::npos) << log;
    ExpectNoErrorOrWarning(run);
}

TEST_F(HeadlessPlayerTest, IncompleteDataFoldersEndStartUpWithStatusOne)
{
    namespace fs = std::filesystem;
    const struct
    {
        const char* name;
        const char* from; // the sample description's text the case replaces
        const char* to;
        const char* remove; // a file the case removes from the built folder
        const char* stageLine; // "%s" stands for the Data folder
        const char* shellLine;
    } cases[] = {
        {"no-managers-file", "", "", "globalgamemanagers", "No GlobalGameManagers file was found at %s, quitting player!\n",
         "   engine intialization failed\n"},
        {"missing-manager", "{\"class\": \"QualitySettings\"},", "", nullptr,
         "PlayerInitEngineNoGraphics settings: Failed to load QualitySettings (internal index #11).\r\nMost likely data "
         "file is corrupted, or built with mismatching\r\neditor and platform support versions.\n",
         "   engine intialization failed\n"},
        {"old-build-settings", "\"m_Version\": \"2017.3.1f1\"", "\"m_Version\": \"4.7.2f1\"", nullptr,
         "PlayerInitEngineNoGraphics settings: Incompatible build settings.\n", "   engine intialization failed\n"},
        {"no-metadata", "", "", "Managed/global-metadata.dat", nullptr, "   CILNAT intialization failed\n"},
        {"no-preload-data", "", "", "globalgamemanagers.assets",
         "PlayerInitEngineGraphics: PreloadData is missing. It should always be there.\n", "   gfx intialization failed\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string data = BuildData(c.name, c.from, c.to);
        if (c.remove != nullptr)
        {
            ASSERT_TRUE(fs::remove(data + "/" + c.remove));
        }
        const ProgramRun run = RunProgram(TOLVA_PLAYER, {"-data", data, "-frames", "1", "-batchmode", "-null-gfx-device"});
        EXPECT_EQ(run.status, 1);
        if (c.stageLine != nullptr)
        {
            std::string stage = c.stageLine;
            const size_t at = stage.find("%s");
            if (at != std::string::npos)
                stage.replace(at, 2, data);
            EXPECT_NE(run.err.find(stage), std::string::npos) << run.err;
        }
        // The fatal line is the last thing printed.
        EXPECT_EQ(run.out.size() - run.out.rfind(c.shellLine), std::string(c.shellLine).size()) << run.out;
        // Nothing past the failed stage ran.
        EXPECT_EQ(run.err.find("First scene"), std::string::npos) << run.err;
    }
}

TEST_F(HeadlessPlayerTest, TheDataFolderGivenIsTheFolderUsed)
{
    namespace fs = std::filesystem;
    // "Other" holds the sample; the "Data" beside it has no first scene, so a run that read
    // it instead would report a scene that could not be loaded.
    const std::string built = BuildData("bundle", "", "");
    const std::string other = P("bundle/Other");
    fs::copy(built, other, fs::copy_options::recursive);
    ASSERT_TRUE(fs::remove(built + "/level0"));
    for (const std::string& given : {other, other + "/", std::string("bundle/Other")})
    {
        SCOPED_TRACE(given);
        const std::string folder = given[0] == '/' ? given : P(given);
        // A relative path is taken from the current folder: run from the test's folder.
        const ProgramRun run = given[0] == '/'
                                   ? RunProgram(TOLVA_PLAYER, {"-data", folder, "-frames", "1", "-batchmode", "-null-gfx-device"})
                                   : RunProgram("/usr/bin/env", {"-C", P(""), TOLVA_PLAYER, "-data", given, "-frames", "1",
                                                                 "-batchmode", "-null-gfx-device"});
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_NE(run.err.find("First scene: Assets/Scenes/Sample.tolva (20 game objects)\n"), std::string::npos) << run.err;
    }

    // A folder that is missing or is no folder ends start-up with one line naming it as given.
    WriteFile("plain-file", "not a folder");
    for (const std::string& given : {P("bundle/Missing"), P("plain-file")})
    {
        SCOPED_TRACE(given);
        const ProgramRun run = RunProgram(TOLVA_PLAYER, {"-data", given, "-frames", "1", "-batchmode", "-null-gfx-device"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "tolva-player: the Data folder '" + given + "' does not exist or is not a folder\n");
        EXPECT_EQ(run.out, "") << "nothing started";
    }
}

// The object table of a sample scene file: where the entry of each local identifier 1..N
// lies (path ID int64, byte start, byte size, type index; 20 bytes an entry), found by its
// run of identifiers as a damaged copy would be made.
std::map<int64_t, size_t> ObjectTableEntries(const std::string& file)
{
    std::map<int64_t, size_t> entries;
    const auto id = [&](size_t at) {
        int64_t value = 0;
        if (at + 8 <= file.size())
            std::memcpy(&value, file.data() + at, 8);
        return value;
    };
    for (size_t table = 20; table + 60 <= file.size(); ++table)
        if (id(table) == 1 && id(table + 20) == 2 && id(table + 40) == 3)
        {
            for (int64_t n = 1; id(table + size_t(n - 1) * 20) == n; ++n)
                entries[n] = table + size_t(n - 1) * 20;
            break;
        }
    return entries;
}

uint32_t ReadWord(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// The big-endian data offset of a serialized file's header.
uint32_t DataOffset(const std::string& file)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(file.data()) + 12;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// The game object "EventSystem"'s first component reference (its Transform) names object 999.
std::string WithDanglingComponent(std::string file)
{
    const uint32_t data = DataOffset(file);
    for (const auto& entry : ObjectTableEntries(file))
    {
        const uint32_t start = data + ReadWord(file, entry.second + 8);
        const uint32_t size = ReadWord(file, entry.second + 12);
        if (uint64_t(start) + size <= file.size() && file.substr(start, size).find("EventSystem") != std::string::npos)
        {
            const int64_t missing = 999;
            std::memcpy(&file[start + 8], &missing, 8);
            return file;
        }
    }
    ADD_FAILURE() << "no EventSystem game object";
    return file;
}

// Object 14 gets a local identifier no instance-ID range can be reserved for.
std::string WithHugeLocalIdentifier(std::string file)
{
    const auto entries = ObjectTableEntries(file);
    const auto at = entries.find(14);
    if (at == entries.end())
    {
        ADD_FAILURE() << "no object 14";
        return file;
    }
    const int64_t huge = 1200000000;
    std::memcpy(&file[at->second], &huge, 8);
    return file;
}

TEST_F(HeadlessPlayerTest, ADamagedFirstSceneFileIsLoggedAndTheRunEndsWithStatusOne)
{
    namespace fs = std::filesystem;
    const std::string built = BuildData("sample", "", "");
    const std::string level0 = ReadText(built + "/level0");
    const std::string shared = ReadText(built + "/sharedassets0.assets");
    ASSERT_GT(level0.size(), 1000u);
    ASSERT_GT(shared.size(), 1000u);
    std::string noise(level0.size(), '\0');
    uint32_t seed = 67;
    for (char& c : noise)
        c = char((seed = seed * 1103515245u + 12345u) >> 24);
    // The reader's reason for a file cut at `at` bytes.
    const auto truncated = [](const char* file, size_t at, size_t whole) {
        return std::string("Failed to load '") + file + "': the file is truncated at byte " + std::to_string(at) +
               (at < 20 ? std::string(", inside its 20-byte header") : " (its header gives " + std::to_string(whole) + " bytes)") +
               ".\n";
    };
    const char* const kLevel = "level0";
    const char* const kShared = "sharedassets0.assets";
    const struct
    {
        std::string name;
        const char* file;
        bool present;
        std::string contents;
        uint64_t sparseSize;  // grown to this size with a hole, when not 0
        std::string error;
    } cases[] = {
        {"missing", kLevel, false, "", 0, "Failed to load 'level0': the file does not exist.\n"},
        {"empty", kLevel, true, "", 0, truncated(kLevel, 0, level0.size())},
        {"cut-16", kLevel, true, level0.substr(0, 16), 0, truncated(kLevel, 16, level0.size())},
        {"cut-40", kLevel, true, level0.substr(0, 40), 0, truncated(kLevel, 40, level0.size())},
        {"cut-100", kLevel, true, level0.substr(0, 100), 0, truncated(kLevel, 100, level0.size())},
        {"cut-500", kLevel, true, level0.substr(0, 500), 0, truncated(kLevel, 500, level0.size())},
        {"cut-1000", kLevel, true, level0.substr(0, 1000), 0, truncated(kLevel, 1000, level0.size())},
        {"one-byte-short", kLevel, true, level0.substr(0, level0.size() - 1), 0, truncated(kLevel, level0.size() - 1, level0.size())},
        // These bytes happen to give a format version above the newest one.
        {"random", kLevel, true, noise, 0,
         "Failed to load 'level0' because its serialized file version is higher than what this version of Tolva supports.\n"},
        {"over-4-gib", kLevel, true, level0, 4294967297ull,
         "Failed to load 'level0': the file is 4294967297 bytes long, past the limit of 4294967295 bytes.\n"},
        {"dangling-component", kLevel, true, WithDanglingComponent(level0), 0,
         "The game object 'EventSystem' lists 1 component(s) that its files do not hold. Removing them!\n"},
        {"huge-local-id", kLevel, true, WithHugeLocalIdentifier(level0), 0,
         "Failed to load 'level0': its object table gives local identifier 1200000000, for which no instance ID can be "
         "reserved.\n"},
        {"shared-empty", kShared, true, "", 0, truncated(kShared, 0, shared.size())},
        {"shared-cut-1000", kShared, true, shared.substr(0, 1000), 0, truncated(kShared, 1000, shared.size())},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string data = P(c.name + "/Data");
        fs::create_directories(P(c.name));
        fs::copy(built, data, fs::copy_options::recursive);
        const std::string path = data + "/" + c.file;
        if (c.present)
            std::ofstream(path, std::ios::binary | std::ios::trunc) << c.contents;
        else
            ASSERT_TRUE(fs::remove(path));
        if (c.sparseSize != 0)
            fs::resize_file(path, c.sparseSize);
        const ProgramRun run = RunProgram(TOLVA_PLAYER, {"-data", data, "-frames", "2", "-batchmode", "-null-gfx-device"});
        if (c.sparseSize != 0)
            fs::remove(path);
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        // One error names the file or the object, with the reader's reason.
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("Unknown error occurred"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("lies outside the instance IDs"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("Cannot reserve instance IDs"), std::string::npos) << run.err;
        // The player goes on with what could be loaded, but never reports the scene as loaded.
        EXPECT_NE(run.err.find("First scene: Assets/Scenes/Sample.tolva could not be loaded\n"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("game objects)"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("Ran 2 frames in "), std::string::npos) << run.err;
    }
}

// The managers' file has no checksum, so a changed byte may go unnoticed; whatever values it
// gives, each manager's own checks keep the run from crashing: it runs, or start-up ends with
// its stage's line and status 1.
TEST_F(HeadlessPlayerTest, ChangedBytesInTheManagersFileNeverCrashThePlayer)
{
    namespace fs = std::filesystem;
    const std::string built = BuildData("sample", "", "");
    const std::string managers = ReadText(built + "/globalgamemanagers");
    for (const size_t offset : {size_t(20), size_t(50), size_t(1000), size_t(12000), size_t(20000), size_t(25000)})
    {
        for (const int mask : {0xFF, 0x01, 0x80})
        {
            SCOPED_TRACE(std::to_string(offset) + " ^ " + std::to_string(mask));
            ASSERT_LT(offset, managers.size());
            const std::string name = "flip-" + std::to_string(offset) + "-" + std::to_string(mask);
            const std::string data = P(name + "/Data");
            fs::create_directories(P(name));
            fs::copy(built, data, fs::copy_options::recursive);
            std::string changed = managers;
            changed[offset] = char(changed[offset] ^ mask);
            std::ofstream(data + "/globalgamemanagers", std::ios::binary | std::ios::trunc) << changed;
            const ProgramRun run = RunProgram(TOLVA_PLAYER, {"-data", data, "-frames", "2", "-batchmode", "-null-gfx-device"});
            ASSERT_TRUE(run.status == 0 || run.status == 1) << run.status << run.out << run.err;
            if (run.status == 0)
                EXPECT_NE(run.err.find("Ran 2 frames in "), std::string::npos) << run.err;
            else
                EXPECT_NE(run.out.find("   engine intialization failed\n"), std::string::npos) << run.out << run.err;
            EXPECT_EQ(run.err.find("AddressSanitizer"), std::string::npos) << run.err;
        }
    }
}

TEST_F(HeadlessPlayerTest, WithoutTheNullDeviceSwitchTheOpenGLESDeviceRunsTheFramesOnMesa)
{
    // The shell's context glue makes its surfaceless EGL context current for the device: the
    // OpenGL ES device starts, reports its driver and the sample's frames run to the end, the
    // first scene coming in after the engine logo's 2 s (frame 102 at 0.02 s a frame).
    const ProgramRun run =
        RunProgram(TOLVA_PLAYER, {"-data", TOLVA_SAMPLE_DATA_DIR, "-fixed-frame-time", "0.02", "-frames", "103", "-batchmode"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    ExpectLifeCycleAroundThreeReports(run.out);
    EXPECT_NE(run.err.find("\nVendor:   Mesa"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("\nVersion:  OpenGL ES 3."), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("no OpenGL ES context is current"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("First scene: Assets/Scenes/Sample.tolva (20 game objects)\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Ran 103 frames in "), std::string::npos) << run.err;
}

TEST_F(HeadlessPlayerTest, WithoutBootConfigTheDefaultsAreUsed)
{
    const std::string data = BuildData("no-boot-config", "", "");
    ASSERT_TRUE(std::filesystem::remove(data + "/boot.config"));
    const ProgramRun run = RunProgram(TOLVA_PLAYER, {"-data", data, "-frames", "2", "-null-gfx-device"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err.find("no boot config - using default values\n"), run.err.rfind("no boot config - using default values\n"))
        << "once";
    EXPECT_NE(run.err.find("no boot config - using default values\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Ran 2 frames in "), std::string::npos) << run.err;
}

TEST(HeadlessPlayer, ATerminationSignalEndsTheRunAsATerminateDoes)
{
    // timeout sends SIGTERM after the delay and passes the player's own status on.
    const ProgramRun run =
        RunProgram("/usr/bin/timeout", {"--preserve-status", "-s", "TERM", "4", TOLVA_PLAYER, "-frames", "1000000", "-null-gfx-device"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // Rendered frames are presented: the frame statistics report every 32 comes in between.
    EXPECT_EQ(run.out.rfind("-> applicationDidFinishLaunching()\n-> applicationDidBecomeActive()\n", 0), 0u) << run.out;
    const std::string terminate = "-> applicationWillTerminate()\n";
    EXPECT_EQ(run.out.find(terminate), run.out.size() - terminate.size()) << run.out;
    EXPECT_NE(run.out.find("iPhone Tolva internal profiler stats\n"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("Ran "), std::string::npos) << run.err;
}
