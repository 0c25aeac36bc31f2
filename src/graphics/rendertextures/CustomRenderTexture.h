#pragma once
// CustomRenderTexture: a render texture whose contents a material computes. It is initialised
// once (from a colour, a texture or an initialisation material) and then updated by drawing
// update zones (rectangles or boxes with a rotation) with its update material, optionally
// reading its own previous contents through a second buffer. The custom render texture
// manager keeps the lists of such textures and initialises and updates them once per frame
// in dependency order. Only code makes one (no stored data names the class). Main thread only.
#include <cstdint>
#include <set>
#include <vector>

#include "core/math/Color.h"
#include "core/math/Vector3f.h"
#include "core/math/Vector4f.h"
#include "graphics/rendertextures/RenderTexture.h"

// A class ID of this engine's own (no stored data names it).
inline constexpr int32_t kCustomRenderTextureClassID = 1191;

class Material;

enum CustomRenderTextureInitSource : int32_t
{
    kCustomRenderTextureInitTextureAndColor = 0,
    kCustomRenderTextureInitMaterial = 1,
};

enum CustomRenderTextureMode : int32_t
{
    kCustomRenderTextureOnLoad = 0,
    kCustomRenderTextureRealtime = 1,
    kCustomRenderTextureOnDemand = 2,
};

enum CustomRenderTextureZoneSpace : int32_t
{
    kCustomRenderTextureZoneNormalized = 0,
    kCustomRenderTextureZonePixel = 1,
};

struct CustomRenderTextureUpdateZone
{
    Vector3f center{0.5f, 0.5f, 0.5f};
    Vector3f size{1.0f, 1.0f, 1.0f};
    float rotation = 0.0f;
    // -1: the texture's default pass.
    int32_t passIndex = -1;
    // The second buffer is copied into the texture before the zone's run is drawn.
    bool needSwap = false;
};

// The zone arrays the update material reads, and the runs they are drawn in: consecutive
// zones of one pass, at most 16 to a run, a zone needing a swap starting a new run.
struct CustomRenderTextureZoneArrays
{
    struct Run
    {
        int32_t pass = -1;
        int32_t count = 0;
        bool needSwap = false;
    };
    std::vector<Vector4f> centers;
    // (size x, y, z, rotation)
    std::vector<Vector4f> sizesAndRotations;
    std::vector<float> primitiveIDs;
    std::vector<Run> runs;
};
inline constexpr int32_t kCustomRenderTextureMaxZonesPerRun = 16;

// Builds the arrays of the zones (with their wrapped copies when wrapping is on); no zones
// give one zone over the whole texture.
void BuildCustomRenderTextureZones(const std::vector<CustomRenderTextureUpdateZone>& zones, bool wrap, bool pixelSpace,
                                   int32_t width, int32_t height, int32_t depth, int32_t defaultPass,
                                   CustomRenderTextureZoneArrays& out);
// The volume slices an update of a 3D texture draws: from the smallest zone start to the
// largest zone end, kept inside 0 .. depth - 1 (first > last: none); all slices without zones.
void GetCustomRenderTextureSlices(const std::vector<CustomRenderTextureUpdateZone>& zones, bool pixelSpace, int32_t depth,
                                  int32_t& first, int32_t& last);

class CustomRenderTexture : public RenderTexture
{
    TOLVA_DECLARE_OBJECT_CLASS(CustomRenderTexture, RenderTexture)
public:
    CustomRenderTexture(MemLabelId label, ObjectCreationMode mode);
    ~CustomRenderTexture() override;

    // Object: awake joins the manager's lists; cleanup leaves them and releases the second buffer.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // ---- Requests (the manager acts on them at its next frame)
    void Initialize();
    void Update(int32_t count = 1);
    void ClearUpdateZones() { SetUpdateZones({}); }

    // ---- Settings
    Material* GetMaterial() const;
    void SetMaterial(Material* material);
    Material* GetInitializationMaterial() const;
    void SetInitializationMaterial(Material* material);
    Texture* GetInitializationTexture() const;
    void SetInitializationTexture(Texture* texture);
    int32_t GetInitializationSource() const { return m_InitSource; }
    void SetInitializationSource(int32_t source) { m_InitSource = source; }
    const ColorRGBAf& GetInitializationColor() const { return m_InitColor; }
    void SetInitializationColor(const ColorRGBAf& color) { m_InitColor = color; }
    int32_t GetInitializationMode() const { return m_InitMode; }
    void SetInitializationMode(int32_t mode);
    int32_t GetUpdateMode() const { return m_UpdateMode; }
    void SetUpdateMode(int32_t mode);
    float GetUpdatePeriod() const { return m_UpdatePeriod; }
    void SetUpdatePeriod(float seconds) { m_UpdatePeriod = seconds; }
    int32_t GetUpdateZoneSpace() const { return m_ZoneSpace; }
    void SetUpdateZoneSpace(int32_t space);
    int32_t GetShaderPass() const { return m_ShaderPass; }
    void SetShaderPass(int32_t pass);
    bool IsDoubleBuffered() const { return m_DoubleBuffered; }
    void SetDoubleBuffered(bool on) { m_DoubleBuffered = on; }
    bool GetWrapUpdateZones() const { return m_WrapZones; }
    void SetWrapUpdateZones(bool on);
    uint32_t GetCubemapFaceMask() const { return m_CubemapFaceMask; }
    void SetCubemapFaceMask(uint32_t mask) { m_CubemapFaceMask = mask & 0x3Fu; }
    const std::vector<CustomRenderTextureUpdateZone>& GetUpdateZones() const { return m_Zones; }
    void SetUpdateZones(const std::vector<CustomRenderTextureUpdateZone>& zones);

    // ---- What the manager keeps per texture
    RenderTexture* GetDoubleBufferTexture() const;
    float GetAccumulatedTime() const { return m_AccumulatedTime; }
    // Times the texture was initialised and updated (each face or slice counts once per pass).
    uint32_t GetInitializeCount() const { return m_InitializeCount; }
    uint32_t GetUpdateCount() const { return m_UpdateCount; }
    const CustomRenderTextureZoneArrays& GetZoneArrays() const { return m_ZoneArrays; }
    const std::set<int32_t>& GetDependencies() const { return m_Dependencies; }
    const std::set<int32_t>& GetDependents() const { return m_Dependents; }

private:
    friend class CustomRenderTextureManager;

    int32_t m_UpdateMaterial = 0;
    int32_t m_InitMaterial = 0;
    int32_t m_InitTexture = 0;
    int32_t m_InitSource = kCustomRenderTextureInitTextureAndColor;
    ColorRGBAf m_InitColor{1, 1, 1, 1};
    int32_t m_InitMode = kCustomRenderTextureOnLoad;
    int32_t m_UpdateMode = kCustomRenderTextureOnLoad;
    float m_UpdatePeriod = 0.0f;
    float m_AccumulatedTime = 0.0f;
    int32_t m_ZoneSpace = kCustomRenderTextureZoneNormalized;
    int32_t m_ShaderPass = 0;
    bool m_DoubleBuffered = false;
    int32_t m_DoubleBuffer = 0;
    bool m_WrapZones = false;
    uint32_t m_CubemapFaceMask = 0x3F;
    std::vector<CustomRenderTextureUpdateZone> m_Zones;
    CustomRenderTextureZoneArrays m_ZoneArrays;
    bool m_ZonesChanged = true;
    // The materials' last seen versions (instance ID and property checksum); unseen at first.
    uint64_t m_UpdateMaterialVersion = ~0ull;
    uint64_t m_InitMaterialVersion = ~0ull;
    std::set<int32_t> m_Dependencies;
    std::set<int32_t> m_Dependents;
    uint32_t m_InitializeCount = 0;
    uint32_t m_UpdateCount = 0;
};

// RenderTexture and, made by code only, CustomRenderTexture (whose class start makes the manager).
void RegisterRenderTextureClasses();
