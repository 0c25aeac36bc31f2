// The worker's side of a procedural material: inputs and outputs pushed to the kit, the
// computation, and the image inputs the kit asks for.
#include <algorithm>
#include <set>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/image/ImageReference.h"
#include "graphics/procedural/ProceduralMaterial.h"
#include "graphics/procedural/ProceduralOutputCache.h"
#include "graphics/procedural/SubstanceLinker.h"
#include "graphics/procedural/SubstanceSystem.h"

namespace
{
// The hint value is the plain value with bit 0x800 added (2 + 2048 = 2050). SelectOutputs passes
// the plain one in pass 0 and the hint one in pass 1.
constexpr uint32_t kSubstanceOutputsPlain = 2;
constexpr uint32_t kSubstanceOutputsHint = 2050;

// The name alone does not decide: the material's data must carry the flag too. Once SetInputValue
// has cleared that flag, the same input is pushed like an ordinary one.
bool IsLinkTimeInput(const ProceduralMaterialData& data, const SubstanceInput& input)
{
    return data.HasFlag(kSubstanceLinkTimeInputs) && IsLinkTimeInputName(input.name);
}

// UTF-8 to zero-terminated 32-bit characters (malformed bytes become U+FFFD).
std::vector<uint32_t> Utf8ToKitString(const std::string& text)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < text.size();)
    {
        const uint8_t c = uint8_t(text[i]);
        // The lead byte tells how many continuation bytes follow: 0xC3 gives 1, 0xE2 gives 2, 0xF0
        // gives 3. A stray continuation byte such as 0x80 fits no pattern and gives -1.
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        // Catches a bad lead byte and a sequence cut off by the end of the text: in a text of 2
        // bytes, a two-byte lead at i = 1 gives 1 + 1 >= 2. The added 1 keeps a plain ASCII last
        // byte from being refused.
        if (extra < 0 || i + size_t(extra) >= text.size() + (extra == 0 ? 1 : 0))
        {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 1, 2 or 3 extra
        // bytes. For 0xC3 0xA9 this leaves 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
        uint32_t code = extra == 0 ? c : c & (0x3F >> extra);
        bool valid = true;
        for (int k = 1; k <= extra; ++k)
        {
            const uint8_t next = uint8_t(text[i + size_t(k)]);
            valid = valid && (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        out.push_back(valid ? code : 0xFFFD);
        // After a broken sequence only the lead byte is skipped, so the bytes behind it are
        // decoded again: 0xC3 0x41 gives U+FFFD and then 'A'.
        i += valid ? size_t(extra) + 1 : 1;
    }
    out.push_back(0);
    return out;
}

// Pass 0 pushes values, pass 1 hints; true when any input reported a change.
bool ApplySubstanceInputs(ProceduralMaterialData& data, int pass, std::set<uint32_t>& affected)
{
    SubstanceSystem& system = *GetSubstanceSystem();
    SubstanceHandle* handle = data.GetKitHandle();
    bool change = false;
    size_t imageIndex = 0;
    for (SubstanceInput& input : data.inputs)
    {
        const bool image = input.internalType == 5;
        // Counts image inputs in list order, which is how RebuildOutputList lays out imageSlots.
        // It has to advance before the skips below, or later images would take the wrong slot.
        const size_t slot = image ? imageIndex++ : 0;
        const bool linkTime = IsLinkTimeInput(data, input);
        // A forced push reports a change even for a link-time input, whose value is still held
        // back below. Without that flag a link-time input is passed over in both passes.
        if ((input.flags & kSubstanceInputPush) != 0)
            change = true;
        else if (linkTime)
            continue;
        if (pass == 1)
        {
            // A hint carries no value, hence the null pointer. The changed flag is cleared here
            // and not in pass 0 because both passes have to see it. The hint-only flag is never
            // cleared here, so such an input sends its hint and reports a change at each run.
            if ((input.flags & (kSubstanceInputChanged | kSubstanceInputHintOnly)) != 0)
            {
                // An input that is never a hint still reports its change and is no longer
                // changed once pass 0 pushed it.
                if ((input.flags & kSubstanceInputNoHint) == 0)
                {
                    const int32_t code =
                        substanceHandlePushSetInput(handle, kSubstancePushHint, input.internalIndex, uint32_t(input.internalType), nullptr);
                    if (code != 0)
                        system.PushError(data.materialID, "Failed to apply substance input as hint", code);
                }
                change = true;
                input.flags &= ~uint32_t(kSubstanceInputChanged);
            }
            if ((input.flags & kSubstanceInputPush) != 0)
            {
                change = true;
                input.flags &= ~uint32_t(kSubstanceInputPush);
            }
            continue;
        }
        // Image inputs are pushed whether flagged or not, so the outputs they alter are asked for
        // each time. That alone does not count as a change.
        if (!((input.flags & (kSubstanceInputPush | kSubstanceInputChanged)) != 0 || image) || linkTime)
            continue;
        int32_t code = 0;
        const uint32_t type = uint32_t(input.internalType);
        // Types 0 to 3 are one to four floats. The cast to unsigned turns a negative type into a
        // large number, which ends in the unsupported branch.
        if (type <= 3)
        {
            code = substanceHandlePushSetInput(handle, 0, input.internalIndex, type, input.value.scalar);
        }
        else if (type == 4 || (type >= 8 && type <= 10))
        {
            // Integer inputs are held as floats in SubstanceValue, so they are converted before
            // the kit reads them as 32-bit integers. Unused components are converted along with
            // the rest.
            int32_t values[4];
            for (int i = 0; i < 4; ++i)
                values[i] = int32_t(input.value.scalar[i]);
            code = substanceHandlePushSetInput(handle, 0, input.internalIndex, type, values);
        }
        else if (type == 5)
        {
            // What is pushed is the slot's descriptor. Its buffer is set up and filled by
            // ApplyTextureInput, in the size and format named by the request.
            if (slot < data.imageSlots.size())
                code = substanceHandlePushSetInput(handle, 0, input.internalIndex, type, &data.imageSlots[slot].data);
            else
                system.PushError(data.materialID, "Failed to apply substance input image", 0);
        }
        else if (type == 6)
        {
            // The converted text is kept in the input and not in a local, so the pointer given to
            // the kit stays good after this turn of the loop.
            input.kitString = Utf8ToKitString(input.value.stringValue);
            code = substanceHandlePushSetInput(handle, 0, input.internalIndex, type, input.kitString.data());
        }
        else
            system.PushError(data.materialID, "Unsupported substance input type", 0);
        if (code != 0)
            system.PushError(data.materialID, "Failed to apply substance input", 0);
        // Whatever the push gave, the input's outputs are asked for: the computation goes on
        // with what the kit accepted.
        affected.insert(input.alteredTexturesUID.begin(), input.alteredTexturesUID.end());
    }
    return change;
}
} // namespace

// Asks the kit for the outputs that have a texture, are in the affected set and were not restored
// from the cache. Pass 1 works on the set left by pass 0. The result is true only when pass 0
// found an output without valid contents and something was asked for; a failed push is just
// reported.
bool ProceduralMaterial::SelectOutputs(ProceduralMaterialData& data, int pass, std::set<uint32_t>& affected,
                                       const std::set<uint32_t>& restored)
{
    SubstanceSystem& system = *GetSubstanceSystem();
    bool change = false;
    // An output whose texture holds nothing valid is wanted even if no input touched it, which is
    // what makes a first computation happen.
    if (pass == 0)
        for (const ProceduralTextureDesc& desc : data.outputs)
            if (desc.textureID != 0 && !desc.valid)
            {
                affected.insert(desc.PersistentUID());
                change = true;
            }
    // The map is rebuilt in both passes and keyed by the current UID, the one the kit is given.
    // Membership in the affected and restored sets is tested with the persistent UID, so the two
    // must not be mixed up.
    std::map<uint32_t, ProceduralTextureDesc>& requested = system.GetRequestedOutputs();
    requested.clear();
    std::vector<uint32_t> list;
    for (const ProceduralTextureDesc& desc : data.outputs)
    {
        if (desc.textureID == 0 || affected.count(desc.PersistentUID()) == 0 || restored.count(desc.PersistentUID()) != 0)
            continue;
        requested[desc.CurrentUID()] = desc;
        list.push_back(desc.CurrentUID());
    }
    // Emptying the set makes pass 1 select nothing as well. A change noted above is dropped here,
    // since the cache has already supplied the outputs concerned.
    if (list.empty())
    {
        affected.clear();
        return false;
    }
    const int32_t code = substanceHandlePushOutputs(data.GetKitHandle(), pass == 0 ? kSubstanceOutputsPlain : kSubstanceOutputsHint, list.data(),
                                                    uint32_t(list.size()));
    if (code != 0)
        system.PushError(data.materialID, "Failed to apply substance texture outputs", code);
    return change;
}

// Returns true when the request is settled: the material has failed, the cache supplied the
// outputs, or a computation was run, even one that reported an error. False means there is no kit
// handle yet or nothing had changed.
bool ProceduralMaterial::RunComputation(ProceduralMaterialData& data)
{
    if (data.IsFailed())
        return true;
    SubstanceSystem& system = *GetSubstanceSystem();
    std::set<uint32_t> restored;
    // On a full cache hit nothing goes to the kit, so the pending push marks and the regeneration
    // mark are dropped. Otherwise the restored set is handed on to keep its outputs out of the
    // request.
    if (ReadCachedOutputs(data, restored))
    {
        for (SubstanceInput& input : data.inputs)
            input.flags &= ~uint32_t(kSubstanceInputPush);
        data.flags &= ~uint32_t(kSubstanceFullRegeneration);
        return true;
    }
    SubstanceHandle* handle = data.GetKitHandle();
    if (handle == nullptr)
        return false;
    system.ActivateBudget(data.linkedHandle);
    // Read before the flag is cleared, because the decisions further down still depend on it.
    const bool full = data.HasFlag(kSubstanceFullRegeneration);
    data.flags &= ~uint32_t(kSubstanceFullRegeneration);
    std::set<uint32_t> affected;
    // The order matters: values, the outputs they alter, then hints and their outputs. Pass 1
    // clears the input flags that pass 0 reads. In the lines below the call stands left of the ||
    // so that an earlier change cannot short-circuit it away.
    bool change = ApplySubstanceInputs(data, 0, affected);
    if (full || data.HasFlag(kSubstanceReadable))
        for (const ProceduralTextureDesc& desc : data.outputs)
            affected.insert(desc.PersistentUID());
    change = SelectOutputs(data, 0, affected, restored) || change;
    change = ApplySubstanceInputs(data, 1, affected) || change;
    change = SelectOutputs(data, 1, affected, restored) || change;
    if (data.HasFlag(kSubstanceReadable) || full || change)
    {
        const int32_t code = substanceHandleCompute(handle);
        if (code != 0)
            system.PushError(data.materialID, "Failed to start substance computation", code);
        // The handle is stopped before the results are written to the cache; the restored set is
        // passed along with them.
        substanceHandleStop(handle);
        WriteCachedOutputs(data, system.GetCurrentOutputs(), restored);
        return true;
    }
    // Image inputs may have been pushed in pass 0 although no change was reported, so the handle
    // is stopped on this path too.
    substanceHandleStop(handle);
    return false;
}

// Prepares the pixels of one image input in the layout the kit asked for and then posts a message
// for the main side. The early returns report an error and post no message.
void ProceduralMaterial::ApplyTextureInput(ProceduralMaterialData& data, uint32_t inputIndex, const SubstanceTextureInputRequest& request)
{
    SubstanceSystem& system = *GetSubstanceSystem();
    SubstanceInput* input = nullptr;
    size_t slotIndex = 0;
    for (SubstanceInput& each : data.inputs)
    {
        if (each.internalType == 5 && each.internalIndex == inputIndex)
        {
            input = &each;
            break;
        }
        // Counts the image inputs ahead of the wanted one, giving the same slot number that
        // ApplySubstanceInputs works out.
        if (each.internalType == 5)
            ++slotIndex;
    }
    if (input == nullptr || slotIndex >= data.imageSlots.size())
    {
        system.PushError(data.materialID, "Failed to push Substance texture input : unexpected error", 0);
        return;
    }
    const uint8_t f = request.pixelFormat;
    int32_t bytesPerPixel = 0;
    switch (f)
    {
    case 0: bytesPerPixel = 4; break;
    case 8: bytesPerPixel = 3; break;
    case 12: bytesPerPixel = 1; break;
    case 16: bytesPerPixel = 8; break;
    case 24: bytesPerPixel = 6; break;
    case 28: bytesPerPixel = 2; break;
    default:
        LogTextureMessageFormat(kLogError, data.materialID, "Failed to push Substance texture input : unsupported format %d for input %s", int32_t(f),
                                input->name.c_str());
        return;
    }
    // Bit 0x10 means two bytes per channel and both bits of 0xC mean a single channel. Format 28
    // (0x1C) has both, so 2 bytes per pixel; format 24 (0x18) is three wide channels, 6 bytes.
    const bool wide = (f & 0x10) != 0;
    const bool luminance = (f & 0xC) == 0xC;
    const bool rgba = f == 0 || f == 16;
    const int32_t imageFormat = rgba ? kTexFormatRGBA32 : kTexFormatRGB24;
    // The limit of 16384 also keeps both sizes within the 16-bit fields of SubstanceTextureData
    // below.
    const int32_t width = int32_t(std::min<uint32_t>(request.width, 16384)), height = int32_t(std::min<uint32_t>(request.height, 16384));
    SubstanceImageInputSlot& slot = data.imageSlots[slotIndex];
    if (width <= 0 || height <= 0)
    {
        system.PushError(data.materialID, "Failed to push Substance texture input : unexpected error", 0);
        return;
    }
    // The slot's image and buffers are kept between requests and rebuilt only when the size, the
    // format or the image itself no longer fits.
    if (slot.requestWidth != uint32_t(width) || slot.requestHeight != uint32_t(height) || slot.requestFormat != f || slot.image == nullptr ||
        slot.image->GetFormat() != imageFormat)
    {
        slot.requestWidth = uint32_t(width);
        slot.requestHeight = uint32_t(height);
        slot.requestFormat = f;
        slot.requestMips = request.mipmapCount;
        slot.data = SubstanceTextureData{nullptr, uint16_t(width), uint16_t(height), f, 0, request.mipmapCount, 0};
        if (slot.image == nullptr)
            slot.image = TOLVA_NEW(Image, kMemSubstance)();
        slot.image->ReformatImage(width, height, imageFormat);
        if (slot.converted != nullptr)
            TOLVA_FREE(kMemSubstance, slot.converted);
        slot.converted = nullptr;
        // The image holds 8-bit channels, so wide formats need a buffer of their own, owned by the
        // slot. The other formats hand the kit the image's own memory.
        if (wide)
        {
            slot.converted = static_cast<uint8_t*>(MemoryAllocate(size_t(width) * size_t(bytesPerPixel) * size_t(height), 16, kMemSubstance,
                                                                  kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
            if (slot.converted == nullptr)
            {
                system.PushError(data.materialID, "Could not allocate memory for textureInput.buffer (ApplyTextureInput)", 0);
                return;
            }
            slot.data.buffer = slot.converted;
        }
        else
        {
            slot.data.buffer = slot.image->GetImageData();
        }
    }
    Image& image = *slot.image;
    if (slot.textureID != 0)
    {
        // The loop below reads the image straight after this call, so the call must have filled it
        // by the time it returns. Plain 8-bit RGB and RGBA need no conversion, and the loop leaves
        // them as they are.
        system.RequestImageInput(data.materialID, slot.textureID, &image);
        const int32_t channels = rgba ? 4 : 3;
        for (int32_t y = 0; y < height; ++y)
        {
            const uint8_t* row = image.GetRowPtr(y);
            for (int32_t x = 0; x < width; ++x)
            {
                const uint8_t* p = row + x * channels;
                const size_t pixel = size_t(y) * size_t(width) + size_t(x);
                // Writing in place works because the write position never passes the read
                // position: with width 4 and tight rows, pixel (2, 1) is written to byte 6 and
                // read from byte 18. The sum is taken before the byte is overwritten.
                if (luminance && !wide)
                {
                    // One channel per pixel, written over the start of the image's own buffer.
                    image.GetImageData()[pixel] = uint8_t((p[0] + p[1] + p[2]) / 3);
                }
                else if (luminance)
                {
                    // The sum is scaled before the division to keep the fraction: 1 + 1 + 2 gives
                    // 4 * 256 / 3 = 341. White gives 765 * 256 / 3 = 65280, which fits 16 bits.
                    reinterpret_cast<uint16_t*>(slot.converted)[pixel] = uint16_t((p[0] + p[1] + p[2]) * 256 / 3);
                }
                else if (wide)
                {
                    // Multiplying by 257 repeats the byte in both halves: 128 (0x80) becomes
                    // 0x8080 and 255 becomes 65535, so the full range is used.
                    for (int32_t c = 0; c < channels; ++c)
                        reinterpret_cast<uint16_t*>(slot.converted)[pixel * size_t(channels) + size_t(c)] = uint16_t(p[c] * 257);
                }
            }
        }
    }
    else
    {
        // Without a texture the kit gets zeros. The wide buffer is cleared separately because it
        // does not share the image's memory.
        image.ClearImage(ColorRGBA32(0, 0, 0, 0), kClearAll);
        if (wide)
            std::fill(slot.converted, slot.converted + size_t(width) * size_t(bytesPerPixel) * size_t(height), uint8_t(0));
    }
    // Sent once the slot is ready. It pairs the material with its kit handle, whose users
    // QueueSubstance visits to free their slot images.
    SubstanceMessage user;
    user.kind = kSubstanceMessageHandleUser;
    user.materialID = data.materialID;
    user.handle = data.GetKitHandle();
    system.PushMainMessage(user, false);
}
