/*
 * Writes a run's captures to disk: pictures one by one during the run, the sound in one go at the
 * end. For pictures, the pending test and the capture both use the frame number set beforehand,
 * and a failed read-back, encoding or write ends that capture, with the first reason kept. For
 * sound, blocks are converted and gathered under a mutex until Finish builds the whole WAV file in
 * memory. Both use the same file helper.
 */
#include "shell/testdriver/CaptureWriters.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
bool WriteFile(const std::string& path, const void* data, size_t size, std::string& problem)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
    {
        problem = path + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(data, 1, size, file) == size;
    // fclose may change errno, so the write's error is saved first and the message takes the one
    // of the step that failed.
    const int error = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
    {
        problem = path + ": " + std::strerror(written ? errno : error);
        return false;
    }
    return true;
}

void PutLittleEndian(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    // Lowest byte first whatever the host's byte order: 44 in 4 bytes gives 44, 0, 0, 0.
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}
} // namespace

FrameCaptureWriter::FrameCaptureWriter(std::string folder, FrameReadBackFunction readBack, FramePNGEncoder encode, std::vector<FrameRange> frames)
    : m_Folder(std::move(folder)), m_ReadBack(readBack), m_Encode(std::move(encode)), m_FrameList(std::move(frames))
{
}

bool FrameCaptureWriter::IsFrameCapturePending()
{
    if (m_FrameList.empty())
        return true;
    const uint64_t frame = m_Frame.load(std::memory_order_relaxed);
    // Both ends count: a range from 3 to 5 covers frames 3, 4 and 5.
    return std::any_of(m_FrameList.begin(), m_FrameList.end(), [frame](const FrameRange& r) { return frame >= r.first && frame <= r.last; });
}

std::string FrameCaptureWriter::FileName(uint64_t frame)
{
    // The longest 64-bit number has 20 digits, so the name takes at most 31 bytes with its
    // terminator.
    char name[32];
    std::snprintf(name, sizeof(name), "frame-%05llu.png", static_cast<unsigned long long>(frame));
    return name;
}

void FrameCaptureWriter::CaptureFrame()
{
    const uint64_t frame = m_Frame.load(std::memory_order_relaxed);
    CapturedFramePixels pixels;
    if (m_ReadBack == nullptr || !m_ReadBack(pixels))
        return Fail("frame " + std::to_string(frame) + " could not be read back");
    std::vector<uint8_t> png;
    if (!m_Encode || !m_Encode(pixels, png))
        return Fail("frame " + std::to_string(frame) + " could not be encoded as PNG");
    std::string problem;
    if (!WriteFile(m_Folder + "/" + FileName(frame), png.data(), png.size(), problem))
        return Fail(problem);
    // Reached only once the file has been written and closed without an error, so failed frames
    // are not counted.
    m_Written.fetch_add(1);
}

void FrameCaptureWriter::Fail(const std::string& what)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Failure.empty())
        m_Failure = what;
}

std::string FrameCaptureWriter::GetFailure() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Failure;
}

void WavCaptureWriter::CaptureAudio(const float* samples, size_t frames, int32_t channels, int32_t sampleRate)
{
    if (samples == nullptr || channels <= 0 || sampleRate <= 0)
        return;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Channels == 0)
    {
        m_Channels = channels;
        m_SampleRate = sampleRate;
    }
    else if (m_Channels != channels || m_SampleRate != sampleRate)
    {
        // One header describes all the samples, so a block in another format is dropped and Finish
        // will refuse to write.
        m_FormatChanged = true;
        return;
    }
    for (size_t i = 0, n = frames * size_t(channels); i < n; ++i)
    {
        // NaN would pass through clamp and has no defined result in lround, so non-finite samples
        // become silence. 1 gives 32767, -1 gives -32767 and 0.5 gives 16384.
        const float s = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
        m_Samples.push_back(int16_t(std::lround(s * 32767.0f)));
    }
}

size_t WavCaptureWriter::GetFrameCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Channels > 0 ? m_Samples.size() / size_t(m_Channels) : 0;
}

bool WavCaptureWriter::Finish(std::string& problem)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_FormatChanged)
    {
        problem = m_Path + ": the audio format changed during the run";
        return false;
    }
    // Both are still 0 when no audio came; the file is then a 44-byte header without samples.
    const uint32_t channels = uint32_t(std::max(m_Channels, 1));
    const uint32_t rate = uint32_t(std::max(m_SampleRate, 1));
    const uint64_t dataBytes = uint64_t(m_Samples.size()) * 2;
    // The RIFF size field has 32 bits and counts 36 header bytes besides the samples.
    if (dataBytes > 0xFFFFFFFFull - 36)
    {
        problem = m_Path + ": too much audio for one WAV file";
        return false;
    }
    std::vector<uint8_t> file;
    file.reserve(44 + size_t(dataBytes));
    const char* riff = "RIFF";
    file.insert(file.end(), riff, riff + 4);
    PutLittleEndian(file, uint32_t(36 + dataBytes), 4);
    const char* wave = "WAVEfmt ";
    file.insert(file.end(), wave, wave + 8);
    PutLittleEndian(file, 16, 4);
    PutLittleEndian(file, 1, 2); // PCM
    PutLittleEndian(file, channels, 2);
    PutLittleEndian(file, rate, 4);
    // Bytes per second, then bytes per sample frame: 48000 Hz in stereo gives 192000 and 4.
    PutLittleEndian(file, rate * channels * 2, 4);
    PutLittleEndian(file, channels * 2, 2);
    PutLittleEndian(file, 16, 2);
    const char* data = "data";
    file.insert(file.end(), data, data + 4);
    PutLittleEndian(file, uint32_t(dataBytes), 4);
    for (int16_t s : m_Samples)
        PutLittleEndian(file, uint16_t(s), 2);
    return WriteFile(m_Path, file.data(), file.size(), problem);
}
