/*
 * Gives every kind of allocation a small number and a typed constant that carries it.
 * MemoryManager uses the number as an index into its tables of allocators, fast-path codes and
 * allocation counts, so the built-in numbers run without a gap from 0 to kMemLabelCount - 1.
 * Numbers from kMemLabelCount upwards stand for custom allocators registered at run time and have
 * no enumerator here. The enumerators serve where a plain index is needed, the MemLabelId
 * constants where a label is passed to an allocation call.
 */
#pragma once
// Memory labels: every allocation names one. The number selects the allocator that
// serves it (MemoryManager) and the name is what memory reports print.
#include <cstdint>

// The values are table indices, so they must stay unique and dense. A new built-in label goes
// before kMemLabelCount, and that count must grow with it; otherwise the new number would be taken
// for the first custom allocator. The int32_t base matches MemLabelId::identifier, so an
// enumerator initialises a label without narrowing.
enum MemLabelIdentifier : int32_t
{
    // Zero doubles as "no alias" in MemoryManager's label table, so this label can never be the
    // target of a cross-thread alias.
    kMemTempLabelsId = 0,
    // Served by the calling thread's own stack. A request the stack cannot meet is repeated under
    // kMemTempOverflowId, and GetCrossThreadLabel replaces this label by kMemTempJobAllocId for
    // memory that leaves the thread.
    kMemTempAllocId = 1,
    // Has a linear allocator of its own that threads share, which is why it can stand in for
    // kMemTempAllocId across threads.
    kMemTempJobAllocId = 2,
    // The second choice for temporary requests. MemoryManager gives it no allocator of its own, so
    // it lands in the default heap and the retry ends there instead of going round again.
    kMemTempOverflowId = 3,
    // Kept apart from kMemTempJobAllocId in a second linear allocator, set up with a larger first
    // size argument (1 MB against 256 KB).
    kMemTempBackgroundJobAllocId = 4,
    // Although only a heading, the number still has a row in the manager's tables; a request made
    // with it would be served by the default heap like any ordinary label.
    kMemRegularLabelsId = 5,
    // From here on a label uses the default heap unless MemoryManager::SetUp names it explicitly.
    // With the debug allocator switched on, all built-in labels except kMemTempAllocId resolve to
    // that allocator instead.
    kMemDefaultId = 6,
    kMemPermanentId = 7,
    kMemLogId = 8,
    // Goes to the tagged system heap of IphoneNewLabelAllocator, which has its own fast path in
    // the manager and reports zero for all its memory statistics.
    kMemNewDeleteId = 9,
    kMemMallocFreeId = 10,
    kMemThreadId = 11,
    kMemPVSId = 12,
    // Also pays for the StackAllocator objects that ThreadInitialize creates, one for each thread
    // that gets a temporary stack.
    kMemManagerId = 13,
    // Values 14 to 18 and 20 share the ALLOC_GFX heap. SetUp lists them one by one rather than as
    // a range, so a label added next to them does not join that heap by itself.
    kMemDynamicGeometryId = 14,
    kMemVertexDataId = 15,
    kMemImmediateGeometryId = 16,
    kMemGeometryId = 17,
    kMemBatchedGeometryId = 18,
    // Sits between the graphics labels by number but is not in the ALLOC_GFX list, so it stays on
    // the default heap.
    kMemParticlesId = 19,
    kMemTextureId = 20,
    kMemShaderId = 21,
    kMemMaterialId = 22,
    // Unlike kMemTextureId, this one is not in the ALLOC_GFX list and uses the default heap.
    kMemTextureCacheId = 23,
    kMemGfxDeviceId = 24,
    kMemGfxThreadId = 25,
    kMemAnimationId = 26,
    kMemAudioId = 27,
    kMemAudioDataId = 28,
    kMemAudioProcessingId = 29,
    kMemAudioTempId = 30,
    kMemFMODId = 31,
    kMemFMODStreamId = 32,
    kMemFMODSampleId = 33,
    kMemFMODExtraDSPId = 34,
    kMemFontId = 35,
    kMemPhysicsId = 36,
    kMemPhysics2DId = 37,
    kMemSerializationId = 38,
    kMemInputId = 39,
    kMemIOId = 40,
    kMemIO2Id = 41,
    kMemThreadStackId = 42,
    kMemJobSchedulerId = 43,
    kMemTextAssetId = 44,
    kMemGarbageCollectorId = 45,
    kMemGLibId = 46,
    kMemGLibImageId = 47,
    kMemMonoId = 48,
    kMemMonoCodeId = 49,
    kMemScriptingNativeRuntimeId = 50,
    // Has a separate heap, ALLOC_GAMEOBJECT, that no other built-in label is pointed at.
    kMemBaseObjectId = 51,
    kMemResourceId = 52,
    kMemRendererId = 53,
    kMemTransformId = 54,
    kMemFileId = 55,
    kMemNetworkId = 56,
    kMemWebCamId = 57,
    // This label and the next two share the ALLOC_PROFILER heap, so their memory is not mixed into
    // the default heap's totals.
    kMemProfilerId = 58,
    kMemMemoryProfilerId = 59,
    kMemMemoryProfilerStringId = 60,
    kMemCullingId = 61,
    kMemSkinningId = 62,
    kMemTerrainId = 63,
    kMemTerrainPhysicsId = 64,
    kMemWindId = 65,
    kMemShadowId = 66,
    kMemSTLId = 67,
    kMemStringId = 68,
    kMemStaticStringId = 69,
    kMemDynamicArrayId = 70,
    kMemHashMapId = 71,
    kMemUTF16StringId = 72,
    kMemUtilityId = 73,
    kMemCurlId = 74,
    kMemPoolAllocId = 75,
    kMemAIId = 76,
    kMemTypeTreeId = 77,
    kMemScriptManagerId = 78,
    kMemSubstanceId = 79,
    kMemSpritesId = 80,
    kMemSpriteAtlasId = 81,
    kMemGIId = 82,
    kMemQnetId = 83,
    kMemClusterRendererId = 84,
    kMemClusterInputId = 85,
    kMemDirectorId = 86,
    kMemGPUMemoryId = 87,
    kMemCloudServiceId = 88,
    kMemWebRequestId = 89,
    kMemVRId = 90,
    kMemARId = 91,
    kMemSceneManagerId = 92,
    kMemVideoId = 93,
    kMemLazyScriptCacheId = 94,
    kMemTilemapId = 95,
    kMemSpeechId = 96,
    kMemSceneLoadId = 97,
    kMemManagedAttributeManagerId = 98,
    kMemiOSReplayKitId = 99,
    kMemNativeArrayId = 100,
    kMemScreenCaptureId = 101,
    kMemCameraId = 102,
    kMemTestId = 103,
    kMemEditorGuiId = 104,
    kMemEditorUtilityId = 105,
    kMemVersionControlId = 106,
    kMemUndoBufferId = 107,
    kMemUndoId = 108,
    kMemAssetDatabaseId = 109,
    kMemAssetUsageId = 110,
    kMemStreamingManagerId = 111,
    kMemPreviewImageId = 112,
    kMemAssetImporterId = 113,
    kMemRestServiceId = 114,
    kMemFBXImporterId = 115,
    kMemEditorGiId = 116,
    kMemYamlId = 117,
    // The numbered labels 118 to 125 fill the range up to kMemBootstrapId. They have table rows
    // like any other label and are served by the default heap.
    kMemUnnamed118Id = 118,
    kMemUnnamed119Id = 119,
    kMemUnnamed120Id = 120,
    kMemUnnamed121Id = 121,
    kMemUnnamed122Id = 122,
    kMemUnnamed123Id = 123,
    kMemUnnamed124Id = 124,
    kMemUnnamed125Id = 125,
    // Stays on the fallback allocator even after set-up. That allocator is built with the manager
    // and survives TearDown, so blocks under this label do not depend on the set that SetUp
    // creates and TearDown destroys.
    kMemBootstrapId = 126,
    kMemPSP2GXMBuffersId = 127,
    kMemPSP2GXMVertexDataId = 128,
    kMemPS4ShaderUcodeId = 129,
    kMemTLSId = 130,
    kMemXboxOneGpuOnionMemoryId = 131,
    kMemXboxOneGpuGarlicMemoryId = 132,
    kMemWiiUMP4Id = 133,
    kMemCafeOSDynLoadId = 134,
    // An ordinary table row in spite of its name: the manager gives it the default heap. The label
    // that signals failure is the negative one, -1, which RegisterCustomAllocator returns.
    kMemInvalidAllocId = 135,
    kMemSketchUpId = 136,
    kMemSpatialMappingId = 137,
    kMemGestureRecognitionId = 138,
    kMemHolographicPersistenceId = 139,
    kMemHolographicSharingId = 140,
    kMemHolographicAnchorsId = 141,
    kMemAssetReferenceId = 142,
    kMemCachingManagerId = 143,
    // Both the length of the per-label tables and the first custom label. Custom slot 3, for
    // example, is label 144 + 3 = 147, and subtracting this count gives the slot back.
    kMemLabelCount = 144
};

// Wraps the number in a type of its own, so that a size, an alignment or an option flag cannot be
// passed as a label by mistake. It stays an aggregate of one integer, so it can be built with
// braces in constant expressions and is cheap to pass by value.
struct MemLabelId
{
    // A plain integer rather than the enum, because it also carries values the enum does not name:
    // 144 and above for custom allocators, and -1 for a failed registration. Code that indexes a
    // table with it must check the range first.
    int32_t identifier;
    // Two labels are equal when their numbers are, even if they lead to the same allocator:
    // kMemTexture and kMemGeometry share a heap but compare unequal.
    constexpr bool operator==(const MemLabelId& o) const { return identifier == o.identifier; }
};

// Labels 0 to 4 are the temporary labels; 0 and 5 only head their groups.
inline constexpr bool IsTempLabel(MemLabelId label) { return label.identifier >= 0 && label.identifier <= 4; }

// Each constant below wraps the enumerator of the same name, and a new enumerator needs its own
// line here to be usable as a label. The two group headings and the count have none, as they are
// not meant for requests. Being constexpr, the constants need no run-time initialisation and can
// be used by static constructors in any order.
inline constexpr MemLabelId kMemTempAlloc{kMemTempAllocId};
inline constexpr MemLabelId kMemTempJobAlloc{kMemTempJobAllocId};
// Passed by the manager itself when a thread's stack is full, and also handed to the stacks of
// threads other than the main one.
inline constexpr MemLabelId kMemTempOverflow{kMemTempOverflowId};
inline constexpr MemLabelId kMemTempBackgroundJobAlloc{kMemTempBackgroundJobAllocId};
inline constexpr MemLabelId kMemDefault{kMemDefaultId};
inline constexpr MemLabelId kMemPermanent{kMemPermanentId};
inline constexpr MemLabelId kMemLog{kMemLogId};
// Blocks under this label carry a tag below the user pointer, so they must be released through the
// manager and not with a direct call to free.
inline constexpr MemLabelId kMemNewDelete{kMemNewDeleteId};
inline constexpr MemLabelId kMemMallocFree{kMemMallocFreeId};
inline constexpr MemLabelId kMemThread{kMemThreadId};
inline constexpr MemLabelId kMemPVS{kMemPVSId};
inline constexpr MemLabelId kMemManager{kMemManagerId};
inline constexpr MemLabelId kMemDynamicGeometry{kMemDynamicGeometryId};
inline constexpr MemLabelId kMemVertexData{kMemVertexDataId};
inline constexpr MemLabelId kMemImmediateGeometry{kMemImmediateGeometryId};
inline constexpr MemLabelId kMemGeometry{kMemGeometryId};
inline constexpr MemLabelId kMemBatchedGeometry{kMemBatchedGeometryId};
inline constexpr MemLabelId kMemParticles{kMemParticlesId};
inline constexpr MemLabelId kMemTexture{kMemTextureId};
inline constexpr MemLabelId kMemShader{kMemShaderId};
inline constexpr MemLabelId kMemMaterial{kMemMaterialId};
inline constexpr MemLabelId kMemTextureCache{kMemTextureCacheId};
inline constexpr MemLabelId kMemGfxDevice{kMemGfxDeviceId};
inline constexpr MemLabelId kMemGfxThread{kMemGfxThreadId};
inline constexpr MemLabelId kMemAnimation{kMemAnimationId};
inline constexpr MemLabelId kMemAudio{kMemAudioId};
inline constexpr MemLabelId kMemAudioData{kMemAudioDataId};
inline constexpr MemLabelId kMemAudioProcessing{kMemAudioProcessingId};
inline constexpr MemLabelId kMemAudioTemp{kMemAudioTempId};
inline constexpr MemLabelId kMemFMOD{kMemFMODId};
inline constexpr MemLabelId kMemFMODStream{kMemFMODStreamId};
inline constexpr MemLabelId kMemFMODSample{kMemFMODSampleId};
inline constexpr MemLabelId kMemFMODExtraDSP{kMemFMODExtraDSPId};
inline constexpr MemLabelId kMemFont{kMemFontId};
inline constexpr MemLabelId kMemPhysics{kMemPhysicsId};
inline constexpr MemLabelId kMemPhysics2D{kMemPhysics2DId};
inline constexpr MemLabelId kMemSerialization{kMemSerializationId};
inline constexpr MemLabelId kMemInput{kMemInputId};
inline constexpr MemLabelId kMemIO{kMemIOId};
inline constexpr MemLabelId kMemIO2{kMemIO2Id};
inline constexpr MemLabelId kMemThreadStack{kMemThreadStackId};
inline constexpr MemLabelId kMemJobScheduler{kMemJobSchedulerId};
inline constexpr MemLabelId kMemTextAsset{kMemTextAssetId};
inline constexpr MemLabelId kMemGarbageCollector{kMemGarbageCollectorId};
inline constexpr MemLabelId kMemGLib{kMemGLibId};
inline constexpr MemLabelId kMemGLibImage{kMemGLibImageId};
inline constexpr MemLabelId kMemMono{kMemMonoId};
inline constexpr MemLabelId kMemMonoCode{kMemMonoCodeId};
inline constexpr MemLabelId kMemScriptingNativeRuntime{kMemScriptingNativeRuntimeId};
inline constexpr MemLabelId kMemBaseObject{kMemBaseObjectId};
inline constexpr MemLabelId kMemResource{kMemResourceId};
inline constexpr MemLabelId kMemRenderer{kMemRendererId};
inline constexpr MemLabelId kMemTransform{kMemTransformId};
inline constexpr MemLabelId kMemFile{kMemFileId};
inline constexpr MemLabelId kMemNetwork{kMemNetworkId};
inline constexpr MemLabelId kMemWebCam{kMemWebCamId};
inline constexpr MemLabelId kMemProfiler{kMemProfilerId};
inline constexpr MemLabelId kMemMemoryProfiler{kMemMemoryProfilerId};
inline constexpr MemLabelId kMemMemoryProfilerString{kMemMemoryProfilerStringId};
inline constexpr MemLabelId kMemCulling{kMemCullingId};
inline constexpr MemLabelId kMemSkinning{kMemSkinningId};
inline constexpr MemLabelId kMemTerrain{kMemTerrainId};
inline constexpr MemLabelId kMemTerrainPhysics{kMemTerrainPhysicsId};
inline constexpr MemLabelId kMemWind{kMemWindId};
inline constexpr MemLabelId kMemShadow{kMemShadowId};
inline constexpr MemLabelId kMemSTL{kMemSTLId};
inline constexpr MemLabelId kMemString{kMemStringId};
inline constexpr MemLabelId kMemStaticString{kMemStaticStringId};
inline constexpr MemLabelId kMemDynamicArray{kMemDynamicArrayId};
inline constexpr MemLabelId kMemHashMap{kMemHashMapId};
inline constexpr MemLabelId kMemUTF16String{kMemUTF16StringId};
inline constexpr MemLabelId kMemUtility{kMemUtilityId};
inline constexpr MemLabelId kMemCurl{kMemCurlId};
inline constexpr MemLabelId kMemPoolAlloc{kMemPoolAllocId};
inline constexpr MemLabelId kMemAI{kMemAIId};
inline constexpr MemLabelId kMemTypeTree{kMemTypeTreeId};
inline constexpr MemLabelId kMemScriptManager{kMemScriptManagerId};
inline constexpr MemLabelId kMemSubstance{kMemSubstanceId};
inline constexpr MemLabelId kMemSprites{kMemSpritesId};
inline constexpr MemLabelId kMemSpriteAtlas{kMemSpriteAtlasId};
inline constexpr MemLabelId kMemGI{kMemGIId};
inline constexpr MemLabelId kMemQnet{kMemQnetId};
inline constexpr MemLabelId kMemClusterRenderer{kMemClusterRendererId};
inline constexpr MemLabelId kMemClusterInput{kMemClusterInputId};
inline constexpr MemLabelId kMemDirector{kMemDirectorId};
inline constexpr MemLabelId kMemGPUMemory{kMemGPUMemoryId};
inline constexpr MemLabelId kMemCloudService{kMemCloudServiceId};
inline constexpr MemLabelId kMemWebRequest{kMemWebRequestId};
inline constexpr MemLabelId kMemVR{kMemVRId};
inline constexpr MemLabelId kMemAR{kMemARId};
inline constexpr MemLabelId kMemSceneManager{kMemSceneManagerId};
inline constexpr MemLabelId kMemVideo{kMemVideoId};
inline constexpr MemLabelId kMemLazyScriptCache{kMemLazyScriptCacheId};
inline constexpr MemLabelId kMemTilemap{kMemTilemapId};
inline constexpr MemLabelId kMemSpeech{kMemSpeechId};
inline constexpr MemLabelId kMemSceneLoad{kMemSceneLoadId};
inline constexpr MemLabelId kMemManagedAttributeManager{kMemManagedAttributeManagerId};
inline constexpr MemLabelId kMemiOSReplayKit{kMemiOSReplayKitId};
inline constexpr MemLabelId kMemNativeArray{kMemNativeArrayId};
inline constexpr MemLabelId kMemScreenCapture{kMemScreenCaptureId};
inline constexpr MemLabelId kMemCamera{kMemCameraId};
inline constexpr MemLabelId kMemTest{kMemTestId};
inline constexpr MemLabelId kMemEditorGui{kMemEditorGuiId};
inline constexpr MemLabelId kMemEditorUtility{kMemEditorUtilityId};
inline constexpr MemLabelId kMemVersionControl{kMemVersionControlId};
inline constexpr MemLabelId kMemUndoBuffer{kMemUndoBufferId};
inline constexpr MemLabelId kMemUndo{kMemUndoId};
inline constexpr MemLabelId kMemAssetDatabase{kMemAssetDatabaseId};
inline constexpr MemLabelId kMemAssetUsage{kMemAssetUsageId};
inline constexpr MemLabelId kMemStreamingManager{kMemStreamingManagerId};
inline constexpr MemLabelId kMemPreviewImage{kMemPreviewImageId};
inline constexpr MemLabelId kMemAssetImporter{kMemAssetImporterId};
inline constexpr MemLabelId kMemRestService{kMemRestServiceId};
inline constexpr MemLabelId kMemFBXImporter{kMemFBXImporterId};
inline constexpr MemLabelId kMemEditorGi{kMemEditorGiId};
inline constexpr MemLabelId kMemYaml{kMemYamlId};
inline constexpr MemLabelId kMemUnnamed118{kMemUnnamed118Id};
inline constexpr MemLabelId kMemUnnamed119{kMemUnnamed119Id};
inline constexpr MemLabelId kMemUnnamed120{kMemUnnamed120Id};
inline constexpr MemLabelId kMemUnnamed121{kMemUnnamed121Id};
inline constexpr MemLabelId kMemUnnamed122{kMemUnnamed122Id};
inline constexpr MemLabelId kMemUnnamed123{kMemUnnamed123Id};
inline constexpr MemLabelId kMemUnnamed124{kMemUnnamed124Id};
inline constexpr MemLabelId kMemUnnamed125{kMemUnnamed125Id};
// The choice for memory that has to live on when the main thread's cleanup tears the regular
// allocators down.
inline constexpr MemLabelId kMemBootstrap{kMemBootstrapId};
inline constexpr MemLabelId kMemPSP2GXMBuffers{kMemPSP2GXMBuffersId};
inline constexpr MemLabelId kMemPSP2GXMVertexData{kMemPSP2GXMVertexDataId};
inline constexpr MemLabelId kMemPS4ShaderUcode{kMemPS4ShaderUcodeId};
inline constexpr MemLabelId kMemTLS{kMemTLSId};
inline constexpr MemLabelId kMemXboxOneGpuOnionMemory{kMemXboxOneGpuOnionMemoryId};
inline constexpr MemLabelId kMemXboxOneGpuGarlicMemory{kMemXboxOneGpuGarlicMemoryId};
inline constexpr MemLabelId kMemWiiUMP4{kMemWiiUMP4Id};
inline constexpr MemLabelId kMemCafeOSDynLoad{kMemCafeOSDynLoadId};
inline constexpr MemLabelId kMemInvalidAlloc{kMemInvalidAllocId};
inline constexpr MemLabelId kMemSketchUp{kMemSketchUpId};
inline constexpr MemLabelId kMemSpatialMapping{kMemSpatialMappingId};
inline constexpr MemLabelId kMemGestureRecognition{kMemGestureRecognitionId};
inline constexpr MemLabelId kMemHolographicPersistence{kMemHolographicPersistenceId};
inline constexpr MemLabelId kMemHolographicSharing{kMemHolographicSharingId};
inline constexpr MemLabelId kMemHolographicAnchors{kMemHolographicAnchorsId};
inline constexpr MemLabelId kMemAssetReference{kMemAssetReferenceId};
inline constexpr MemLabelId kMemCachingManager{kMemCachingManagerId};

// The label's report name; "Custom" for labels above 143 (custom allocators).
const char* GetMemLabelName(MemLabelId label);
