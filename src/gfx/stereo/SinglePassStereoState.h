#pragma once
// The device's stereo part: per-eye camera matrices, viewports and scissors, the single-pass
// stereo mode and the active eye (0 or 1 while one eye's state applies, 2 outside the
// single-pass modes), whose viewport and scissor go to the single-pass implementation. Eye 2 (mono) reads and writes the left eye's records. The
// matrices are also kept as the stereo constant blocks that single-pass stereo shaders read:
// block 0 for eye 2, block 1 for per-eye rendering, block 2 a saved copy of block 1; every
// change is handed to the single-pass implementation (the shared one drops it).
#include <cstdint>

#include "core/math/Matrix4x4f.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "gfx/stereo/ISinglePassStereoImpl.h"

class GfxDevice;

enum StereoMatrixKind : int32_t
{
    kStereoMatrixProjection = 0,
    kStereoMatrixView = 1,
    // Derived: projection (device-adjusted) x view; readable, not settable.
    kStereoMatrixViewProjection = 3,
    kStereoMatrixWorldToCamera = 4,
    kStereoMatrixCameraToWorld = 5,
    kStereoMatrixCameraProjection = 16,
    kStereoMatrixCameraInvProjection = 17,
};

// The device's single-pass stereo modes: 0 off, 1 both eyes side by side in one target (each
// draw issued once per eye in its viewport), 2 instancing (one draw, an instance per eye) and
// 3 multi-view (one draw, the views of the target); 2 and 3 need single-pass stereo targets.
enum SinglePassStereo : int32_t
{
    kSinglePassStereoNone = 0,
    kSinglePassStereoSideBySide = 1,
    kSinglePassStereoInstancing = 2,
    kSinglePassStereoMultiview = 3,
};

// Byte offsets in a stereo constant block (the right eye's entry follows the left one's).
enum StereoConstantOffset : uint32_t
{
    kStereoBlockProjection = 0,
    kStereoBlockView = 128,
    kStereoBlockInvView = 256,
    kStereoBlockViewProjection = 384,
    kStereoBlockCameraProjection = 512,
    kStereoBlockCameraInvProjection = 640,
    kStereoBlockWorldToCamera = 768,
    kStereoBlockCameraToWorld = 896,
    kStereoBlockCameraPosition = 1024,
    // Per eye: x scale, y scale, x offset, y offset of the eye's part of the target.
    kStereoBlockEyeScaleOffset = 1056,
    kStereoBlockBytes = 1088,
};

// The mono entries (block 0, eye 0) the back ends refresh from the device's built-in matrices.
enum MonoStereoEntry : uint32_t
{
    kMonoStereoProjection = 1u << 0,
    kMonoStereoView = 1u << 1, // with the inverse view
    kMonoStereoViewProjection = 1u << 2,
    kMonoStereoAll = kMonoStereoProjection | kMonoStereoView | kMonoStereoViewProjection,
};

class SinglePassStereoState
{
public:
    explicit SinglePassStereoState(GfxDevice& device);
    SinglePassStereoState(const SinglePassStereoState&) = delete;
    SinglePassStereoState& operator=(const SinglePassStereoState&) = delete;

    // Null restores the shared implementation that does nothing.
    void SetSinglePassStereoImpl(ISinglePassStereoImpl* impl);
    // A back end's start-up: takes `impl` (null keeps the current one), writes the eye
    // scale-offsets of blocks 0 and 1 and makes their buffers through the implementation, uploads
    // the eye-index buffers and the stereo buffer mappings through the device, leaves single-pass
    // mode (active eye 2) and makes both eyes active.
    void Initialize(ISinglePassStereoImpl* impl);
    ISinglePassStereoImpl& GetSinglePassStereoImpl() const { return *m_Impl; }

    // Unsupported kinds log "Trying to get an unsupported stereo matrix." and give identity;
    // an eye outside 0..2 is refused with an error.
    Matrix4x4f GetStereoMatrix(int32_t eye, int32_t kind) const;
    // Unsupported kinds (view-projection among them) log "Trying to set an unsupported stereo
    // matrix." and change nothing.
    void SetStereoMatrix(int32_t eye, int32_t kind, const Matrix4x4f& matrix);
    // View-projection = device projection x view, into the slot and the eye's block entry.
    void UpdateStereoViewProjection(int32_t eye);

    // Block 1 is kept in block 2 / put back (and uploaded whole).
    void SaveStereoConstants();
    void RestoreStereoConstants();
    bool HasSavedStereoConstants() const { return m_Saved; }
    // Uploads the chosen mono entries (MonoStereoEntry bits) from the device's current built-in
    // projection, view, inverse view and view-projection.
    void UploadMonoStereoMatrices(uint32_t entries = kMonoStereoAll);
    // Block k (0..2) of 1088 bytes; null for any other k.
    const uint8_t* GetStereoConstantBlock(int32_t block) const;
    // While set, eye 2's matrices also go to both eyes.
    void SetSinglePassActive(bool active) { m_SinglePassActive = active; }
    bool IsSinglePassActive() const { return m_SinglePassActive; }

    // ---- Hooks the back ends call around single-pass stereo draws. They read the device's
    // stereo active eye (mask: 1 left, 2 right, 3 both) and its single-pass mode.
    // Begins a pass in the single-pass modes (2, 3) unless both eyes are active: block 1's
    // projection and view-projection entries of the eye that is not drawn are uploaded as zero,
    // and the current eye is selected. A back end runs it before each draw, so that a pass drawn for one eye culls
    // the other eye's instance or view.
    void BeginSinglePassStereo();
    // The same pass begin keeping block 1's own projection and view-projection entries, without
    // selecting the eye. A back end runs it after each draw: it puts back what the first form
    // hid.
    void BeginSinglePassStereoKeepingMatrices();
    // Toggles the current eye and selects it.
    void SwitchStereoEye();
    // Hands a draw to the implementation: in side-by-side mode once per eye of the active-eye
    // mask (switching eyes between), in instancing mode once with the single-pass flag, else once.
    void DrawStereo(const StereoDrawArgs& draw);
    // What the back end reports about itself: whether binding an eye-index range leaves the eye
    // index to be set as constants, and whether one draw reaches both eyes in side-by-side mode.
    void SetEyeIndexNeedsConstants(bool needs) { m_EyeIndexNeedsConstants = needs; }
    void SetDrawsBothEyesAtOnce(bool both) { m_DrawsBothEyesAtOnce = both; }
    // The eye-index constant range of eye 0 or 1 (by default 16 bytes each, eye 1 after eye 0).
    void SetEyeIndexConstantRange(int32_t eye, const StereoConstantRange& range);

    // Stores the eye's viewport; unless bit 0 of `flags` is set it is also applied when side-by-side
    // stereo is on and the eye is the active one.
    void SetEyeViewport(int32_t eye, const RectInt& rect, uint32_t flags = 0);
    RectInt GetStereoViewport(int32_t eye) const;
    // Enables the scissor, stores both eyes' rectangles and applies the active eye's; outside
    // the single-pass modes (active eye 2) no rectangle is applied.
    void SetEyeScissorRects(const RectInt rects[2], bool enableScissor);
    RectInt GetStereoScissorRect(int32_t eye) const;

    // The device's mode change (called only when it differs): mode 1 applies eye 0's viewport
    // and makes eye 0 active; mode 0 from mode 1 puts the device's viewport back, and outside the
    // single-pass modes the active eye is 2; the single-pass modes start on eye 0.
    void SetSinglePassMode(int32_t mode);
    int32_t GetSinglePassStereo() const { return m_SinglePassStereo; }
    // The mode alone, as a back end's own bookkeeping sets it.
    void SetSinglePassStereo(int32_t mode) { m_SinglePassStereo = mode; }
    bool IsEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    int32_t GetActiveEye() const { return m_ActiveEye; }

    // Refreshes both eyes' derived matrices.
    void UpdateStereoState();
    // Hands the current eye's viewport and scissor to the implementation in the stereo modes.
    void ApplyStereoState();

private:
    struct EyeRecord
    {
        Matrix4x4f projection;
        Matrix4x4f deviceProjection;
        Matrix4x4f view;
        Matrix4x4f viewProjection;
        Matrix4x4f worldToCamera;
        Matrix4x4f cameraToWorld;
        Matrix4x4f cameraProjection;
        Matrix4x4f cameraInvProjection;
        RectInt viewport;
        RectInt scissor;
    };
    static int32_t EyeIndex(int32_t eye) { return eye == kStereoscopicEyeRight ? 1 : 0; }
    // The active eye's own records; eye 2 has none and reads the left eye's.
    int32_t ActiveEyeIndex() const { return m_ActiveEye == 1 ? 1 : 0; }
    static bool CheckEye(int32_t eye);
    void StoreMatrix(int32_t eye, int32_t kind, const Matrix4x4f& matrix);
    void WriteConstants(int32_t eye, int32_t kind);
    void PutMatrix(int32_t block, uint32_t offset, const Matrix4x4f& matrix);
    // Binds the current eye's eye-index range and sets its constants when the back end needs it.
    void BindEyeIndex();
    bool InSinglePassPass() const;

    GfxDevice& m_Device;
    ISinglePassStereoImpl* m_Impl;
    EyeRecord m_Eyes[2];
    int32_t m_SinglePassStereo = kSinglePassStereoNone;
    int32_t m_ActiveEye = 0;
    bool m_Enabled = false;
    bool m_SinglePassActive = false;
    bool m_Saved = false;
    bool m_EyeIndexNeedsConstants = false;
    bool m_DrawsBothEyesAtOnce = false;
    StereoConstantRange m_EyeIndexRanges[2] = {{0, 16}, {16, 16}};
    alignas(16) uint8_t m_Blocks[3][kStereoBlockBytes] = {};
};
