// Render-target validation and the render passes of devices without native passes.
#include "core/logging/Log.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"

namespace
{
constexpr int32_t kLoadActionClear = 1;
constexpr int32_t kLoadActionLoad = 0;
constexpr int32_t kStoreActionStore = 0;
constexpr int32_t kMaxColorTargets = RenderTargetSetup::kMaxColorTargets;

const char* const kFramebufferInputNames[kMaxFramebufferInputs] = {
    "_TolvaFBInput0", "_TolvaFBInput1", "_TolvaFBInput2", "_TolvaFBInput3",
    "_TolvaFBInput4", "_TolvaFBInput5", "_TolvaFBInput6", "_TolvaFBInput7"};

// Also rejects -1, which a pass uses for "no depth attachment", so the depth check tests for that
// value first.
bool IsAttachmentIndex(const RenderPassSetup& pass, int32_t index)
{
    return index >= 0 && size_t(index) < pass.attachments.size();
}

// The checks of one subpass's attachment lists beyond the pass-wide ones: the counts a
// render-target setup and the framebuffer inputs can hold, and indices inside the pass.
bool ValidateSubPassIndices(const RenderPassSetup& pass, const RenderPassSubPass& subPass)
{
    // BeginRenderPass and NextSubPass write per-target arrays at these positions without bounds
    // checks of their own, so a subpass over the limit has to stop here.
    if (subPass.colorAttachments.size() > size_t(kMaxColorTargets))
    {
        ErrorStringMsg("BeginRenderPass: A subpass uses %d color attachments; at most %d are supported",
                       int(subPass.colorAttachments.size()), kMaxColorTargets);
        return false;
    }
    if (subPass.inputAttachments.size() > size_t(kMaxFramebufferInputs))
    {
        ErrorStringMsg("BeginRenderPass: A subpass reads %d input attachments; at most %d are supported",
                       int(subPass.inputAttachments.size()), kMaxFramebufferInputs);
        return false;
    }
    // Only the input list is range-checked here; ValidateBeginRenderPass checks the color indices
    // itself, together with the kind of surface.
    for (int32_t index : subPass.inputAttachments)
    {
        if (!IsAttachmentIndex(pass, index))
        {
            ErrorStringMsg("BeginRenderPass: Attachment index %d is out of range", index);
            return false;
        }
    }
    return true;
}
}

const char* GetFramebufferInputName(int32_t index)
{
    return index >= 0 && index < kMaxFramebufferInputs ? kFramebufferInputNames[index] : "";
}

// Checks the setup, then records mip level, face and slice in the render state before the device
// gets the setup. A rejected setup returns false with the device untouched, which tells
// NextSubPass to skip its clear and its input textures.
bool ValidateSetRenderTargets(GfxDevice& device, const RenderTargetSetup& setup)
{
    if (setup.colorCount < 0 || setup.colorCount > kMaxColorTargets)
    {
        ErrorStringMsg("SetRenderTargets: Invalid color target count %d", setup.colorCount);
        return false;
    }
    for (int32_t i = 0; i < setup.colorCount; ++i)
    {
        // An empty color slot is accepted; only a surface that is present has to be a color one.
        if (setup.color[i] != nullptr && !setup.color[i]->colorSurface)
        {
            ErrorString("SetRenderTargets: Cannot set a depth surface as a color render target");
            return false;
        }
    }
    if (setup.depth != nullptr && setup.depth->colorSurface)
    {
        ErrorString("SetRenderTargets: Cannot set a color surface as a depth render target");
        return false;
    }
    device.m_RenderState.mipLevel = setup.mipLevel;
    device.m_RenderState.cubemapFace = setup.cubemapFace;
    device.m_RenderState.depthSlice = setup.depthSlice;
    device.MarkRenderStateDirty();
    device.SetRenderTargets(setup);
    return true;
}

// Runs its checks before it touches the device: a failure logs one error and leaves m_RenderPass
// and m_CurrentSubPass as they were. GfxDevice::BeginRenderPass and NextSubPass rely on this,
// since they use surfaces and attachment indices without testing them.
void ValidateBeginRenderPass(GfxDevice& device, const RenderPassSetup& pass)
{
    if (pass.attachments.empty())
    {
        ErrorString("BeginRenderPass: No attachments specified");
        return;
    }
    if (pass.subPasses.empty())
    {
        ErrorString("BeginRenderPass: No subpasses specified");
        return;
    }
    // The first attachment with a non-zero size sets the size and sample count for the rest; those
    // with a zero width or height are not compared. With 0x0, 1920x1080 and 1280x720, the second
    // becomes the reference and the third fails, reported as attachment 2.
    const RenderSurfaceBase* reference = nullptr;
    for (size_t i = 0; i < pass.attachments.size(); ++i)
    {
        const RenderSurfaceBase* surface = pass.attachments[i].surface;
        // Null is refused for every attachment, used by a subpass or not, so the checks further
        // down can read colorSurface directly.
        if (surface == nullptr)
        {
            ErrorString("BeginRenderPass: Attachment surface == NULL");
            return;
        }
        if (surface->width == 0 || surface->height == 0)
            continue;
        if (reference == nullptr)
        {
            reference = surface;
            continue;
        }
        if (surface->width != reference->width || surface->height != reference->height)
        {
            ErrorStringMsg("BeginRenderPass: Attachment resolutions must match: (%dx%d) vs (%dx%d) in attachment %d",
                           reference->width, reference->height, surface->width, surface->height, int(i));
            return;
        }
        if (surface->samples != reference->samples)
        {
            ErrorString("BeginRenderPass: Attachment AA sample counts must match");
            return;
        }
    }
    // -1 means the pass has no depth attachment; other negative values fail the range test.
    if (pass.depthAttachmentIndex != -1)
    {
        if (!IsAttachmentIndex(pass, pass.depthAttachmentIndex))
        {
            ErrorStringMsg("BeginRenderPass: Attachment index %d is out of range", pass.depthAttachmentIndex);
            return;
        }
        if (pass.attachments[size_t(pass.depthAttachmentIndex)].surface->colorSurface)
        {
            ErrorString("BeginRenderPass: Cannot use color surface as depth attachment");
            return;
        }
    }
    for (const RenderPassSubPass& subPass : pass.subPasses)
    {
        if (!ValidateSubPassIndices(pass, subPass))
            return;
        for (int32_t index : subPass.colorAttachments)
        {
            if (!IsAttachmentIndex(pass, index))
            {
                ErrorStringMsg("BeginRenderPass: Attachment index %d is out of range", index);
                return;
            }
            if (!pass.attachments[size_t(index)].surface->colorSurface)
            {
                ErrorString("BeginRenderPass: Cannot use depth surface as color attachment");
                return;
            }
        }
    }

    // The pass is stored and the index set to 0 before the call, because the base BeginRenderPass
    // reads m_RenderPass and ends by running NextSubPass for the current index.
    device.m_RenderPass = pass;
    device.m_CurrentSubPass = 0;
    device.BeginRenderPass();
}

void ValidateNextSubPass(GfxDevice& device)
{
    if (device.m_CurrentSubPass == -1)
    {
        ErrorString("NextSubPass: Not inside a renderpass");
        return;
    }
    // With two subpasses, index 0 may advance (1 < 2) and index 1 is refused (2 >= 2).
    if (size_t(device.m_CurrentSubPass) + 1 >= device.m_RenderPass.subPasses.size())
    {
        // The index stays on the last subpass, which is still the one running.
        ErrorString("NextSubPass: Already at the last subpass");
        return;
    }
    // The index moves first, since GfxDevice::NextSubPass takes the subpass to set up from it.
    ++device.m_CurrentSubPass;
    device.NextSubPass();
}

void ValidateEndRenderPass(GfxDevice& device)
{
    if (device.m_CurrentSubPass == -1)
    {
        ErrorString("EndRenderPass: Not inside a renderpass");
        return;
    }
    // The index becomes -1, the mark for being outside a pass, only after the device call, so
    // EndRenderPass can still see which subpass was running.
    device.EndRenderPass();
    device.m_CurrentSubPass = -1;
}

// Works out the load and store actions of all subpasses up front, then sets up the first one. They
// are computed together because a clear depends on the subpasses before it, and a store on whether
// any subpass reads the attachment.
void GfxDevice::BeginRenderPass()
{
    const RenderPassSetup& pass = m_RenderPass;
    const size_t attachmentCount = pass.attachments.size();
    dynamic_array<uint8_t> isInput(attachmentCount, uint8_t(0), kMemTempAlloc);
    dynamic_array<uint8_t> used(attachmentCount, uint8_t(0), kMemTempAlloc);
    // This loop has to finish before any action is computed, because a subpass may write an
    // attachment that only a later one reads.
    for (const RenderPassSubPass& subPass : pass.subPasses)
    {
        for (int32_t index : subPass.inputAttachments)
            isInput[size_t(index)] = 1;
    }

    // A clear applies in the first subpass that uses the attachment; later ones load it. An
    // attachment that a subpass reads as input is always stored.
    auto actionsFor = [&](int32_t index, uint8_t& load, uint8_t& store) {
        const RenderPassAttachment& attachment = pass.attachments[size_t(index)];
        int32_t loadAction = attachment.loadAction;
        // Take an attachment with a clear that subpasses 0 and 1 both use: subpass 0 finds used at
        // 0 and gets 1 (clear), subpass 1 finds it set and gets 0 (load), which keeps what was
        // drawn. The subpasses must therefore be visited in running order.
        if (loadAction == kLoadActionClear && used[size_t(index)])
            loadAction = kLoadActionLoad;
        used[size_t(index)] = 1;
        load = uint8_t(loadAction);
        store = uint8_t(isInput[size_t(index)] ? kStoreActionStore : attachment.storeAction);
    };

    m_SubPassActions.resize_initialized(pass.subPasses.size());
    for (size_t k = 0; k < pass.subPasses.size(); ++k)
    {
        const RenderPassSubPass& subPass = pass.subPasses[k];
        RenderSubPassActions& actions = m_SubPassActions[k];
        // Starts the entry from its defaults, since the array is a member and may still hold
        // actions of an earlier pass.
        actions = RenderSubPassActions();
        for (size_t j = 0; j < subPass.colorAttachments.size(); ++j)
            actionsFor(subPass.colorAttachments[j], actions.colorLoad[j], actions.colorStore[j]);
        // The depth attachment belongs to the whole pass, so it counts as used in each subpass and
        // its clear falls in subpass 0.
        if (pass.depthAttachmentIndex != -1)
            actionsFor(pass.depthAttachmentIndex, actions.depthLoad, actions.depthStore);
    }
    NextSubPass();
}

// Turns the current subpass into a render-target setup, binds it, clears where the actions ask for
// it and publishes the input textures. BeginRenderPass calls it for the first subpass,
// ValidateNextSubPass for the later ones.
void GfxDevice::NextSubPass()
{
    const RenderPassSetup& pass = m_RenderPass;
    // The actions must match the stored pass, one entry per subpass; otherwise the lookups below
    // could read outside the array.
    if (m_CurrentSubPass < 0 || size_t(m_CurrentSubPass) >= pass.subPasses.size() ||
        m_SubPassActions.size() != pass.subPasses.size())
        return;
    const RenderPassSubPass& subPass = pass.subPasses[size_t(m_CurrentSubPass)];
    const RenderSubPassActions& actions = m_SubPassActions[size_t(m_CurrentSubPass)];

    RenderTargetSetup setup;
    setup.colorCount = int32_t(subPass.colorAttachments.size());
    bool clearColor = false;
    ColorRGBAf color;
    for (int32_t j = 0; j < setup.colorCount; ++j)
    {
        const RenderPassAttachment& attachment = pass.attachments[size_t(subPass.colorAttachments[size_t(j)])];
        setup.color[j] = attachment.surface;
        setup.colorLoadAction[j] = actions.colorLoad[j];
        setup.colorStoreAction[j] = actions.colorStore[j];
        if (actions.colorLoad[j] == kLoadActionClear)
        {
            clearColor = true;
            color = attachment.clearColor;
        }
    }
    // A setup holds a single mip level, face and slice, so the first color attachment supplies
    // them. A subpass with depth alone keeps the setup's defaults.
    if (setup.colorCount > 0)
    {
        const RenderPassAttachment& first = pass.attachments[size_t(subPass.colorAttachments[0])];
        setup.mipLevel = first.GetMipLevel();
        setup.cubemapFace = first.GetCubeFace();
        setup.depthSlice = first.GetDepthSlice();
    }
    bool clearDepth = false;
    float depth = 0.0f;
    int32_t stencil = 0;
    if (pass.depthAttachmentIndex != -1)
    {
        const RenderPassAttachment& attachment = pass.attachments[size_t(pass.depthAttachmentIndex)];
        setup.depth = attachment.surface;
        setup.depthLoadAction = actions.depthLoad;
        setup.depthStoreAction = actions.depthStore;
        if (actions.depthLoad == kLoadActionClear)
        {
            clearDepth = true;
            depth = attachment.clearDepth;
            stencil = attachment.clearStencil;
        }
    }
    if (subPass.depthReadOnly)
        setup.flags |= kRenderTargetDepthReadOnly;
    // A refused setup ends the work here, since a clear would otherwise hit the targets bound
    // before.
    if (!ValidateSetRenderTargets(*this, setup))
        return;

    // Clearing follows binding because it acts on the bound targets. A depth clear takes the
    // stencil with it.
    if (clearColor || clearDepth)
        Clear((clearColor ? kGfxClearColor : 0u) | (clearDepth ? kGfxClearDepth | kGfxClearStencil : 0u), color, depth,
              uint32_t(stencil));

    ShaderPropertySheet& globals = GetDefaultPassContext().properties;
    // The limit in ValidateSubPassIndices keeps i inside m_FramebufferInputIDs. An ID of -1 has
    // not been looked up yet, and the result is kept for later subpasses. The position in the
    // subpass's list picks the name, so the second input becomes _TolvaFBInput1 whatever its
    // attachment index.
    for (size_t i = 0; i < subPass.inputAttachments.size(); ++i)
    {
        // A device made before the name registry learns its input names on first use.
        if (m_FramebufferInputIDs[i] == -1)
            m_FramebufferInputIDs[i] = GetPropertyID(GetFramebufferInputName(int32_t(i)));
        const RenderSurfaceBase* surface = pass.attachments[size_t(subPass.inputAttachments[i])].surface;
        globals.SetTextureFromID(m_FramebufferInputIDs[i], surface->textureID, kTexDim2D, 0);
    }
}
