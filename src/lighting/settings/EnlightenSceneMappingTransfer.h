/*
 * Walks the fields of the GI mapping records and the GI settings with a templated function for
 * each type, which serves reading and writing alike. The scene mapping passes its lists as whole
 * arrays, and the record traits describe the elements. Values held in memory in another form than
 * the stored one go through a local that is filled before the transfer and copied back after it.
 * Names and order of the transfers make up the stored layout, so changing either changes the
 * format. Steps that only a reader or a converting reader needs are compiled in by flags of the
 * transfer type.
 */
#pragma once
// The stored form of the real-time GI scene mapping ("EnlightenSceneMapping") and of the GI
// settings record, both kept inside the lightmap settings. The scene ranges and the renderer
// lookup are not stored; readers rebuild the lookup.
#include "graphics/gi/EnlightenSceneMapping.h"
#include "graphics/gi/GISettings.h"
#include "objects/transfer/ObjectReferenceField.h"
#include "serialize/transfer/SerializeTraits.h"
#include "serialize/transfer/SerializedValueTypes.h"

template<>
struct SerializeTraits<EnlightenRendererInformation> : SerializeTraitsRecord<EnlightenRendererInformation>
{
    static const char* GetTypeString() { return "EnlightenRendererInformation"; }
    template<class TransferFunction>
    static void Transfer(EnlightenRendererInformation& info, TransferFunction& transfer)
    {
        // The record holds the renderer as a bare instance ID, so it is wrapped in an object
        // reference for the transfer. The copy back matters when reading, where the transfer fills
        // in the reference; when writing it puts the same ID back.
        ObjectReference renderer;
        renderer.m_InstanceID = info.renderer;
        transfer.Transfer(renderer, "renderer");
        info.renderer = renderer.m_InstanceID;
        transfer.Transfer(info.dynamicLightmapSTInSystem, "dynamicLightmapSTInSystem");
        transfer.Transfer(info.systemId, "systemId");
        transfer.Transfer(info.instanceHash, "instanceHash");
    }
};

template<>
struct SerializeTraits<EnlightenSystemInformation> : SerializeTraitsRecord<EnlightenSystemInformation>
{
    static const char* GetTypeString() { return "EnlightenSystemInformation"; }
    template<class TransferFunction>
    static void Transfer(EnlightenSystemInformation& info, TransferFunction& transfer)
    {
        // Both values are stored unsigned but held signed. The bits survive the round trip: -1
        // goes out as 4294967295 and comes back as -1.
        uint32_t rendererIndex = uint32_t(info.rendererIndex);
        uint32_t rendererSize = uint32_t(info.rendererSize);
        transfer.Transfer(rendererIndex, "rendererIndex");
        transfer.Transfer(rendererSize, "rendererSize");
        info.rendererIndex = int32_t(rendererIndex);
        info.rendererSize = int32_t(rendererSize);
        transfer.Transfer(info.atlasIndex, "atlasIndex");
        transfer.Transfer(info.atlasOffsetX, "atlasOffsetX");
        transfer.Transfer(info.atlasOffsetY, "atlasOffsetY");
        transfer.Transfer(info.inputSystemHash, "inputSystemHash");
        transfer.Transfer(info.radiositySystemHash, "radiositySystemHash");
    }
};

template<>
struct SerializeTraits<EnlightenSystemAtlasInformation> : SerializeTraitsRecord<EnlightenSystemAtlasInformation>
{
    static const char* GetTypeString() { return "EnlightenSystemAtlasInformation"; }
    template<class TransferFunction>
    static void Transfer(EnlightenSystemAtlasInformation& info, TransferFunction& transfer)
    {
        transfer.Transfer(info.atlasSize, "atlasSize");
        transfer.Transfer(info.atlasHash, "atlasHash");
        transfer.Transfer(info.firstSystemId, "firstSystemId");
    }
};

template<>
struct SerializeTraits<EnlightenTerrainChunksInformation> : SerializeTraitsRecord<EnlightenTerrainChunksInformation>
{
    static const char* GetTypeString() { return "EnlightenTerrainChunksInformation"; }
    template<class TransferFunction>
    static void Transfer(EnlightenTerrainChunksInformation& info, TransferFunction& transfer)
    {
        transfer.Transfer(info.firstSystemId, "firstSystemId");
        transfer.Transfer(info.numChunksInX, "numChunksInX");
        transfer.Transfer(info.numChunksInY, "numChunksInY");
    }
};

template<>
struct SerializeTraits<EnlightenSceneMapping> : SerializeTraitsRecord<EnlightenSceneMapping>
{
    static const char* GetTypeString() { return "EnlightenSceneMapping"; }
    template<class TransferFunction>
    static void Transfer(EnlightenSceneMapping& mapping, TransferFunction& transfer)
    {
        TransferAlignedArray(transfer, mapping.m_Renderers, "m_Renderers");
        TransferAlignedArray(transfer, mapping.m_Systems, "m_Systems");
        TransferAlignedArray(transfer, mapping.m_Probesets, "m_Probesets");
        TransferAlignedArray(transfer, mapping.m_SystemAtlases, "m_SystemAtlases");
        TransferAlignedArray(transfer, mapping.m_TerrainChunks, "m_TerrainChunks");
        // Has to follow the arrays above, because a lookup built before they are read would
        // describe the previous content. Writers compile this out and leave the lookup alone.
        if constexpr (TransferFunction::kIsReading)
            mapping.RebuildRendererLookup();
    }
};

// Version 2; data of version 1 kept "m_DynamicEnv" instead of the environment lighting mode.
template<>
struct SerializeTraits<GISettings> : SerializeTraitsRecord<GISettings>
{
    static const char* GetTypeString() { return "GISettings"; }
    template<class TransferFunction>
    static void Transfer(GISettings& settings, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(settings.m_BounceScale, "m_BounceScale");
        transfer.Transfer(settings.m_IndirectOutputScale, "m_IndirectOutputScale");
        transfer.Transfer(settings.m_AlbedoBoost, "m_AlbedoBoost");
        transfer.Transfer(settings.m_TemporalCoherenceThreshold, "m_TemporalCoherenceThreshold");
        uint32_t environmentMode = uint32_t(settings.m_EnvironmentLightingMode);
        transfer.Transfer(environmentMode, "m_EnvironmentLightingMode");
        settings.m_EnvironmentLightingMode = int32_t(environmentMode);
        // The switches are integers in memory but bools in storage. Any nonzero value travels as
        // true and comes back as 1, so a 2 does not survive, not even in the live settings after a
        // write.
        bool baked = settings.m_EnableBakedLightmaps != 0;
        bool realtime = settings.m_EnableRealtimeLightmaps != 0;
        transfer.Transfer(baked, "m_EnableBakedLightmaps");
        transfer.Transfer(realtime, "m_EnableRealtimeLightmaps");
        // The bools need padding after them, and writer and reader must both apply it, or whatever
        // follows this record would be read from the wrong position.
        transfer.Align();
        settings.m_EnableBakedLightmaps = baked ? 1 : 0;
        settings.m_EnableRealtimeLightmaps = realtime ? 1 : 0;
        if constexpr (TransferFunction::kIsConverting)
        {
            if (transfer.IsVersionSmallerOrEqual(1))
            {
                // Starts as true, so data in which the field is absent ends up with mode 0. A
                // stored true gives 0 as well and a stored false gives 1. Either result replaces
                // the mode assigned above, which data of version 1 does not carry.
                bool dynamicEnvironment = true;
                transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
                settings.m_EnvironmentLightingMode = dynamicEnvironment ? 0 : 1;
            }
        }
    }
};
