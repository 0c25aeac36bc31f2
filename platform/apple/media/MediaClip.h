#pragma once
// One opened clip over FFmpeg's libraries: its tracks as the media layer describes them, and
// a decoder for one of its streams giving BGRA frames or planar float samples. A clip is
// read from a path or URL, or through a byte source (reads at offsets), so clips stored
// inside other files are read without a file of their own. Every failure is an error text
// and a false or null answer; corrupt and truncated input never crashes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct SwrContext;
struct AVIOContext;

// FFmpeg's own console chatter is off: failures reach callers as error texts.
void SilenceMediaLibraryLog();

// Random-access reads of a clip's bytes.
class MediaByteSource
{
public:
    virtual ~MediaByteSource() = default;
    // Bytes of the clip; negative when unknown.
    virtual int64_t GetSize() = 0;
    // Up to count bytes at the offset; 0 at the end, negative on a failed read.
    virtual int64_t ReadAt(uint64_t offset, void* buffer, uint64_t count) = 0;
};

enum class MediaKind
{
    kVideo,
    kAudio,
    kOther,
};

struct MediaTrackInfo
{
    int32_t trackID = 0;        // stream index + 1
    int32_t streamIndex = 0;
    MediaKind kind = MediaKind::kOther;
    int32_t width = 0;
    int32_t height = 0;
    int32_t naturalTimeScale = 0;
    double duration = 0;          // seconds
    double nominalFrameRate = 0;  // frames per second
    double estimatedDataRate = 0; // bits per second
    bool hasAlpha = false;        // the decoded picture carries alpha
    std::string languageCode;     // empty when the track has none
    int32_t channels = 0;
    int32_t sampleRate = 0;
};

struct MediaVideoFrame
{
    int32_t width = 0;
    int32_t height = 0;
    double time = 0;     // presentation time, seconds
    double duration = 0; // seconds until the next frame
    std::vector<uint8_t> bgra; // width * 4 bytes per row
};

struct MediaAudioChunk
{
    double time = 0;
    int32_t frames = 0;
    int32_t channels = 0;
    int32_t sampleRate = 0;
    std::vector<float> planar; // channel c's samples at [c * frames, (c + 1) * frames)
};

class MediaClip
{
public:
    // A path or a URL FFmpeg can open.
    static std::unique_ptr<MediaClip> OpenURL(const std::string& url, std::string* error);
    static std::unique_ptr<MediaClip> OpenSource(std::shared_ptr<MediaByteSource> source, std::string* error);
    ~MediaClip();
    MediaClip(const MediaClip&) = delete;
    MediaClip& operator=(const MediaClip&) = delete;

    const std::vector<MediaTrackInfo>& GetTracks() const { return m_Tracks; }
    double GetDuration() const { return m_Duration; }

    // Prepares the decoder of one track (an index into GetTracks); one decoder per clip.
    bool OpenDecoder(size_t track, std::string* error);
    // Moves the decoder to the last key frame at or before the time (seconds).
    bool Seek(double seconds);
    // The next decoded frame or chunk of the decoder's track; false at the end or on an error
    // (then GetLastError says which).
    bool ReadVideoFrame(MediaVideoFrame& frame);
    bool ReadAudio(MediaAudioChunk& chunk);
    const std::string& GetLastError() const { return m_LastError; }

private:
    MediaClip() = default;
    bool Probe(std::string* error);
    // Sends packets of the decoder's stream until the decoder gives a frame.
    bool DecodeNext();

    AVFormatContext* m_Format = nullptr;
    AVIOContext* m_IO = nullptr;
    std::shared_ptr<MediaByteSource> m_Source;
    int64_t m_SourcePosition = 0;
    AVCodecContext* m_Codec = nullptr;
    AVFrame* m_Frame = nullptr;
    AVPacket* m_Packet = nullptr;
    SwsContext* m_Sws = nullptr;
    SwrContext* m_Swr = nullptr;
    int m_SwrChannels = 0;
    int m_SwrRate = 0;
    int m_SwrFormat = -1;
    int m_Stream = -1;
    bool m_InputEnded = false;
    std::vector<MediaTrackInfo> m_Tracks;
    double m_Duration = 0;
    std::string m_LastError;

    friend int MediaClipRead(void*, uint8_t*, int);
    friend int64_t MediaClipSeek(void*, int64_t, int);
};
