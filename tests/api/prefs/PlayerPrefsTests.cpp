// Player preferences over a recording store: what the managed side adds (the empty default,
// the exception on a refused value) and that keys and values reach the store unchanged.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "api/ApiTestSupport.h"
#include "api/prefs/PlayerPrefs.h"
#include "cilnat/RuntimeApi.h"

namespace
{
using cilnat::Ref;
using TolvaEngine::PlayerPrefs;
using ApiTests::CatchManaged;
using ApiTests::ClassNameOf;
using ApiTests::MessageOf;
using ApiTests::Utf8;

// Holds the stored pairs, a log of the set, get and save calls, and a switch that makes the next
// sets fail.
struct Store
{
    std::map<std::string, std::string> values;
    std::vector<std::string> calls;
    bool refuse = false;
};
Store& TheStore()
{
    static Store store;
    return store;
}
std::string Text(System::Object* s) { return Utf8(Ref<System::String>::FromObject(s)); }

// The call is logged before the refusal is considered, so a refused set still shows up in calls
// while values stays as it was.
bool TrySetNative(System::Object* key, System::Object* value)
{
    TheStore().calls.push_back("set " + Text(key) + "=" + Text(value));
    if (TheStore().refuse)
        return false;
    TheStore().values[Text(key)] = Text(value);
    return true;
}
// For a missing key the default object itself is handed back, so whatever default the managed side
// supplied is what the caller sees.
System::Object* GetNative(System::Object* key, System::Object* defaultValue)
{
    TheStore().calls.push_back("get " + Text(key) + " default " + Text(defaultValue));
    auto it = TheStore().values.find(Text(key));
    return it != TheStore().values.end() ? System::String::New(it->second).Get() : defaultValue;
}
// Neither this nor the delete functions write to the log, so calls holds only sets, gets and
// saves.
bool HasKeyNative(System::Object* key) { return TheStore().values.count(Text(key)) != 0; }
void DeleteKeyNative(System::Object* key) { TheStore().values.erase(Text(key)); }
void DeleteAllNative() { TheStore().values.clear(); }
void SaveNative() { TheStore().calls.push_back("save"); }

// The signature string is the key a binding is looked up by, and the cast drops the function's
// type. Nothing here checks that the two agree, so parameters and return type must be matched by
// hand.
template<class F>
void Register(const char* signature, F* function)
{
    RuntimeApiRegisterInternalCall(signature, reinterpret_cast<void*>(function));
}

class PlayerPrefsTest : public testing::Test
{
protected:
    // The bindings are registered once for the suite and keep no state of their own; what they
    // work on is replaced before each test.
    static void SetUpTestSuite()
    {
        Register("TolvaEngine.PlayerPrefs::TrySetSetString(System.String,System.String)", &TrySetNative);
        Register("TolvaEngine.PlayerPrefs::GetString(System.String,System.String)", &GetNative);
        Register("TolvaEngine.PlayerPrefs::HasKey(System.String)", &HasKeyNative);
        Register("TolvaEngine.PlayerPrefs::DeleteKey(System.String)", &DeleteKeyNative);
        Register("TolvaEngine.PlayerPrefs::DeleteAll()", &DeleteAllNative);
        Register("TolvaEngine.PlayerPrefs::Save()", &SaveNative);
    }
    // A fresh Store also turns refuse off again, so the test that sets it cannot affect the next
    // one.
    void SetUp() override { TheStore() = Store{}; }
    static Ref<System::String> S(const char* text) { return System::String::New(text); }
};

TEST_F(PlayerPrefsTest, GetStringDefaultsToTheEmptyString)
{
    EXPECT_EQ(Utf8(PlayerPrefs::GetString(S("never set"))), "");
    EXPECT_EQ(Utf8(PlayerPrefs::GetString(S("never set"), S("fallback"))), "fallback");
    // The first entry ends in a space because the default after it is empty: the one-argument
    // overload passes an empty string down to the store.
    EXPECT_EQ(TheStore().calls, (std::vector<std::string>{"get never set default ", "get never set default fallback"}));
}

TEST_F(PlayerPrefsTest, SetStringStoresOrRaisesWhenTheStoreRefuses)
{
    // Keys and values reach the store as given, at signs included.
    PlayerPrefs::SetString(S("player@1"), S("Ada Ü"));
    EXPECT_EQ(TheStore().values["player@1"], "Ada Ü");
    EXPECT_TRUE(PlayerPrefs::HasKey(S("player@1")));
    EXPECT_EQ(Utf8(PlayerPrefs::GetString(S("player@1"))), "Ada Ü");

    // Only sets look at this switch. The value stored above therefore has to survive the failed
    // attempt, which is checked last.
    TheStore().refuse = true;
    System::Exception* raised = CatchManaged([] { PlayerPrefs::SetString(S("player@1"), S("other")); });
    EXPECT_EQ(ClassNameOf(raised), "TolvaEngine.PlayerPrefsException");
    EXPECT_EQ(MessageOf(raised), PlayerPrefs::kRefusedMessage);
    EXPECT_EQ(TheStore().values["player@1"], "Ada Ü") << "a refused value leaves the store unchanged";
}

TEST_F(PlayerPrefsTest, DeleteSaveAndHasKey)
{
    PlayerPrefs::SetString(S("a"), S("1"));
    PlayerPrefs::SetString(S("b"), S("2"));
    PlayerPrefs::DeleteKey(S("a"));
    EXPECT_FALSE(PlayerPrefs::HasKey(S("a")));
    // A deleted key behaves like one that was never set: the caller's default comes back.
    EXPECT_EQ(Utf8(PlayerPrefs::GetString(S("a"), S("gone"))), "gone");
    EXPECT_TRUE(PlayerPrefs::HasKey(S("b")));
    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey(S("b")));
    PlayerPrefs::Save();
    // The last entry is enough, since Save is the final call and logs exactly this text.
    EXPECT_EQ(TheStore().calls.back(), "save");
}
} // namespace
