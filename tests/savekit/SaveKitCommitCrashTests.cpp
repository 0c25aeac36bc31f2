// The file commit whenever the process dies: a child process saves over a previous save and
// stops itself with SIGKILL at a point of the commit; the save must then be byte for byte
// the previous one, or the new one once renamed. Under a file size limit below the new
// content the commit raises, keeps the previous save and leaves no temporary.
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "SaveKitCrashContent.h"
#include "SaveKitTestWorld.h"

extern char** environ;

namespace SaveKitTests
{
namespace
{
constexpr size_t kPreviousLength = 20000;
constexpr size_t kWrittenLength = 70000;   // many buffers of 4098 bytes

struct ChildResult
{
    bool killed = false;   // by SIGKILL
    int status = -1;       // the exit status otherwise
    std::string output;
};

ChildResult RunChild(const std::string& folder, int bufferMode, int appendMode, size_t written, const std::string& action)
{
    const std::string outputPath = folder + "/child-output.txt";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string buffer = std::to_string(bufferMode), append = std::to_string(appendMode), length = std::to_string(written);
    char* const args[] = {const_cast<char*>(TOLVA_SAVEKIT_COMMIT_CHILD), const_cast<char*>(folder.c_str()),
                          const_cast<char*>(buffer.c_str()), const_cast<char*>(append.c_str()),
                          const_cast<char*>(length.c_str()), const_cast<char*>(action.c_str()), nullptr};
    pid_t pid = -1;
    ChildResult result;
    const int spawned = posix_spawn(&pid, TOLVA_SAVEKIT_COMMIT_CHILD, &files, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&files);
    EXPECT_EQ(spawned, 0);
    if (spawned != 0)
        return result;
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    result.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const std::vector<uint8_t> output = ReadFile(outputPath);
    result.output.assign(output.begin(), output.end());
    std::filesystem::remove(outputPath);
    return result;
}

std::vector<std::string> Temporaries(const std::string& folder)
{
    std::vector<std::string> found;
    for (const char* suffix : {".tmp", ".commit"})
        if (FileExists(folder + "/save.dat" + suffix))
            found.push_back(std::string("save.dat") + suffix);
    return found;
}

// A folder of the test's own with the previous save in it.
class CommitFolder
{
public:
    CommitFolder()
    {
        char pattern[] = "/tmp/tolva-savekit-crash-XXXXXX";
        EXPECT_NE(mkdtemp(pattern), nullptr);
        m_Path = pattern;
        WriteFile(Save(), Content(0, kPreviousLength));
    }
    ~CommitFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
    const std::string& Path() const { return m_Path; }
    std::string Save() const { return m_Path + "/save.dat"; }

private:
    std::string m_Path;
};

struct CrashCase
{
    int bufferMode;
    int appendMode;
    const char* action;
    bool renamed;   // the kill comes after the rename: the new save is in place
};

class SaveKitCommitCrashTest : public testing::TestWithParam<CrashCase>
{
};

TEST_P(SaveKitCommitCrashTest, AKilledCommitLeavesThePreviousOrTheNewSave)
{
    const CrashCase& c = GetParam();
    CommitFolder folder;
    const ChildResult child = RunChild(folder.Path(), c.bufferMode, c.appendMode, kWrittenLength, c.action);
    ASSERT_TRUE(child.killed) << "the child was to stop at " << c.action << "; status " << child.status << ": " << child.output;

    std::vector<uint8_t> expected = Content(0, kPreviousLength);
    if (c.renamed)
    {
        const std::vector<uint8_t> written = Content(1, kWrittenLength);
        if (c.appendMode == 0)
            expected = written;
        else
            expected.insert(expected.end(), written.begin(), written.end());
    }
    const std::vector<uint8_t> stored = ReadFile(folder.Save());
    EXPECT_EQ(stored.size(), expected.size());
    EXPECT_TRUE(stored == expected) << "the save is neither the previous nor the new one";

    // The next commit overwrites whatever temporary the killed one left.
    const ChildResult next = RunChild(folder.Path(), c.bufferMode, 0, 5000, "none");
    EXPECT_EQ(next.status, 0) << next.output;
    EXPECT_TRUE(ReadFile(folder.Save()) == Content(1, 5000));
    EXPECT_EQ(Temporaries(folder.Path()), std::vector<std::string>{});
}

std::string CaseName(const testing::TestParamInfo<CrashCase>& info)
{
    std::string action = info.param.action;
    for (char& ch : action)
        if (ch == '-')
            ch = '_';
    return "Buffer" + std::to_string(info.param.bufferMode) + "Append" + std::to_string(info.param.appendMode) + "_" + action;
}

INSTANTIATE_TEST_SUITE_P(KillPoints, SaveKitCommitCrashTest,
                         testing::Values(CrashCase{0, 0, "kill-writing", false}, CrashCase{0, 0, "kill-synced", false},
                                         CrashCase{0, 0, "kill-renamed", true}, CrashCase{0, 1, "kill-writing", false},
                                         CrashCase{0, 1, "kill-synced", false}, CrashCase{0, 1, "kill-renamed", true},
                                         CrashCase{1, 0, "kill-writing", false}, CrashCase{1, 0, "kill-synced", false},
                                         CrashCase{1, 0, "kill-renamed", true}, CrashCase{1, 1, "kill-writing", false},
                                         CrashCase{1, 1, "kill-synced", false}, CrashCase{1, 1, "kill-renamed", true}),
                         CaseName);

// The check above can fail: a commit that truncates the save and writes it in place, killed
// in its write, leaves a save that is neither.
TEST(SaveKitCommitCrashCheck, AnInPlaceWriteKilledMidwayCutsTheSave)
{
    CommitFolder folder;
    const ChildResult child = RunChild(folder.Path(), 0, 0, kWrittenLength, "in-place");
    ASSERT_TRUE(child.killed) << child.output;
    const std::vector<uint8_t> stored = ReadFile(folder.Save());
    EXPECT_FALSE(stored == Content(0, kPreviousLength));
    EXPECT_FALSE(stored == Content(1, kWrittenLength));
    EXPECT_EQ(stored.size(), 4098u);
}

TEST(SaveKitCommitFileSizeLimit, AFullDiskRaisesKeepsThePreviousSaveAndLeavesNoTemporary)
{
    struct LimitCase
    {
        int bufferMode;
        int appendMode;
        size_t written;
    };
    // With buffer mode 1 and append mode 0 the writer's own file reaches the limit before any
    // commit: that is the writer's failure, not the commit's.
    const LimitCase cases[] = {{0, 0, 65536}, {0, 1, 65536}, {1, 1, 16000}};
    for (const LimitCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "buffer mode " << c.bufferMode << ", append mode " << c.appendMode);
        CommitFolder folder;
        const ChildResult child = RunChild(folder.Path(), c.bufferMode, c.appendMode, c.written, "fsize=32768");
        EXPECT_EQ(child.status, 3);
        EXPECT_EQ(child.output, "System.IO.IOException\n");
        EXPECT_TRUE(ReadFile(folder.Save()) == Content(0, kPreviousLength));
        EXPECT_EQ(Temporaries(folder.Path()), std::vector<std::string>{});
    }
}
} // namespace
} // namespace SaveKitTests
