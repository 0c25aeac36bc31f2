#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "player/cache/CacheFolders.h"
#include "support/LogCapture.h"
#include "CacheTestSupport.h"

TEST_F(CacheFolderTest, CachePathsLieBelowTheLibraryDirectory)
{
    EXPECT_EQ(S(GetCachePath("Shared", false)), m_CacheRoot + "/Shared");
    EXPECT_EQ(S(GetCachePath("", false)), m_CacheRoot);
    EXPECT_FALSE(Exists("Library")) << "asking for a path without create makes nothing";

    EXPECT_EQ(S(GetCachePath("Shared", true)), m_CacheRoot + "/Shared");
    EXPECT_TRUE(std::filesystem::is_directory(m_CacheRoot + "/Shared"));
    EXPECT_EQ(S(GetCachePath("", true)), m_CacheRoot) << "the root itself, made when missing";

    // Names that would leave the cache root give no path at all.
    for (const char* name : {"..", "../x", "a/../../b", "a/./b", "."})
    {
        EXPECT_EQ(S(GetCachePath(name, false)), "") << name;
        EXPECT_EQ(S(GetCachePath(name, true)), "") << name;
    }
    EXPECT_EQ(S(GetCachePath("a..b/c", false)), m_CacheRoot + "/a..b/c");
}

TEST_F(CacheFolderTest, WithoutALibraryDirectoryThereIsNoCacheRoot)
{
    // With no home and no XDG folder the library directory is empty; the cache must not fall
    // back to folders relative to the current directory.
    const std::string home = getenv("HOME") ? getenv("HOME") : "";
    const char* xdg = getenv("XDG_DATA_HOME");
    const std::string xdgValue = xdg ? xdg : "";
    SetPlatformFoldersRoot("");
    unsetenv("HOME");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(S(GetCacheRoot()), "");
    EXPECT_EQ(S(GetCachePath("Shared", false)), "");
    EXPECT_EQ(S(GetCachePath("Shared", true)), "");
    EXPECT_EQ(S(GetCachePath("", false)), "");
    EXPECT_FALSE(Exists("Shared"));
    setenv("HOME", home.c_str(), 1);
    if (xdg)
        setenv("XDG_DATA_HOME", xdgValue.c_str(), 1);
}

TEST_F(CacheFolderTest, CreatingADirectoryAnswersItOrNothing)
{
    std::filesystem::create_directories(P("there"));
    EXPECT_EQ(S(CreateCacheDirectoryIfMissing(core::string(P("there").c_str()))), P("there"));
    EXPECT_EQ(S(CreateCacheDirectoryIfMissing(core::string(P("a/b/c").c_str()))), P("a/b/c"));
    EXPECT_TRUE(std::filesystem::is_directory(P("a/b/c")));

    WriteFile("file", "x");
    LogCapture capture;
    EXPECT_EQ(S(CreateCacheDirectoryIfMissing(core::string(P("file").c_str()))), "");
    EXPECT_EQ(S(CreateCacheDirectoryIfMissing(core::string(P("file/below").c_str()))), "");
    EXPECT_EQ(ReadFile("file"), "x");
    EXPECT_EQ(S(CreateCacheDirectoryIfMissing("")), "");
}

TEST_F(CacheFolderTest, TempKeepsOnlyWorkFoldersWhoseLockIsHeld)
{
    const std::string temp = "Library/TolvaCache/Temp/";
    WriteSized(temp + "free/__lock", 0);
    WriteSized(temp + "free/data", 3);
    WriteSized(temp + "held/__lock", 0);
    WriteSized(temp + "held/data", 3);
    HoldLock(temp + "held/__lock");
    WriteSized(temp + "heldOther/__lock", 0);
    WriteSized(temp + "heldOther/deep/data", 3);
    HoldLock(temp + "heldOther/deep/data");
    WriteSized(temp + "noLockFile/data", 3);
    HoldLock(temp + "noLockFile/data");
    WriteSized(temp + "plain", 4);

    CleanTempCacheFolder();
    EXPECT_FALSE(Exists(temp + "free")) << "nobody holds its lock";
    EXPECT_TRUE(Exists(temp + "held/data"));
    EXPECT_TRUE(Exists(temp + "heldOther/deep/data")) << "any locked file keeps a folder with a __lock";
    EXPECT_FALSE(Exists(temp + "noLockFile")) << "a folder without __lock is not a work folder";
    EXPECT_FALSE(Exists(temp + "plain"));
    EXPECT_TRUE(Exists(temp)) << "the Temp folder itself stays";
}

TEST_F(CacheFolderTest, TempCleaningWithoutATempFolderDoesNothing)
{
    WriteSized("Library/TolvaCache/Shared/x/a.bin", 1);
    CleanTempCacheFolder();
    EXPECT_TRUE(Exists("Library/TolvaCache/Shared/x/a.bin"));
    EXPECT_FALSE(Exists("Library/TolvaCache/Temp"));
}
