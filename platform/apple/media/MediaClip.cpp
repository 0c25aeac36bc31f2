/*
 * Demuxes and decodes one track of a clip into BGRA pictures or planar float samples. A clip comes
 * from OpenURL, where FFmpeg does the reading, or from OpenSource, where MediaClipRead and
 * MediaClipSeek serve FFmpeg from a byte source. Both end in Probe, which builds the track list.
 * OpenDecoder must then succeed before Seek, ReadVideoFrame or ReadAudio can work, and the two
 * readers share DecodeNext and its m_Frame. Opening steps report through the error argument, later
 * ones through m_LastError.
 */
#include "apple/media/MediaClip.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace
{
// Pictures above this many pixels are refused before any buffer is made for them.
constexpr int64_t kMaxClipPixels = int64_t(8192) * 8192;
constexpr int kIOBufferSize = 32768;

std::string AVErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

void SetError(std::string* error, const std::string& text)
{
    if (error != nullptr)
        *error = text;
}

// Turns a count of ticks into seconds: 45000 at 1/90000 is 0.5. A missing timestamp becomes 0, so
// callers cannot tell it from the start of the clip.
double Seconds(int64_t value, AVRational base)
{
    if (value == AV_NOPTS_VALUE || base.den == 0)
        return 0;
    return double(value) * av_q2d(base);
}
}

void SilenceMediaLibraryLog()
{
    // A function-local static is initialised once, even when several threads arrive together, so
    // the level is set a single time.
    static const bool silenced = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)silenced;
}

// FFmpeg's read callback: fills the buffer from m_SourcePosition and advances it. Fewer bytes than
// asked for is a valid answer, but the end must be reported as AVERROR_EOF and not as 0.
int MediaClipRead(void* opaque, uint8_t* buffer, int size)
{
    MediaClip* clip = static_cast<MediaClip*>(opaque);
    // A negative size would turn into a huge unsigned length in the cast, so it is raised to 0.
    int64_t n = clip->m_Source->ReadAt(uint64_t(clip->m_SourcePosition), buffer, uint64_t(std::max(size, 0)));
    if (n < 0)
        return AVERROR(EIO);
    if (n == 0)
        return AVERROR_EOF;
    // Keeps the position and the answer within the request even if the source reports more.
    n = std::min<int64_t>(n, size);
    clip->m_SourcePosition += n;
    return int(n);
}

// FFmpeg's seek callback. It just works out and stores a new position; the source is asked for its
// size and not for data.
int64_t MediaClipSeek(void* opaque, int64_t offset, int whence)
{
    MediaClip* clip = static_cast<MediaClip*>(opaque);
    int64_t size = clip->m_Source->GetSize();
    // AVSEEK_FORCE is a flag that can be added to the whence values, so it is masked off before
    // the comparison.
    switch (whence & ~AVSEEK_FORCE)
    {
    // A question about the total size, which must leave the position alone. A negative size from
    // the source counts as unknown.
    case AVSEEK_SIZE:
        return size >= 0 ? size : AVERROR(ENOSYS);
    case SEEK_SET:
        break;
    case SEEK_CUR:
        offset += clip->m_SourcePosition;
        break;
    case SEEK_END:
        if (size < 0)
            return AVERROR(ENOSYS);
        offset += size;
        break;
    default:
        return AVERROR(EINVAL);
    }
    // Negative positions are refused before anything is stored, so a failed seek leaves the old
    // position. One past the end is accepted.
    if (offset < 0)
        return AVERROR(EINVAL);
    clip->m_SourcePosition = offset;
    return offset;
}

std::unique_ptr<MediaClip> MediaClip::OpenURL(const std::string& url, std::string* error)
{
    SilenceMediaLibraryLog();
    // The clip owns what is opened from here on, so a plain return of null releases it.
    std::unique_ptr<MediaClip> clip(new MediaClip());
    int result = avformat_open_input(&clip->m_Format, url.c_str(), nullptr, nullptr);
    if (result < 0)
    {
        SetError(error, "cannot open " + url + ": " + AVErrorText(result));
        return nullptr;
    }
    if (!clip->Probe(error))
        return nullptr;
    return clip;
}

std::unique_ptr<MediaClip> MediaClip::OpenSource(std::shared_ptr<MediaByteSource> source, std::string* error)
{
    SilenceMediaLibraryLog();
    std::unique_ptr<MediaClip> clip(new MediaClip());
    clip->m_Source = std::move(source);
    uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kIOBufferSize));
    // The 0 makes the context read-only. The callbacks keep the clip's raw address, which stays
    // valid because the clip lives on the heap and only its unique_ptr moves.
    clip->m_IO = avio_alloc_context(buffer, kIOBufferSize, 0, clip.get(), MediaClipRead, nullptr, MediaClipSeek);
    clip->m_Format = avformat_alloc_context();
    if (buffer == nullptr || clip->m_IO == nullptr || clip->m_Format == nullptr)
    {
        // Once the I/O context exists it holds the buffer and the destructor frees both; without
        // it the buffer has no other owner.
        if (clip->m_IO == nullptr)
            av_free(buffer);
        SetError(error, "out of memory");
        return nullptr;
    }
    clip->m_Format->pb = clip->m_IO;
    // Tells FFmpeg that the I/O context is the caller's, so closing the input leaves it for the
    // destructor to free.
    clip->m_Format->flags |= AVFMT_FLAG_CUSTOM_IO;
    int result = avformat_open_input(&clip->m_Format, nullptr, nullptr, nullptr);
    if (result < 0)
    {
        // avformat_open_input frees the context on failure; the I/O context stays ours.
        SetError(error, "cannot read the clip: " + AVErrorText(result));
        return nullptr;
    }
    if (!clip->Probe(error))
        return nullptr;
    return clip;
}

// The FFmpeg calls here accept null members, so a half-opened clip can be destroyed too. The input
// is closed before the I/O context it may still use.
MediaClip::~MediaClip()
{
    sws_freeContext(m_Sws);
    swr_free(&m_Swr);
    av_packet_free(&m_Packet);
    av_frame_free(&m_Frame);
    avcodec_free_context(&m_Codec);
    avformat_close_input(&m_Format);
    if (m_IO != nullptr)
    {
        // Freed through the context because FFmpeg may have replaced the buffer allocated in
        // OpenSource with another.
        av_freep(&m_IO->buffer);
        avio_context_free(&m_IO);
    }
}

// Adds one m_Tracks entry per stream, in stream order and including kinds that cannot be decoded.
// A stream index is therefore also a valid track index, which ReadVideoFrame relies on.
bool MediaClip::Probe(std::string* error)
{
    int result = avformat_find_stream_info(m_Format, nullptr);
    if (result < 0)
    {
        SetError(error, "cannot read the clip's streams: " + AVErrorText(result));
        return false;
    }
    // The container's duration is in microseconds: 2500000 gives 2.5 seconds. An unknown one
    // becomes 0.
    m_Duration = m_Format->duration > 0 ? double(m_Format->duration) / AV_TIME_BASE : 0;
    int64_t size = m_Source ? m_Source->GetSize() : (m_Format->pb != nullptr ? avio_size(m_Format->pb) : -1);
    for (unsigned i = 0; i < m_Format->nb_streams; i++)
    {
        AVStream* stream = m_Format->streams[i];
        const AVCodecParameters* par = stream->codecpar;
        MediaTrackInfo track;
        track.trackID = int32_t(i) + 1;
        track.streamIndex = int32_t(i);
        track.kind = par->codec_type == AVMEDIA_TYPE_VIDEO   ? MediaKind::kVideo
                     : par->codec_type == AVMEDIA_TYPE_AUDIO ? MediaKind::kAudio
                                                             : MediaKind::kOther;
        // Cover art is stored as a video stream with a single picture; it must not be offered as a
        // video track.
        if (track.kind == MediaKind::kVideo && (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0)
            track.kind = MediaKind::kOther;
        // A time base of 1/44100 gives 44100. One such as 1001/30000 has no whole number of ticks
        // per second, so 90000 stands in.
        track.naturalTimeScale = stream->time_base.num == 1 ? stream->time_base.den : 90000;
        track.duration = stream->duration > 0 ? Seconds(stream->duration, stream->time_base) : m_Duration;
        track.estimatedDataRate = double(par->bit_rate);
        // Without a stated bit rate the whole clip's average is used: 1000000 bytes over 10
        // seconds give 800000 bits per second. This counts the other tracks as well.
        if (track.estimatedDataRate <= 0 && size > 0 && m_Duration > 0)
            track.estimatedDataRate = double(size) * 8.0 / m_Duration;
        if (AVDictionaryEntry* language = av_dict_get(stream->metadata, "language", nullptr, 0))
        {
            // "und" is the standard code for an undetermined language, so it is treated like a
            // missing tag.
            if (std::strcmp(language->value, "und") != 0)
                track.languageCode = language->value;
        }
        if (track.kind == MediaKind::kVideo)
        {
            track.width = par->width;
            track.height = par->height;
            // The average rate is preferred; r_frame_rate is FFmpeg's guess from the timestamps
            // and serves when there is no average.
            AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
            track.nominalFrameRate = rate.den > 0 ? av_q2d(rate) : 0;
            const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(AVPixelFormat(par->format));
            track.hasAlpha = format != nullptr && (format->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
        }
        else if (track.kind == MediaKind::kAudio)
        {
            track.channels = par->ch_layout.nb_channels;
            track.sampleRate = par->sample_rate;
        }
        m_Tracks.push_back(track);
    }
    return true;
}

// Picks the track to decode. A clip has one decoder for its lifetime: once this has succeeded, a
// further call fails.
bool MediaClip::OpenDecoder(size_t track, std::string* error)
{
    if (m_Codec != nullptr || track >= m_Tracks.size() || m_Tracks[track].kind == MediaKind::kOther)
    {
        SetError(error, "no decodable track");
        return false;
    }
    AVStream* stream = m_Format->streams[m_Tracks[track].streamIndex];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr)
    {
        SetError(error, "no decoder for the track");
        return false;
    }
    // Checks the size the container declares before a decoder is set up. ReadVideoFrame checks
    // again, since decoded pictures can differ from it.
    if (m_Tracks[track].kind == MediaKind::kVideo &&
        (m_Tracks[track].width <= 0 || m_Tracks[track].height <= 0 ||
         int64_t(m_Tracks[track].width) * m_Tracks[track].height > kMaxClipPixels))
    {
        SetError(error, "bad picture size");
        return false;
    }
    m_Codec = avcodec_alloc_context3(codec);
    m_Frame = av_frame_alloc();
    m_Packet = av_packet_alloc();
    int result = m_Codec == nullptr || m_Frame == nullptr || m_Packet == nullptr
                     ? AVERROR(ENOMEM)
                     : avcodec_parameters_to_context(m_Codec, stream->codecpar);
    if (result >= 0)
    {
        // Gives the decoder the unit of the packet timestamps, which it needs to interpret them.
        m_Codec->pkt_timebase = stream->time_base;
        m_Codec->thread_count = 1;
        result = avcodec_open2(m_Codec, codec, nullptr);
    }
    if (result < 0)
    {
        SetError(error, "cannot open the decoder: " + AVErrorText(result));
        // Resets m_Codec to null, which the other methods read as "no decoder open".
        avcodec_free_context(&m_Codec);
        return false;
    }
    // Lets the demuxer drop packets of the other streams early. DecodeNext still compares the
    // stream index.
    for (unsigned i = 0; i < m_Format->nb_streams; i++)
        m_Format->streams[i]->discard = int(i) == m_Tracks[track].streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    m_Stream = m_Tracks[track].streamIndex;
    return true;
}

// Moves to a key frame at or before the time where the container allows it. The next frames read
// can therefore be earlier than asked for, and a caller wanting an exact time must read on until
// it is reached.
bool MediaClip::Seek(double seconds)
{
    if (m_Codec == nullptr)
        return false;
    AVStream* stream = m_Format->streams[m_Stream];
    // Converts to ticks of the stream: 2.5 seconds at 1/90000 is 225000. Negative times go to the
    // start.
    int64_t target = int64_t(std::max(seconds, 0.0) / av_q2d(stream->time_base));
    int result = av_seek_frame(m_Format, m_Stream, target, AVSEEK_FLAG_BACKWARD);
    // If the target cannot be reached, tries the start of the stream, accepting any frame there.
    if (result < 0)
        result = av_seek_frame(m_Format, m_Stream, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
    // Drops frames and references from the old position. It also takes the decoder out of
    // draining, so a clip read to its end can be decoded again; m_InputEnded has to be reset along
    // with it.
    avcodec_flush_buffers(m_Codec);
    m_InputEnded = false;
    if (result < 0)
    {
        m_LastError = "cannot seek: " + AVErrorText(result);
        return false;
    }
    return true;
}

// Leaves the next decoded frame in m_Frame. At the end of the stream it returns false with
// m_LastError cleared, while a decoder error returns false with a text.
bool MediaClip::DecodeNext()
{
    if (m_Codec == nullptr)
        return false;
    for (;;)
    {
        // Output is asked for before input: one packet can give several frames, and a decoder with
        // frames waiting may refuse more packets.
        int result = avcodec_receive_frame(m_Codec, m_Frame);
        if (result >= 0)
            return true;
        if (result == AVERROR_EOF)
        {
            m_LastError.clear();
            return false;
        }
        if (result != AVERROR(EAGAIN))
        {
            m_LastError = "decoding failed: " + AVErrorText(result);
            return false;
        }
        // The decoder wants input but there is none left, so this counts as the end instead of
        // another read.
        if (m_InputEnded)
        {
            m_LastError.clear();
            return false;
        }
        result = av_read_frame(m_Format, m_Packet);
        if (result < 0)
        {
            if (result != AVERROR_EOF)
                m_LastError = "reading failed: " + AVErrorText(result);
            m_InputEnded = true;
            // A null packet starts draining. The loop goes on so that frames the decoder held back
            // for reordering still come out before EOF.
            avcodec_send_packet(m_Codec, nullptr);
            continue;
        }
        if (m_Packet->stream_index == m_Stream)
        {
            result = avcodec_send_packet(m_Codec, m_Packet);
            // A damaged packet is skipped; the decoder goes on with the next one.
            (void)result;
        }
        // av_read_frame hands over a new reference each time, so packets of other streams must be
        // released as well.
        av_packet_unref(m_Packet);
    }
}

bool MediaClip::ReadVideoFrame(MediaVideoFrame& frame)
{
    if (m_Codec == nullptr || m_Codec->codec_type != AVMEDIA_TYPE_VIDEO || !DecodeNext())
        return false;
    int width = m_Frame->width, height = m_Frame->height;
    if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxClipPixels)
    {
        m_LastError = "bad picture size";
        return false;
    }
    // Reuses the converter while size and format stay the same and replaces it when they change.
    // Source and target sizes are equal, so the cheap SWS_POINT costs no scaling quality.
    m_Sws = sws_getCachedContext(m_Sws, width, height, AVPixelFormat(m_Frame->format), width, height,
                                 AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    if (m_Sws == nullptr)
    {
        m_LastError = "cannot convert the picture";
        return false;
    }
    frame.width = width;
    frame.height = height;
    // Rows are packed without padding: 64 x 48 takes 12288 bytes in rows of 256. A caller that
    // passes the same frame again saves the allocation.
    frame.bgra.resize(size_t(width) * size_t(height) * 4);
    uint8_t* planes[4] = {frame.bgra.data(), nullptr, nullptr, nullptr};
    int strides[4] = {width * 4, 0, 0, 0};
    sws_scale(m_Sws, m_Frame->data, m_Frame->linesize, 0, height, planes, strides);
    AVStream* stream = m_Format->streams[m_Stream];
    frame.time = Seconds(m_Frame->best_effort_timestamp, stream->time_base);
    double rate = m_Tracks[size_t(m_Stream)].nominalFrameRate;
    // Falls back to the nominal rate when the frame carries no duration: 10 frames per second give
    // 0.1. With neither, the duration is 0.
    frame.duration = m_Frame->pkt_duration > 0 ? Seconds(m_Frame->pkt_duration, stream->time_base) : (rate > 0 ? 1.0 / rate : 0);
    return true;
}

bool MediaClip::ReadAudio(MediaAudioChunk& chunk)
{
    if (m_Codec == nullptr || m_Codec->codec_type != AVMEDIA_TYPE_AUDIO || !DecodeNext())
        return false;
    int channels = m_Frame->ch_layout.nb_channels;
    // The upper bound on channels limits the sample buffer and plane list built from it. A frame
    // of 0 samples passes and gives an empty chunk.
    if (channels <= 0 || channels > 64 || m_Frame->sample_rate <= 0 || m_Frame->nb_samples < 0)
    {
        m_LastError = "bad audio format";
        return false;
    }
    // The converter follows the decoded format; a stream that changes it mid-way gets a new one.
    if (m_Swr != nullptr && (channels != m_SwrChannels || m_Frame->sample_rate != m_SwrRate || m_Frame->format != m_SwrFormat))
        swr_free(&m_Swr);
    if (m_Swr == nullptr)
    {
        m_SwrChannels = channels;
        m_SwrRate = m_Frame->sample_rate;
        m_SwrFormat = m_Frame->format;
        // Layout and rate are the same on both sides, so only the sample format changes and the
        // output has as many samples as the input.
        int result = swr_alloc_set_opts2(&m_Swr, &m_Frame->ch_layout, AV_SAMPLE_FMT_FLTP, m_Frame->sample_rate,
                                         &m_Frame->ch_layout, AVSampleFormat(m_Frame->format), m_Frame->sample_rate, 0,
                                         nullptr);
        if (result < 0 || swr_init(m_Swr) < 0)
        {
            // Back to null, so the next call builds a new converter instead of using one that
            // failed to start.
            swr_free(&m_Swr);
            m_LastError = "cannot convert the samples";
            return false;
        }
    }
    int frames = m_Frame->nb_samples;
    chunk.channels = channels;
    chunk.sampleRate = m_Frame->sample_rate;
    // Channels lie one after another: 1024 frames of stereo make 2048 floats, with the second
    // channel at index 1024. Samples the converter does not write stay silent.
    chunk.planar.assign(size_t(frames) * size_t(channels), 0.0f);
    std::vector<uint8_t*> planes(static_cast<size_t>(channels));
    for (int c = 0; c < channels; c++)
        planes[size_t(c)] = reinterpret_cast<uint8_t*>(chunk.planar.data() + size_t(c) * size_t(frames));
    // extended_data lists the planes of all channels, whereas data has room for 8 pointers, too
    // few for planar audio with more channels.
    int converted = swr_convert(m_Swr, planes.data(), frames, const_cast<const uint8_t**>(m_Frame->extended_data), frames);
    if (converted < 0)
    {
        m_LastError = "cannot convert the samples";
        return false;
    }
    chunk.frames = frames;
    chunk.time = Seconds(m_Frame->best_effort_timestamp, m_Format->streams[m_Stream]->time_base);
    return true;
}
