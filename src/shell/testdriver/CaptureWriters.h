#pragma once
// What a test run captures: each presented frame (or each one of a list) as "frame-NNNNN.png"
// in a folder (NNNNN the frame number), and the audio output's samples as one WAV file (16-bit
// PCM).
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "gfx/shell/FrameCaptureHook.h"
#include "player/platform/AudioCaptureHook.h"
#include "shell/app/PlayerOptions.h"

// Turns a picture read back into PNG bytes (the engine's PNG writer).
typedef std::function<bool(const CapturedFramePixels& pixels, std::vector<uint8_t>& png)> FramePNGEncoder;

// The frame-capture hook of a run that captures the presented frames: every one, or those of
// the list.
class FrameCaptureWriter : public FrameCaptureHook
{
public:
    FrameCaptureWriter(std::string folder, FrameReadBackFunction readBack, FramePNGEncoder encode, std::vector<FrameRange> frames = {});

    // The number the next capture is written under (the frame being run).
    void SetFrameNumber(uint64_t frame) { m_Frame.store(frame, std::memory_order_relaxed); }
    bool IsFrameCapturePending() override;
    void CaptureFrame() override;
    // Frames written, and the first failure ("" while none).
    uint32_t GetWrittenCount() const { return m_Written.load(); }
    std::string GetFailure() const;

    static std::string FileName(uint64_t frame);

private:
    void Fail(const std::string& what);

    std::string m_Folder;
    FrameReadBackFunction m_ReadBack;
    FramePNGEncoder m_Encode;
    std::vector<FrameRange> m_FrameList;
    std::atomic<uint64_t> m_Frame{0};
    std::atomic<uint32_t> m_Written{0};
    mutable std::mutex m_Mutex;
    std::string m_Failure;
};

// The audio capture hook of a run that records the output: samples are gathered as they
// come and written as a WAV file by Finish.
class WavCaptureWriter : public AudioCaptureHook
{
public:
    explicit WavCaptureWriter(std::string path) : m_Path(std::move(path)) {}
    void CaptureAudio(const float* samples, size_t frames, int32_t channels, int32_t sampleRate) override;
    // Writes the file; false with the reason when it cannot (or when the format changed on
    // the way).
    bool Finish(std::string& problem);
    size_t GetFrameCount() const;

private:
    std::string m_Path;
    mutable std::mutex m_Mutex;
    std::vector<int16_t> m_Samples;
    int32_t m_Channels = 0;
    int32_t m_SampleRate = 0;
    bool m_FormatChanged = false;
};
