#pragma once
// The second base of the box and polygon colliders: a copy of the GameObject's sprite tiling
// record, so that the collider can follow a sprite drawn sliced or tiled, and the switch that
// turns that on. A changed record from the sprite renderer's message rebuilds the collider.
#include "graphics/sprites/SpriteTilingProperty.h"

class GameObject;

class ColliderTilingExtension
{
public:
    virtual ~ColliderTilingExtension() = default;

    // Clears "m_AutoTiling" only.
    virtual void ResetTiling() { m_AutoTiling = false; }
    virtual void OnTilingChanged() = 0;

    // "OnSpriteTilingPropertyChange": a different record is stored and rebuilds the collider.
    void OnSpriteTilingPropertyChange(const SpriteTilingProperty& property);
    // Stores the sprite renderer's current record without a rebuild; true when it changed.
    bool RefreshTilingFromRenderer(const GameObject* go);
    // "m_AutoTiling" is set and the stored draw mode is not simple.
    bool IsTilingActive() const { return m_AutoTiling && m_SpriteTilingProperty.drawMode != 0; }

    bool GetAutoTiling() const { return m_AutoTiling; }
    void SetAutoTiling(bool value) { m_AutoTiling = value; }
    const SpriteTilingProperty& GetSpriteTilingProperty() const { return m_SpriteTilingProperty; }

    template<class TransferFunction>
    void TransferTiling(TransferFunction& transfer)
    {
        transfer.Transfer(m_SpriteTilingProperty, "m_SpriteTilingProperty", 0x800011);
        transfer.Transfer(m_AutoTiling, "m_AutoTiling", 0x800000);
        transfer.Align();
    }

protected:
    SpriteTilingProperty m_SpriteTilingProperty;
    bool m_AutoTiling = false;
};

