/*
 * Checks the preferences store: the order in which its domains are searched, when a save writes,
 * and what becomes of a store that cannot be parsed or opened. Each test works in its own
 * temporary folder and often reopens the store with a second object to see what reached the disk.
 * Running out of descriptors and being killed in the middle of a save are played out in forked
 * children, so the test process keeps its limits and its life. Children report through their exit
 * status, because a failed expectation inside them would not reach the parent.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include "apple/UserDefaults.h"
#include "support/TempFolder.h"
#include "support/LogCapture.h"

namespace
{
// Runs body in a child process: its result as the exit status, or minus the signal that
// ended it.
int RunInChild(const std::function<int()>& body)
{
    // Output still buffered at the fork would be copied into the child and could be written twice.
    fflush(nullptr);
    const pid_t child = fork();
    // Leaves without exit handlers or a return into the test runner. The status carries eight
    // bits, so body has to return 0 to 255.
    if (child == 0)
        _exit(body());
    int status = 0;
    // A value that neither an exit status nor a negated signal can take, so a failed fork or wait
    // stands out.
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1000;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// Lowers the descriptor limit to the lowest free descriptor, so every open fails with
// EMFILE; `before` receives the limits to restore.
bool UseUpDescriptors(rlimit& before)
{
    if (getrlimit(RLIMIT_NOFILE, &before) != 0)
        return false;
    // dup hands out the lowest free descriptor, which is the number needed; it is closed again at
    // once.
    const int lowestFree = dup(0);
    if (lowestFree < 0)
        return false;
    close(lowestFree);
    rlimit none = before;
    // The limit is one above the highest descriptor allowed: with 3 as the lowest free one, 0 to 2
    // stay usable and 3 is refused. The hard limit is left alone, so the caller can raise the soft
    // one again.
    none.rlim_cur = rlim_t(lowestFree);
    return setrlimit(RLIMIT_NOFILE, &none) == 0;
}

// Ends the process from the hook that a save calls before it replaces the store. SIGKILL cannot be
// caught, so no destructor or cleanup runs, as in a sudden death.
void KillThisProcess()
{
    raise(SIGKILL);
}

// The names in folder that look like the temporaries of the store "app.plist".
std::vector<std::string> TemporariesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        const std::string name = entry.path().filename().string();
        // A temporary's name has 16 characters, "app.plist." and six more. The length alone
        // already leaves out "app.plist.notes" with 15 and "app.plist.corrupt" with 17.
        if (name.size() == std::string("app.plist.XXXXXX").size() && name.rfind("app.plist.", 0) == 0 &&
            name.find("corrupt") == std::string::npos)
            names.push_back(name);
    }
    return names;
}
} // namespace

TEST(UserDefaults, LanguagesFromTheLocaleVariables)
{
    struct Case
    {
        const char* all;
        const char* messages;
        const char* lang;
        const char* language;
    };
    // The first variable that is set wins, in the order all, messages, lang. Encoding and modifier
    // are dropped, the underscore becomes a hyphen, and Chinese gains a script by region: HK gives
    // Hant, SG gives Hans. "C", "POSIX" and empty or unset variables give "en".
    const Case cases[] = {
        {nullptr, nullptr, "pt_BR.UTF-8", "pt-BR"},
        {nullptr, nullptr, "C", "en"},
        {nullptr, nullptr, "POSIX", "en"},
        {nullptr, nullptr, nullptr, "en"},
        {"", "", "", "en"},
        {"de_DE@euro", nullptr, "fr_FR", "de-DE"},
        {nullptr, "ja_JP.eucJP", "fr_FR", "ja-JP"},
        {nullptr, nullptr, "zh_HK.UTF-8", "zh-Hant-HK"},
        {nullptr, nullptr, "zh_SG", "zh-Hans-SG"},
        {nullptr, nullptr, "sr_RS@latin", "sr-RS"},
        {nullptr, nullptr, "C.UTF-8", "en"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UserDefaults::PreferredLanguagesFromLocale(c.all, c.messages, c.lang), std::vector<std::string>{c.language})
            << (c.lang ? c.lang : "(none)");
}

class UserDefaultsTest : public TempFolderFixture
{
};

TEST_F(UserDefaultsTest, DomainsAreSearchedInOrderAndOnlyTheApplicationsIsWritten)
{
    UserDefaults defaults(P("Preferences/app.plist"), P("Preferences/.GlobalPreferences.plist"));
    // Nobody has set this key: it is found in a domain that the object supplies itself.
    EXPECT_TRUE(defaults.GetObject("AppleLanguages").Is(PropertyList::kArray));
    EXPECT_TRUE(defaults.SetGlobalObject("shared", PropertyList::String("device")));
    EXPECT_EQ(defaults.GetObject("shared").AsString(), "device");
    defaults.SetObject("shared", PropertyList::String("app"));
    EXPECT_EQ(defaults.GetObject("shared").AsString(), "app");
    EXPECT_EQ(defaults.GetGlobalObject("shared").AsString(), "device");
    // Removes the application's value alone, which uncovers the global one beneath it.
    defaults.RemoveObject("shared");
    EXPECT_EQ(defaults.GetObject("shared").AsString(), "device");
    defaults.RemoveObject("AppleLanguages"); // not the application's: stays
    EXPECT_TRUE(defaults.GetObject("AppleLanguages").Is(PropertyList::kArray));

    defaults.SetObject("mine", PropertyList::Integer(1));
    const PropertyList::Dictionary all = defaults.GetDictionaryRepresentation();
    // The global "shared" counts here as well, although the application's domain no longer holds
    // it.
    EXPECT_EQ(all.size(), 3u);
    EXPECT_EQ(all.count("mine"), 1u);
    EXPECT_EQ(all.count("shared"), 1u);

    EXPECT_TRUE(defaults.Synchronize());
    // A second object on the same paths shows what was stored on disk, not what the first one
    // remembers.
    UserDefaults again(P("Preferences/app.plist"), P("Preferences/.GlobalPreferences.plist"));
    EXPECT_EQ(again.GetObject("mine").AsInteger(), 1);
    EXPECT_EQ(again.GetGlobalObject("shared").AsString(), "device");
}

TEST_F(UserDefaultsTest, SynchronizeWritesOnlyChangesAndReportsFailures)
{
    UserDefaults unchanged(P("a/store.plist"), "");
    EXPECT_TRUE(unchanged.Synchronize());
    // With no change to save, Synchronize succeeds and does not even create the file.
    EXPECT_FALSE(std::filesystem::exists(P("a/store.plist")));

    // A plain file sits where the store's folder would go, so the folder cannot be created,
    // whatever rights the test runs with.
    WriteFile("blocker", "a file where a folder should be");
    UserDefaults blocked(P("blocker/store.plist"), "");
    blocked.SetObject("k", PropertyList::String("v"));
    LogCapture capture;
    EXPECT_FALSE(blocked.Synchronize());
    EXPECT_TRUE(capture.Contains("Could not create the preferences folder " + P("blocker")));

    // With empty paths, values live in memory and can be read back, but a save and a global value
    // are both refused.
    UserDefaults memoryOnly("", "");
    memoryOnly.SetObject("k", PropertyList::String("v"));
    EXPECT_EQ(memoryOnly.GetObject("k").AsString(), "v");
    EXPECT_FALSE(memoryOnly.Synchronize());
    EXPECT_TRUE(capture.Contains("Preferences cannot be saved: no library folder is known"));
    EXPECT_FALSE(memoryOnly.SetGlobalObject("k", PropertyList::String("v")));
}

TEST_F(UserDefaultsTest, AStoreThatIsNotADictionaryIsKeptAside)
{
    std::filesystem::create_directories(P("Preferences"));
    // This parses without error, but its root is an array, so it is treated like an unreadable
    // store.
    const PropertyList list = PropertyList::MakeArray({PropertyList::String("x")});
    WriteFile("Preferences/app.plist", list.ToXML());
    LogCapture capture;
    UserDefaults defaults(P("Preferences/app.plist"), "");
    EXPECT_TRUE(defaults.GetObject("x").Is(PropertyList::kNone));
    EXPECT_EQ(capture.Count("could not be read"), 1u);
    EXPECT_FALSE(std::filesystem::exists(P("Preferences/app.plist")));
    EXPECT_EQ(ReadFile("Preferences/app.plist.corrupt"), list.ToXML());
}

TEST_F(UserDefaultsTest, EveryUnparsableStoreIsKeptUnderItsOwnName)
{
    std::filesystem::create_directories(P("Preferences"));
    const std::string store = P("Preferences/app.plist");
    const std::string contents[] = {"<plist><dict><key>first", "not a property list", "<plist><dict><key>third"};
    const char* const keptAs[] = {".corrupt", ".corrupt.1", ".corrupt.2"};
    // Each start finds the copies kept by the earlier ones and has to take the next free suffix,
    // never replacing one.
    for (int start = 0; start < 3; ++start)
    {
        WriteFile("Preferences/app.plist", contents[start]);
        // The capture has to exist before the store object, since the message is logged while that
        // is constructed.
        LogCapture capture;
        UserDefaults defaults(store, "");
        EXPECT_TRUE(capture.Contains("The preferences store " + store + " could not be read; it is kept as " + store +
                                     keptAs[start] + " and preferences start empty"))
            << capture.Text();
        EXPECT_FALSE(std::filesystem::exists(store));
        // Saving afterwards writes a fresh store beside the kept copies.
        defaults.SetObject("fresh", PropertyList::Integer(start));
        EXPECT_TRUE(defaults.Synchronize());
    }
    for (int start = 0; start < 3; ++start)
        EXPECT_EQ(ReadFile(std::string("Preferences/app.plist") + keptAs[start]), contents[start]);
    UserDefaults again(store, "");
    // Each round saved its own number in a fresh store, so the last one, 2, is what remains.
    EXPECT_EQ(again.GetObject("fresh").AsInteger(), 2);
}

TEST_F(UserDefaultsTest, AStoreThatCannotBeOpenedIsNeitherKeptAsideNorWrittenOver)
{
    const std::string store = P("Preferences/app.plist");
    {
        UserDefaults seed(store, "");
        seed.SetObject("score", PropertyList::Integer(1200));
        seed.SetObject("name", PropertyList::String("Ana"));
        seed.SetObject("level", PropertyList::Integer(3));
        ASSERT_TRUE(seed.Synchronize());
    }
    // The exact bytes are kept, to prove later that the refused saves did not touch the file.
    const std::string stored = ReadFile("Preferences/app.plist");

    // Two starts with no descriptor left: each runs empty, and its save is refused.
    for (int start = 0; start < 2; ++start)
    {
        // Each check in the child returns its own number, so the parent's message tells which one
        // failed.
        const int result = RunInChild([&] {
            rlimit limits;
            if (!UseUpDescriptors(limits))
                return 10;
            LogCapture capture;
            UserDefaults defaults(store, "");
            if (!defaults.GetObject("score").Is(PropertyList::kNone))
                return 11;
            // 24 is EMFILE on Linux, the error for a process with no descriptor left.
            if (!capture.Contains("The preferences store " + store + " could not be opened or read (errno=24)"))
                return 12;
            defaults.SetObject("name", PropertyList::String("lost"));
            // Had this save gone through, a store holding just "name" would have replaced the
            // score and level on disk.
            if (defaults.Synchronize())
                return 13;
            if (!capture.Contains("The preferences store " + store + " still cannot be read; nothing is written over it"))
                return 14;
            return 0;
        });
        EXPECT_EQ(result, 0) << "start " << start;
    }
    EXPECT_EQ(ReadFile("Preferences/app.plist"), stored);
    EXPECT_FALSE(std::filesystem::exists(store + ".corrupt"));

    // A start without descriptors whose save can read the store again: the values set and
    // removed since win, the others are kept.
    const int result = RunInChild([&] {
        rlimit limits;
        if (!UseUpDescriptors(limits))
            return 20;
        UserDefaults defaults(store, "");
        defaults.SetObject("name", PropertyList::String("Bea"));
        defaults.RemoveObject("score");
        defaults.SetObject("coins", PropertyList::Integer(5));
        // Descriptors are available again from here, after the changes but before the save, so
        // Synchronize can read the store and merge into it.
        if (setrlimit(RLIMIT_NOFILE, &limits) != 0)
            return 21;
        if (!defaults.Synchronize())
            return 22;
        // "level" was never loaded at the start; finding 3 shows that the save also brought the
        // stored values into memory.
        return defaults.GetObject("level").AsInteger() == 3 ? 0 : 23;
    });
    EXPECT_EQ(result, 0);
    // Read from disk by the parent: "name" was replaced, "score" removed, "coins" added and
    // "level" kept.
    UserDefaults after(store, "");
    EXPECT_EQ(after.GetObject("name").AsString(), "Bea");
    EXPECT_TRUE(after.GetObject("score").Is(PropertyList::kNone));
    EXPECT_EQ(after.GetObject("coins").AsInteger(), 5);
    EXPECT_EQ(after.GetObject("level").AsInteger(), 3);
    EXPECT_FALSE(std::filesystem::exists(store + ".corrupt"));
}

TEST_F(UserDefaultsTest, TheNextSaveRemovesTheTemporariesOfKilledSaves)
{
    const std::string store = P("Preferences/app.plist");
    // At 256 KiB, writing takes long enough for a kill to have a chance of landing inside it.
    const std::string payload(256 * 1024, 'p');
    {
        UserDefaults seed(store, "");
        seed.SetObject("version", PropertyList::Integer(0));
        ASSERT_TRUE(seed.Synchronize());
    }
    // Killed at any moment of a run of saves.
    for (int run = 0; run < 12; ++run)
    {
        fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            UserDefaults defaults(store, "");
            // The loop has no end, so the child never returns into the test; the parent's SIGKILL
            // stops it. Counting from 100 keeps these versions apart from the others used here.
            for (int64_t save = 100;; ++save)
            {
                defaults.SetObject("version", PropertyList::Integer(save));
                defaults.SetObject("payload", PropertyList::String(payload));
                defaults.Synchronize();
            }
        }
        // The wait grows from 1 ms in the first run to 8.7 ms in the twelfth, spreading the kills
        // over different moments of a save.
        usleep(useconds_t(1000 + run * 700));
        kill(child, SIGKILL);
        int status = 0;
        // Waiting for the child makes sure it is gone, with its locks and writes, before the next
        // one starts.
        ASSERT_EQ(waitpid(child, &status, 0), child);
    }
    // Killed between writing the temporary and replacing the store.
    for (int save = 1; save <= 4; ++save)
    {
        const int result = RunInChild([&] {
            UserDefaults defaults(store, "");
            defaults.SetObject("version", PropertyList::Integer(save));
            defaults.SetObject("payload", PropertyList::String(payload));
            UserDefaults::SetBeforeReplaceHookForTests(&KillThisProcess);
            defaults.Synchronize();
            // Reached only if the hook did not end the process; the result is then 1 and the check
            // for -SIGKILL fails.
            return 1;
        });
        EXPECT_EQ(result, -SIGKILL);
    }
    // Each left its temporary; a save that completed in the runs above removed theirs.
    EXPECT_GE(TemporariesIn(P("Preferences")).size(), 4u);
    // A temporary someone is still writing, and names that are not temporaries, stay.
    const std::string held = store + ".Held01";
    // The name fits the pattern of a temporary, so nothing but the lock taken below can keep it
    // from being removed.
    const int heldFd = open(held.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    ASSERT_GE(heldFd, 0);
    // An flock lock belongs to the open file, not to the process, so a save in this same process
    // that opens the file anew still meets it.
    ASSERT_EQ(flock(heldFd, LOCK_EX), 0);
    WriteFile("Preferences/app.plist.notes", "mine");
    WriteFile("Preferences/other.plist.Abc123", "another store's");

    LogCapture capture;
    UserDefaults defaults(store, "");
    EXPECT_TRUE(defaults.GetObject("version").Is(PropertyList::kInteger)) << "every kill left a whole store";
    EXPECT_EQ(capture.Count("could not be read"), 0u);
    // No earlier save used a negative version, so reading -1 at the end proves that this one
    // replaced the store.
    defaults.SetObject("version", PropertyList::Integer(-1));
    ASSERT_TRUE(defaults.Synchronize());
    // The leftovers of the killed saves are gone, and the locked file is the one temporary that
    // remains.
    EXPECT_EQ(TemporariesIn(P("Preferences")), std::vector<std::string>{"app.plist.Held01"});
    EXPECT_TRUE(std::filesystem::exists(P("Preferences/app.plist.notes")));
    EXPECT_TRUE(std::filesystem::exists(P("Preferences/other.plist.Abc123")));
    // Closing the descriptor also gives up the lock, so it stays open until the save has been
    // checked.
    close(heldFd);
    EXPECT_EQ(UserDefaults(store, "").GetObject("version").AsInteger(), -1);
    EXPECT_FALSE(std::filesystem::exists(store + ".corrupt"));
}
