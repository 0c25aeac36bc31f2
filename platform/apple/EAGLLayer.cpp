/*
 * Counts a present, then runs the layer's own observer followed by the one shared by all layers,
 * on the presenting thread.
 */
#include "apple/EAGLLayer.h"

namespace
{
CAEAGLLayer::PresentObserver& ScreenObserver()
{
    static CAEAGLLayer::PresentObserver observer;
    return observer;
}
} // namespace

void CAEAGLLayer::SetScreenObserver(PresentObserver observer)
{
    ScreenObserver() = std::move(observer);
}

void CAEAGLLayer::DidPresent(uint32_t renderbuffer)
{
    // Relaxed order suffices for a bare count; it publishes no other data to readers.
    m_Presented.fetch_add(1, std::memory_order_relaxed);
    if (m_Observer)
        m_Observer(*this, renderbuffer);
    if (ScreenObserver())
        ScreenObserver()(*this, renderbuffer);
}
