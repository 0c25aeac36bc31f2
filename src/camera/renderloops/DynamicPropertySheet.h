#pragma once
// The per-draw property sheet of a render loop's batcher: the values set for the next draw,
// plus a growable array of per-draw extra data the batcher owns (temporary memory). The sheet
// counts as having per-draw data exactly when that array is not empty.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"

class DynamicPropertySheet : public ShaderPropertySheet
{
public:
    DynamicPropertySheet() : ShaderPropertySheet(kMemTempAlloc) {}
    ~DynamicPropertySheet() override = default;

    bool HasPerDrawExtraData() const override { return HasDynamicEntries(); }
    bool HasDynamicEntries() const { return !m_Dynamic.empty(); }
    dynamic_array<uint8_t>& GetDynamicEntries() { return m_Dynamic; }
    // Empties the extra data and keeps its storage.
    void ClearDynamicEntries() { m_Dynamic.clear(); }

private:
    dynamic_array<uint8_t> m_Dynamic{kMemTempAlloc};
};
