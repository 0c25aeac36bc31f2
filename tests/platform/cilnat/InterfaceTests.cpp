// Interfaces: a class implementing several, casts the registry checks, interface methods
// reached through the runtime, and interface calls on objects no constructor ran on.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "TestClasses.h"
#include "cilnat/Liveness.h"

using namespace TestNs;
using cilnat::Ref;

namespace
{
// Is, As and Cast of one interface (or class) for an object, as the registry answers them.
template<class I>
void ExpectCasts(const Ref<System::Object>& object, bool implemented)
{
    // The registered name labels each failure and is also the target type named in the expected
    // cast message.
    const std::string name = cilnat::ClassSlot<I>()->fullName;
    EXPECT_EQ(cilnat::Is<I>(object), implemented) << name;
    // Where Cast raises, As hands back a null reference, and the same comparison covers both
    // outcomes.
    Ref<I> as = cilnat::As<I>(object);
    EXPECT_EQ(as.Object(), implemented ? object.Object() : nullptr) << name;
    std::string raised;
    // Raised returns the message, or "<nothing raised>", and puts the exception's class name into
    // the second argument.
    std::string message = Raised([&] { cilnat::Cast<I>(object); }, &raised);
    if (implemented)
    {
        EXPECT_EQ(message, "<nothing raised>") << name;
        // The reference is the object itself in memory.
        Ref<I> cast = cilnat::Cast<I>(object);
        // Reads the word stored in the reference itself. If it held the address of an interface
        // part inside the object, this would differ from the object's address.
        EXPECT_EQ(*reinterpret_cast<System::Object**>(&cast), object.Object()) << name;
    }
    else
    {
        EXPECT_EQ(raised, "System.InvalidCastException") << name;
        EXPECT_EQ(message, "Unable to cast object of type '" + object->GetClass()->fullName + "' to type '" + name + "'.");
    }
    // A null reference belongs to no type, whether or not the object above passed.
    EXPECT_FALSE(cilnat::Is<I>(Ref<System::Object>())) << "null is no " << name;
}

// Looks up a method on the interface's own class record. A missing one is reported here but still
// returned as null, so callers must check before using it.
const RuntimeMethod* InterfaceMethod(RuntimeClass* interfaceClass, const char* name)
{
    const RuntimeMethod* method = FindMethod(interfaceClass, name);
    EXPECT_NE(method, nullptr) << name;
    return method;
}
} // namespace

TEST(CilnatInterfaces, ClassWithThreeInterfacesCastsToEachAsTheRegistrySays)
{
    // Held as a plain Object, so each cast has to go by the object's real class and not by the
    // type of the reference.
    Ref<System::Object> button = cilnat::NewObject<Button>();
    ExpectCasts<IPointerEnterReceiver>(button, true);
    ExpectCasts<IPointerClickReceiver>(button, true);
    ExpectCasts<ISubmitReceiver>(button, true);
    ExpectCasts<IEventReceiver>(button, true);   // extended by all three
    ExpectCasts<IDrawable>(button, false);
    // A class and not an interface: the button does not derive from it, so the same three casts
    // must refuse it.
    ExpectCasts<Shape>(button, false);
    Ref<System::Object> repeat = cilnat::NewObject<RepeatButton>();
    ExpectCasts<IPointerClickReceiver>(repeat, true);   // inherited
    ExpectCasts<Button>(repeat, true);

    RuntimeClass* buttonClass = Button::StaticClass();
    for (RuntimeClass* receiver : {IPointerEnterReceiver::StaticClass(), IPointerClickReceiver::StaticClass(),
                                   ISubmitReceiver::StaticClass(), IEventReceiver::StaticClass()})
    {
        // The last argument says whether interfaces count. With true the interface is found; with
        // false, on the next line, the base classes alone are looked at and the answer is no.
        EXPECT_TRUE(RuntimeApiClassIsSubclassOf(buttonClass, receiver, true)) << receiver->fullName;
        EXPECT_FALSE(RuntimeApiClassIsSubclassOf(buttonClass, receiver, false)) << receiver->fullName;
        EXPECT_TRUE(RuntimeApiClassIsInterface(receiver));
    }
    // The class lists the interfaces it declares; the root comes with them.
    EXPECT_EQ(buttonClass->interfaces.size(), 3u);
    // An interface that extends another counts as its subclass when interfaces are included.
    EXPECT_TRUE(RuntimeApiClassIsSubclassOf(IPointerClickReceiver::StaticClass(), IEventReceiver::StaticClass(), true));

    // Calls through each interface reach the one object.
    Ref<Button> typed = cilnat::Cast<Button>(button);
    cilnat::Cast<IPointerEnterReceiver>(button)->HandlePointerEnter(7);
    EXPECT_EQ(typed->lastPointer, 7);
    // The returned value is the number of clicks so far, so the first click gives 1.
    EXPECT_EQ(cilnat::Cast<IPointerClickReceiver>(button)->HandlePointerClick(3), 1);
    cilnat::Cast<ISubmitReceiver>(button)->HandleSubmit();
    EXPECT_EQ(typed->clicks, 1);
    EXPECT_EQ(typed->submits, 1);
}

TEST(CilnatInterfaces, InterfaceMethodsResolveAndRunThroughTheRuntime)
{
    Ref<Button> button = cilnat::NewObject<Button>();
    Ref<RepeatButton> repeat = cilnat::NewObject<RepeatButton>();
    const RuntimeMethod* enter = InterfaceMethod(IPointerEnterReceiver::StaticClass(), "HandlePointerEnter");
    const RuntimeMethod* click = InterfaceMethod(IPointerClickReceiver::StaticClass(), "HandlePointerClick");
    const RuntimeMethod* submit = InterfaceMethod(ISubmitReceiver::StaticClass(), "HandleSubmit");
    // Stops the test here, as the lookups below would otherwise be given null methods.
    ASSERT_TRUE(enter && click && submit);
    struct Case
    {
        const char* name;
        RuntimeObject* object;
        const RuntimeMethod* interfaceMethod;
        const RuntimeMethod* implementation;   // what the class's lookup gives
    };
    // The lookup gives the class's own method, an override, or one inherited from the base. If the
    // class has no record of the method, as with submit, the interface's method comes back
    // unchanged.
    const Case cases[] = {
        {"Button enter", button.Object(), enter, FindMethod(Button::StaticClass(), "HandlePointerEnter")},
        {"Button click", button.Object(), click, FindMethod(Button::StaticClass(), "HandlePointerClick")},
        {"Button submit (not registered)", button.Object(), submit, submit},
        {"RepeatButton click (override)", repeat.Object(), click, FindMethod(RepeatButton::StaticClass(), "HandlePointerClick")},
        {"RepeatButton enter (inherited)", repeat.Object(), enter, FindMethod(Button::StaticClass(), "HandlePointerEnter")},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(c.implementation, nullptr) << c.name;
        EXPECT_EQ(RuntimeApiObjectGetVirtualMethod(c.object, c.interfaceMethod), c.implementation) << c.name;
    }
    // Both the implementation and the interface's own record run the class's code.
    int32_t pointer = 4;
    // Arguments are passed as pointers to the values, one entry per parameter.
    void* args[] = {&pointer};
    RuntimeException* exception = nullptr;
    // Clicks the same repeat button twice, first through the interface's method and then through
    // the class's. The results are 2 and 4, both even, and the total afterwards is 4.
    for (const RuntimeMethod* method : {click, RuntimeApiObjectGetVirtualMethod(repeat.Object(), click)})
    {
        RuntimeObject* result = RuntimeApiInvoke(method, repeat.Object(), args, &exception);
        ASSERT_EQ(exception, nullptr);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(*static_cast<int32_t*>(RuntimeApiValueUnbox(result)) % 2, 0) << "a repeat button counts two per click";
    }
    EXPECT_EQ(repeat->clicks, 4);
    // The class has no record of its own for submit, so this call can reach its code only through
    // the interface's method.
    RuntimeApiInvoke(submit, button.Object(), nullptr, &exception);
    RuntimeApiInvoke(enter, button.Object(), args, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(button->submits, 1);
    EXPECT_EQ(button->lastPointer, 4);

    // An object that does not implement the interface.
    Ref<Shape> shape = cilnat::NewObject<Shape>();
    // For a class without the interface the lookup does not fail but returns the method it was
    // given. The refusal comes with the invoke below, which returns null and sets the exception.
    EXPECT_EQ(RuntimeApiObjectGetVirtualMethod(shape.Object(), click), click);
    EXPECT_EQ(RuntimeApiInvoke(click, shape.Object(), args, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->GetClass()->fullName, "System.InvalidCastException");
}

TEST(CilnatInterfaces, ObjectsMadeWithoutAConstructorTakeInterfaceCalls)
{
    for (RuntimeClass* klass : {Button::StaticClass(), RepeatButton::StaticClass()})
    {
        // Allocates the object without running a constructor, so whatever interface calls need
        // must already be in place when this returns.
        RuntimeObject* raw = RuntimeObjectNewOrNull(klass);
        ASSERT_NE(raw, nullptr);
        // Every vtable word is the one a constructor would have written.
        RuntimeObject* constructed = klass == Button::StaticClass() ? cilnat::NewObject<Button>().Object()
                                                                     : cilnat::NewObject<RepeatButton>().Object();
        // One extra vtable word for each of the three declared interfaces. RepeatButton inherits
        // them and has just as many.
        ASSERT_EQ(klass->extraVTables.size(), 3u) << klass->fullName;
        // A C++ call through an interface uses the word at that interface's offset. A word left
        // empty or wrong would send the call to the wrong place, so each one is compared with that
        // of a constructed object.
        for (const cilnat::VTableWord& word : klass->extraVTables)
            EXPECT_EQ(*reinterpret_cast<void**>(reinterpret_cast<char*>(raw) + word.offset),
                      *reinterpret_cast<void**>(reinterpret_cast<char*>(constructed) + word.offset))
                << klass->fullName << " offset " << word.offset;
        // The fields start at zero, which the click count checked below builds on.
        EXPECT_EQ(static_cast<Button*>(raw)->clicks, 0);

        // Through the runtime, as the engine calls an interface method on a new instance.
        int32_t pointer = 9;
        void* args[] = {&pointer};
        RuntimeException* exception = nullptr;
        const RuntimeMethod* click = FindMethod(IPointerClickReceiver::StaticClass(), "HandlePointerClick");
        RuntimeObject* result = RuntimeApiInvoke(RuntimeApiObjectGetVirtualMethod(raw, click), raw, args, &exception);
        ASSERT_EQ(exception, nullptr) << klass->fullName;
        // The override must be the one that runs: one click counts 1 for Button and 2 for
        // RepeatButton.
        EXPECT_EQ(*static_cast<int32_t*>(RuntimeApiValueUnbox(result)), klass == Button::StaticClass() ? 1 : 2);
        // And through an interface reference from C++.
        Ref<ISubmitReceiver> submit = cilnat::Cast<ISubmitReceiver>(Ref<System::Object>::FromObject(raw));
        submit->HandleSubmit();
        EXPECT_EQ(static_cast<Button*>(raw)->submits, 1);
        // The 9 was passed to the click above, so the value sent through the runtime arrived in
        // the object.
        EXPECT_EQ(static_cast<Button*>(raw)->lastPointer, 9);
    }
}

TEST(CilnatInterfaces, InterfaceReferencesHoldTheObjectInFieldsCollectionsAndTheWalk)
{
    Ref<Button> first = cilnat::NewObject<Button>();
    Ref<RepeatButton> second = cilnat::NewObject<RepeatButton>();
    // The field has an interface type, and the RepeatButton is stored through it without an
    // explicit cast.
    first->forwardTo = second;
    RuntimeField* field = RuntimeApiClassGetFieldFromName(Button::StaticClass(), "forwardTo");
    EXPECT_EQ(RuntimeApiTypeGetClassOrElementClass(RuntimeApiFieldGetType(field)), IPointerClickReceiver::StaticClass());
    // Reads the raw word at the field's offset. Code that works from offsets, with no knowledge of
    // the C++ types, must find the object's own address there.
    EXPECT_EQ(*reinterpret_cast<RuntimeObject**>(reinterpret_cast<char*>(first.Object()) + RuntimeApiFieldGetOffset(field)),
              second.Object());
    // The click on the first button is passed on through the field, and the repeat button counts
    // it as 2.
    first->HandlePointerClick(1);
    EXPECT_EQ(second->clicks, 2);

    // Two interface references of one object are the same reference.
    Ref<IPointerClickReceiver> asClick = second;
    Ref<ISubmitReceiver> asSubmit = second;
    // The two references have different interface types and still compare equal, because both hold
    // the address of the object.
    EXPECT_TRUE(asClick == asSubmit);
    EXPECT_TRUE(Ref<System::Object>(asClick) == Ref<System::Object>(second));
    auto receivers = System::Collections::Generic::List<Ref<IPointerClickReceiver>>::New();
    receivers->Add(first);
    receivers->Add(second);
    // The list holds first at 0 and second at 1. The search compares objects, so a reference made
    // separately finds the second one.
    EXPECT_EQ(receivers->IndexOf(asClick), 1);
    int32_t total = 0;
    for (Ref<IPointerClickReceiver> receiver : receivers)
        total += receiver->HandlePointerClick(2);
    // Before the loop first has 1 click and second has 2. The first call returns 2 and forwards,
    // taking second to 4; the second call takes it to 6 and returns that.
    EXPECT_EQ(total, 2 + 6);   // first counts its second click and forwards it; second counts two per click

    // The liveness walk follows the interface field to the object.
    std::set<RuntimeObject*> found;
    // The first argument filters the walk by class, so only RepeatButton objects are reported. The
    // set travels as the user pointer because a lambda passed as a plain function pointer cannot
    // capture it.
    RuntimeLivenessState* walk = RuntimeApiLivenessBegin(
        RepeatButton::StaticClass(), 16,
        [](RuntimeObject** objects, int count, void* user) {
            // Objects arrive in batches, so the callback goes through the given count and adds to
            // what earlier calls found.
            for (int i = 0; i < count; ++i)
                static_cast<std::set<RuntimeObject*>*>(user)->insert(objects[i]);
        },
        &found, nullptr, nullptr);
    RuntimeApiLivenessFromRoot(first.Object(), walk);
    RuntimeApiLivenessEnd(walk);
    // The walk starts at first, which is a Button and so does not pass the filter. The one match
    // is the object behind its interface field.
    EXPECT_EQ(found, std::set<RuntimeObject*>{second.Object()});
}
