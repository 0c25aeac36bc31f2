#pragma once
// Targets of the persistent event tests: engine objects whose liveness the tests switch (a
// handle is alive while it holds an engine object address), a derived class for lookups
// through bases, a plain managed class and an engine object of an unrelated class. Every
// method records its call in EventLog().
#include <string>
#include <vector>

#include "api/objects/Object.h"
#include "cilnat/Class.h"
#include "cilnat/System/String.h"

namespace cilnat
{
class ImageBuilder;
}

namespace ApiTests
{
std::vector<std::string>& EventLog();

class Listener : public TolvaEngine::Object
{
    CIL_CLASS(Listener, TolvaEngine::Object)
public:
    Listener() {}
    CIL_METHOD(public, void, Ping, ());
    CIL_METHOD(public, void, Pong, ());
    CIL_METHOD(public, void, TakeInt, (int32_t value));
    CIL_METHOD(public, void, TakeFloat, (float value));
    CIL_METHOD(public, void, TakeString, (cilnat::Ref<System::String> value));
    CIL_METHOD(public, void, TakeBool, (bool value));
    CIL_METHOD(public, void, TakeObject, (cilnat::Ref<TolvaEngine::Object> value));
    CIL_METHOD(public, void, TakeListener, (cilnat::Ref<Listener> value));
    CIL_METHOD(public, void, Over, (int32_t value));
    CIL_METHOD(public, void, TakeTwo, (cilnat::Ref<System::String> text, cilnat::Ref<Listener> other));
    CIL_STATIC_METHOD(public, void, StaticPing, ());

    // Alive handles hold an engine object address; destroying clears it.
    static cilnat::Ref<Listener> NewAlive(const char* name);
    void Destroy() { cachedPtr = nullptr; }
    CIL_FIELD(public, cilnat::Ref<System::String>, label);
};

class DerivedListener : public Listener
{
    CIL_CLASS(DerivedListener, Listener)
public:
    DerivedListener() {}
    // Takes anything, so an int argument reaches it only by boxing: a primitive argument
    // meeting a parameter that is not primitive is refused.
    CIL_METHOD(public, void, Over, (cilnat::Ref<System::Object> value));
};

// An engine object of a class no listener method takes.
class Stranger : public TolvaEngine::Object
{
    CIL_CLASS(Stranger, TolvaEngine::Object)
public:
    Stranger() {}
};

class PlainTarget : public System::Object
{
    CIL_CLASS(PlainTarget, System::Object)
public:
    PlainTarget() {}
    CIL_METHOD(public, void, Ping, ());
};

void RegisterEventTestClasses(cilnat::ImageBuilder& image);
} // namespace ApiTests
