// A process that saves one file through the kit's file storage, for the commit's crash
// tests: it can stop itself with SIGKILL at a point of the commit, run under a file size
// limit, or write the save in place the way a commit without a temporary file would.
//
//   savekit_commit_child <folder> <buffer mode> <append mode> <written bytes> <action>
//
// The save is <folder>/save.dat; the written bytes are ContentByte(1, i). Actions: "none",
// "kill-writing", "kill-synced", "kill-renamed", "fsize=<limit>", "in-place". Exit status 0
// after a save, 3 when the save raised (the exception's class on stdout), 2 for bad use.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

#include "SaveKitCrashContent.h"
#include "api/modules/ScriptApiModules.h"
#include "cilnat/Runtime.h"
#include "cilnat/RuntimeApi.h"
#include "cilnat/System/Exception.h"
#include "cilnat/System/IO/FileStream.h"
#include "savekit/SaveKitImage.h"
#include "savekit/registry/SaveKitTypeRegistry.h"
#include "savekit/settings/SaveKitSettings.h"
#include "savekit/storage/SaveKitFileCommit.h"
#include "savekit/storage/SaveKitStorage.h"

namespace
{
using cilnat::Ref;
using Bytes = cilnat::Array<uint8_t>;

std::string gFolder;
savekit::SaveKitCommitStep gKillAt;

int32_t PlatformNative() { return 8; }
System::Object* PersistentDataPathNative() { return System::String::New(gFolder).Get(); }
void InternalLogNative(int32_t, System::Object* text, System::Object*)
{
    std::fprintf(stderr, "%s\n", Ref<System::String>::FromObject(text)->ToUtf8().c_str());
}

bool StartRuntime()
{
    RuntimeApiRegisterInternalCall("TolvaEngine.Application::get_platform()", reinterpret_cast<void*>(&PlatformNative));
    RuntimeApiRegisterInternalCall("TolvaEngine.Application::get_persistentDataPath()",
                                   reinterpret_cast<void*>(&PersistentDataPathNative));
    RuntimeApiRegisterInternalCall("TolvaEngine.DebugLogHandler::Internal_Log", reinterpret_cast<void*>(&InternalLogNative));
    cilnat::SetBuildImagesHook([] {
        api::RegisterScriptApiImages();
        savekit::RegisterSaveKitImage();
    });
    cilnat::RegisterBuildImages();
    const std::string data = gFolder + "/data";
    ::mkdir(data.c_str(), 0700);
    if (!cilnat::WriteMetadataFile((data + "/global-metadata.dat").c_str()))
        return false;
    RuntimeApiSetDataDir(data.c_str());
    if (!RuntimeApiInit("CILNAT Root Domain"))
        return false;
    // No engine resources here: the registry starts by its static path.
    savekit::SaveKitInit::Init();
    return true;
}

void KillAtStep(savekit::SaveKitCommitStep step)
{
    if (step == gKillAt)
        std::raise(SIGKILL);
}

Ref<Bytes> Content(int32_t length)
{
    Ref<Bytes> bytes = Bytes::New(length);
    for (int32_t i = 0; i < length; ++i)
        (*bytes)[i] = SaveKitTests::ContentByte(1, size_t(i));
    return bytes;
}

// What a commit without a temporary file does: truncate the save and write over it.
void WriteInPlace(const std::string& path, Ref<Bytes> content, int32_t bufferSize)
{
    using namespace System::IO;
    Ref<FileStream> out = FileStream::New(System::String::New(path), FileMode::Create, FileAccess::ReadWrite, FileShare::None,
                                          bufferSize);
    out->Write(content, 0, bufferSize < content->Length() ? bufferSize : content->Length());
    out->Flush();
    std::raise(SIGKILL);
}

void Save(int32_t bufferMode, int32_t appendMode, Ref<Bytes> content)
{
    Ref<savekit::SaveKitSettings> settings = cilnat::NewObject<savekit::SaveKitSettings>(System::String::New(gFolder + "/save.dat"));
    settings->bufferMode = bufferMode;
    settings->appendMode = appendMode;
    Ref<savekit::SaveKitStorage> storage = savekit::SaveKitStorage::Create(settings, true);
    // The writer's pieces, as a record writer hands them over.
    for (int32_t done = 0; done < content->Length(); done += 1000)
        storage->stream->Write(content, done, content->Length() - done < 1000 ? content->Length() - done : 1000);
    storage->Commit();
    storage->stream->Close();
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 6)
        return 2;
    gFolder = argv[1];
    const int32_t bufferMode = std::atoi(argv[2]);
    const int32_t appendMode = std::atoi(argv[3]);
    const int32_t length = std::atoi(argv[4]);
    const std::string action = argv[5];
    if (!StartRuntime())
        return 2;
    Ref<Bytes> content = Content(length);

    if (action == "in-place")
        WriteInPlace(gFolder + "/save.dat", content, 4098);
    if (action.rfind("kill-", 0) == 0)
    {
        gKillAt = action == "kill-writing"  ? savekit::SaveKitCommitStep::WritingTemporary
                  : action == "kill-synced" ? savekit::SaveKitCommitStep::TemporarySynced
                                            : savekit::SaveKitCommitStep::Renamed;
        savekit::SetSaveKitCommitHook(&KillAtStep);
    }
    if (action.rfind("fsize=", 0) == 0)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{rlim_t(std::atoll(action.c_str() + 6)), RLIM_INFINITY};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
    }
    try
    {
        Save(bufferMode, appendMode, content);
    }
    catch (const cilnat::CilnatExceptionWrapper& wrapper)
    {
        System::Exception* e = wrapper.GetException();
        std::printf("%s\n", e != nullptr ? e->GetClass()->fullName.c_str() : "<null>");
        return 3;
    }
    return 0;
}
