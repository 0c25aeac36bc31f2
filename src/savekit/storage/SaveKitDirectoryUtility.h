#pragma once
// SaveKitDirectoryUtility: folder operations passed on to the class library unchanged; its
// exceptions reach the caller.
#include "cilnat/Class.h"
#include "cilnat/System/IO/File.h"

namespace savekit
{
using cilnat::Ref;

class SaveKitDirectoryUtility : public System::Object
{
    CIL_CLASS(SaveKitDirectoryUtility, System::Object)
public:
    using Strings = cilnat::Array<Ref<System::String>>;
    CIL_STATIC_METHOD(public, void, Delete, (Ref<System::String> path, bool recursive)) { System::IO::Directory::Delete(path, recursive); }
    // False for a null path.
    CIL_STATIC_METHOD(public, bool, Exists, (Ref<System::String> path)) { return System::IO::Directory::Exists(path); }
    // Fails when both paths are equal or the destination exists.
    CIL_STATIC_METHOD(public, void, Move, (Ref<System::String> source, Ref<System::String> destination))
    {
        System::IO::Directory::Move(source, destination);
    }
    CIL_STATIC_METHOD(public, Ref<System::IO::DirectoryInfo>, CreateDirectory, (Ref<System::String> path))
    {
        return System::IO::Directory::CreateDirectory(path);
    }
    CIL_STATIC_METHOD(public, Ref<Strings>, GetDirectories, (Ref<System::String> path)) { return System::IO::Directory::GetDirectories(path); }
    CIL_STATIC_METHOD(public, Ref<Strings>, GetFiles, (Ref<System::String> path, Ref<System::String> searchPattern))
    {
        return System::IO::Directory::GetFiles(path, searchPattern);
    }
};
} // namespace savekit
