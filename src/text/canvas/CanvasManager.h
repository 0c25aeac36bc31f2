#pragma once
// The registry of the canvases that sort on their own (root canvases and nested canvases
// that override sorting) and of the canvas renderers whose state changed since their
// canvas's last batch update. Main thread only.
#include <cstddef>
#include <map>
#include <set>
#include <vector>

namespace UI
{
class Canvas;
class CanvasRenderer;

class CanvasManager
{
public:
    CanvasManager() = default;
    CanvasManager(const CanvasManager&) = delete;
    CanvasManager& operator=(const CanvasManager&) = delete;
    virtual ~CanvasManager();

    // Overlay canvases go before the first listed canvas whose sorting root has a greater
    // sorting order; the others are appended. Nothing when present.
    void AddCanvas(Canvas& canvas);
    void RemoveCanvas(Canvas& canvas);
    void SortCanvases();
    static bool CompareCanvases(const Canvas* a, const Canvas* b);
    bool Contains(const Canvas& canvas) const;
    const std::vector<Canvas*>& GetCanvases() const { return m_Canvases; }
    // The canvas's index in the list, the list's length when absent.
    size_t GetRenderOrder(const Canvas& canvas) const;

    // Pending renderers. A null canvas or one whose game object is inactive is ignored.
    void MarkRendererDirty(Canvas* canvas, CanvasRenderer& renderer);
    void ClearRendererDirty(Canvas* canvas, CanvasRenderer& renderer);
    void DropPendingRenderers(Canvas& canvas);
    // Runs the sync of every pending renderer of the canvas, then empties its set.
    void FlushDirtyRenderers(Canvas& canvas);
    bool IsRendererPending(Canvas& canvas, CanvasRenderer& renderer) const;

private:
    std::vector<Canvas*> m_Canvases;
    std::map<Canvas*, std::set<CanvasRenderer*>> m_Pending;
};

// Created by the Canvas class's initialisation, destroyed by its clean-up; null outside.
CanvasManager* GetCanvasManagerPtr();
void CreateCanvasManager();
void DestroyCanvasManager();
} // namespace UI
