#pragma once
// The graphics library's answers to the player loop's render-buffer steps: the current
// quality level's upload budget and its re-application after a scene load, and the dynamic
// vertex buffers' frame advance, and the collection of the temporary render texture pool
// (made at install, forgotten at removal once shutdown has destroyed every object).
void InstallGraphicsRenderBufferServices();
void RemoveGraphicsRenderBufferServices();
