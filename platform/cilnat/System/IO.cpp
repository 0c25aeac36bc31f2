// The text writer's derived writes and the memory stream.
#include "cilnat/System/IO.h"

#include <cstring>
#include <string>

#include "cilnat/System/Exception.h"

namespace System::IO
{
using cilnat::Ref;

// Sends the text one character at a time to the virtual Write(char16_t), so a derived writer that
// overrides only that one still receives strings, numbers and line ends.
void TextWriter::Write(Ref<String> value)
{
    if (value.Get() == nullptr)
        return;
    for (int32_t i = 0; i < value->Length(); ++i)
        Write(value->Chars()[i]);
}

void TextWriter::Write(int32_t value) { Write(String::New(std::to_string(value))); }

void TextWriter::WriteLine() { Write(String::New("\n")); }

// Null still ends the line, since Write(value) writes nothing for it.
void TextWriter::WriteLine(Ref<String> value)
{
    Write(value);
    WriteLine();
}

void Stream::CheckBufferArguments(Ref<cilnat::Array<uint8_t>> buffer, int32_t offset, int32_t count)
{
    if (buffer.Get() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "buffer");
    if (offset < 0)
        cilnat::RaiseArgument<ArgumentOutOfRangeException>("Non-negative number required.", "offset");
    if (count < 0)
        cilnat::RaiseArgument<ArgumentOutOfRangeException>("Non-negative number required.", "count");
    // Subtracting avoids the overflow that offset + count could have, and cannot overflow itself
    // once offset is known not to be negative. With length 10, offset 8 and count 3, 2 < 3 raises;
    // offset 10 with count 0 passes.
    if (buffer->Length() - offset < count)
        cilnat::RaiseNew<ArgumentException>(
            "Offset and length were out of bounds for the array or count is greater than the number of elements from "
            "index to the end of the source collection.");
}

int64_t Stream::SeekTarget(int64_t offset, SeekOrigin origin)
{
    int64_t base = 0;
    switch (origin)
    {
    case SeekOrigin::Begin:
        base = 0;
        break;
    case SeekOrigin::Current:
        base = get_Position();
        break;
    case SeekOrigin::End:
        base = get_Length();
        break;
    default:
        cilnat::RaiseNew<ArgumentException>("Invalid seek origin.");
    }
    // The first test runs before any addition, so base + offset cannot overflow. With length 100,
    // End and -10 give 90, while End and -101 give -1 and raise.
    if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0)
        cilnat::RaiseNew<IOException>("An attempt was made to move the position before the beginning of the stream.");
    return base + offset;
}

Ref<MemoryStream> MemoryStream::New(Ref<cilnat::Array<uint8_t>> bytes)
{
    Ref<MemoryStream> stream = cilnat::NewObject<MemoryStream>();
    const int32_t length = bytes.Get() != nullptr ? bytes->Length() : 0;
    stream->_buffer = cilnat::Array<uint8_t>::New(length);
    if (length > 0)
        std::memcpy(stream->_buffer->Data(), bytes->Data(), size_t(length));
    stream->_length = length;
    return stream;
}

// A position beyond the length is allowed: Read then gives 0, and Write fills the gap.
void MemoryStream::set_Position(int64_t value)
{
    if (value < 0 || value > INT32_MAX)
        cilnat::RaiseArgument<ArgumentOutOfRangeException>("Non-negative number required.", "value");
    _position = int32_t(value);
}

int32_t MemoryStream::Read(Ref<cilnat::Array<uint8_t>> buffer, int32_t offset, int32_t count)
{
    CheckBufferArguments(buffer, offset, count);
    // Negative when the position lies past the end, which counts as nothing to read. With length
    // 10 and position 8, a count of 5 gives 2 bytes and the next call gives 0.
    const int32_t available = _length - _position;
    const int32_t n = available <= 0 ? 0 : (count < available ? count : available);
    if (n > 0)
        std::memcpy(buffer->Data() + offset, _buffer->Data() + _position, size_t(n));
    _position += n;
    return n;
}

void MemoryStream::Write(Ref<cilnat::Array<uint8_t>> buffer, int32_t offset, int32_t count)
{
    CheckBufferArguments(buffer, offset, count);
    // Added in 64 bits, because position plus count can exceed int32_t.
    const int64_t end = int64_t(_position) + count;
    if (end > INT32_MAX)
        cilnat::RaiseNew<IOException>("Stream was too long.");
    const int32_t capacity = _buffer.Get() != nullptr ? _buffer->Length() : 0;
    if (end > capacity)
    {
        // Doubling keeps many small writes from copying the buffer each time. Capacity 100 grows
        // to 256 and 256 grows to 512, but a write ending at 1000 takes 1000. The cap below still
        // leaves room, since end is at most INT32_MAX.
        int64_t grown = capacity < 256 ? 256 : int64_t(capacity) * 2;
        if (grown < end)
            grown = end;
        if (grown > INT32_MAX)
            grown = INT32_MAX;
        Ref<cilnat::Array<uint8_t>> larger = cilnat::Array<uint8_t>::New(int32_t(grown));
        if (_length > 0)
            std::memcpy(larger->Data(), _buffer->Data(), size_t(_length));
        _buffer = larger;
    }
    // Writing past the end leaves the gap zeroed: bytes a SetLength cut off stay in the buffer.
    if (_position > _length)
        std::memset(_buffer->Data() + _length, 0, size_t(_position - _length));
    std::memcpy(_buffer->Data() + _position, buffer->Data() + offset, size_t(count));
    _position = int32_t(end);
    if (_position > _length)
        _length = _position;
}

int64_t MemoryStream::Seek(int64_t offset, SeekOrigin origin)
{
    const int64_t target = SeekTarget(offset, origin);
    // SeekTarget has already refused negative targets; this adds the upper limit that makes the
    // cast valid. A refused seek leaves the position unchanged.
    if (target > INT32_MAX)
        cilnat::RaiseArgument<ArgumentOutOfRangeException>("Stream length must be non-negative and less than 2^31 - 1 - origin.",
                                                           "offset");
    _position = int32_t(target);
    return target;
}

// Shortening keeps the buffer and only lowers _length; growing past the capacity allocates exactly
// the new length.
void MemoryStream::SetLength(int64_t value)
{
    if (value < 0 || value > INT32_MAX)
        cilnat::RaiseArgument<ArgumentOutOfRangeException>("Stream length must be non-negative and less than 2^31 - 1 - origin.",
                                                           "value");
    const int32_t length = int32_t(value);
    const int32_t capacity = _buffer.Get() != nullptr ? _buffer->Length() : 0;
    if (length > capacity)
    {
        Ref<cilnat::Array<uint8_t>> larger = cilnat::Array<uint8_t>::New(length);
        if (_length > 0)
            std::memcpy(larger->Data(), _buffer->Data(), size_t(_length));
        _buffer = larger;
    }
    else if (length > _length)
        std::memset(_buffer->Data() + _length, 0, size_t(length - _length));   // bytes cut earlier read as zero again
    _length = length;
    // After a cut from 10 to 4, a position of 8 moves back to 4.
    if (_position > _length)
        _position = _length;
}

Ref<cilnat::Array<uint8_t>> MemoryStream::ToArray()
{
    // Sized by _length, not by the buffer's capacity, so spare room is left out. The position
    // plays no part and stays where it is.
    Ref<cilnat::Array<uint8_t>> copy = cilnat::Array<uint8_t>::New(_length);
    if (_length > 0)
        std::memcpy(copy->Data(), _buffer->Data(), size_t(_length));
    return copy;
}
} // namespace System::IO
