// Fuzz target over the stream reader of script fields (kind 1): the bytes are read into the
// fields of a script component whose class holds every entry type, single and in arrays and
// lists, nested classes and structs, references and fixed buffers; then into a component
// shaped like a GUI skin (a font reference, style slots and a custom style list).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/logging/Log.h"
#include "scriptdata/ScriptFieldTestClasses.h"
#include "scriptdata/ScriptFieldWorld.h"
#include "scriptdata/transfer/ScriptInstanceTransfer.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "serialize/cache/MemoryCacher.h"
#include "serialize/transfer/TransferStreamReader.h"

namespace
{
int SilentHook(int, const char*, va_list) { return 0; }

struct Components
{
    MonoBehaviour* everything;
    MonoBehaviour* skin;
};

const Components& GetComponents()
{
    static const Components components = [] {
        SetConsoleOutputHook(SilentHook);
        if (!StartScriptFieldWorld())
            std::abort();
        return Components{NewScriptComponent("Everything"), NewScriptComponent("SkinFields")};
    }();
    return components;
}

void ReadInto(MonoBehaviour& component, const std::vector<uint8_t>& bytes, uint32_t flags)
{
    MemoryCacheReader cacher(bytes);
    TransferStreamReader reader(flags, kMemSerialization);
    reader.GetCachedReader().InitRead(cacher, 0, bytes.size());
    TransferScriptFields(reader, component.GetInstance(), component.GetClass(), component.GetScriptCache());
    reader.GetCachedReader().End();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Components& components = GetComponents();
    // The last byte's low bit reads with the callbacks suppressed, as clones are read.
    const uint32_t flags = (size > 0 && (data[size - 1] & 1)) ? uint32_t(kTransferNoScriptCallbacks) : 0u;
    const std::vector<uint8_t> bytes(data, data + size);
    ReadInto(*components.everything, bytes, flags);
    ReadInto(*components.skin, bytes, flags);
    // Nothing reads the callbacks' record here; it must not grow from one input to the next.
    FieldTestLog().clear();
    return 0;
}
