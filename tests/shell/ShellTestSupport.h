#pragma once
// A temporary folder per test that stands for the platform folders: the bundle is
// <folder>/Bundle and the user's library <folder>/Library. The shell's kept answers (main
// bundle, defaults store, device and platform answers) are dropped before and after each
// test, so each test sees its own bundle and store.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "apple/PropertyList.h"
#include "files/FilesTestSupport.h"
#include "files/local/PlatformFolders.h"
#include "shell/device/DeviceInformation.h"
#include "shell/device/ShellEnvironment.h"
#include "shell/engine/PlatformServices.h"

class ShellFolderTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        SetPlatformFoldersRoot(m_Root.c_str());
        std::filesystem::create_directories(BundlePath());
        ResetShell();
    }

    void TearDown() override
    {
        ResetShell();
        SetPlatformFoldersRoot("");
        TempFolderTest::TearDown();
    }

    static void ResetShell()
    {
        ResetShellEnvironmentForTests();
        ResetDeviceInformationForTests();
        ResetPlatformServicesForTests();
    }

    std::string BundlePath() const { return P("Bundle"); }

    // Writes <bundle>/<relative>, making its folders.
    void WriteBundleFile(const std::string& relative, const std::string& contents) const
    {
        std::filesystem::create_directories(std::filesystem::path(BundlePath() + "/" + relative).parent_path());
        WriteFile("Bundle/" + relative, contents);
    }

    void WriteInfoPlist(const PropertyList& info) const { WriteBundleFile("Info.plist", info.ToXML()); }
};
