// The model script driven as the engine drives scripts: objects made without a constructor,
// the parameterless constructor, messages and interface methods by name through the
// runtime, a coroutine stepped by a scheduler, exceptions caught by the invoke.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptModel.h"
#include "TestClasses.h"
#include "cilnat/System/Collections/NonGeneric.h"
#include "cilnat/System/Number.h"

using cilnat::Ref;

namespace
{
// What the engine does to create a script component: a zeroed object bound to its native
// component (an engine object whose native side is gone compares equal to null), then its
// constructor.
RuntimeObject* CreateComponent(RuntimeClass* klass)
{
    static int nativeComponent;
    RuntimeObject* object = RuntimeObjectNewOrNull(klass);
    EXPECT_NE(object, nullptr) << klass->fullName;
    static_cast<TolvaEngine::Object*>(object)->m_CachedPtr = &nativeComponent;
    RuntimeException* exception = nullptr;
    RuntimeApiRunDefaultConstructor(object, &exception);
    EXPECT_EQ(exception, nullptr) << klass->fullName;
    return object;
}

// A message or method by name, as the engine's method lookup finds it.
RuntimeObject* Send(RuntimeObject* object, const char* name, void** args = nullptr, RuntimeException** raised = nullptr)
{
    const RuntimeMethod* method = nullptr;
    for (RuntimeClass* c = RuntimeApiObjectGetClass(object); c != nullptr && method == nullptr; c = RuntimeApiClassGetParent(c))
        method = TestNs::FindMethod(c, name);
    EXPECT_NE(method, nullptr) << name;
    RuntimeException* exception = nullptr;
    RuntimeObject* result = RuntimeApiInvoke(method, object, args, &exception);
    if (raised != nullptr)
        *raised = exception;
    else
        EXPECT_EQ(exception, nullptr) << name << ": " << (exception ? exception->ToString()->ToUtf8() : "");
    return result;
}
} // namespace

TEST(ScriptModel, FieldsRegisterInDeclarationOrderWithTheirTypesAndAttributes)
{
    RuntimeClass* collectible = Game::Collectible::StaticClass();
    struct Case
    {
        const char* name;
        const char* type;
        uint32_t access;
        bool notSerialized;
        bool serializeField;
    };
    const Case cases[] = {
        {"points", "System.Int32", cilnat::kFieldAttrPublic, false, false},
        {"spinSpeed", "System.Single", cilnat::kFieldAttrPublic, false, false},
        {"blinkSeconds", "System.Single", cilnat::kFieldAttrPublic, false, false},
        {"sparks", "TolvaEngine.GameObject[]", cilnat::kFieldAttrPrivate, false, true},
        {"bonusByLevel", "System.Int32[]", cilnat::kFieldAttrPrivate, false, true},
        {"collected", "System.Action`2[System.String,System.Int32]", cilnat::kFieldAttrPublic, false, false},
        {"angle", "System.Single", cilnat::kFieldAttrPublic, true, false},
        {"visible", "System.Boolean", cilnat::kFieldAttrPublic, true, false},
        {"taken", "System.Boolean", cilnat::kFieldAttrPrivate, true, false},
        {"totalCollected", "System.Int32", cilnat::kFieldAttrPublic | cilnat::kFieldAttrStatic, false, false},
    };
    void* iter = nullptr;
    size_t i = 0;
    while (RuntimeField* field = RuntimeApiClassGetFields(collectible, &iter))
    {
        ASSERT_LT(i, std::size(cases));
        const Case& c = cases[i++];
        EXPECT_STREQ(RuntimeApiFieldGetName(field), c.name);
        char* type = RuntimeApiTypeGetName(RuntimeApiFieldGetType(field));
        EXPECT_STREQ(type, c.type) << c.name;
        RuntimeApiFree(type);
        uint32_t flags = RuntimeApiFieldGetFlags(field);
        EXPECT_EQ(flags & (7 | cilnat::kFieldAttrStatic), c.access) << c.name;
        EXPECT_EQ((flags & cilnat::kFieldAttrNotSerialized) != 0, c.notSerialized) << c.name;
        EXPECT_EQ(RuntimeApiFieldHasAttribute(field, TolvaEngine::SerializeField::StaticClass()), c.serializeField) << c.name;
    }
    EXPECT_EQ(i, std::size(cases));
    EXPECT_TRUE(RuntimeApiClassIsSubclassOf(collectible, Game::IPickup::StaticClass(), true));
}

TEST(ScriptModel, TheEngineDrivesTheScriptThroughTheRuntime)
{
    RuntimeObject* board = CreateComponent(Game::Scoreboard::StaticClass());
    Send(board, "Awake");
    RuntimeObject* coin = CreateComponent(Game::Collectible::StaticClass());
    auto* collectible = static_cast<Game::Collectible*>(coin);
    EXPECT_EQ(collectible->points, 10) << "the constructor set the defaults";
    EXPECT_TRUE(collectible->visible);
    // What a scene load would have read into the serialized fields.
    auto sparks = cilnat::Array<Ref<TolvaEngine::GameObject>>::New(2);
    sparks[0] = TolvaEngine::GameObject::New("left");
    sparks[1] = TolvaEngine::GameObject::New("right");
    collectible->SetSparks(sparks);
    auto bonuses = cilnat::Array<int32_t>::New(3);
    bonuses[0] = 1;
    bonuses[2] = 5;
    collectible->SetBonuses(bonuses);
    Send(coin, "Awake");   // subscribes the scoreboard to the collectible's event

    for (int frame = 0; frame < 10; ++frame)
        Send(coin, "Update");
    EXPECT_FLOAT_EQ(collectible->angle, 18.0f);

    // The pickup through the interface method, as another script or the engine calls it.
    Ref<TolvaEngine::GameObject> player = TolvaEngine::GameObject::New("ada");
    const RuntimeMethod* pickUp = TestNs::FindMethod(Game::IPickup::StaticClass(), "PickUp");
    void* args[] = {player.Object()};
    RuntimeException* exception = nullptr;
    RuntimeObject* points = RuntimeApiInvoke(RuntimeApiObjectGetVirtualMethod(coin, pickUp), coin, args, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(RuntimeApiValueUnbox(points)), 16);
    EXPECT_EQ(sparks[0]->name->ToUtf8(), "left!");
    EXPECT_EQ(*static_cast<int32_t*>(RuntimeApiValueUnbox(RuntimeApiInvoke(pickUp, coin, args, &exception))), 0)
        << "a second pickup gives nothing";

    auto* scoreboard = static_cast<Game::Scoreboard*>(board);
    EXPECT_EQ(scoreboard->ScoreOf(System::String::New("ada")), 16);
    EXPECT_EQ(scoreboard->EntryCount(), 1);
    EXPECT_EQ(static_cast<System::String*>(Send(board, "Summary"))->ToUtf8(),
              std::to_string(Game::Collectible::totalCollected.Get()) + " pickups: ada=16");

    // Integer division by zero in managed code: an exception through the invoke, not a signal.
    collectible->SetSparks(cilnat::Array<Ref<TolvaEngine::GameObject>>::New(0));
    RuntimeException* raised = nullptr;
    EXPECT_EQ(Send(coin, "PointsPerSpark", nullptr, &raised), nullptr);
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(raised->GetClass()->fullName, "System.DivideByZeroException");
    EXPECT_EQ(raised->get_Message()->ToUtf8(), "Attempted to divide by zero.");
    EXPECT_EQ(raised->_stackTraceString->ToUtf8(), "  at Game.Collectible.PointsPerSpark ()");
    collectible->SetSparks(sparks);
    EXPECT_EQ(*static_cast<int32_t*>(RuntimeApiValueUnbox(Send(coin, "PointsPerSpark"))), 5);
}

TEST(ScriptModel, TheCoroutineStepsThroughItsWaitsAcrossCollections)
{
    Ref<Game::Collectible> coin = cilnat::NewObject<Game::Collectible>();
    int32_t times = 2;
    void* args[] = {&times};
    Ref<System::Collections::IEnumerator> blink =
        cilnat::Cast<System::Collections::IEnumerator>(Ref<System::Object>::FromObject(Send(coin.Object(), "Blink", args)));
    std::vector<std::string> steps;
    while (blink->MoveNext())
    {
        Ref<System::Object> current = blink->get_Current();
        if (auto wait = cilnat::As<TolvaEngine::WaitForSeconds>(current); wait != nullptr)
            steps.push_back("wait " + System::Single::ToString(wait->m_Seconds)->ToUtf8() + (coin->visible ? " shown" : " hidden"));
        else
            steps.push_back(std::string("frame") + (coin->visible ? " shown" : " hidden"));
        RuntimeApiGcCollect(0);
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"wait 0.25 hidden", "frame shown", "wait 0.25 hidden", "frame shown"}));
}

TEST(ScriptModel, ConvenienceForDelegatesStringsAndFormatting)
{
    // A delegate from a member function deduces its target from `this` or a reference.
    Ref<TestNs::Shape> shape = cilnat::NewObject<TestNs::Shape>(6);
    auto sides = System::Func<int32_t>::New(shape.Get(), &TestNs::Shape::GetSides);
    EXPECT_EQ(sides->Invoke(), 6);
    Ref<TestNs::Square> square = cilnat::NewObject<TestNs::Square>();
    auto speak = System::Func<Ref<System::String>>::New(square, &TestNs::Shape::Speak);   // a base's member
    EXPECT_EQ(speak->Invoke()->ToUtf8(), "square");

    // Concatenation with +, as managed strings have it: null is empty, values as ToString.
    Ref<System::String> name = System::String::New("ada");
    Ref<System::String> none;
    EXPECT_EQ((name + " scored " + 12 + " of " + 12.5 + ", done: " + true)->ToUtf8(), "ada scored 12 of 12.5, done: True");
    EXPECT_EQ(("<" + name + none + u'>')->ToUtf8(), "<ada>");
    EXPECT_EQ((name + shape)->ToUtf8(), "adaTestNs.Shape");
    // Formatting and object parameters box values themselves.
    EXPECT_EQ(System::String::Format("{0}:{1}:{2}", 7, "text", name)->ToUtf8(), "7:text:ada");
    auto table = System::Collections::Hashtable::New();
    table->Add(42, 1.5f);
    EXPECT_EQ(cilnat::Unbox<float>(table->Get(42)), 1.5f);
}
