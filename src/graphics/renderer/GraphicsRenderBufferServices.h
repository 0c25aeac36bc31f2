#pragma once
// The graphics library's answers to the player loop's render-buffer steps: the current
// quality level's upload budget and its re-application after a scene load, and the dynamic
// vertex buffers' frame advance. There is no pool of temporary render buffers yet, so the
// collection step has nothing to release.
void InstallGraphicsRenderBufferServices();
void RemoveGraphicsRenderBufferServices();
