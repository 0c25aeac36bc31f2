#pragma once
// A recorded stretch of the device client's command stream, typically the state and shader
// set-up of one shader pass, replayed as one command. Values that differ from call to call
// (shader parameters taken from the call's property sheet or the device's built-in values)
// are refreshed at each call: the list keeps a patch record for each, the call writes the
// current values after the list's pointer, and the render worker copies them over the
// recorded bytes before it replays them.
//
// A list is shared between the main thread and the render worker through an atomic
// reference count: the recording owner holds one reference and each call in flight another;
// the thread that drops the last one destroys it.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/memory/MemLabel.h"
#include "core/memory/SharedObject.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "gfx/programs/ParameterValueStream.h"

class GfxDeviceClient;
class ShaderPropertySheet;
struct BuiltinShaderParamValues;

// At the last Release the list is destroyed and freed with the label it was made with.
class GfxDisplayList : public ThreadSharedObject<GfxDisplayList>
{
public:
    explicit GfxDisplayList(MemLabelId label) : ThreadSharedObject(label) {}
    virtual ~GfxDisplayList() = default;

    // Replays the recorded calls with the values of properties (null: no sheet).
    virtual void Call(const ShaderPropertySheet* properties) = 0;
};

// What a recording leaves in the client's current state when the list is called.
struct DisplayListSavedState
{
    bool shadersSet = false;
    bool stageActive[kShaderTypeCount] = {};
    bool deviceFlag = false;
};

class ThreadedDisplayList final : public GfxDisplayList
{
public:
    // Bytes of each value kind in the patch block.
    static constexpr size_t kFloatSize = 4;
    static constexpr size_t kVectorSize = 16;
    static constexpr size_t kMatrixSize = 64;
    static constexpr size_t kTextureSize = sizeof(GfxTextureBinding);
    static constexpr size_t kBufferSize = 4;

    // Made by the client at the end of a recording (graphics device label, reference count 1):
    // a copy of the recorded bytes and of the patch records.
    ThreadedDisplayList(GfxDeviceClient& client, const void* bytes, size_t size, const ValuePatchSet& patches,
                        const DisplayListSavedState& state);

    void Call(const ShaderPropertySheet* properties) override;

    // ---- Patch block (written by Call, read by the worker)
    size_t GetPatchBlockSize() const;
    // The current value of every patch into block (GetPatchBlockSize bytes).
    void WritePatchBlock(uint8_t* block, const ShaderPropertySheet* properties,
                         const BuiltinShaderParamValues* builtins) const;
    // Copies a patch block's values over the recorded bytes.
    void ApplyPatchBlock(const uint8_t* block);

    dynamic_array<uint8_t>& GetRecordedBytes() { return m_Bytes; }
    const dynamic_array<uint8_t>& GetRecordedBytes() const { return m_Bytes; }
    const ValuePatchSet& GetPatches() const { return m_Patches; }
    const DisplayListSavedState& GetSavedState() const { return m_State; }

private:
    GfxDeviceClient& m_Client;
    dynamic_array<uint8_t> m_Bytes{kMemDynamicArray};
    ValuePatchSet m_Patches;
    DisplayListSavedState m_State;
};
