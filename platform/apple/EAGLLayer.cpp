#include "apple/EAGLLayer.h"

void CAEAGLLayer::DidPresent(uint32_t renderbuffer)
{
    m_Presented.fetch_add(1, std::memory_order_relaxed);
    if (m_Observer)
        m_Observer(*this, renderbuffer);
}
