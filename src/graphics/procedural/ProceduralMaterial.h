#pragma once
// ProceduralMaterial (class ID 185): a material whose textures the procedural texture kit
// generates from a graph of a package. It owns the inputs, one ProceduralTexture per output,
// the loading behaviour, and the generation state that is copied to the procedural material
// system (SubstanceSystem.h) whenever work is needed; the worker's copies come back by
// message and are merged on the main thread.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "graphics/procedural/ProceduralTexture.h"
#include "graphics/procedural/ProceduralTypes.h"
#include "shaders/material/Material.h"

class SubstanceArchive;
struct ImageReference;

inline constexpr int32_t kProceduralMaterialClassID = 185;

template<> inline const char* ObjectReferenceField<SubstanceArchive>::GetTypeString() { return "PPtr<SubstanceArchive>"; }

// Registers ProceduralTexture, then ProceduralMaterial (when Material is registered): the
// material's textures come with it.
void RegisterProceduralMaterialClasses();

class ProceduralMaterial : public Material
{
    TOLVA_DECLARE_OBJECT_CLASS(ProceduralMaterial, Material)
public:
    ProceduralMaterial(MemLabelId label, ObjectCreationMode mode);
    ~ProceduralMaterial() override;

    // Object
    void MainThreadCleanup() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The class hooks make and destroy the procedural material system.
    static void InitializeClass();
    static void CleanupClass();

    // ---- Requests
    // A generation, or with release the shrinking of the memory held for the linked handle.
    static void QueueSubstance(ProceduralMaterial& material, bool release);
    void RebuildTextures();

    // ---- Inputs
    void SetProceduralFloat(const std::string& name, float value);
    float GetProceduralFloat(const std::string& name) const;
    // True when frozen; the message is the text the managed exception carries.
    bool CheckIfFrozen(const char* method, std::string* message = nullptr) const;
    // The common path of every input change.
    void SetInputValue(const std::string& name, const SubstanceValue& value);
    SubstanceInput* FindInput(const std::string& name);
    const SubstanceInput* FindInput(const std::string& name) const;

    // ---- Instancing, reload and animation
    ProceduralMaterial* Clone();
    // A renderer's copy of a procedural material is its clone.
    Material* ProduceInstance() override { return Clone(); }
    static void ReloadAll(bool unload, bool load);
    static void AnimationStep(ProceduralMaterial& material, float time);

    // ---- For the system
    // Worker: restores or computes the outputs of the data; true when any were produced.
    static bool RunComputation(ProceduralMaterialData& data);
    // Main thread: merges a data the worker returned.
    static void Integrate(ProceduralMaterial& material, ProceduralMaterialData& data);
    // Worker: the kit's image-input callback for the current data.
    static void ApplyTextureInput(ProceduralMaterialData& data, uint32_t inputIndex, const SubstanceTextureInputRequest& request);

    // ---- State
    const ProceduralMaterialData& GetData() const { return m_Data; }
    ProceduralMaterialData& GetDataForWriting() { return m_Data; }
    bool IsReadable() const { return m_Data.HasFlag(kSubstanceReadable); }
    void SetReadable(bool readable);
    int32_t GetLoadingBehavior() const { return m_Data.loadingBehavior; }
    void SetLoadingBehavior(int32_t behavior) { m_Data.loadingBehavior = behavior; }
    int32_t GetPendingGenerations() const { return m_PendingGenerations; }
    void AddPendingGenerations(int32_t delta) { m_PendingGenerations += delta; }
    int32_t GetPackageID() const { return m_SubstancePackage.GetInstanceID(); }
    void SetPackageID(int32_t id) { m_SubstancePackage.SetInstanceID(id); }
    const std::vector<ObjectReferenceField<ProceduralTexture> >& GetTextures() const { return m_Textures; }
    void SetTextures(const std::vector<ProceduralTexture*>& textures);
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    bool GetGenerateMipmaps() const { return m_GenerateMipmaps; }
    int32_t GetAnimationUpdateRate() const { return m_AnimationUpdateRate; }
    void SetAnimationUpdateRate(int32_t rate) { m_AnimationUpdateRate = rate; }

    // A copy of the data for the worker: descriptions valid where their textures exist.
    ProceduralMaterialData* CopyDataForWorker() const;
    // Rebuilds the output descriptions from the textures (and attaches the package).
    void RebuildOutputList();

private:
    // Worker: enters the outputs of one pass (0 plain, 1 hints) in the system's requested
    // table and hands their list to the kit; true when pass 0 found outputs left invalid.
    static bool SelectOutputs(ProceduralMaterialData& data, int pass, std::set<uint32_t>& affected,
                              const std::set<uint32_t>& restored);
    void ReleaseData();
    void CloneTextures(bool rename);
    // Pushes a link request unless one waits; false when one was already queued.
    bool QueueForLinking();
    bool IsBakeAndDiscardWhileRunning() const;

    int32_t m_PendingGenerations = 0;
    ObjectReferenceField<SubstanceArchive> m_SubstancePackage;
    int32_t m_Width = 9;
    int32_t m_Height = 9;
    bool m_GenerateMipmaps = true;
    std::vector<ObjectReferenceField<ProceduralTexture> > m_Textures;
    ProceduralMaterialData m_Data;
    int32_t m_AnimationUpdateRate = 42;
    float m_LastAnimationTime = 0.0f;
};
