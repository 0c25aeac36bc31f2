#pragma once
// The engine's frame-capture hook: the display's present step asks it whether a capture is
// wanted and, with the presented picture bound for reading, runs it. Nothing is installed in
// an ordinary run; without a hook no capture is pending and capturing does nothing.
//
// The back end that presents also installs the read-back of the bound picture, which a
// hook uses from inside CaptureFrame; the null device has none.
//
// Installed before start-up; the present step may run on the thread that presents.
#include <cstdint>
#include <vector>

class FrameCaptureHook
{
public:
    virtual ~FrameCaptureHook() = default;
    virtual bool IsFrameCapturePending() = 0;
    virtual void CaptureFrame() = 0;
};

// Null removes the hook.
void SetFrameCaptureHook(FrameCaptureHook* hook);
FrameCaptureHook* GetFrameCaptureHook();
// The present step's two calls: false and nothing without a hook.
bool IsFrameCapturePending();
void CaptureFrame();

// A presented picture read back: RGBA, 8 bits a channel, rows from the bottom one up.
struct CapturedFramePixels
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;
};
// Reads the picture bound for reading; false when it cannot.
typedef bool (*FrameReadBackFunction)(CapturedFramePixels& out);
// Null: no back end can read its pictures back.
void SetFrameReadBack(FrameReadBackFunction readBack);
FrameReadBackFunction GetFrameReadBack();
