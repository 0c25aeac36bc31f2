// Fuzz target over whole serialized files: header, metadata (types, type trees, object
// table, script types, externals) and the objects, read through the stream and the
// converting readers; every object stored with a type tree is also read, converting, into
// the script fields of a component whose class holds every row, nested structs and
// classes, arrays and lists of them, references, styles and fixed buffers, and every object
// is read as a material's saved properties and as a shader asset. Textures are read with
// every count checked against the data.
#include <cstdint>
#include <vector>

#include "SerializedFileFuzz.h"
#include "camera/settings/GraphicsSettings.h"
#include "core/init/RuntimeStaticInitialize.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "files/preload/PreloadData.h"
#include "files/serialized/SerializedFile.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "graphics/quality/QualitySettings.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "graphics/sprites/Sprite.h"
#include "graphics/textures/Cubemap.h"
#include "graphics/textures/Texture2DArray.h"
#include "graphics/textures/Texture3D.h"
#include "objects/delayedcall/DelayedCallManager.h"
#include "objects/gameobject/GameObject.h"
#include "objects/managers/TagManager.h"
#include "objects/recttransform/RectTransform.h"
#include "objects/transform/Transform.h"
#include "player/input/InputManager.h"
#include "player/resources/ResourceManager.h"
#include "player/settings/BuildSettings.h"
#include "player/settings/PlayerSettings.h"
#include "player/settings/RuntimeInitializeOnLoadManager.h"
#include "player/time/TimeManager.h"
#include "scriptdata/ScriptFieldTestClasses.h"
#include "scriptdata/transfer/ScriptInstanceTransfer.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/scripts/MonoScript.h"
#include "scripting/textasset/TextAsset.h"
#include "serialize/cache/MemoryCacher.h"
#include "serialize/transfer/TransferConvertingReader.h"
#include "serialize/transfer/TransferStreamReader.h"
#include "shaders/properties/TolvaPropertySheet.h"
#include "shaders/serialized/ShaderAssetData.h"
#include "shaders/tags/ShaderTags.h"

namespace
{
int SilentHook(int, const char*, va_list)
{
    return 0;
}

MonoBehaviour* ScriptComponent()
{
    static MonoBehaviour* component = NewScriptComponent("Everything");
    return component;
}

// The object's data read as the component's script fields, found by name in its tree.
void ConvertIntoScriptFields(const std::vector<uint8_t>& bytes, const TypeTree& tree, const ObjectInfo& info, uint32_t flags)
{
    MonoBehaviour* component = ScriptComponent();
    MemoryCacheReader cacher(bytes);
    TransferConvertingReader reader(flags, kMemSerialization);
    reader.GetCachedReader().InitRead(cacher, 0, bytes.size());
    reader.SetDataRange(info.byteStart, info.byteSize);
    const TypeTreeIterator root = RootOf(tree);
    if (root.IsNull())
        return;
    reader.SetOldBaseType(root);
    if (reader.BeginTransfer(root.GetName(), "MonoBehaviour", nullptr, true) == 0)
        return;
    TransferScriptFields(reader, component->GetInstance(), component->GetClass(), component->GetScriptCache());
    reader.EndTransfer();
    reader.GetCachedReader().End();
}
// The object's data read as a material's saved properties: converting, by the object's own
// tree (its maps looked up by name, keys of either version), and as the stream form.
void ReadAsSavedProperties(const std::vector<uint8_t>& bytes, const TypeTree* tree, const ObjectInfo& info, uint32_t flags)
{
    MemoryCacheReader cacher(bytes);
    if (tree != nullptr && !RootOf(*tree).IsNull())
    {
        TolvaPropertySheet converted;
        TransferConvertingReader reader(flags, kMemSerialization);
        reader.GetCachedReader().InitRead(cacher, 0, bytes.size());
        reader.SetDataRange(info.byteStart, info.byteSize);
        reader.SetOldBaseType(RootOf(*tree));
        if (reader.BeginTransfer(RootOf(*tree).GetName(), TolvaPropertySheet::GetTypeString(), nullptr, true) != 0)
        {
            converted.Transfer(reader);
            reader.EndTransfer();
        }
        reader.GetCachedReader().End();
    }
    if ((flags & kTransferSwapBytes) == 0 && uint64_t(info.byteStart) + info.byteSize <= bytes.size())
    {
        TolvaPropertySheet streamed;
        TransferStreamReader reader(flags, kMemSerialization);
        reader.GetCachedReader().InitRead(cacher, info.byteStart, info.byteSize);
        streamed.Transfer(reader);
        reader.GetCachedReader().End();
    }
}

// The object's data read as a shader asset (parsed form, per-platform blocks, dependencies):
// converting by the object's own tree and as the stream form.
void ReadAsShaderAsset(const std::vector<uint8_t>& bytes, const TypeTree* tree, const ObjectInfo& info, uint32_t flags)
{
    MemoryCacheReader cacher(bytes);
    if (tree != nullptr && !RootOf(*tree).IsNull())
    {
        ShaderAssetData converted;
        TransferConvertingReader reader(flags, kMemSerialization);
        reader.GetCachedReader().InitRead(cacher, 0, bytes.size());
        reader.SetDataRange(info.byteStart, info.byteSize);
        reader.SetOldBaseType(RootOf(*tree));
        if (reader.BeginTransfer(RootOf(*tree).GetName(), ShaderAssetData::GetTypeString(), nullptr, true) != 0)
        {
            converted.Transfer(reader);
            reader.EndTransfer();
        }
        reader.GetCachedReader().End();
    }
    if ((flags & kTransferSwapBytes) == 0 && uint64_t(info.byteStart) + info.byteSize <= bytes.size())
    {
        ShaderAssetData streamed;
        TransferStreamReader reader(flags, kMemSerialization);
        reader.GetCachedReader().InitRead(cacher, info.byteStart, info.byteSize);
        streamed.Transfer(reader);
        reader.GetCachedReader().End();
    }
}
} // namespace

// Once before any input: the player's start-up (the full allocator set, so no fallback pool
// is set up and released around each input), the object model inside the script field world
// and the component the script fields are read into.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RuntimeStaticInitialize();
    InitializePropertyNameRegistry();
    InitializeShaderTags();
    // No graphics device: shader assets take their first program block.
    StartFuzzObjectModel();
    ScriptComponent();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsoleOutputHook(SilentHook);
    const std::vector<uint8_t> bytes(data, data + size);
    SerializedFile* file = TOLVA_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
    CacheReaderBase* reader = TOLVA_NEW(MemoryCacheReader, kMemSerialization)(bytes);
    // The first byte's low bit picks the built-in resources option, which skips the engine
    // version check of files without type trees.
    const uint32_t options = (size > 0 && (data[size - 1] & 1)) ? kSerializedFileOptionBuiltinResources : 0;
    const int opened = file->InitializeRead(reader, nullptr, options, 0, -1);
    // A refused file always says why (the load error that names it carries the reason).
    if ((opened == kSerializedFileLoadInvalid || opened == kSerializedFileLoadTooLarge) && file->GetRefusal().empty())
        abort();
    if (opened == kSerializedFileLoadSuccess)
    {
        int reads = 0;
        for (const auto& entry : file->GetObjects())
        {
            if (++reads > 64)
                break;
            const RuntimeTypeInfo* type = file->GetRuntimeType(entry.first);
            if (type != TypeOf<FuzzObject>() && type != TypeOf<PreloadData>() && type != TypeOf<TagManager>() &&
                type != TypeOf<GameObject>() && type != TypeOf<Transform>() && type != TypeOf<RectTransform>() &&
                type != TypeOf<TimeManager>() && type != TypeOf<InputManager>() && type != TypeOf<MonoManager>() &&
                type != TypeOf<TextAsset>() && type != TypeOf<MonoScript>() && type != TypeOf<MonoBehaviour>() &&
                type != TypeOf<PlayerSettings>() && type != TypeOf<BuildSettings>() &&
                type != TypeOf<ResourceManager>() && type != TypeOf<RuntimeInitializeOnLoadManager>() &&
                type != TypeOf<GraphicsSettings>() && type != TypeOf<QualitySettings>() && type != TypeOf<DelayedCallManager>() &&
                type != TypeOf<Texture2D>() && type != TypeOf<Cubemap>() && type != TypeOf<Texture2DArray>() &&
                type != TypeOf<Texture3D>() && type != TypeOf<Sprite>() &&
                type != TypeOf<RenderTexture>())
                continue;
            Object* object = Object::Produce(TypeOf<Object>(), type, 2, kMemSerialization, kCreateObjectFromNonMainThread);
            if (object == nullptr)
                continue;
            TypeTree* tree = nullptr;
            bool differs = false;
            file->ReadObjectData(entry.first, 1, true, &tree, &differs, *object);
            // Stored sizes and format codes go straight to surface creation (null device).
            if (type == TypeOf<RenderTexture>())
            {
                RenderTexture* texture = static_cast<RenderTexture*>(object);
                texture->AwakeAfterLoad(kDidLoadFromDisk);
                if (texture->GetWidth() <= 4096 && texture->GetHeight() <= 4096 && texture->Create())
                    texture->Release();
            }
            Object::DeleteWithLabel(object);
        }
        int converted = 0;
        for (const auto& entry : file->GetObjects())
        {
            const std::vector<SerializedType>& types = file->GetTypes();
            const int32_t typeIndex = entry.second.typeIndex;
            if (++converted > 16 || typeIndex < 0 || size_t(typeIndex) >= types.size() || types[size_t(typeIndex)].m_OldType == nullptr)
                continue;
            // Without the callbacks on odd sizes, as clones are read.
            const uint32_t flags = (file->IsSwapped() ? uint32_t(kTransferSwapBytes) : 0u) |
                                   ((size & 2) != 0 ? uint32_t(kTransferNoScriptCallbacks) : 0u);
            ConvertIntoScriptFields(bytes, *types[size_t(typeIndex)].m_OldType, entry.second, flags);
        }
        int saved = 0;
        for (const auto& entry : file->GetObjects())
        {
            if (++saved > 16)
                break;
            const std::vector<SerializedType>& types = file->GetTypes();
            const int32_t typeIndex = entry.second.typeIndex;
            const TypeTree* tree = typeIndex >= 0 && size_t(typeIndex) < types.size() ? types[size_t(typeIndex)].m_OldType : nullptr;
            ReadAsSavedProperties(bytes, tree, entry.second, file->IsSwapped() ? uint32_t(kTransferSwapBytes) : 0u);
            ReadAsShaderAsset(bytes, tree, entry.second, file->IsSwapped() ? uint32_t(kTransferSwapBytes) : 0u);
        }
        std::vector<int64_t> ids;
        file->GetAllLocalIdentifiers(ids);
    }
    file->Release();
    // The script classes' callbacks record what they saw for the tests; nothing reads the
    // record here, and it must not grow from one input to the next.
    FieldTestLog().clear();
    SetConsoleOutputHook(nullptr);
    return 0;
}
