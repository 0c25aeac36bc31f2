#pragma once
// The custom render texture manager (one global object, made when the custom render texture
// class starts and gone at its clean-up): the lists of custom render textures and, once per
// frame in the rendering phase, their initialisation and updates in dependency order. It
// hears of the graphics device being made again, when every texture is initialised and
// updated anew. Main thread only.
#include <cstdint>
#include <vector>

class CustomRenderTexture;
struct DeviceDepthState;

class CustomRenderTextureManager
{
public:
    CustomRenderTextureManager();
    ~CustomRenderTextureManager();

    // The frame's step: runs once per frame number unless forced.
    void Update(int32_t frame, float deltaTime, bool force);
    // The device's resources were made again: materials, zone arrays and every texture's
    // initialisation and update are queued anew.
    void OnDeviceRecreated();

    // ---- The lists (textures join and leave them through these)
    void AddTexture(CustomRenderTexture& texture);
    void RemoveTexture(CustomRenderTexture& texture);
    void QueueInitialize(CustomRenderTexture& texture);
    void QueueUpdate(CustomRenderTexture& texture);
    // Realtime textures stay in the requested list and are updated at their period.
    void SetUpdateRequested(CustomRenderTexture& texture, bool requested);
    void QueueDependencyRebuild(CustomRenderTexture& texture);

    // Sorts textures so that each follows those it depends on (directly or not).
    void SortForUpdate(std::vector<CustomRenderTexture*>& textures) const;
    void RebuildDependencies(CustomRenderTexture& texture);
    // The custom render textures the texture depends on, directly or through others.
    std::vector<int32_t> GetDependencyClosure(const CustomRenderTexture& texture) const;

    int32_t GetLastFrame() const { return m_LastFrame; }
    const std::vector<CustomRenderTexture*>& GetTextures() const { return m_All; }

private:
    void CreateMaterials();
    void UpdateTexture(CustomRenderTexture& texture, float deltaTime);
    void UpdateDoubleBuffer(CustomRenderTexture& texture);
    void InitializeList(std::vector<CustomRenderTexture*>& list);
    void UpdateList(std::vector<CustomRenderTexture*>& list, bool sort);
    // Element: the cube face or volume slice (0 for a 2D texture).
    void InitializeTarget(CustomRenderTexture& texture, int32_t element);
    void DrawUpdate(CustomRenderTexture& texture, int32_t element);

    std::vector<CustomRenderTexture*> m_All;
    std::vector<CustomRenderTexture*> m_InitializeNow;
    std::vector<CustomRenderTexture*> m_InitializeLater;
    std::vector<CustomRenderTexture*> m_UpdateRequested;
    std::vector<CustomRenderTexture*> m_UpdateNow;
    std::vector<CustomRenderTexture*> m_DependenciesChanged;
    int32_t m_BlitMaterial = 0;
    const DeviceDepthState* m_DepthState = nullptr;
    bool m_MaterialsCreated = false;
    bool m_UpdateAllRequested = false;
    int32_t m_LastFrame = -1;
};

// Null before the custom render texture class starts and after its clean-up.
CustomRenderTextureManager* GetCustomRenderTextureManager();
void CreateCustomRenderTextureManager();
void DestroyCustomRenderTextureManager();
