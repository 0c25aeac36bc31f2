/*
 * Describes commands as data built at compile time: small builder functions turn types, counts and
 * conditions into item descriptions, and one macro list strings them into rows. That list is
 * expanded several times with different row macros, giving the id enumeration, the two switches
 * for gate and after-step, and the table behind GetGfxCommandInfo. A variable item holds no length
 * of its own but names a field of an item already handled, so writer and reader must go through
 * the items strictly in order.
 */
#pragma once
// The threaded command stream's table: for every command its id, the device operation that
// writes it, the gate that decides whether the client writes it at all, what follows it
// (publishing the stream, waiting for the worker) and its payload items in write order. The
// device client writes from this table and the render worker reads from it; nothing about a
// command's encoding is stated anywhere else.
//
// Encoding of every command: a 32-bit id, then the items in order. An item is placed at the
// write position, first aligned to 8 when it is 8-aligned (pointers, 64-bit values and records
// holding either; the skipped bytes mean nothing), and occupies its size brought up to a
// multiple of 4. Variable items take their count or size from a field of an earlier item of the
// same command.
#include <cstddef>
#include <cstdint>

#include "core/math/Matrix4x4f.h"
#include "gfx/dynamicvbo/DynamicVBO.h"
#include "gfx/dynres/DynamicResolutionRegistry.h"
#include "gfx/threaded/GfxCommandPayloads.h"

// Whether the client writes a command or calls the real device at once.
enum class GfxCommandGate : uint8_t
{
    // Written while the client serializes (records its calls).
    kSerializing,
    // Written when the client has a command queue (threaded modes), even while it does not
    // serialize; otherwise the real device is called.
    kQueue,
    // Written when the client has a command queue or serializes.
    kQueueOrSerializing,
};

// What the client does right after a command's last item.
enum GfxCommandAfter : uint8_t
{
    // Bit 0 is set in both kGfxAfterSubmit and kGfxAfterWait (1 and 3), because waiting includes
    // publishing: the worker cannot answer a command it has not been shown.
    kGfxAfterNothing = 0,
    // Publish the stream and wake a sleeping reader.
    kGfxAfterSubmit = 1,
    // Publish, then sleep until the worker has executed the command and posted the reply.
    kGfxAfterWait = 3,
};

// The kind decides how the other fields of GfxCommandItem are read. A value uses its size alone,
// an array multiplies size by count, and the plain byte kinds have size 1 so that the count is the
// length. Stage values and display-list patches name no count field, since their extent starts
// from what item 0 holds. Sub-passes have a count, but of records that vary in length.
enum GfxItemKind : uint8_t
{
    // One value or record of `size` bytes.
    kGfxItemValue,
    // count elements of `size` bytes back to back in one reservation.
    kGfxItemArray,
    // A zero-terminated text; the count field is its length word (length + 1).
    kGfxItemString,
    // count bytes copied in line.
    kGfxItemBytes,
    // count bytes of a caller's memory in pointer, inline or streamed form (GfxCommandWriter).
    kGfxItemDataBlock,
    // count bytes as streamed data (4-byte alignment, chunks of 4096 bytes).
    kGfxItemStreamed,
    // For each shader stage whose program is set in the shader-set record (item 0): a 32-bit
    // byte count, then that many bytes of the stage's parameter values.
    kGfxItemStageValues,
    // count render subpasses, each: a 64-bit input count and that many 32-bit attachment
    // indices, a 64-bit colour count and that many indices, and a bool (depth read-only).
    kGfxItemSubPasses,
    // The patch block of a display-list call: its size comes from the list whose pointer is
    // item 0 (ThreadedDisplayList::GetPatchBlockSize).
    kGfxItemDisplayListPatches,
};

// A field of an earlier item of the same command: its index, the byte offset inside it and
// the width of the unsigned value (1, 4 or 8). Item -1 names nothing.
struct GfxItemField
{
    // Counts items, not bytes, and includes variable ones: in BeginRenderPass the attachment count
    // is item 2, although the sub-passes before it vary in length. It must be lower than the index
    // of the item that uses it, since the value has to be known by then.
    int8_t item = -1;
    uint8_t offset = 0;
    // Must match the stored width. CreateBuffer tests its Bool with width 1 because the other
    // three bytes of that slot are unwritten, so reading 4 could find a non-zero value behind a
    // false.
    uint8_t width = 4;
};

// Describes one payload item without holding its contents. The members that refer to other items
// default to item -1, so a fresh item is unconditional, unscaled and never in pointer form, and a
// builder sets only what differs. A default item, with size 0, also closes each command's array.
struct GfxCommandItem
{
    GfxItemKind kind = kGfxItemValue;
    // Applies to the start of the item: from write position 12, an 8-aligned item begins at 16 and
    // a 4-aligned one at 12.
    uint8_t alignment = 4;
    // For arrays this is one element, not the whole reservation. Sixteen bits hold at most 65535,
    // which limits the size of a record or element.
    uint16_t size = 0;
    // Element count of arrays, the length word of strings, the byte count of the others.
    GfxItemField count;
    // When set, the count is multiplied by this field (streamed vertices: count times stride).
    GfxItemField countScale;
    // Data blocks travel in pointer form when bit 0 of this field is set; none: never.
    GfxItemField pointerForm;
    // The item is present only when this field is non-zero (zero with presentWhenZero).
    GfxItemField condition;
    bool presentWhenZero = false;
    // Data blocks whose count field is a buffer handle: the byte count is the size in that
    // buffer's description.
    bool sizeOfBuffer = false;
};

// Builders for the table below.
namespace GfxCommandItems
{
// Names a number inside an earlier item. The defaults suit a plain 32-bit count, so Field(1) is
// the I32 at item 1 of ScheduleGeometryJobs. A 64-bit count needs its width spelled out, as in
// Field(2, 0, 8), or only half of it would be read.
constexpr GfxItemField Field(int item, size_t offset = 0, size_t width = 4)
{
    // Brace initialization rejects narrowing of values that are not constants, so the casts are
    // required. They do no range check: the item index must stay at or below 127 and the offset at
    // or below 255, which means a field has to start within the first 256 bytes of its record.
    return GfxItemField{static_cast<int8_t>(item), static_cast<uint8_t>(offset), static_cast<uint8_t>(width)};
}
// Of, Array and Sized start from this result and change what differs, so a default altered here
// reaches the items they build. The size is given unrounded; a Bool has size 1 and still takes a
// 4-byte slot.
constexpr GfxCommandItem Value(size_t size, size_t alignment)
{
    GfxCommandItem item;
    item.size = static_cast<uint16_t>(size);
    item.alignment = static_cast<uint8_t>(alignment);
    return item;
}
// Derives size and alignment from the type, so a changed record carries through to both ends when
// they are rebuilt. On a 64-bit platform a record holding an int and a pointer has size 16 and
// alignment 8, while a lone byte gets alignment 4. After the 4-byte id of a command at offset 0,
// that record skips 4 bytes and begins at 8.
template<class T>
constexpr GfxCommandItem Of()
{
    // Types with stricter alignment, such as 16, are also placed at 8. GfxCommandReader::Read
    // copes by copying the bytes out, but an array read in place can rely on no more than 8.
    return Value(sizeof(T), alignof(T) >= 8 ? 8 : 4);
}
// I32, U32 and F32 produce identical descriptions, size 4 and alignment 4. The table records
// neither sign nor floating point, so writer and reader must agree on the type themselves.
inline constexpr GfxCommandItem I32 = Of<int32_t>();
inline constexpr GfxCommandItem U32 = Of<uint32_t>();
inline constexpr GfxCommandItem F32 = Of<float>();
// A 4-byte slot whose first byte is 0 or 1 (the other three are not written).
inline constexpr GfxCommandItem Bool = Value(1, 4);
// A 32-bit 0 or 1.
inline constexpr GfxCommandItem WordBool = Of<uint32_t>();
// Only the address travels, so whatever the worker reads through it must stay valid until then.
// Fields that refer to such an item as a handle are declared 8 wide, which presumes 64-bit
// pointers.
inline constexpr GfxCommandItem Ptr = Of<void*>();
// Can leave a gap after a 4-byte item. In InvokePluginCallback, with the id at offset 0, the
// pointer sits at 8, the I32 at 16 and this value at 24, skipping bytes 20 to 23.
inline constexpr GfxCommandItem U64 = Of<uint64_t>();
inline constexpr GfxCommandItem Matrix = Of<Matrix4x4f>();
inline constexpr GfxCommandItem Rect = Of<RectInt>();

// For elements given by numbers instead of a type, such as the 8-byte entries of SetTexturesHook,
// placed at alignment 4. The alignment concerns the first element; the rest follow without gaps,
// so 3 elements of 12 bytes take 36. A reader that views such an array through a type aligned to 8
// has to pass 4 to GfxCommandReader::ReadArray, or it might start 4 bytes late.
constexpr GfxCommandItem Array(size_t elementSize, size_t alignment, GfxItemField count)
{
    GfxCommandItem item = Value(elementSize, alignment);
    item.kind = kGfxItemArray;
    item.count = count;
    return item;
}
// Uses the same two alignment classes as Of. Several arrays may share one count:
// SetConstantBuffers points two at item 0, so a count of 3 yields two runs of 3 keys, each aligned
// on its own.
template<class T>
constexpr GfxCommandItem ArrayOf(GfxItemField count)
{
    return Array(sizeof(T), alignof(T) >= 8 ? 8 : 4, count);
}
// Size 1 makes the count a byte length for strings, plain bytes, data blocks and streamed data; 10
// bytes in line reserve 12. For the kinds with a structure of their own the 1 says nothing, and
// the kind alone gives the layout.
constexpr GfxCommandItem Sized(GfxItemKind kind, GfxItemField count)
{
    GfxCommandItem item = Value(1, 4);
    item.kind = kind;
    item.count = count;
    return item;
}
// The length word includes the terminator: the name Grass is stored as 6 and fills 8 bytes. The
// word sits in the record ahead of the text, so the reader knows the extent before it touches the
// characters.
constexpr GfxCommandItem String(GfxItemField lengthWord) { return Sized(kGfxItemString, lengthWord); }
// Unlike DataBlock, the size has no say in the form: the bytes go in line, so they have to fit in
// one reservation.
constexpr GfxCommandItem Bytes(GfxItemField size) { return Sized(kGfxItemBytes, size); }
// Streamed whatever the size, so it pairs with ReadStreamed and not with ReadDataBlock, which
// picks a form from size and stream mode. 10000 bytes go as chunks of 4096, 4096 and 1808.
constexpr GfxCommandItem Streamed(GfxItemField size) { return Sized(kGfxItemStreamed, size); }
// For records that store a count and an element size but no total. DynamicVBOReleaseChunk uses it
// twice: 100 vertices of stride 32 give 3200 bytes, and 300 indices of size 2 give 600. Both
// factors are 32-bit, so the product can need more than 32 bits.
constexpr GfxCommandItem StreamedProduct(GfxItemField count, GfxItemField scale)
{
    GfxCommandItem item = Streamed(count);
    item.countScale = scale;
    return item;
}
// The form is not written into the stream; the reader works it out. Bit 0 of the named field
// selects pointer form. Otherwise GfxCommandReader::IsStreamed compares the size with half the
// capacity of a ring: if that half is 65536, a block of 65536 bytes stays in line and one of 65537
// is streamed. Writer and reader must reach the same choice, or the reader goes on from the wrong
// bytes.
constexpr GfxCommandItem DataBlock(GfxItemField size, GfxItemField pointerForm = GfxItemField())
{
    GfxCommandItem item = Sized(kGfxItemDataBlock, size);
    // The default names item -1, which rules pointer form out. Name a field only where the caller
    // keeps the memory alive until the worker has read it.
    item.pointerForm = pointerForm;
    return item;
}
// The whole contents of the buffer whose handle is at the field.
constexpr GfxCommandItem BufferContents(GfxItemField handle)
{
    // The handle goes into the count slot, and the flag set next changes how that slot is
    // understood. Without the flag the pointer's value would be taken as a byte count. No
    // pointer-form field is passed, so the contents travel in line or streamed.
    GfxCommandItem item = DataBlock(handle);
    item.sizeOfBuffer = true;
    return item;
}
// Works only in a command whose item 0 is the shader-set record, as in SetShadersMainThread. One
// count could not describe the block: with two programs set it holds two lengths, each followed by
// its own bytes, and nothing for the unset stages.
inline constexpr GfxCommandItem StageValues = Sized(kGfxItemStageValues, GfxItemField());
// Relies on item 0 being the list's pointer, as in CallDisplayList. The size is asked of the list
// and not stored, so the list must give the same answer when the command is written and when it is
// read.
inline constexpr GfxCommandItem DisplayListPatches = Sized(kGfxItemDisplayListPatches, GfxItemField());
// The count is a number of sub-passes, not of bytes. One with 1 input and 2 colours holds 8 + 4 +
// 8 + 8 + 4 = 32 bytes before any alignment gaps, and the next may differ, so what follows in
// BeginRenderPass is found only by walking the whole block.
constexpr GfxCommandItem SubPasses(GfxItemField count) { return Sized(kGfxItemSubPasses, count); }
// The parameter is a copy, so wrapping a shared constant such as Ptr leaves that constant
// unchanged. One field may serve as both length and condition: with dataSize 0, UploadTextureLevel
// carries no data block at all.
constexpr GfxCommandItem When(GfxCommandItem item, GfxItemField condition)
{
    item.condition = condition;
    return item;
}
// Complements When, so that exactly one of two items is present. InvokePluginCallback pairs them
// on the 64-bit size at item 2: with 16 it carries 16 bytes in line and no pointer, with 0 the
// pointer and no bytes. Both must name the same field, or both items or neither could appear.
constexpr GfxCommandItem WhenZero(GfxCommandItem item, GfxItemField condition)
{
    item.condition = condition;
    item.presentWhenZero = true;
    return item;
}
}

// Names a member of the record at item 0; numbers in later items need Field directly. The offset
// follows the member when the record is rearranged, but the width is typed by hand and must equal
// the member's size: 4 on a 64-bit member would read half of it, and 8 on a 32-bit one would take
// in its neighbour.
#define TOLVA_GFX_FIELD(record, member, width) Field(0, offsetof(record, member), width)

// X(id, operation, gate, after, items...). Gates: S serializing, Q command queue, E either.
// Ids without a row are never written: 10047, 10122, 10130-10137, 10143-10151, 10178, 10188
// have no meaning. 10094 has a row for its reader only: the client recovers an invalid device
// itself while it holds it, so nothing writes it.
#define TOLVA_GFX_COMMANDS(X)                                                                                          \
    X(10001, InvalidateState, S, kGfxAfterNothing)                                                                     \
    X(10002, SetDeviceValue, S, kGfxAfterNothing, I32)                                                                 \
    X(10003, Clear, S, kGfxAfterSubmit, Of<GfxCmdClear>())                                                             \
    X(10004, SetReverseCulling, S, kGfxAfterNothing, WordBool)                                                         \
    X(10005, SetForceCullMode, S, kGfxAfterNothing, I32)                                                               \
    X(10006, SetInvertProjectionMatrix, S, kGfxAfterNothing, WordBool)                                                 \
    X(10007, InvokeNativeHook, S, kGfxAfterNothing)                                                                    \
    X(10008, CreateBlendState, S, kGfxAfterSubmit, Ptr)                                                                \
    X(10009, CreateDepthState, S, kGfxAfterSubmit, Ptr)                                                                \
    X(10010, CreateStencilState, S, kGfxAfterSubmit, Ptr)                                                              \
    X(10011, CreateRasterState, S, kGfxAfterSubmit, Ptr)                                                               \
    X(10012, SetBlendState, S, kGfxAfterNothing, Ptr)                                                                  \
    X(10013, SetDepthState, S, kGfxAfterNothing, Ptr)                                                                  \
    X(10014, SetStencilState, S, kGfxAfterNothing, Ptr, I32)                                                           \
    X(10015, SetRasterState, S, kGfxAfterNothing, Ptr)                                                                 \
    X(10016, SetSRGBWrite, S, kGfxAfterNothing, WordBool)                                                              \
    X(10017, SetWorldMatrix, S, kGfxAfterNothing, Matrix)                                                              \
    X(10018, SetViewMatrix, S, kGfxAfterNothing, Matrix)                                                               \
    X(10019, SetProjectionMatrix, S, kGfxAfterNothing, Matrix)                                                         \
    X(10020, UpdateViewProjectionMatrix, S, kGfxAfterNothing)                                                          \
    X(10021, SetStereoMatrix, S, kGfxAfterNothing, I32, I32, Matrix)                                                   \
    X(10022, GetStereoMatrixForEye, S, kGfxAfterNothing, I32)                                                          \
    X(10023, SetStereoActiveEye, S, kGfxAfterNothing, I32)                                                             \
    X(10024, UpdateStereoState, S, kGfxAfterNothing)                                                                   \
    X(10025, ApplyStereoState, S, kGfxAfterNothing)                                                                    \
    X(10026, SetFrontFaceWinding, S, kGfxAfterNothing, Bool)                                                           \
    X(10027, SetViewport, S, kGfxAfterNothing, Rect)                                                                   \
    X(10028, SetStereoViewport, S, kGfxAfterNothing, I32, Rect)                                                        \
    X(10029, SetStereoScissorRect, S, kGfxAfterNothing, Of<GfxCmdStereoScissor>())                                    \
    X(10030, SetScissorRect, S, kGfxAfterNothing, Rect)                                                                \
    X(10031, DisableScissor, S, kGfxAfterNothing)                                                                      \
    X(10032, SetTextures, S, kGfxAfterNothing, Of<GfxCmdTexturesHeader>(),                                            \
      ArrayOf<GfxTextureBinding>(TOLVA_GFX_FIELD(GfxCmdTexturesHeader, count, 4)))                                     \
    X(10033, SetTexturesHook, S, kGfxAfterNothing, Of<GfxCmdTexturesHeader>(),                                        \
      Array(8, 4, TOLVA_GFX_FIELD(GfxCmdTexturesHeader, count, 4)))                                                    \
    X(10034, SetTextureParams, E, kGfxAfterSubmit, Of<GfxCmdTextureParams>())                                         \
    X(10035, SetShaderPropertiesCopied, S, kGfxAfterNothing, U64, Bytes(Field(0, 0, 8)))                               \
    X(10036, SetShaderPropertiesShared, S, kGfxAfterNothing, Ptr)                                                      \
    X(10037, SetShadersMainThread, S, kGfxAfterSubmit, Of<GfxCmdShaders>(), StageValues)                              \
    X(10038, DestroyGpuProgram, S, kGfxAfterNothing, Ptr)                                                              \
    X(10039, UpdateConstantBuffer, S, kGfxAfterNothing, Of<GfxCmdConstantBufferUpdate>(),                             \
      Bytes(TOLVA_GFX_FIELD(GfxCmdConstantBufferUpdate, size, 8)))                                                     \
    X(10040, SetConstantBuffers, S, kGfxAfterNothing, U64, ArrayOf<ConstantBufferKey>(Field(0, 0, 8)),                \
      ArrayOf<ConstantBufferKey>(Field(0, 0, 8)), I32)                                                                 \
    X(10041, UpdateConstantBuffersAfterFence, S, kGfxAfterNothing, Of<GfxCmdConstantBuffersAfterFence>(),             \
      ArrayOf<void*>(TOLVA_GFX_FIELD(GfxCmdConstantBuffersAfterFence, count, 8)),                                      \
      ArrayOf<ConstantBufferKey>(TOLVA_GFX_FIELD(GfxCmdConstantBuffersAfterFence, count, 8)),                          \
      ArrayOf<uint64_t>(TOLVA_GFX_FIELD(GfxCmdConstantBuffersAfterFence, count, 8)))                                   \
    X(10042, UpdateConstantBufferRange, S, kGfxAfterNothing, Of<GfxCmdConstantBufferRange>())                         \
    X(10043, CompleteGeometryJobs, Q, kGfxAfterSubmit)                                                                 \
    X(10044, ReleaseGeometryJobHandle, Q, kGfxAfterNothing, I32)                                                       \
    X(10045, ScheduleGeometryJobs, Q, kGfxAfterSubmit, Ptr, I32, ArrayOf<GeometryJobInstruction>(Field(1)))           \
    X(10046, ScheduleDynamicGeometryJobs, Q, kGfxAfterSubmit, Of<GfxCmdDynamicGeometryJobs>(),                        \
      ArrayOf<GeometryJobInstruction>(TOLVA_GFX_FIELD(GfxCmdDynamicGeometryJobs, count, 4)),                           \
      Of<DynamicVBOChunkHandle>())                                                                                     \
    X(10048, BeginDynamicBatching, Q, kGfxAfterNothing, Of<GfxCmdBeginDynamicBatching>())                              \
    X(10049, DynamicBatchMesh, Q, kGfxAfterSubmit, Of<GfxCmdDynamicBatchMesh>())                                       \
    X(10050, EndDynamicBatching, Q, kGfxAfterSubmit, I32)                                                              \
    X(10051, AddSetPassCallStat, Q, kGfxAfterNothing)                                                                  \
    X(10052, ReleaseSharedMeshData, Q, kGfxAfterNothing, Ptr)                                                          \
    X(10053, ReleaseSharedTextureData, Q, kGfxAfterNothing, Ptr)                                                       \
    X(10054, ReleaseSharedObject, Q, kGfxAfterNothing, Ptr)                                                            \
    X(10055, CreateGPUSkinPoseBuffer, Q, kGfxAfterSubmit, Ptr)                                                         \
    X(10056, DeleteGPUSkinPoseBuffer, Q, kGfxAfterSubmit, Ptr)                                                         \
    X(10057, UpdateSkinPoseBuffer, Q, kGfxAfterSubmit, Ptr, Ptr)                                                       \
    X(10058, SkinOnGPUTransformFeedback, Q, kGfxAfterSubmit, Ptr)                                                      \
    X(10059, UpdateComputeSkinPoseBuffer, Q, kGfxAfterSubmit, Ptr, Ptr)                                                \
    X(10060, CreateColorSurfaceStorage, S, kGfxAfterNothing, Ptr, I32)                                                 \
    X(10061, CreateDepthSurfaceStorage, S, kGfxAfterNothing, Ptr, I32)                                                 \
    X(10062, ColorSurfaceHook, S, kGfxAfterNothing, Ptr)                                                               \
    X(10063, DepthSurfaceHook, S, kGfxAfterNothing, Ptr)                                                               \
    X(10064, SurfaceUpdateHook, S, kGfxAfterNothing, Ptr)                                                              \
    X(10065, SurfaceRegionHook, S, kGfxAfterNothing, Ptr)                                                              \
    X(10066, SurfaceResetHook, S, kGfxAfterNothing, Ptr, I32, F32, F32)                                                \
    X(10067, UpdateSurfaceTexture, S, kGfxAfterNothing, Ptr, I32)                                                      \
    X(10068, DestroyRenderSurfaceStorage, S, kGfxAfterNothing, Ptr)                                                    \
    X(10069, TargetSetupHook, S, kGfxAfterNothing, Of<ScaleRecord>())                                                  \
    X(10070, DiscardContents, S, kGfxAfterNothing, Ptr)                                                                \
    X(10071, SetRenderTargets, S, kGfxAfterSubmit, Of<RenderTargetSetup>())                                        \
    X(10072, ResolveColorSurface, S, kGfxAfterNothing, Ptr, Ptr)                                                       \
    X(10073, ResolveDepthIntoTexture, S, kGfxAfterNothing, Ptr, Ptr)                                                   \
    X(10074, SetBackBufferColorDepthSurface, S, kGfxAfterSubmit, Ptr, Ptr)                                             \
    X(10075, PrepareRenderSurface, S, kGfxAfterNothing, Of<GfxCmdSurfaceFlags>())                                     \
    X(10076, GenerateMips, S, kGfxAfterNothing, Ptr)                                                                   \
    X(10077, RegisterNativeTexture, S, kGfxAfterSubmit, Of<GfxCmdNativeTexture>())                                    \
    X(10078, UnregisterNativeTexture, S, kGfxAfterSubmit, I32)                                                         \
    X(10079, UploadTexture2D, E, kGfxAfterNothing, Of<GfxCmdTextureUpload>(), TOLVA_GFX_UPLOAD_DATA(true))             \
    X(10080, UploadTextureSubData2D, E, kGfxAfterNothing, Of<GfxCmdTextureUpload>(), TOLVA_GFX_UPLOAD_DATA(false))     \
    X(10081, UploadTextureCube, E, kGfxAfterNothing, Of<GfxCmdTextureUpload>(), TOLVA_GFX_UPLOAD_DATA(true))           \
    X(10082, UploadTexture3D, E, kGfxAfterNothing, Of<GfxCmdTextureUpload>(), TOLVA_GFX_UPLOAD_DATA(true))             \
    X(10083, UploadTexture2DArray, E, kGfxAfterNothing, Of<GfxCmdTextureUpload>(), TOLVA_GFX_UPLOAD_DATA(true))        \
    X(10084, UploadTextureCubeArray, E, kGfxAfterNothing, Of<GfxCmdTextureUpload>(), TOLVA_GFX_UPLOAD_DATA(true))      \
    X(10085, DeleteTexture, S, kGfxAfterNothing, I32)                                                                  \
    X(10086, GetTextureInfo, S, kGfxAfterWait, Of<GfxCmdTextureInfo>())                                               \
    X(10087, UploadTextureLevel, S, kGfxAfterNothing, Of<GfxCmdTextureLevel>(),                                       \
      When(DataBlock(TOLVA_GFX_FIELD(GfxCmdTextureLevel, dataSize, 8)),                                                \
           TOLVA_GFX_FIELD(GfxCmdTextureLevel, dataSize, 8)))                                                          \
    X(10088, CopyTexture, E, kGfxAfterNothing, I32, I32)                                                               \
    X(10089, CopyTextureElement, E, kGfxAfterNothing, Of<GfxCmdCopyTextureElement>())                                 \
    X(10090, CopyTextureRegion, E, kGfxAfterNothing, Of<GfxCmdCopyTextureRegion>())                                   \
    X(10091, BeginFrame, S, kGfxAfterNothing)                                                                          \
    X(10092, EndFrame, S, kGfxAfterNothing)                                                                            \
    X(10093, PresentFrameForEye, S, kGfxAfterSubmit, Of<GfxCmdPresent>())                                             \
    X(10094, HandleInvalidState, S, kGfxAfterWait, Ptr)                                                                \
    X(10095, Flush, S, kGfxAfterSubmit)                                                                                \
    X(10096, FinishRendering, S, kGfxAfterWait)                                                                        \
    X(10097, InsertCPUFence, Q, kGfxAfterSubmit)                                                                       \
    X(10098, ImmediateVertex, S, kGfxAfterSubmit, F32, F32, F32)                                                       \
    X(10099, ImmediateNormal, S, kGfxAfterNothing, F32, F32, F32)                                                      \
    X(10100, ImmediateColor, S, kGfxAfterNothing, F32, F32, F32, F32)                                                  \
    X(10101, ImmediateTexCoordAll, S, kGfxAfterNothing, F32, F32, F32)                                                 \
    X(10102, ImmediateTexCoord, S, kGfxAfterNothing, I32, F32, F32, F32)                                               \
    X(10103, ImmediateBegin, S, kGfxAfterSubmit, Of<GfxCmdImmediateBegin>())                                          \
    X(10104, ImmediateEnd, S, kGfxAfterSubmit)                                                                         \
    X(10105, CaptureScreenshot, S, kGfxAfterWait, Of<GfxCmdScreenshot>())                                             \
    X(10106, ReadbackImage, S, kGfxAfterWait, Of<GfxCmdReadback>())                                                   \
    X(10107, GrabIntoRenderTexture, S, kGfxAfterSubmit, Of<GfxCmdGrab>())                                             \
    X(10108, SetActiveContext, S, kGfxAfterWait, Ptr, Ptr, Ptr)                                                        \
    X(10109, ResetFrameStats, S, kGfxAfterNothing)                                                                     \
    X(10110, BeginFrameStats, S, kGfxAfterNothing)                                                                     \
    X(10111, EndFrameStats, S, kGfxAfterNothing)                                                                       \
    X(10112, SaveDrawStats, S, kGfxAfterNothing)                                                                       \
    X(10113, RestoreDrawStats, S, kGfxAfterNothing)                                                                    \
    X(10114, StatsHook, Q, kGfxAfterNothing)                                                                           \
    X(10115, SetGlobalDepthBias, S, kGfxAfterNothing, F32, F32)                                                        \
    X(10116, SetWireframe, S, kGfxAfterNothing, WordBool)                                                              \
    X(10117, Quit, Q, kGfxAfterWait)                                                                                   \
    X(10118, CreateBuffer, S, kGfxAfterSubmit, Ptr, Bool, When(BufferContents(Field(0, 0, 8)), Field(1, 0, 1)))        \
    X(10119, DeleteBuffer, S, kGfxAfterSubmit, Ptr)                                                                    \
    X(10120, UpdateBuffer, S, kGfxAfterNothing, Of<GfxCmdBufferUpdate>(),                                             \
      When(BufferContents(TOLVA_GFX_FIELD(GfxCmdBufferUpdate, buffer, 8)),                                             \
           TOLVA_GFX_FIELD(GfxCmdBufferUpdate, dataGiven, 4)))                                                         \
    X(10121, EndBufferWrite, S, kGfxAfterNothing, Of<GfxCmdBufferWrite>(),                                            \
      DataBlock(TOLVA_GFX_FIELD(GfxCmdBufferWrite, bytesWritten, 8)))                                                  \
    X(10123, DrawBuffers, Q, kGfxAfterSubmit, Of<GfxCmdDrawBuffers>(),                                                \
      ArrayOf<VertexStreamSource>(TOLVA_GFX_FIELD(GfxCmdDrawBuffers, streamCount, 4)),                                 \
      ArrayOf<DrawBuffersRange>(TOLVA_GFX_FIELD(GfxCmdDrawBuffers, rangeCount, 4)))                                    \
    X(10124, DrawBuffersIndirect, Q, kGfxAfterSubmit, Of<GfxCmdDrawBuffersIndirect>(),                                \
      ArrayOf<VertexStreamSource>(TOLVA_GFX_FIELD(GfxCmdDrawBuffersIndirect, streamCount, 4)))                         \
    X(10125, DynamicVBOReleaseChunk, S, kGfxAfterSubmit, Of<GfxCmdDynamicVBORelease>(),                               \
      StreamedProduct(TOLVA_GFX_FIELD(GfxCmdDynamicVBORelease, vertexCount, 4),                                        \
                      TOLVA_GFX_FIELD(GfxCmdDynamicVBORelease, vertexStride, 4)),                                      \
      When(StreamedProduct(TOLVA_GFX_FIELD(GfxCmdDynamicVBORelease, indexCount, 4),                                    \
                           TOLVA_GFX_FIELD(GfxCmdDynamicVBORelease, indexSize, 4)),                                    \
           TOLVA_GFX_FIELD(GfxCmdDynamicVBORelease, indexCount, 4)))                                                   \
    X(10126, DynamicVBODrawChunk, S, kGfxAfterSubmit, Of<GfxCmdDynamicVBODraw>(),                                     \
      ArrayOf<ChunkDrawRange>(TOLVA_GFX_FIELD(GfxCmdDynamicVBODraw, rangeCount, 4)))                                 \
    X(10127, DynamicVBOFrameAdvance, Q, kGfxAfterSubmit, U32)                                                          \
    X(10128, CallDisplayList, S, kGfxAfterSubmit, Ptr, DisplayListPatches)                                             \
    X(10129, EndOfDisplayList, S, kGfxAfterNothing)                                                                    \
    X(10138, AllocRenderSurface, S, kGfxAfterNothing, Ptr, Bool)                                                       \
    X(10139, CopyRenderSurfaceDesc, S, kGfxAfterNothing, Ptr, Ptr)                                                     \
    X(10140, DeallocRenderSurface, S, kGfxAfterNothing, Ptr)                                                           \
    X(10141, ReleaseThreadOwnership, Q, kGfxAfterWait)                                                                 \
    X(10142, AcquireThreadOwnership, Q, kGfxAfterWait)                                                                 \
    X(10152, ExecuteDeviceCallback, S, kGfxAfterNothing, I32)                                                          \
    X(10153, UpdateTextureFromPlugin, S, kGfxAfterSubmit, Ptr, Of<GfxCmdPluginRecord>())                               \
    X(10154, InvokePluginCallbackFixed, S, kGfxAfterSubmit, Ptr, Of<GfxCmdPluginRecord>())                             \
    X(10155, InvokePluginCallback, S, kGfxAfterSubmit, Ptr, I32, U64, When(Bytes(Field(2, 0, 8)), Field(2, 0, 8)),     \
      WhenZero(Ptr, Field(2, 0, 8)))                                                                                   \
    X(10156, RunPluginRenderCallback, S, kGfxAfterNothing, Ptr, Ptr)                                                   \
    X(10157, SetComputeBufferData, S, kGfxAfterNothing, U32, U64, U64, DataBlock(Field(1, 0, 8)))                      \
    X(10158, GetComputeBufferData, S, kGfxAfterWait, U32, U64, U64, Ptr)                                               \
    X(10159, SetComputeBufferCounterValue, S, kGfxAfterNothing, U32, U32)                                              \
    X(10160, CopyComputeBufferCount, S, kGfxAfterNothing, U32, U32, U32)                                               \
    X(10161, SetRandomWriteTargetTexture, S, kGfxAfterNothing, I32, I32)                                               \
    X(10162, SetRandomWriteTargetBuffer, S, kGfxAfterNothing, I32, U32)                                                \
    X(10163, ClearRandomWriteTargets, S, kGfxAfterNothing)                                                             \
    X(10164, CreateComputeProgram, S, kGfxAfterNothing, Ptr, U64, Streamed(Field(1, 0, 8)))                            \
    X(10165, DestroyComputeProgram, S, kGfxAfterNothing, Ptr)                                                          \
    X(10166, ResolveComputeProgramResources, S, kGfxAfterWait, Of<GfxCmdResolveCompute>())                            \
    X(10167, CreateComputeConstantBuffers, S, kGfxAfterNothing, U32, ArrayOf<void*>(Field(0)))                         \
    X(10168, DestroyComputeConstantBuffers, S, kGfxAfterNothing, U32, ArrayOf<void*>(Field(0)))                        \
    X(10169, UpdateComputeConstantBuffers, S, kGfxAfterNothing, Of<GfxCmdComputeBuffersHeader>(),                     \
      ArrayOf<GfxCmdComputeBufferEntry>(TOLVA_GFX_FIELD(GfxCmdComputeBuffersHeader, count, 4)), U64,                   \
      Streamed(Field(2, 0, 8)))                                                                                        \
    X(10170, SetComputeProgram, S, kGfxAfterNothing, Ptr)                                                              \
    X(10171, UpdateComputeResources, S, kGfxAfterNothing, I32, Array(12, 4, Field(0)), I32, Array(4, 4, Field(2)), I32, \
      Array(16, 4, Field(4)), I32, Array(24, 4, Field(6)))                                                             \
    X(10172, DispatchComputeProgram, S, kGfxAfterNothing, Ptr, U32, U32, U32)                                          \
    X(10173, DispatchComputeProgramIndirect, S, kGfxAfterNothing, Ptr, U32, U32)                                       \
    X(10174, DrawNullGeometry, S, kGfxAfterNothing, I32, I32, I32)                                                     \
    X(10175, DrawNullGeometryIndirect, S, kGfxAfterNothing, I32, U32, U32)                                             \
    X(10176, DrawIndexedInstanced, S, kGfxAfterNothing, I32, Ptr, I32, I32, I32)                                       \
    X(10177, DrawIndexedIndirect, S, kGfxAfterNothing, I32, Ptr, U32, U32)                                             \
    X(10179, DestroySubProgram, Q, kGfxAfterNothing, Ptr)                                                              \
    X(10180, SetStereoTarget, S, kGfxAfterNothing, I32)                                                                \
    X(10181, ResetStereoTarget, S, kGfxAfterNothing)                                                                   \
    X(10182, SetSinglePassStereo, S, kGfxAfterNothing, I32)                                                            \
    X(10183, ForwardToVRDevice, S, kGfxAfterNothing, Of<GfxCmdVRDeviceValues>())                                     \
    X(10184, BeginRenderPass, S, kGfxAfterSubmit, U64, SubPasses(Field(0, 0, 8)), U64,                               \
      ArrayOf<RenderPassAttachment>(Field(2, 0, 8)), I32)                                                              \
    X(10185, NextSubPass, S, kGfxAfterSubmit)                                                                          \
    X(10186, EndRenderPass, S, kGfxAfterSubmit)                                                                        \
    X(10187, RunNestedStream, S, kGfxAfterSubmit, Ptr)                                                                 \
    X(10189, CreateGpuProgram, Q, kGfxAfterSubmit)                                                                     \
    X(10190, SetTextureName, S, kGfxAfterNothing, Of<GfxCmdTextureName>(),                                            \
      String(TOLVA_GFX_FIELD(GfxCmdTextureName, lengthWord, 4)))                                                       \
    X(10191, SetRenderSurfaceName, S, kGfxAfterNothing, Of<GfxCmdObjectName>(),                                       \
      String(TOLVA_GFX_FIELD(GfxCmdObjectName, lengthWord, 4)))                                                        \
    X(10192, SetBufferName, S, kGfxAfterNothing, Of<GfxCmdObjectName>(),                                              \
      String(TOLVA_GFX_FIELD(GfxCmdObjectName, lengthWord, 4)))                                                        \
    X(10193, SetGpuProgramName, S, kGfxAfterNothing, Of<GfxCmdObjectName>(),                                          \
      String(TOLVA_GFX_FIELD(GfxCmdObjectName, lengthWord, 4)))                                                        \
    X(10194, DebugMarkerHook, S, kGfxAfterNothing)                                                                     \
    X(10195, RefreshBackBuffer, S, kGfxAfterSubmit, Ptr, Ptr)                                                          \
    X(10196, ReportGpuSample, S, kGfxAfterSubmit, I32, I32, I32)                                                       \
    X(10197, FlushGpuSamples, S, kGfxAfterSubmit, I32, Of<GfxCmdGpuSampleRecord>(), I32)                              \
    X(10198, ComputeHook, S, kGfxAfterNothing)                                                                         \
    X(10199, AsyncHookA, S, kGfxAfterSubmit)                                                                           \
    X(10200, AsyncHookB, S, kGfxAfterNothing)                                                                         \
    X(10201, AsyncResourceUpload, Q, kGfxAfterSubmit, Of<GfxCmdAsyncUpload>())                                        \
    X(10202, WaitOnAsyncUpload, Q, kGfxAfterWait, Of<GfxCmdWaitOnAsyncUpload>())

// The uploaded bytes: the description's data size, in pointer form when the caller keeps the
// data alive (upload flag bit 0) and the operation allows it.
#define TOLVA_GFX_UPLOAD_DATA(pointerFormAllowed)                                                                      \
    DataBlock(Field(0, offsetof(GfxCmdTextureUpload, upload) + offsetof(TextureUploadDesc, dataSize), 8),              \
              (pointerFormAllowed)                                                                                     \
                  ? Field(0, offsetof(GfxCmdTextureUpload, upload) + offsetof(TextureUploadDesc, uploadFlags), 4)      \
                  : GfxItemField())

// The row (10003, Clear) becomes kGfxCmdClear = 10003, and the underlying type equals the 32-bit
// id word in the stream. An enumeration accepts two names with one value, yet a repeated id still
// fails to build, because the switches below would get the same case label twice.
enum GfxCommandId : uint32_t
{
#define TOLVA_GFX_COMMAND_ID(id, name, gate, after, ...) kGfxCmd##name = id,
    // The list is expanded here and not where it is defined, which is why its rows can mention
    // TOLVA_GFX_UPLOAD_DATA although that macro is defined after the list.
    TOLVA_GFX_COMMANDS(TOLVA_GFX_COMMAND_ID)
#undef TOLVA_GFX_COMMAND_ID
};

// Both bounds are typed by hand and must enclose the ids of the list. They size the lookup array,
// 10202 - 10001 + 1 = 202 rows, and GetGfxCommandInfo turns away ids outside them. A row added
// past the end needs the upper bound raised with it.
inline constexpr uint32_t kGfxFirstCommandId = 10001;
inline constexpr uint32_t kGfxLastCommandId = 10202;

namespace GfxCommandItems
{
// The short gate names are visible to the rows only where GfxCommandItems is opened, as in
// GetGfxCommandGate. With this gate, a client that is not serializing calls the device directly
// even if it has a queue.
inline constexpr GfxCommandGate S = GfxCommandGate::kSerializing;
// Among its users are Quit and the two thread-ownership commands, which concern the worker itself
// and so have to be queued even while nothing is being serialized.
inline constexpr GfxCommandGate Q = GfxCommandGate::kQueue;
// Carried by SetTextureParams, the texture copies and the uploads from UploadTexture2D to
// UploadTextureCubeArray, so a client without a queue can still record them.
inline constexpr GfxCommandGate E = GfxCommandGate::kQueueOrSerializing;
}

// MakeCommandTable fills a row by position, so the members must keep this order. The pointers
// refer to string literals and constant arrays with static storage, so a row stays valid for the
// whole run and nothing has to free it. Left at its defaults, with id 0, a row stands for a number
// without a command.
struct GfxCommandInfo
{
    uint32_t id = 0;
    const char* name = nullptr;
    GfxCommandGate gate = GfxCommandGate::kSerializing;
    GfxCommandAfter after = kGfxAfterNothing;
    // Array order is write order, and GfxItemField::item indexes this array, so inserting an item
    // means renumbering the references to those after it. In a filled row the pointer is set even
    // when the command has no payload.
    const GfxCommandItem* items = nullptr;
    // Leaves out the closing empty entry: CopyTexture has two items in an array of 3 and counts 2,
    // InvalidateState has an array of 1 and counts 0. Loops must stop at this count, because the
    // closing entry looks like a value of size 0.
    uint32_t itemCount = 0;
};

// The row of a command id, or null for an id that is never written.
const GfxCommandInfo* GetGfxCommandInfo(uint32_t id);

// The gate and the after-step of a command, for the writer (folded at compile time).
constexpr GfxCommandGate GetGfxCommandGate(GfxCommandId id)
{
    using namespace GfxCommandItems;
    // One case per row and no default. The answer comes from the header alone, whereas the lookup
    // table is private to its own source file, so the compiler can settle a constant id at the
    // call site.
    switch (id)
    {
#define TOLVA_GFX_COMMAND_GATE(id, name, gate, after, ...) case kGfxCmd##name: return gate;
        TOLVA_GFX_COMMANDS(TOLVA_GFX_COMMAND_GATE)
#undef TOLVA_GFX_COMMAND_GATE
    }
    // Reached only for a number without an enumerator, such as 10047 cast to GfxCommandId; the
    // listed commands have returned by now.
    return GfxCommandGate::kSerializing;
}

// Gives the step due once the last item is written; taken earlier, it would publish a command with
// an incomplete payload. GetComputeBufferData yields kGfxAfterWait because its caller needs the
// result, while SetComputeBufferData yields kGfxAfterNothing and stays unpublished until a later
// step submits the stream.
constexpr GfxCommandAfter GetGfxCommandAfter(GfxCommandId id)
{
    switch (id)
    {
// The gate argument is discarded, so S, Q and E need not be visible and no using directive is
// required, unlike in GetGfxCommandGate.
#define TOLVA_GFX_COMMAND_AFTER(id, name, gate, after, ...) case kGfxCmd##name: return after;
        TOLVA_GFX_COMMANDS(TOLVA_GFX_COMMAND_AFTER)
#undef TOLVA_GFX_COMMAND_AFTER
    }
    return kGfxAfterNothing;
}
