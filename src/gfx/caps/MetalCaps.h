#pragma once
// What a Metal back end would find out about its device, kept inside GraphicsCaps (field
// `metal`). This system has no Metal back end, so every flag stays false.
struct MetalCaps
{
    // A second-generation GPU family: the only Metal devices that may use deferred shading.
    bool isGpuFamily2 = false;
};
