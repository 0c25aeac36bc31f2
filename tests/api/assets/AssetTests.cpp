// Resources, scriptable objects, text assets and the screen and device queries over
// recording natives: the arguments the managed side adds and the casts of its generic members.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/ApiTestSupport.h"
#include "api/SharedNatives.h"
#include "api/playables/AssetTestClasses.h"
#include "api/assets/ResourceRequest.h"
#include "api/assets/Resources.h"
#include "api/assets/ScriptableObject.h"
#include "api/assets/TextAsset.h"
#include "api/platform/Screen.h"
#include "cilnat/RuntimeApi.h"

namespace
{
using cilnat::Ref;
using namespace TolvaEngine;
using ApiTests::CatchManaged;
using ApiTests::ClassNameOf;
using ApiTests::MessageOf;
using ApiTests::Utf8;

// What the recording natives saw and what they should answer. The pointers do not own anything, so
// a test has to keep the objects it stores here alive through its own references.
struct AssetNatives
{
    // One line of text for each recorded call, in call order. The type argument is not part of the
    // text; it is kept in lastType.
    std::vector<std::string> calls;
    System::Object* lastType = nullptr;
    System::Object* result = nullptr;   // what the resource and creation natives give
};
// The natives are plain functions without any context of their own, so they reach the record
// through this one shared instance.
AssetNatives& AssetState()
{
    static AssetNatives natives;
    return natives;
}

// Natives receive their strings as bare object pointers, so the pointer is wrapped as a string
// reference before it is converted.
std::string Name(System::Object* s) { return Utf8(Ref<System::String>::FromObject(s)); }

System::Object* LoadNative(System::Object* path, System::Object* type)
{
    AssetState().calls.push_back("Load " + Name(path));
    AssetState().lastType = type;
    return AssetState().result;
}
// Does not use the prepared result: it answers with an empty array, so that a caller can tell
// "nothing found" from null.
System::Object* LoadAllNative(System::Object* path, System::Object* type)
{
    AssetState().calls.push_back("LoadAll " + Name(path));
    AssetState().lastType = type;
    return cilnat::Array<Ref<TolvaEngine::Object>>::New(0).Get();
}
// Takes the type first and the path second, the reverse of the two load natives. Mixing them up
// would pass a type object to Name.
System::Object* BuiltinNative(System::Object* type, System::Object* path)
{
    AssetState().calls.push_back("GetBuiltinResource " + Name(path));
    AssetState().lastType = type;
    return AssetState().result;
}
System::Object* CreateFromTypeNative(System::Object* type)
{
    AssetState().calls.push_back("CreateInstanceFromType");
    AssetState().lastType = type;
    return AssetState().result;
}
System::Object* UnloadUnusedNative()
{
    AssetState().calls.push_back("UnloadUnusedAssets");
    return AssetState().result;
}
System::Object* TextNative(System::Object*) { return System::String::New("line one\nline two").Get(); }
// Writes all four arguments into one line, for example "SetResolution 320x480 window 60", so a
// test can see the values the managed side filled in.
void SetResolutionNative(int32_t width, int32_t height, bool fullscreen, int32_t rate)
{
    AssetState().calls.push_back("SetResolution " + std::to_string(width) + "x" + std::to_string(height) + " " +
                              (fullscreen ? "full" : "window") + " " + std::to_string(rate));
}
// Fixed answers for the screen and device queries. The numbers returned for the orientation and
// the device type are raw values, which the managed side must hand on as its enum values.
int32_t WidthNative() { return 1136; }
int32_t OrientationNative() { return 3; }
System::Object* DeviceModelNative() { return System::String::New("iPhone8,1").Get(); }
int32_t DeviceTypeNative() { return 1; }

class AssetTest : public testing::Test
{
protected:
    // Registration is done once for the suite, because the bindings stay the same. What changes
    // between tests is the shared record.
    static void SetUpTestSuite()
    {
        // Under the full signatures: the members name their bindings exactly so.
        ApiTests::RegisterNative("TolvaEngine.Resources::Load(System.String,System.Type)", &LoadNative);
        ApiTests::RegisterNative("TolvaEngine.Resources::LoadAll(System.String,System.Type)", &LoadAllNative);
        ApiTests::RegisterNative("TolvaEngine.Resources::GetBuiltinResource(System.Type,System.String)", &BuiltinNative);
        // This binding is put in place by a shared helper and not under a signature spelled out
        // here.
        ApiTests::InstallCreateInstanceFromType(&CreateFromTypeNative);
        ApiTests::RegisterNative("TolvaEngine.Resources::UnloadUnusedAssets()", &UnloadUnusedNative);
        ApiTests::RegisterNative("TolvaEngine.TextAsset::get_text()", &TextNative);
        ApiTests::RegisterNative("TolvaEngine.Screen::SetResolution(System.Int32,System.Int32,System.Boolean,System.Int32)",
                 &SetResolutionNative);
        ApiTests::RegisterNative("TolvaEngine.Screen::get_width()", &WidthNative);
        ApiTests::RegisterNative("TolvaEngine.Screen::get_orientation()", &OrientationNative);
        ApiTests::RegisterNative("TolvaEngine.SystemInfo::get_deviceModel()", &DeviceModelNative);
        ApiTests::RegisterNative("TolvaEngine.SystemInfo::get_deviceType()", &DeviceTypeNative);
    }
    // A fresh record before each test clears the call log, the last type and the prepared result,
    // so a test starts with natives that answer null.
    void SetUp() override { AssetState() = AssetNatives{}; }
};

TEST_F(AssetTest, ResourceLoadsPassThePathAndType)
{
    Ref<System::String> path = System::String::New("Levels\\Forest");
    // The prepared result is null at this point, so the loads return nothing. The test is about
    // the arguments that reach the native.
    TolvaEngine::Resources::Load(path);
    // The one-argument form asks for any engine object.
    EXPECT_EQ(AssetState().lastType, System::TypeOps::Of<TolvaEngine::Object>().Object());
    Ref<System::Type> textType = System::TypeOps::Of<TextAsset>();
    TolvaEngine::Resources::Load(path, textType);
    EXPECT_EQ(AssetState().lastType, textType.Object());
    Ref<cilnat::Array<Ref<TolvaEngine::Object>>> all = TolvaEngine::Resources::LoadAll(System::String::New("Levels"), textType);
    // ASSERT, because the next line reads the array's length.
    ASSERT_NE(all.Get(), nullptr);
    EXPECT_EQ(all->Length(), 0);
    EXPECT_EQ(AssetState().lastType, textType.Object());
    // The path reaches the binding as written; its slashes are the binding's to convert.
    EXPECT_EQ(AssetState().calls, (std::vector<std::string>{"Load Levels\\Forest", "Load Levels\\Forest", "LoadAll Levels"}));
}

TEST_F(AssetTest, GenericMembersCastTheirResult)
{
    // CreateInstance<T> and GetBuiltinResource<T> over the same three results: null passes, an
    // object of the class comes back typed, an object of another class raises.
    Ref<TextAsset> text = cilnat::NewObject<TextAsset>();
    // Both objects are made before the loop and held here, since the shared record stores just a
    // bare pointer to whichever one is to be returned.
    Ref<ScriptableObject> scriptable = cilnat::NewObject<ScriptableObject>();
    // The call is a plain function pointer, which works because the lambdas below capture nothing.
    // Both generic members are wrapped to return a common base reference, so one loop can check
    // them.
    struct Case
    {
        const char* what;
        Ref<System::Object> (*call)();
    };
    const Case cases[] = {
        {"CreateInstance", [] { return Ref<System::Object>(ScriptableObject::CreateInstance<ScriptableObject>()); }},
        {"GetBuiltinResource",
         [] { return Ref<System::Object>(TolvaEngine::Resources::GetBuiltinResource<ScriptableObject>(System::String::New("x"))); }},
    };
    for (const Case& c : cases)
    {
        // Adds the member's name to any failure inside the loop, which would otherwise look the
        // same for both cases.
        SCOPED_TRACE(c.what);
        AssetState().result = nullptr;
        EXPECT_EQ(c.call().Get(), nullptr);
        // The type argument of the generic member must reach the native as a type object, even
        // when the native then answers null.
        EXPECT_EQ(AssetState().lastType, System::TypeOps::Of<ScriptableObject>().Object());
        AssetState().result = scriptable.Get();
        EXPECT_EQ(c.call().Get(), scriptable.Get());
        // A TextAsset is a valid object but not a ScriptableObject, so the cast of the native's
        // answer must fail instead of passing on a wrongly typed reference.
        AssetState().result = text.Get();
        System::Exception* raised = CatchManaged([&] { c.call(); });
        EXPECT_EQ(ClassNameOf(raised), "System.InvalidCastException");
    }
}

TEST_F(AssetTest, ScriptableObjectConstructorBindsThroughTheCreateBinding)
{
    // Other tests make scriptable objects too, so the list may already have entries. The test
    // compares against the size from before and not against a fixed count.
    const size_t before = ApiTests::ScriptableObjectsMade().size();
    Ref<ScriptableObject> made = cilnat::NewObject<ScriptableObject>();
    ASSERT_EQ(ApiTests::ScriptableObjectsMade().size(), before + 1);
    // The newest entry must be this very object, which shows that the constructor handed itself to
    // the create binding.
    EXPECT_EQ(ApiTests::ScriptableObjectsMade().back(), made.Get());
    EXPECT_TRUE(made != nullptr) << "bound to its native object";

    // Its platform-invoke form is the native pointer alone.
    ScriptableObject::Record record{nullptr};
    // The record starts out null, so a match afterwards can only come from the conversion.
    ScriptableObject::Marshal::ToNative(*made.Get(), record);
    EXPECT_EQ(record.cachedPtr, made->cachedPtr);
}

TEST_F(AssetTest, UnloadUnusedAssetsGivesTheCollectionsOperation)
{
    // First with no operation prepared: a null answer passes through as null. The second call must
    // return the same operation object that the native gave, not a new one.
    EXPECT_EQ(Resources::UnloadUnusedAssets().Get(), nullptr);
    Ref<AsyncOperation> collection = cilnat::NewObject<AsyncOperation>();
    AssetState().result = collection.Get();
    EXPECT_EQ(Resources::UnloadUnusedAssets().Get(), collection.Get());
    EXPECT_EQ(AssetState().calls, (std::vector<std::string>{"UnloadUnusedAssets", "UnloadUnusedAssets"}));
}

TEST_F(AssetTest, ResourceRequestRefusesPlatformInvoke)
{
    // An operation like any other, which keeps the requested type.
    EXPECT_TRUE(cilnat::ClassHasParent(cilnat::ClassOf<ResourceRequest>(), cilnat::ClassOf<AsyncOperation>()));
    Ref<ResourceRequest> request = cilnat::NewObject<ResourceRequest>();
    // Gives the field a real reference, so the conversion to the native form has something it
    // would need to carry across.
    request->m_Type = System::TypeOps::Of<TextAsset>();

    ResourceRequest::Record record{nullptr, nullptr};
    const char* const kRefused = "Cannot marshal field 'm_Type' of type 'ResourceRequest': "
                                 "Reference type field marshaling is not supported.";
    // Both directions are refused with the same exception and the same message, which names the
    // field and its class. The record must stay untouched, as the last check shows.
    System::Exception* raised = CatchManaged([&] { ResourceRequest::Marshal::ToNative(*request.Get(), record); });
    EXPECT_EQ(ClassNameOf(raised), "System.Runtime.InteropServices.MarshalDirectiveException");
    EXPECT_EQ(MessageOf(raised), kRefused);
    raised = CatchManaged([&] { ResourceRequest::Marshal::FromNative(record, *request.Get()); });
    EXPECT_EQ(ClassNameOf(raised), "System.Runtime.InteropServices.MarshalDirectiveException");
    EXPECT_EQ(MessageOf(raised), kRefused);
    EXPECT_EQ(record.m_Type, nullptr) << "nothing crossed";
}

TEST_F(AssetTest, TextAssetPrintsItsText)
{
    Ref<TextAsset> asset = cilnat::NewObject<TextAsset>();
    EXPECT_EQ(Utf8(asset->get_text()), "line one\nline two");
    // ToString must give the same text as the property. Going through the base class below makes
    // sure it is a real override, and not merely a method of the same name on TextAsset.
    EXPECT_EQ(Utf8(asset->ToString()), Utf8(asset->get_text()));
    // As managed code reaches it: the virtual ToString of System.Object.
    EXPECT_EQ(Utf8(static_cast<System::Object*>(asset.Get())->ToString()), "line one\nline two");
}

TEST_F(AssetTest, ScreenAndDeviceQueries)
{
    // The short form leaves out the refresh rate, and the managed side passes 0 for it. The second
    // call gives 60, which must arrive unchanged.
    Screen::SetResolution(640, 1136, true);
    Screen::SetResolution(320, 480, false, 60);
    EXPECT_EQ(AssetState().calls, (std::vector<std::string>{"SetResolution 640x1136 full 0", "SetResolution 320x480 window 60"}));
    EXPECT_EQ(Screen::get_width(), 1136);
    // The native answers with the plain number 3, which must come out as this enum value. The
    // device type below works the same way with 1.
    EXPECT_EQ(Screen::get_orientation(), ScreenOrientation::LandscapeLeft);
    EXPECT_EQ(Utf8(SystemInfo::get_deviceModel()), "iPhone8,1");
    EXPECT_EQ(SystemInfo::get_deviceType(), DeviceType::Handheld);
    // A query whose binding nobody registered raises, naming the binding.
    System::Exception* raised = CatchManaged([] { Screen::get_dpi(); });
    EXPECT_EQ(ClassNameOf(raised), "System.MissingMethodException");
    EXPECT_EQ(MessageOf(raised), "TolvaEngine.Screen::get_dpi()");
}
} // namespace
