#pragma once
// A test program's one start of the managed runtime without the engine: the program's natives
// registered, its images built through the start-up hook, their metadata written into a new
// temporary folder (removed again at the end) and the runtime started over it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "cilnat/Registration.h"
#include "cilnat/Runtime.h"
#include "cilnat/RuntimeApi.h"

class RuntimeTestEnvironment : public testing::Environment
{
public:
    // folderPattern is a mkdtemp pattern ("/tmp/name-XXXXXX").
    RuntimeTestEnvironment(void (*registerNatives)(), void (*registerImages)(), const char* folderPattern)
        : m_RegisterNatives(registerNatives), m_RegisterImages(registerImages), m_DataDir(folderPattern)
    {
    }

    void SetUp() override
    {
        m_RegisterNatives();
        cilnat::SetBuildImagesHook(m_RegisterImages);
        cilnat::RegisterBuildImages();
        ASSERT_NE(mkdtemp(m_DataDir.data()), nullptr);
        ASSERT_TRUE(cilnat::WriteMetadataFile((m_DataDir + "/global-metadata.dat").c_str()));
        RuntimeApiSetDataDir(m_DataDir.c_str());
        ASSERT_TRUE(RuntimeApiInit("CILNAT Root Domain"));
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_DataDir, ignored);
    }

private:
    void (*m_RegisterNatives)();
    void (*m_RegisterImages)();
    std::string m_DataDir;
};
