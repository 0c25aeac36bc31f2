#pragma once
// The instancing state of one render loop job's batcher while an instanced pass is applied:
// the pass's instancing layout and the material's values, against which each node's property
// block is checked before the node joins an instanced batch.
#include <cstdint>

class ShaderPropertySheet;
struct InstancingLayout;

class InstancingBatchState
{
public:
    // -1 while no instanced pass is set up.
    int32_t GetMarker() const { return m_Marker; }
    bool IsActive() const { return m_Marker != -1; }
    const InstancingLayout* GetLayout() const { return m_Layout; }
    const ShaderPropertySheet* GetMaterialProperties() const { return m_MaterialProperties; }

    // The layout outlives the state's use (it belongs to the applied pass).
    void Setup(const InstancingLayout& layout);
    void SetMaterialProperties(const ShaderPropertySheet* properties) { m_MaterialProperties = properties; }
    void Reset();
    // Whether a node with this property block can be drawn in the batch.
    bool AcceptsPropertyBlock(const ShaderPropertySheet& block) const;

private:
    int32_t m_Marker = -1;
    const InstancingLayout* m_Layout = nullptr;
    const ShaderPropertySheet* m_MaterialProperties = nullptr;
};
