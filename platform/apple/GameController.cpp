/*
 * Runs a controller's pause handler and keeps the installed controller source as a plain pointer,
 * which it does not delete.
 */
#include "apple/GameController.h"

namespace
{
GCControllerSource* gSource = nullptr;
}

void GCController::PressPause()
{
    if (m_PauseHandler)
        m_PauseHandler(*this);
}

GCControllerSource* GameControllerFramework::GetControllerClass() { return gSource; }

void GameControllerFramework::SetControllerSource(GCControllerSource* source) { gSource = source; }
