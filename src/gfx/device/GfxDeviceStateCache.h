#pragma once
// A device's cache of state objects: one object per distinct description, kept until the
// device goes away, so equal descriptions give the same object. The object types start with
// the description (`sourceState`); a device may extend them with what it keeps per state.
#include <vector>

#include "core/memory/MemoryManager.h"
#include "gfx/device/GfxStates.h"

template<class Blend, class Depth, class Stencil, class Raster>
class GfxStateObjectCache
{
public:
    explicit GfxStateObjectCache(MemLabelId label = kMemGfxDevice) : m_Label(label) {}
    ~GfxStateObjectCache()
    {
        FreeAll(m_BlendStates);
        FreeAll(m_DepthStates);
        FreeAll(m_StencilStates);
        FreeAll(m_RasterStates);
    }
    GfxStateObjectCache(const GfxStateObjectCache&) = delete;
    GfxStateObjectCache& operator=(const GfxStateObjectCache&) = delete;

    // created (when given) tells whether the object was made by this call.
    Blend* FindOrCreate(const GfxBlendState& state, bool* created = nullptr) { return FindOrCreateIn(m_BlendStates, state, created); }
    Depth* FindOrCreate(const GfxDepthState& state, bool* created = nullptr) { return FindOrCreateIn(m_DepthStates, state, created); }
    Stencil* FindOrCreate(const GfxStencilState& state, bool* created = nullptr)
    {
        return FindOrCreateIn(m_StencilStates, state, created);
    }
    Raster* FindOrCreate(const GfxRasterState& state, bool* created = nullptr)
    {
        return FindOrCreateIn(m_RasterStates, state, created);
    }

private:
    template<class Object, class Desc>
    Object* FindOrCreateIn(std::vector<Object*>& objects, const Desc& desc, bool* created)
    {
        if (created != nullptr)
            *created = false;
        for (Object* object : objects)
        {
            if (object->sourceState == desc)
                return object;
        }
        Object* object = TOLVA_NEW(Object, m_Label)();
        object->sourceState = desc;
        objects.push_back(object);
        if (created != nullptr)
            *created = true;
        return object;
    }

    template<class Object>
    void FreeAll(std::vector<Object*>& objects)
    {
        for (Object* object : objects)
            DeleteLabelled(object, m_Label);
        objects.clear();
    }

    MemLabelId m_Label;
    std::vector<Blend*> m_BlendStates;
    std::vector<Depth*> m_DepthStates;
    std::vector<Stencil*> m_StencilStates;
    std::vector<Raster*> m_RasterStates;
};

typedef GfxStateObjectCache<DeviceBlendState, DeviceDepthState, DeviceStencilState, DeviceRasterState> GfxDeviceStateCache;
