#pragma once
// System.IO: the text writer that console output goes through, and the byte streams native
// loaders read from (a stream over managed memory among them).
#include "cilnat/Class.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/Markers.h"
#include "cilnat/System/String.h"

namespace System::Text
{
class Encoding;
}

namespace System::IO
{
// A writer of text. Derived writers override Write(char) and usually Write(string); every
// other write reaches one of the two as text.
class TextWriter : public Object
{
    CIL_CLASS(TextWriter, Object)
public:
    CIL_ABSTRACT_METHOD(public, cilnat::Ref<Text::Encoding>, get_Encoding, ());
    // Does nothing: a writer that keeps characters overrides it.
    CIL_VIRTUAL_METHOD(public, void, Write, (char16_t value)) { (void)value; }
    // Each character through Write(char); null writes nothing.
    CIL_VIRTUAL_METHOD(public, void, Write, (cilnat::Ref<String> value));
    CIL_VIRTUAL_METHOD(public, void, Write, (int32_t value));
    CIL_VIRTUAL_METHOD(public, void, WriteLine, ());
    CIL_VIRTUAL_METHOD(public, void, WriteLine, (cilnat::Ref<String> value));
    CIL_VIRTUAL_METHOD(public, void, Flush, ()) {}
    CIL_PROPERTY(Encoding, get_Encoding, );

protected:
    TextWriter() {}
};

enum class SeekOrigin : int32_t
{
    Begin = 0,
    Current = 1,
    End = 2,
};

// A sequence of bytes with a position. Streams that cannot read, write or seek say so and
// raise NotSupportedException from those members. Close (and Dispose, which calls it) lets
// go of what the stream holds; closing twice does nothing.
class Stream : public Object, public IDisposable
{
    CIL_CLASS(Stream, Object, IDisposable)
public:
    CIL_ABSTRACT_METHOD(public, bool, get_CanRead, ());
    CIL_ABSTRACT_METHOD(public, bool, get_CanSeek, ());
    CIL_ABSTRACT_METHOD(public, bool, get_CanWrite, ());
    CIL_ABSTRACT_METHOD(public, int64_t, get_Length, ());
    CIL_ABSTRACT_METHOD(public, int64_t, get_Position, ());
    CIL_ABSTRACT_METHOD(public, void, set_Position, (int64_t value));
    // Up to count bytes into buffer from offset; the number read, 0 at the end.
    CIL_ABSTRACT_METHOD(public, int32_t, Read, (cilnat::Ref<cilnat::Array<uint8_t>> buffer, int32_t offset, int32_t count));
    CIL_ABSTRACT_METHOD(public, void, Write, (cilnat::Ref<cilnat::Array<uint8_t>> buffer, int32_t offset, int32_t count));
    // The new position.
    CIL_ABSTRACT_METHOD(public, int64_t, Seek, (int64_t offset, SeekOrigin origin));
    // Cuts or extends (with zero bytes) the stream to value bytes.
    CIL_ABSTRACT_METHOD(public, void, SetLength, (int64_t value));
    CIL_VIRTUAL_METHOD(public, void, Flush, ()) {}
    CIL_VIRTUAL_METHOD(public, void, Close, ()) {}
    CIL_OVERRIDE_METHOD(public, void, Dispose, ()) { Close(); }
    CIL_PROPERTY(CanRead, get_CanRead, );
    CIL_PROPERTY(CanSeek, get_CanSeek, );
    CIL_PROPERTY(CanWrite, get_CanWrite, );
    CIL_PROPERTY(Length, get_Length, );
    CIL_PROPERTY(Position, get_Position, set_Position);

protected:
    Stream() {}
    // The checks every Read and Write of the class library makes of its buffer arguments.
    static void CheckBufferArguments(cilnat::Ref<cilnat::Array<uint8_t>> buffer, int32_t offset, int32_t count);
    // The position a Seek asks for: ArgumentException for an unknown origin, IOException for
    // one before the start.
    int64_t SeekTarget(int64_t offset, SeekOrigin origin);
};

// A stream over a growable managed byte array.
class MemoryStream : public Stream
{
    CIL_CLASS(MemoryStream, Stream)
public:
    MemoryStream() {}
    // Over a copy of the bytes; it can grow.
    static cilnat::Ref<MemoryStream> New(cilnat::Ref<cilnat::Array<uint8_t>> bytes = nullptr);

    CIL_OVERRIDE_METHOD(public, bool, get_CanRead, ()) { return true; }
    CIL_OVERRIDE_METHOD(public, bool, get_CanSeek, ()) { return true; }
    CIL_OVERRIDE_METHOD(public, bool, get_CanWrite, ()) { return true; }
    CIL_OVERRIDE_METHOD(public, int64_t, get_Length, ()) { return _length; }
    CIL_OVERRIDE_METHOD(public, int64_t, get_Position, ()) { return _position; }
    CIL_OVERRIDE_METHOD(public, void, set_Position, (int64_t value));
    CIL_OVERRIDE_METHOD(public, int32_t, Read, (cilnat::Ref<cilnat::Array<uint8_t>> buffer, int32_t offset, int32_t count));
    CIL_OVERRIDE_METHOD(public, void, Write, (cilnat::Ref<cilnat::Array<uint8_t>> buffer, int32_t offset, int32_t count));
    CIL_OVERRIDE_METHOD(public, int64_t, Seek, (int64_t offset, SeekOrigin origin));
    CIL_OVERRIDE_METHOD(public, void, SetLength, (int64_t value));
    // The bytes written, as a new array.
    CIL_METHOD(public, cilnat::Ref<cilnat::Array<uint8_t>>, ToArray, ());

private:
    CIL_FIELD(private, cilnat::Ref<cilnat::Array<uint8_t>>, _buffer);
    CIL_FIELD(private, int32_t, _position);
    CIL_FIELD(private, int32_t, _length);
};
} // namespace System::IO
