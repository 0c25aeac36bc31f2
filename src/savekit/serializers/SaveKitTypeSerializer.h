#pragma once
// SaveKitTypeSerializer: turns values of one type into the bytes of a record body and back.
// One stateless instance per type serves every write and read.
#include "api/components/Component.h"
#include "cilnat/Class.h"
#include "cilnat/System/String.h"
#include "cilnat/System/Type.h"

namespace savekit
{
using cilnat::Ref;
class SaveKitWriter;
class SaveKitReader;

class SaveKitTypeSerializer : public System::Object
{
    CIL_CLASS(SaveKitTypeSerializer, System::Object)
public:
    CIL_FIELD(public, uint8_t, typeCode);   // the old one-byte code; 255 for none
    CIL_FIELD(public, int32_t, hash);       // the type hash stored in record headers
    CIL_FIELD(public, Ref<System::Type>, type);

    CIL_ABSTRACT_METHOD(public, void, Write, (Ref<System::Object> value, Ref<SaveKitWriter> writer));
    // Base: logs that the type cannot be read and returns null.
    CIL_VIRTUAL_METHOD(public, Ref<System::Object>, Read, (Ref<SaveKitReader> reader));
    // Base: logs that the type cannot be read into and reads nothing.
    CIL_VIRTUAL_METHOD(public, void, ReadInto, (Ref<SaveKitReader> reader, Ref<System::Object> target));
    // Base: ReadInto with the component as the target.
    CIL_VIRTUAL_METHOD(public, void, ReadIntoComponent, (Ref<SaveKitReader> reader, Ref<TolvaEngine::Component> target));

    // A component of type T on a new game object named by the kit: the one the object was
    // made with, or one added. The object stays in the scene. (SaveKitCreateComponent.h)
    template<class T> static Ref<T> CreateComponent();
    // The new game object CreateComponent puts its component on.
    static Ref<TolvaEngine::GameObject> NewComponentHolder();

protected:
    SaveKitTypeSerializer() {}
    explicit SaveKitTypeSerializer(Ref<System::Type> handled);
};

// A serializer class of the kit: its constructor, Write and Read, and the further members of
// SAVEKIT_SERIALIZER_MEMBERS_<Extra>. The name is pasted rather than the members passed, so
// that they expand in place, after the ones above: a member macro in a macro argument would
// expand first, and take its slot number before the class's own (cilnat/Members.h).
#define SAVEKIT_SERIALIZER_CLASS(Name, Extra)                                                                    \
    class Name : public SaveKitTypeSerializer                                                                    \
    {                                                                                                            \
        CIL_CLASS(Name, SaveKitTypeSerializer)                                                                   \
    public:                                                                                                      \
        Name();                                                                                                  \
        CIL_OVERRIDE_METHOD(public, void, Write, (Ref<System::Object> value, Ref<SaveKitWriter> writer));       \
        CIL_OVERRIDE_METHOD(public, Ref<System::Object>, Read, (Ref<SaveKitReader> reader));                    \
        SAVEKIT_SERIALIZER_MEMBERS_##Extra                                                                       \
    };
#define SAVEKIT_SERIALIZER_MEMBERS_
#define SAVEKIT_SERIALIZER_MEMBERS_ReadInto \
    CIL_OVERRIDE_METHOD(public, void, ReadInto, (Ref<SaveKitReader> reader, Ref<System::Object> target));
#define SAVEKIT_VALUE_SERIALIZER(Name) SAVEKIT_SERIALIZER_CLASS(Name, )
// One that also reads into an object the caller has.
#define SAVEKIT_READ_INTO_SERIALIZER(Name) SAVEKIT_SERIALIZER_CLASS(Name, ReadInto)

// The numbered reading loop of a body that starts with its property count: steps past the
// last known one end the body (the reader finds the next record by its length).
template<class Reader, class F>
void ReadPropertySteps(const Reader& reader, int32_t known, F step)
{
    const int32_t count = reader->binaryReader->ReadByte();
    for (int32_t i = 0; i < count && i < known; ++i)
        step(i);
}
} // namespace savekit
