/*
 * Connects the text code to the rest of the engine. Queries through TextRenderingModule turn their
 * settings into a cache key and are answered by the shared TextMeshGenerator cache, or by the font
 * directly. Initialization publishes the single module object and hooks cache upkeep into the
 * player loop, scene loading and graphics device events; cleanup deletes that object and empties
 * the cache. RegisterTextRenderingModule has to run first, as it supplies both functions as
 * callbacks.
 */
#include "text/module/TextRenderingModule.h"

#include "core/callbacks/GlobalCallbacks.h"
#include "core/math/Rectf.h"
#include "core/memory/MemoryManager.h"
#include "files/modules/ModuleCallbacks.h"
#include "player/loop/PlayerLoopSlots.h"
#include "player/plugins/NativePlugins.h"
#include "text/fonts/Font.h"
#include "text/fonts/FontImpl.h"
#include "text/fonts/FontServices.h"
#include "text/generator/TextMeshGenerator.h"
#include "text/legacy/GUIText.h"
#include "text/legacy/TextMesh.h"

namespace TextRendering
{
namespace
{
// Created by InitializeTextRenderingModule and deleted by CleanupTextRenderingModule; null outside
// that span, which GetTextRenderingModule passes on to its callers.
TextRenderingModule* gModule = nullptr;

void NoModuleWork() {}

// The cache's generator for the settings: what GetGenerator hands out and GetTextSize reads.
TextMeshGenerator* CachedGenerator(const TextGenerationSettings& settings)
{
    TextMeshKey key;
    key.text = settings.text;
    key.font = settings.font != nullptr ? &settings.font->GetImpl() : nullptr;
    key.anchor = settings.alignment;
    key.alignment = settings.paragraphAlignment;
    key.richText = settings.richText;
    // The immediate-mode GUI draws in whole pixels.
    key.pixelCorrect = true;
    key.color = settings.color;
    key.fontSize = settings.fontSize;
    key.wrapWidth = settings.wrapWidth;
    key.tabSize = float(settings.tabSize);
    key.lineSpacing = settings.lineSpacing;
    key.snapScale = settings.pixelScale;
    key.fontStyle = settings.fontStyle;
    return TextMeshGenerator::Get(key);
}
} // namespace

ITextMeshGenerator* TextRenderingModule::GetGenerator(const TextGenerationSettings& settings)
{
    return CachedGenerator(settings);
}

Vector2f TextRenderingModule::GetTextSize(const TextGenerationSettings& settings)
{
    const TextMeshGenerator* generator = CachedGenerator(settings);
    // Without a generator the size is zero, so callers need no null check.
    return generator != nullptr ? Vector2f(generator->GetBounds().width, generator->GetBounds().height) : Vector2f();
}

Vector2f TextRenderingModule::GetCursorPosition(ITextMeshGenerator& generator, const Rectf& rect, int32_t index)
{
    // The cast is unchecked. It holds for generators obtained from GetGenerator, which are
    // TextMeshGenerator objects; any other implementation of the interface must not be passed in.
    return static_cast<TextMeshGenerator&>(generator).GetCursorPosition(rect, index);
}

int32_t TextRenderingModule::GetCursorIndexAtPosition(ITextMeshGenerator& generator, const Rectf& rect, const Vector2f& point)
{
    return static_cast<TextMeshGenerator&>(generator).GetCursorIndexAtPosition(rect, point);
}

void TextRenderingModule::FlushGeneratorCache() { TextMeshGenerator::Flush(); }

int32_t TextRenderingModule::GetCharacterIndexAtWidth(Font& font, const uint16_t* characters, int32_t count, int32_t size,
                                                      uint32_t style, float width)
{
    return font.GetImpl().GetCharacterIndexAtWidth(characters, count, size, style, width);
}

void TextMeshGarbageCollectStep() { TextMeshGenerator::GarbageCollect(); }

// Empties the whole cache when scene integration finishes, so texts still in use are generated
// again on their next request.
void TextMeshFlushAfterSceneLoad() { TextMeshGenerator::Flush(); }

void TextGfxDeviceEvent(int32_t eventType)
{
    // Made anew: every font texture is rebuilt; let go: the cached meshes go with it.
    if (eventType == kGfxDeviceEventInitialize)
        RebuildAllFontTextures();
    else if (eventType == kGfxDeviceEventShutdown)
        TextMeshGenerator::Flush();
}

void InitializeTextRenderingModule()
{
    // Initialization can run again: an existing module is reused, and the IsRegistered checks keep
    // a callback from being entered twice.
    if (gModule == nullptr)
        gModule = TOLVA_NEW(TextRenderingModule, kMemFont)();
    SetITextRendering(gModule);
    GetPlayerLoopSlots().steps[kPlayerLoopSlotDeleteUnusedTextMeshes] = &TextMeshGarbageCollectStep;
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    if (!callbacks.sceneIntegrationFinished.IsRegistered(&TextMeshFlushAfterSceneLoad))
        callbacks.sceneIntegrationFinished.Register(&TextMeshFlushAfterSceneLoad);
    if (!callbacks.gfxDeviceEvent.IsRegistered(&TextGfxDeviceEvent))
        callbacks.gfxDeviceEvent.Register(&TextGfxDeviceEvent);
    // Lets the font code, which calls back through this pointer, refresh the text meshes after a
    // texture rebuild.
    SetTextMeshRegenerationFunction(&FlushAndRegenerateTextMeshes);
}

void CleanupTextRenderingModule()
{
    // Device events and font rebuilds are disconnected before the module goes, so neither starts
    // text work during the teardown.
    GlobalCallbacks::Get().gfxDeviceEvent.Unregister(&TextGfxDeviceEvent);
    SetTextMeshRegenerationFunction(nullptr);
    // Another implementation may have been published in the meantime, and that one is left in
    // place. Our own is withdrawn before the delete, so the global pointer never refers to a freed
    // module.
    if (GetITextRendering() == gModule)
        SetITextRendering(nullptr);
    if (gModule != nullptr)
        TOLVA_DELETE(gModule, kMemFont);
    gModule = nullptr;
    TextMeshGenerator::Flush();
}

void RegisterTextRenderingModule(ModuleCallbacks& callbacks)
{
    // Records on each type which module it belongs to; this only writes type data and creates no
    // objects.
    TypeOf<Font>()->module = "TextRendering";
    TypeOf<TextRenderingPrivate::GUIText>()->module = "TextRendering";
    TypeOf<TextRenderingPrivate::TextMesh>()->module = "TextRendering";
    RegisterModuleCallbacks(callbacks, &NoModuleWork, &InitializeTextRenderingModule, &CleanupTextRenderingModule);
}

TextRenderingModule* GetTextRenderingModule() { return gModule; }
} // namespace TextRendering
