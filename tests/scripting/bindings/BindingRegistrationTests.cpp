// The build's binding list: names, registration, resolution by signature text, and the
// wrapper's behaviour for names this build does not implement.
#include <cstring>
#include <set>
#include <string>

#include "cilnat/RuntimeApi.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/messages/MessageHandler.h"
#include "objects/messages/MessageIdentifier.h"
#include "scripting/bindings/BindingNames.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/bindings/InternalCallList.h"
#include "scripting/calls/ScriptingExceptions.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/bindings/BindingTestSupport.h"

using namespace BindingTests;

namespace
{
int32_t ReturnsOne() { return 1; }
int32_t ReturnsTwo() { return 2; }
} // namespace

TEST(BindingList, Holds710DistinctNamesAndEveryFamilyNameIsListed)
{
    const auto names = GetBuildBindingNames();
    ASSERT_EQ(names.size(), 710u);
    const std::set<std::string> distinct(names.begin(), names.end());
    EXPECT_EQ(distinct.size(), 710u);
    for (const std::string& name : distinct)
        EXPECT_EQ(name.find('('), std::string::npos) << name;
    EXPECT_EQ(std::string(names.front()), "TolvaEngine.AnimationCurve::INTERNAL_CALL_AddKey_Internal");
    EXPECT_EQ(std::string(names.back()), "TolvaEngine.WWW::INTERNAL_CALL_CreateAudioClip");
    EXPECT_TRUE(FindUnlistedBindings().empty());
}

TEST(BindingList, EveryRegisteredNameResolvesWithAndWithoutItsParameterList)
{
    BindingRegistrar built;
    RegisterBindingFamilies(built);
    // The object-model, application, input, keyboard, joystick, math, asset, touch, display, screen, preferences,
    // notification, Game Center, playable handle, web request, 3D physics, 2D body, 2D lookup, 2D collider, 2D query,
    // collision, polygon collider, joint, character controller, mesh collider, texture, camera, material, shader, audio and
    // sprite, image conversion, mesh, mesh filter, renderer, canvas, GUI, GUI element, text, procedural material,
    // culling group, network and downloaded-audio families of this build.
    EXPECT_EQ(built.Functions().size(), 710u);
    for (const auto& [name, function] : built.Functions())
    {
        const std::string bare(name);
        EXPECT_EQ(RuntimeResolveInternalCall(bare.c_str()), function) << bare;
        EXPECT_EQ(RuntimeResolveInternalCall((bare + "()").c_str()), function) << bare;
        EXPECT_EQ(RuntimeResolveInternalCall((bare + "(System.String,System.Int32&)").c_str()), function) << bare;
    }
    // A name no family implements stays out of the table (every listed name is bound now).
    EXPECT_EQ(built.Find("TolvaEngine.BindingTests::Unbound"), nullptr);
    EXPECT_EQ(RuntimeResolveInternalCall("TolvaEngine.BindingTests::Unbound()"), nullptr);
}

TEST(BindingList, AnUnregisteredNameRaisesMissingMethodWithItsSignatureOnEveryCall)
{
    const char* signature = "TolvaEngine.BindingTests::Unbound()";
    void* slot = nullptr;
    for (int call = 0; call < 2; ++call)
    {
        const Raised raised = Catch([&] { cilnat::ResolveInternalCallOrRaise(&slot, signature); });
        EXPECT_EQ(raised.className, "System.MissingMethodException");
        EXPECT_EQ(raised.message, signature);
        EXPECT_EQ(slot, nullptr);
    }
}

TEST(BindingList, RegisteringANameTwiceKeepsTheSecondFunction)
{
    ScriptingRegisterInternalCall("BindingTests.Twice::Call", reinterpret_cast<void*>(&ReturnsOne));
    ScriptingRegisterInternalCall("BindingTests.Twice::Call", reinterpret_cast<void*>(&ReturnsTwo));
    EXPECT_EQ(Binding<int32_t()>("BindingTests.Twice::Call()")(), 2);
}

TEST(BindingList, InstanceIDOffsetIsEightAndTheIDSitsThere)
{
    auto offset = Binding<int32_t()>("TolvaEngine.Object::GetOffsetOfInstanceIDInCPlusPlusObject()");
    ASSERT_EQ(offset(), 8);
    GameObject* go = CreateGameObjectWithComponents("Offset", true, {"Transform"});
    int32_t inPlace = 0;
    std::memcpy(&inPlace, reinterpret_cast<const char*>(go) + offset(), sizeof(inPlace));
    EXPECT_EQ(inPlace, go->GetInstanceID());
    DestroyObjectChecked(go);
}

TEST(BindingConventions, ARequiredNullArgumentRaisesNullReferenceWithNullText)
{
    const Raised raised = Catch([] { CheckArgumentNotNull<ScriptingObjectPtr>(nullptr); });
    EXPECT_EQ(raised.className, "System.NullReferenceException");
    EXPECT_EQ(raised.message, "(null)");
    ScriptingObjectPtr value = NewString("x");
    EXPECT_EQ(CheckArgumentNotNull(value), value);
}

TEST(BindingList, TheGameCenterUnitDeclaresTheGridDimensionsMessage)
{
    GetMessageHandler();
    const MessageIdentifier* found = nullptr;
    for (const MessageIdentifier* message : MessageIdentifier::GetRegisteredMessages())
    {
        if (std::strcmp(message->messageName, "OnGridDimensionsChanged") == 0)
            found = message;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->options, int32_t(MessageIdentifier::kSendToScripts));
    EXPECT_EQ(found->parameterType, nullptr);
    EXPECT_EQ(GetMessageHandler().GetMessageByID(found->messageID), found);
}
