#pragma once
// The save kit tests' world: the runtime started over the script API's images and
// "SaveKit.dll", with natives standing in for the engine: the platform code, a persistent
// data folder of the test's own (P), the preferences store, resources and the error log.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cilnat/Runtime.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/Exception.h"
#include "cilnat/System/String.h"

namespace SaveKitTests
{
using cilnat::Ref;
using Bytes = cilnat::Array<uint8_t>;

struct World
{
    int32_t platform = 8;
    std::string persistentDataPath;            // P, a fresh folder for the program
    std::map<std::string, std::string> prefs;  // the preferences store
    std::map<std::string, std::vector<uint8_t>> resources;   // text assets by resource path
    std::vector<std::string> errors;           // what the kit logged as errors
};
World& TheWorld();

// Resets the store, resources, log and platform, clears P and the identifier's cached path.
void ResetWorld();

inline Ref<System::String> S(const std::string& text) { return System::String::New(text); }
inline std::string Utf8(Ref<System::String> s) { return s.Get() != nullptr ? s->ToUtf8() : std::string("<null>"); }
Ref<Bytes> MakeBytes(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ToVector(Ref<Bytes> bytes);
std::string Hex(const std::vector<uint8_t>& bytes);   // "61 62 63"

// Whole-file reads and writes of the test itself (not through the kit).
std::vector<uint8_t> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
bool FileExists(const std::string& path);

// Runs f; the class name of the managed exception it raised, or "" when none.
template<class F>
std::string RaisedBy(F f, std::string* message = nullptr)
{
    try
    {
        f();
    }
    catch (const cilnat::CilnatExceptionWrapper& wrapper)
    {
        System::Exception* e = wrapper.GetException();
        if (message != nullptr && e != nullptr)
            *message = e->get_Message()->ToUtf8();
        return e != nullptr ? e->GetClass()->fullName : std::string("<null exception>");
    }
    return "";
}

class SaveKitTest : public testing::Test
{
protected:
    void SetUp() override { ResetWorld(); }
    static std::string P() { return TheWorld().persistentDataPath; }
};
} // namespace SaveKitTests
