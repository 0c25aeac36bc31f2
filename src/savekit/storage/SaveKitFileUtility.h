#pragma once
// SaveKitFileUtility: the file operations the kit's storage operations use, passed on to the
// class library (its exceptions reach the caller).
#include "cilnat/Class.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/IO/FileStream.h"

namespace savekit
{
using cilnat::Ref;

class SaveKitFileUtility : public System::Object
{
    CIL_CLASS(SaveKitFileUtility, System::Object)
public:
    // Mode 0: create or truncate, read and write; 1: append, write; other modes: open an
    // existing file, read and write. Never shared.
    static constexpr int32_t kCreate = 0;
    static constexpr int32_t kAppend = 1;
    CIL_STATIC_METHOD(public, bool, FileExists, (Ref<System::String> path));
    CIL_STATIC_METHOD(public, void, DeleteFile, (Ref<System::String> path));
    CIL_STATIC_METHOD(public, void, CreateFolder, (Ref<System::String> path));
    CIL_STATIC_METHOD(public, void, MoveFile, (Ref<System::String> source, Ref<System::String> destination));
    CIL_STATIC_METHOD(public, Ref<cilnat::Array<uint8_t>>, ReadAllBytes, (Ref<System::String> path));
    CIL_STATIC_METHOD(public, Ref<System::IO::FileStream>, OpenFileStream, (Ref<System::String> path, int32_t mode, int32_t bufferSize));
};
} // namespace savekit
