#include "EventTestClasses.h"

#include "cilnat/Registration.h"
#include "cilnat/System/Number.h"

namespace ApiTests
{
namespace
{
// The engine object every alive test handle points at.
char gEngineObject[64];

std::string Name(Listener* self) { return self->label.Get() != nullptr ? self->label->ToUtf8() : std::string("?"); }
} // namespace

std::vector<std::string>& EventLog()
{
    static std::vector<std::string> log;
    return log;
}

cilnat::Ref<Listener> Listener::NewAlive(const char* name)
{
    cilnat::Ref<Listener> listener = cilnat::NewObject<Listener>();
    listener->cachedPtr = gEngineObject;
    listener->label = System::String::New(name);
    return listener;
}

void Listener::Ping() { EventLog().push_back(Name(this) + ".Ping"); }
void Listener::Pong() { EventLog().push_back(Name(this) + ".Pong"); }
void Listener::TakeInt(int32_t value) { EventLog().push_back(Name(this) + ".TakeInt " + std::to_string(value)); }
void Listener::TakeFloat(float value) { EventLog().push_back(Name(this) + ".TakeFloat " + System::Single::ToString(value)->ToUtf8()); }
void Listener::TakeString(cilnat::Ref<System::String> value)
{
    EventLog().push_back(Name(this) + ".TakeString " + (value.Get() != nullptr ? value->ToUtf8() : std::string("<null>")));
}
void Listener::TakeBool(bool value) { EventLog().push_back(Name(this) + ".TakeBool " + (value ? "true" : "false")); }
void Listener::TakeObject(cilnat::Ref<TolvaEngine::Object> value)
{
    EventLog().push_back(Name(this) + ".TakeObject " + (value.Object() != nullptr ? value->GetClass()->name : std::string("<null>")));
}
void Listener::TakeListener(cilnat::Ref<Listener> value)
{
    EventLog().push_back(Name(this) + ".TakeListener " + (value.Object() != nullptr ? Name(value.Get()) : std::string("<null>")));
}
void Listener::Over(int32_t value) { EventLog().push_back(Name(this) + ".Over int " + std::to_string(value)); }
void Listener::TakeTwo(cilnat::Ref<System::String> text, cilnat::Ref<Listener> other)
{
    EventLog().push_back(Name(this) + ".TakeTwo " + (text.Get() != nullptr ? text->ToUtf8() : std::string("<null>")) + " " +
                         (other.Object() != nullptr ? Name(other.Get()) : std::string("<null>")));
}
void Listener::StaticPing() { EventLog().push_back("StaticPing"); }
void DerivedListener::Over(cilnat::Ref<System::Object>) { EventLog().push_back(Name(this) + ".Over object"); }
void PlainTarget::Ping() { EventLog().push_back("Plain.Ping"); }

void RegisterEventTestClasses(cilnat::ImageBuilder& image)
{
    image.Class<Listener>("ApiTests.Events", "Listener");
    image.Class<DerivedListener>("ApiTests.Events", "DerivedListener");
    image.Class<Stranger>("ApiTests.Events", "Stranger");
    image.Class<PlainTarget>("ApiTests.Events", "PlainTarget");
}
} // namespace ApiTests
