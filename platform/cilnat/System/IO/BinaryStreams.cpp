/*
 * Turns numbers, characters and texts into bytes on a stream and back again, with one writer and
 * one reader that mirror each other's formats. Fixed-size values pass through a small scratch
 * array kept by each object: the writer fills it and sends it in one call, while the reader fills
 * it completely before decoding. Because that array is shared by the calls on an object, its
 * contents last only until the next one. Texts take a path of their own, with the byte count in
 * front, and the reader collects them in a fresh array.
 */
#include "cilnat/System/IO/BinaryStreams.h"

#include <algorithm>
#include <cstring>

#include "cilnat/System/Exception.h"

namespace System::IO
{
using cilnat::Ref;
using Bytes = cilnat::Array<uint8_t>;

namespace
{
constexpr const char* kEndOfStream = "Unable to read beyond the end of the stream.";
constexpr const char* kBad7BitInt = "Too many bytes in what should have been a 7 bit encoded Int32.";

// UTF-8 of one UTF-16 unit; a surrogate alone has no character and becomes U+FFFD.
int32_t EncodeUnit(char16_t c, uint8_t* out)
{
    // The substitute U+FFFD then takes the three-byte branch and comes out as EF BF BD. One unit
    // gives at most three bytes, which is the room callers must leave at out.
    uint32_t u = (c >= 0xD800 && c <= 0xDFFF) ? 0xFFFDu : uint32_t(c);
    if (u < 0x80)
    {
        out[0] = uint8_t(u);
        return 1;
    }
    if (u < 0x800)
    {
        out[0] = uint8_t(0xC0 | (u >> 6));
        out[1] = uint8_t(0x80 | (u & 0x3F));
        return 2;
    }
    out[0] = uint8_t(0xE0 | (u >> 12));
    out[1] = uint8_t(0x80 | ((u >> 6) & 0x3F));
    out[2] = uint8_t(0x80 | (u & 0x3F));
    return 3;
}
} // namespace

BinaryWriter::BinaryWriter(Ref<Stream> output)
{
    if (output.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "output");
    OutStream = output;
    // Sixteen bytes hold the largest fixed-size value (8) and one encoded character (3). Only the
    // text overload can need more, and it replaces the array itself.
    _buffer = Bytes::New(16);
}

void BinaryWriter::Close()
{
    // The protected constructor assigns no stream, so a derived object may get here without one.
    if (OutStream.Get() != nullptr)
        OutStream->Close();
}

void BinaryWriter::WriteByte(uint8_t value)
{
    (*_buffer)[0] = value;
    OutStream->Write(_buffer, 0, 1);
}

// Shifting, rather than copying memory, keeps the byte order independent of the processor: 0x1234
// with size 2 gives 34 12. The size must stay within the 8 bytes of value.
void BinaryWriter::WriteLittleEndian(uint64_t value, int32_t size)
{
    uint8_t* data = _buffer->begin();
    for (int32_t i = 0; i < size; ++i)
        data[i] = uint8_t(value >> (8 * i));
    OutStream->Write(_buffer, 0, size);
}

void BinaryWriter::Write(float value)
{
    uint32_t bits;
    // Copies the bit pattern without converting the number, so 1.0f is sent as 0x3F800000, in the
    // order 00 00 80 3F.
    std::memcpy(&bits, &value, 4);
    WriteLittleEndian(bits, 4);
}

void BinaryWriter::Write(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    WriteLittleEndian(bits, 8);
}

// Each call encodes one unit by itself, so the two halves of a surrogate pair sent in separate
// calls become two U+FFFD. The text overload joins such pairs.
void BinaryWriter::Write(char16_t value)
{
    const int32_t n = EncodeUnit(value, _buffer->begin());
    OutStream->Write(_buffer, 0, n);
}

void BinaryWriter::Write(Ref<String> value)
{
    if (value.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "value");
    // Encoded into the writer's own buffer after room for the count (three bytes per unit at
    // most), then count and text go out in one write: no allocation once the buffer fits.
    constexpr int32_t kCountRoom = 5;
    const std::u16string_view units = value->View();
    // Computed in 64 bits so that tripling a long text's length cannot wrap. Three bytes per unit
    // also covers pairs, since two units then take four bytes and six are reserved.
    const int64_t needed = kCountRoom + int64_t(units.size()) * 3;
    // At least doubling keeps repeated growth rare: four units need 17 bytes, so a 16-byte array
    // is replaced by one of 32.
    if (needed > _buffer->Length())
        _buffer = Bytes::New(int32_t(std::max<int64_t>(needed, 2 * int64_t(_buffer->Length()))));
    uint8_t* out = _buffer->begin() + kCountRoom;
    int32_t n = 0;
    for (size_t i = 0; i < units.size(); ++i)
    {
        const char16_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
        {
            // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600, written as F0 9F 98 80.
            const uint32_t code = 0x10000u + ((uint32_t(c) - 0xD800u) << 10) + (uint32_t(units[i + 1]) - 0xDC00u);
            out[n++] = uint8_t(0xF0 | (code >> 18));
            out[n++] = uint8_t(0x80 | ((code >> 12) & 0x3F));
            out[n++] = uint8_t(0x80 | ((code >> 6) & 0x3F));
            out[n++] = uint8_t(0x80 | (code & 0x3F));
            // The low half is already encoded, so the loop must step over it as well.
            ++i;
            continue;
        }
        n += EncodeUnit(c, out + n);
    }
    uint8_t count[kCountRoom];
    int32_t countBytes = 0;
    // Seven bits go out at a time, lowest first, with the top bit set while more follow: 300
    // becomes AC 02.
    for (uint32_t v = uint32_t(n);; v >>= 7)
    {
        count[countBytes++] = uint8_t(v >= 0x80 ? (v | 0x80) : v);
        if (v < 0x80)
            break;
    }
    // The count is placed right against the text, which starts at offset 5. With a two-byte count
    // the write starts at offset 3, leaving no gap.
    const int32_t start = kCountRoom - countBytes;
    std::memcpy(_buffer->begin() + start, count, size_t(countBytes));
    OutStream->Write(_buffer, start, countBytes + n);
}

void BinaryWriter::Write(Ref<Bytes> buffer)
{
    if (buffer.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "buffer");
    OutStream->Write(buffer, 0, buffer->Length());
}

void BinaryWriter::Write(Ref<Bytes> buffer, int32_t index, int32_t count) { OutStream->Write(buffer, index, count); }

void BinaryWriter::WriteDecimal(int32_t lo, int32_t mid, int32_t hi, int32_t flags)
{
    const int32_t words[4] = {lo, mid, hi, flags};
    for (int32_t w : words)
        Write(w);
}

void BinaryWriter::Write7BitEncodedInt(int32_t value)
{
    // Going unsigned makes the shifts bring in zeros, so the loop ends for negative values too: -1
    // takes five bytes, FF FF FF FF 0F.
    uint32_t v = uint32_t(value);
    while (v >= 0x80)
    {
        WriteByte(uint8_t(v | 0x80));
        v >>= 7;
    }
    WriteByte(uint8_t(v));
}

BinaryReader::BinaryReader(Ref<Stream> input)
{
    if (input.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "input");
    m_stream = input;
    m_buffer = Bytes::New(16);
}

void BinaryReader::Close()
{
    if (m_stream.Get() != nullptr)
        m_stream->Close();
}

// A stream may deliver fewer bytes than asked, so this keeps reading until count have arrived, and
// a read of zero means the end. Bytes taken before the exception stay consumed. The count must fit
// the 16-byte array.
void BinaryReader::FillBuffer(int32_t count)
{
    int32_t done = 0;
    while (done < count)
    {
        const int32_t n = m_stream->Read(m_buffer, done, count - done);
        if (n == 0)
            cilnat::RaiseNew<EndOfStreamException>(kEndOfStream);
        done += n;
    }
}

uint8_t BinaryReader::ReadByte()
{
    FillBuffer(1);
    return (*m_buffer)[0];
}

uint64_t BinaryReader::ReadLittleEndian(int32_t size)
{
    FillBuffer(size);
    const uint8_t* data = m_buffer->begin();
    uint64_t value = 0;
    // The widening must come before the shift, which reaches 56 bits for the eighth byte. Signed
    // readers narrow the result, so FF FF read as 16 bits becomes -1.
    for (int32_t i = 0; i < size; ++i)
        value |= uint64_t(data[i]) << (8 * i);
    return value;
}

float BinaryReader::ReadSingle()
{
    const uint32_t bits = uint32_t(ReadLittleEndian(4));
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

double BinaryReader::ReadDouble()
{
    const uint64_t bits = ReadLittleEndian(8);
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
}

char16_t BinaryReader::ReadChar()
{
    const uint8_t lead = ReadByte();
    if (lead < 0x80)
        return char16_t(lead);
    int32_t more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (more < 0)
        return u'\uFFFD';
    // The mask keeps the lead byte's payload: five bits with one byte to follow, four with two,
    // three with three. E2 82 AC starts from 2 and builds up to 0x20AC.
    uint32_t code = lead & (0x3F >> more);
    for (int32_t i = 0; i < more; ++i)
    {
        const uint8_t b = ReadByte();
        if ((b & 0xC0) != 0x80)
            return u'\uFFFD';
        code = (code << 6) | (b & 0x3F);
    }
    // Checked after the whole sequence is read, so a four-byte character is consumed entirely even
    // though it cannot fit in one unit.
    if (code > 0xFFFF || (code >= 0xD800 && code <= 0xDFFF))
        return u'\uFFFD';
    return char16_t(code);
}

int32_t BinaryReader::Read7BitEncodedInt()
{
    uint32_t value = 0;
    // Shifts run 0, 7, 14, 21, 28, so a fifth byte that still has its top bit set leads to the
    // exception. AC 02 gives 44 + (2 << 7) = 300.
    for (int32_t shift = 0; shift < 35; shift += 7)
    {
        const uint8_t b = ReadByte();
        value |= uint32_t(b & 0x7F) << shift;
        if ((b & 0x80) == 0)
            return int32_t(value);
    }
    cilnat::RaiseNew<FormatException>(kBad7BitInt);
}

Ref<String> BinaryReader::ReadString()
{
    const int32_t length = Read7BitEncodedInt();
    if (length < 0)
        cilnat::RaiseFormat<IOException>("Invalid string length %d.", length);
    if (length == 0)
        return String::Empty();
    // Without this test a corrupt count could demand an array of up to 2 GB. Other streams find a
    // short text only in the loop below.
    if (m_stream->get_CanSeek() && m_stream->get_Length() - m_stream->get_Position() < length)
        cilnat::RaiseNew<EndOfStreamException>(kEndOfStream);
    Ref<Bytes> bytes = Bytes::New(length);
    int32_t done = 0;
    while (done < length)
    {
        const int32_t n = m_stream->Read(bytes, done, length - done);
        if (n == 0)
            cilnat::RaiseNew<EndOfStreamException>(kEndOfStream);
        done += n;
    }
    return String::New(std::string_view(reinterpret_cast<const char*>(bytes->begin()), size_t(length)));
}

Ref<Bytes> BinaryReader::ReadBytes(int32_t count)
{
    if (count < 0)
        cilnat::RaiseArgument<ArgumentOutOfRangeException>("Non-negative number required.", "count");
    // Trims the request to what remains, so asking for 100 with 6 bytes left allocates 6. The
    // inner maximum turns a position beyond the end into zero.
    if (m_stream->get_CanSeek())
        count = int32_t(std::min<int64_t>(count, std::max<int64_t>(0, m_stream->get_Length() - m_stream->get_Position())));
    Ref<Bytes> bytes = Bytes::New(count);
    int32_t done = 0;
    while (done < count)
    {
        const int32_t n = m_stream->Read(bytes, done, count - done);
        if (n == 0)
            break;
        done += n;
    }
    if (done == count)
        return bytes;
    // The array's length is the only sign of how much was read, so a short read must return an
    // array of exactly that size.
    Ref<Bytes> shorter = Bytes::New(done);
    std::memcpy(shorter->begin(), bytes->begin(), size_t(done));
    return shorter;
}

// The caller provides room for four words, filled in the order WriteDecimal sends them.
void BinaryReader::ReadDecimal(int32_t* words)
{
    for (int32_t i = 0; i < 4; ++i)
        words[i] = ReadInt32();
}
} // namespace System::IO
