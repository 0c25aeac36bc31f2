#pragma once
// The text rendering module: the object other modules reach through
// TextRendering::ITextRendering (the immediate-mode GUI's text meshes and cursor queries),
// its start and clean-up, and the hooks of the text mesh cache and the fonts: the collection
// of unused text meshes once a frame, the flush after each scene load and when the graphics
// device lets its resources go, and the rebuild of every font texture when it makes them
// anew. Main thread only.
#include <cstdint>

#include "objects/modules/ModuleInterfaces.h"

struct ModuleCallbacks;

namespace TextRendering
{
class TextRenderingModule : public ITextRendering
{
public:
    ITextMeshGenerator* GetGenerator(const TextGenerationSettings& settings) override;
    Vector2f GetTextSize(const TextGenerationSettings& settings) override;
    Vector2f GetCursorPosition(ITextMeshGenerator& generator, const Rectf& rect, int32_t index) override;
    int32_t GetCursorIndexAtPosition(ITextMeshGenerator& generator, const Rectf& rect, const Vector2f& point) override;
    void FlushGeneratorCache() override;
    int32_t GetCharacterIndexAtWidth(Font& font, const uint16_t* characters, int32_t count, int32_t size, uint32_t style,
                                     float width) override;
};

// Makes and publishes the module and installs its hooks; the hooks are added once however
// often it runs.
void InitializeTextRenderingModule();
// Removes the device hooks, frees the module and flushes the cache.
void CleanupTextRenderingModule();
// Names the text classes' module and adds the module's three callbacks.
void RegisterTextRenderingModule(ModuleCallbacks& callbacks);
// Null outside the module's life.
TextRenderingModule* GetTextRenderingModule();

// The module's hooks, for tests.
void TextMeshGarbageCollectStep();
void TextMeshFlushAfterSceneLoad();
void TextGfxDeviceEvent(int32_t eventType);
} // namespace TextRendering
