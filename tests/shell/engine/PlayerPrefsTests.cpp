/*
 * Exercises the PlayerPrefs calls together with the user-defaults store beneath them: key
 * escaping, kind checks on reads, deletion, and the writing, naming and recovery of the store
 * file. The tests put values in through PlayerPrefs or straight into UserDefaults, then read them
 * back through PlayerPrefs. ResetShell plays the part of a new process, so a value read after it
 * has to come from the file, which Sync or DeleteAllFromScripts must have written before. The kill
 * test uses a real forked child instead, because the point there is a process that dies halfway
 * through a write.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "../ShellTestSupport.h"
#include "apple/UserDefaults.h"
#include "shell/engine/PlayerPrefs.h"
#include "support/LogCapture.h"

namespace
{
// Kept at file scope because the callback is registered as a plain function pointer and can carry
// no state of its own.
std::vector<bool> gDeleteAllCalls;
void RecordDeleteAll(bool after) { gDeleteAllCalls.push_back(after); }

void KillSelf()
{
    raise(SIGKILL);
}
} // namespace

class PlayerPrefsTest : public ShellFolderTest
{
protected:
    std::string StorePath() const { return GetStandardUserDefaults().GetStorePath(); }
};

TEST_F(PlayerPrefsTest, KeysWithAtAndUnderscoreNameOneEntry)
{
    EXPECT_STREQ(PlayerPrefs::EscapeKey("a@b@c").c_str(), "a_b_c");
    EXPECT_TRUE(PlayerPrefs::SetString("player@name", "Ana"));
    EXPECT_TRUE(PlayerPrefs::HasKey("player_name"));
    EXPECT_STREQ(PlayerPrefs::GetString("player_name", "none").c_str(), "Ana");
    EXPECT_STREQ(PlayerPrefs::GetString("player@name", "none").c_str(), "Ana");
    // Asked for by its raw name, the store has no string: PlayerPrefs does the escaping, so
    // UserDefaults holds the entry under "player_name" only.
    EXPECT_FALSE(GetStandardUserDefaults().GetObject("player@name").Is(PropertyList::kString));
    PlayerPrefs::DeleteKey("player_name");
    EXPECT_FALSE(PlayerPrefs::HasKey("player@name"));
}

TEST_F(PlayerPrefsTest, ReadsCheckTheStoredKind)
{
    UserDefaults& defaults = GetStandardUserDefaults();
    // Written through UserDefaults so the store holds kinds that PlayerPrefs::SetString does not
    // produce.
    defaults.SetObject("int", PropertyList::Integer(7));
    defaults.SetObject("negative", PropertyList::Integer(-3));
    defaults.SetObject("real", PropertyList::Real(2.5));
    defaults.SetObject("bool", PropertyList::Boolean(true));
    PlayerPrefs::SetString("text", "12");
    struct Case
    {
        const char* key;
        int32_t asInt;
        const char* asString;
    };
    // 99 and "default" are the fallbacks handed to the getters. Nothing is converted: the real 2.5
    // does not read as 2, true does not read as 1, and the text "12" is not parsed into an
    // integer.
    const Case cases[] = {
        {"int", 7, "default"}, {"negative", -3, "default"}, {"real", 99, "default"},
        {"bool", 99, "default"}, {"text", 99, "12"},        {"missing", 99, "default"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(PlayerPrefs::GetInt(c.key, 99), c.asInt) << c.key;
        EXPECT_STREQ(PlayerPrefs::GetString(c.key, "default").c_str(), c.asString) << c.key;
    }
    // Text that is not UTF-8 is stored as the empty string.
    PlayerPrefs::SetString("bad", core::string("\xC3\x28"));
    EXPECT_STREQ(PlayerPrefs::GetString("bad", "default").c_str(), "");
}

TEST_F(PlayerPrefsTest, DeleteAllFromScriptsTellsBeforeAndAfterAndSaves)
{
    PlayerPrefs::SetString("a", "1");
    PlayerPrefs::SetString("b", "2");
    gDeleteAllCalls.clear();
    PlayerPrefsDeleteAllCallbacks().Register(&RecordDeleteAll);
    PlayerPrefs::DeleteAllFromScripts();
    PlayerPrefsDeleteAllCallbacks().Unregister(&RecordDeleteAll);
    EXPECT_EQ(gDeleteAllCalls, (std::vector<bool>{false, true}));
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    EXPECT_FALSE(PlayerPrefs::HasKey("b"));
    // The platform's own values of other domains stay.
    EXPECT_TRUE(PlayerPrefs::HasKey("AppleLanguages"));
    // Saved: a new process finds nothing.
    ResetShell();
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
}

TEST_F(PlayerPrefsTest, SyncWritesAStoreTheNextProcessReads)
{
    PlayerPrefs::SetString("level", "3");
    GetStandardUserDefaults().SetObject("score", PropertyList::Integer(1200));
    EXPECT_TRUE(PlayerPrefs::Sync());
    // With no bundle identifier set up by this test, the file takes the short name of the running
    // program.
    EXPECT_EQ(StorePath(), P("Library/Preferences/") + program_invocation_short_name + ".plist");
    EXPECT_TRUE(std::filesystem::exists(StorePath()));
    ResetShell();
    EXPECT_STREQ(PlayerPrefs::GetString("level", "").c_str(), "3");
    EXPECT_EQ(PlayerPrefs::GetInt("score", 0), 1200);
}

TEST_F(PlayerPrefsTest, TheStoreIsNamedAfterTheBundle)
{
    PropertyList info = PropertyList::MakeDictionary();
    info.Set("CFBundleIdentifier", PropertyList::String("com.example.game"));
    WriteInfoPlist(info);
    ResetShell();
    EXPECT_EQ(StorePath(), P("Library/Preferences/com.example.game.plist"));
}

TEST_F(PlayerPrefsTest, AKillBetweenWriteAndReplaceLeavesTheOldStoreReadable)
{
    PlayerPrefs::SetString("version", "old");
    ASSERT_TRUE(PlayerPrefs::Sync());
    const std::string store = StorePath();

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child has its own copy of the memory but shares the file system, so only what it does to
    // the store file can reach the parent.
    if (child == 0)
    {
        PlayerPrefs::SetString("version", "new");
        // SIGKILL cannot be caught, so no destructor or exit handler tidies up after the write.
        UserDefaults::SetBeforeReplaceHookForTests(&KillSelf);
        PlayerPrefs::Sync();
        _exit(0); // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Also proves that the hook ran: a Sync that never reached it would let the child leave
    // through _exit(0).
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    // The parent still holds "old" in memory. Without the reset the check would pass without
    // reading the file.
    ResetShell();
    EXPECT_STREQ(PlayerPrefs::GetString("version", "").c_str(), "old");
}

TEST_F(PlayerPrefsTest, AnUnreadableStoreIsKeptAsideAndReplaced)
{
    const std::string store = StorePath();
    std::filesystem::create_directories(std::filesystem::path(store).parent_path());
    {
        // The inner scope closes the stream, so the broken text is on disk before the store is
        // read.
        std::ofstream out(store);
        out << "<?xml version=\"1.0\"?><plist><dict><key>half";
    }
    ResetShell();
    // Must exist before HasKey: the store is read on first use after the reset, and that is when
    // the message is printed.
    LogCapture capture;
    EXPECT_FALSE(PlayerPrefs::HasKey("half"));
    EXPECT_TRUE(capture.Contains("The preferences store " + store + " could not be read; it is kept as " + store +
                                 ".corrupt and preferences start empty"));
    EXPECT_TRUE(std::filesystem::exists(store + ".corrupt"));
    PlayerPrefs::SetString("fresh", "yes");
    EXPECT_TRUE(PlayerPrefs::Sync());
    ResetShell();
    EXPECT_STREQ(PlayerPrefs::GetString("fresh", "").c_str(), "yes");
}
