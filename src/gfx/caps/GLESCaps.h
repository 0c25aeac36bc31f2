#pragma once
// What the OpenGL ES back end found out about its context, kept inside GraphicsCaps (field
// `gles`). It starts all zero: a flag the detection does not set is false, a count 0.
#include <cstdint>

struct GLESCaps
{
    // Context level: 1 ES 2.0, 2 ES 3.0, 3 ES 3.1, 4 ES 3.1 AEP, 5 to 12 desktop 3.2 to 4.5.
    int32_t level = 0;
    bool forceClamped = false;
    int32_t glMajorVersion = 0;
    int32_t glMinorVersion = 0;
    // The number the version string gives after "OpenGL ES" (0 when it is no ES string).
    int32_t glesVersion = 0;

    int32_t maxVertexAttribs = 0;
    int32_t maxSamples = 0;
    int32_t maxUniformBufferBindings = 0;
    int32_t maxTransformFeedbackBufferBindings = 0;
    int32_t maxShaderStorageBufferBindings = 0;
    int32_t maxAtomicCounterBufferBindings = 0;
    int32_t maxUniformBlockSize = 0;
    int32_t maxVertexUniformComponents = 0;
    int32_t minBufferSize = 0;
    int32_t defaultRenderTextureFormat = 0;
    // The buffer target class every bind lands on unless buffers may go to any target.
    int32_t fixedBufferTargetClass = 0;
    uint32_t drawFramebufferTarget = 0;

    static constexpr int kMaxProgramTypes = 10;
    int32_t programTypes[kMaxProgramTypes] = {};
    int32_t programTypeCount = 0;

    // GPU families, recognised from the renderer string (Vivante from the vendor string).
    bool isVideoCore = false;
    bool isPowerVR = false;
    bool isMali = false;
    bool isAdreno = false;
    bool isTegra = false;
    bool isIntel = false;
    bool isNVIDIA = false;
    bool isAMD = false;
    bool isVivante = false;
    bool isES2ClassGpu = false;
    bool hasAdrenoQuirks = false;
    // Full-surface clears replace loads of framebuffer contents.
    bool isTileBasedGpu = false;
    // Drivers that mishandle a zero colour write mask get a blend that keeps the destination
    // instead. Detection never sets it; it is there for a driver that needs it.
    bool emulateNoColorWrite = false;

    bool hasVertexTextures = false;
    bool hasSRGBDecode = false;
    bool hasFramebufferSRGBControl = false;
    bool hasTextureViews = false;
    bool hasES3Compatibility = false;
    bool hasES31Compatibility = false;
    bool hasProgramBinaryHint = false;
    bool hasUniformBuffers = false;
    bool hasKHRDebug = false;
    bool hasDebugLabels = false;
    bool hasBlitFramebuffer = false;
    bool hasSeparateReadDrawFramebuffers = false;
    bool hasScaledResolveBlit = false;
    bool hasInvalidateFramebuffer = false;
    bool hasDrawBuffers = false;
    bool noES2Compatibility = false;
    bool hasDepth24 = false;
    bool hasTextureSwizzle = false;
    bool hasTextureStorage = false;
    bool hasTextureBuffers = false;
    bool isESLevel = false;
    bool hasTextureBaseLevel = false;
    bool hasTextureTargetQuery = false;
    bool hasSeamlessCubeMap = false;
    bool hasTextureStorageES2 = false;
    bool hasSamplerObjects = false;
    bool hasMapBuffer = false;
    bool hasMapBufferRange = false;
    bool hasCopyBuffer = false;
    bool useLargeDynamicVBO = false;
    bool hasVertexArrayObjects = false;
    bool hasDrawIndirect = false;
    bool hasDrawBaseVertex = false;
    bool hasPackedDepthStencil = false;
    bool hasFenceSync = false;
    bool hasProgramPointSize = false;
    bool hasMultiview = false;
    bool hasClipDistance = false;
    bool hasDepthClamp = false;
    bool hasMultisampleTextures = false;
    bool hasTexStorageMultisample = false;
    bool hasHighpFragmentFloat = false;
    bool hasShaderTextureLod = false;
    bool disableUniformBuffers = false;
    bool noTexStorageETC = false;
    bool noTexStorageDXT = false;
    bool useRequestedMipCount = false;
    bool depthTextureWithoutStencil = false;
    bool invalidateStencilSeparately = false;
    bool msaaBroken = false;
    bool bindBuffersToAnyTarget = false;
    // Drivers that mishandle lingering buffer bindings: each buffer data call unbinds after it.
    bool unbindBufferAfterUse = false;
    bool clearBeforePresent = false;
    // Drivers that need a finish after the first texture upload of a frame (none detected so far).
    bool finishOnceAfterUpload = false;
    bool hasPolygonMode = false;
    bool hasDisjointTimerQuery = false;
    bool hasES2Compatibility = false;
    bool hasClearDepthf = false;
    bool hasInternalFormatQuery = false;
    bool hasNonlinearDepth16 = false;
    bool hasCoverageSamples = false;
    bool hasFramebufferMipRendering = false;
    // The driver lists the array-buffer rebinding fault: element-array binds drop the array
    // buffer binding, so the wrapper binds it again after each.
    bool rebindArrayBufferAfterIndexBind = false;
};
