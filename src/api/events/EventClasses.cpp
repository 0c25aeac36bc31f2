// The classes of TolvaEngine.Events: saved-call records, calls, the call list and the
// persistent event classes.
#include "api/events/EventClasses.h"

#include "api/events/PersistentEvent.h"
#include "cilnat/Registration.h"
#include "cilnat/System/Reflection.h"

namespace api
{
namespace
{
using namespace cilnat;
using namespace TolvaEngine::Events;
using ObjectRef = Ref<System::Object>;

const uint32_t kRecord = kTypeAttrPublic | kTypeAttrSerializable;

// The value parameter of CachedRuntimeCall`1's constructor is of its generic parameter T, so
// reflection finds the constructor of each closed class by that class's argument.
const TypeInfo* CachedArgumentParameter()
{
    ClassInfo* definition = ClassSlot<CachedRuntimeCall<ObjectRef>>();
    return definition != nullptr && !definition->genericParameters.empty() ? &definition->genericParameters[0]->byvalType : nullptr;
}

template<class E>
void EnumValues(ImageBuilder& image, const char* name, std::initializer_list<std::pair<const char*, int64_t>> values)
{
    ClassInfo* klass = image.Enum<E>("TolvaEngine.Events", name);
    for (const auto& value : values)
        AddEnumValue(klass, value.first, value.second);
}
} // namespace

void RegisterEventClasses(ImageBuilder& image)
{
    image.Interface<TolvaEngine::ISerializationCallbackReceiver>("TolvaEngine", "ISerializationCallbackReceiver");
    image.Class<EventCallbackDefinition<3>>("TolvaEngine.Events", "EventCallback`3", kTypeAttrPublic | kTypeAttrSealed,
                                            {"T0", "T1", "T2"});
    image.Class<EventCallbackDefinition<4>>("TolvaEngine.Events", "EventCallback`4", kTypeAttrPublic | kTypeAttrSealed,
                                            {"T0", "T1", "T2", "T3"});

    EnumValues<CallArgumentMode>(image, "CallArgumentMode",
                                 {{"FromEvent", 0}, {"None", 1}, {"Object", 2}, {"Int", 3}, {"Float", 4}, {"String", 5}, {"Bool", 6}});
    EnumValues<CallState>(image, "CallState", {{"Off", 0}, {"Runtime", 1}, {"Always", 2}});
    image.Class<SerializedArguments>("TolvaEngine.Events", "SerializedArguments", kRecord);
    image.Class<SerializedCall>("TolvaEngine.Events", "SerializedCall", kRecord);
    image.Class<SerializedCallGroup>("TolvaEngine.Events", "SerializedCallGroup", kRecord);

    image.Class<CallBase>("TolvaEngine.Events", "CallBase", kTypeAttrNotPublic | kTypeAttrAbstract);
    image.Class<RuntimeCall>("TolvaEngine.Events", "RuntimeCall", kTypeAttrNotPublic);
    image.Class<RuntimeCall1<ObjectRef>>("TolvaEngine.Events", "RuntimeCall`1", kTypeAttrNotPublic, {"T1"});
    image.Class<RuntimeCall2>("TolvaEngine.Events", "RuntimeCall`2", kTypeAttrNotPublic, {"T1", "T2"});
    image.Class<RuntimeCall3>("TolvaEngine.Events", "RuntimeCall`3", kTypeAttrNotPublic, {"T1", "T2", "T3"});
    image.Class<RuntimeCall4>("TolvaEngine.Events", "RuntimeCall`4", kTypeAttrNotPublic, {"T1", "T2", "T3", "T4"});
    ClassInfo* cached = image.Class<CachedRuntimeCall<ObjectRef>>("TolvaEngine.Events", "CachedRuntimeCall`1", kTypeAttrNotPublic, {"T"})
                            .Class();
    for (MethodInfo* method : cached->methods)
        if (method->name == ".ctor" && method->parameterResolvers.size() == 3)
            method->parameterResolvers[2] = &CachedArgumentParameter;

    image.Class<EventCallList>("TolvaEngine.Events", "EventCallList", kTypeAttrNotPublic);
    image.Class<TolvaEventBase>("TolvaEngine.Events", "TolvaEventBase", kRecord | kTypeAttrAbstract);
    image.Class<PersistentEvent>("TolvaEngine.Events", "PersistentEvent", kRecord);
    image.Class<PersistentEvent1<ObjectRef>>("TolvaEngine.Events", "PersistentEvent`1", kRecord, {"T0"});
    image.Class<PersistentEvent2>("TolvaEngine.Events", "PersistentEvent`2", kRecord, {"T0", "T1"});
    image.Class<PersistentEvent3>("TolvaEngine.Events", "PersistentEvent`3", kRecord, {"T0", "T1", "T2"});
    image.Class<PersistentEvent4>("TolvaEngine.Events", "PersistentEvent`4", kRecord, {"T0", "T1", "T2", "T3"});
}
} // namespace api
