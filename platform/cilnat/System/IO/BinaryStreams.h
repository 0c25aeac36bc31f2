#pragma once
// System.IO.BinaryWriter and BinaryReader over a stream: little-endian numbers, texts as a
// 7-bit-encoded UTF-8 byte count and the UTF-8 bytes, a char as its UTF-8 bytes, a decimal
// as four 32-bit words (low, middle, high, flags). Closing closes the stream.
#include "cilnat/Class.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/IO.h"
#include "cilnat/System/String.h"

namespace System::IO
{
class BinaryWriter : public Object, public IDisposable
{
    CIL_CLASS(BinaryWriter, Object, IDisposable)
public:
    CIL_CONSTRUCTOR(public, explicit BinaryWriter, (cilnat::Ref<Stream> output));

    CIL_METHOD(public, cilnat::Ref<Stream>, get_BaseStream, ()) { return OutStream; }
    CIL_METHOD(public, int64_t, Seek, (int32_t offset, SeekOrigin origin)) { return OutStream->Seek(offset, origin); }
    CIL_METHOD(public, void, Flush, ()) { OutStream->Flush(); }
    CIL_METHOD(public, void, Close, ());
    CIL_OVERRIDE_METHOD(public, void, Dispose, ()) { Close(); }

    CIL_METHOD(public, void, Write, (bool value)) { WriteByte(value ? 1 : 0); }
    CIL_METHOD(public, void, Write, (uint8_t value)) { WriteByte(value); }
    CIL_METHOD(public, void, Write, (int8_t value)) { WriteByte(uint8_t(value)); }
    CIL_METHOD(public, void, Write, (int16_t value)) { WriteLittleEndian(uint16_t(value), 2); }
    CIL_METHOD(public, void, Write, (uint16_t value)) { WriteLittleEndian(value, 2); }
    CIL_METHOD(public, void, Write, (int32_t value)) { WriteLittleEndian(uint32_t(value), 4); }
    CIL_METHOD(public, void, Write, (uint32_t value)) { WriteLittleEndian(value, 4); }
    CIL_METHOD(public, void, Write, (int64_t value)) { WriteLittleEndian(uint64_t(value), 8); }
    CIL_METHOD(public, void, Write, (uint64_t value)) { WriteLittleEndian(value, 8); }
    CIL_METHOD(public, void, Write, (float value));
    CIL_METHOD(public, void, Write, (double value));
    // The character's UTF-8 bytes; a lone surrogate is written as U+FFFD.
    CIL_METHOD(public, void, Write, (char16_t value));
    // ArgumentNullException for null.
    CIL_METHOD(public, void, Write, (cilnat::Ref<String> value));
    // The bytes alone, no count; ArgumentNullException for null.
    CIL_METHOD(public, void, Write, (cilnat::Ref<cilnat::Array<uint8_t>> buffer));
    CIL_METHOD(public, void, Write, (cilnat::Ref<cilnat::Array<uint8_t>> buffer, int32_t index, int32_t count));
    // A decimal's four words: low, middle and high 32 bits of its integer, then the flags.
    CIL_METHOD(public, void, WriteDecimal, (int32_t lo, int32_t mid, int32_t hi, int32_t flags));
    CIL_METHOD(public, void, Write7BitEncodedInt, (int32_t value));

protected:
    BinaryWriter() {}
    CIL_FIELD(protected, cilnat::Ref<Stream>, OutStream);

private:
    void WriteByte(uint8_t value);
    void WriteLittleEndian(uint64_t value, int32_t size);
    CIL_FIELD(private, cilnat::Ref<cilnat::Array<uint8_t>>, _buffer);
};

class BinaryReader : public Object, public IDisposable
{
    CIL_CLASS(BinaryReader, Object, IDisposable)
public:
    CIL_CONSTRUCTOR(public, explicit BinaryReader, (cilnat::Ref<Stream> input));

    CIL_METHOD(public, cilnat::Ref<Stream>, get_BaseStream, ()) { return m_stream; }
    CIL_METHOD(public, void, Close, ());
    CIL_OVERRIDE_METHOD(public, void, Dispose, ()) { Close(); }

    // Every read raises EndOfStreamException when the stream ends inside the value.
    CIL_METHOD(public, bool, ReadBoolean, ()) { return ReadByte() != 0; }
    CIL_METHOD(public, uint8_t, ReadByte, ());
    CIL_METHOD(public, int8_t, ReadSByte, ()) { return int8_t(ReadByte()); }
    CIL_METHOD(public, int16_t, ReadInt16, ()) { return int16_t(ReadLittleEndian(2)); }
    CIL_METHOD(public, uint16_t, ReadUInt16, ()) { return uint16_t(ReadLittleEndian(2)); }
    CIL_METHOD(public, int32_t, ReadInt32, ()) { return int32_t(ReadLittleEndian(4)); }
    CIL_METHOD(public, uint32_t, ReadUInt32, ()) { return uint32_t(ReadLittleEndian(4)); }
    CIL_METHOD(public, int64_t, ReadInt64, ()) { return int64_t(ReadLittleEndian(8)); }
    CIL_METHOD(public, uint64_t, ReadUInt64, ()) { return ReadLittleEndian(8); }
    CIL_METHOD(public, float, ReadSingle, ());
    CIL_METHOD(public, double, ReadDouble, ());
    // One UTF-8 character; a malformed sequence or one beyond U+FFFF reads as U+FFFD.
    CIL_METHOD(public, char16_t, ReadChar, ());
    // The 7-bit count, then that many UTF-8 bytes. FormatException for a count of more than
    // five bytes; on a seekable stream a count past its end raises EndOfStreamException
    // before anything is allocated.
    CIL_METHOD(public, cilnat::Ref<String>, ReadString, ());
    // Up to count bytes (fewer at the end); ArgumentOutOfRangeException for a negative count.
    CIL_METHOD(public, cilnat::Ref<cilnat::Array<uint8_t>>, ReadBytes, (int32_t count));
    // The four words of a decimal, low first.
    void ReadDecimal(int32_t* words);
    CIL_METHOD(public, int32_t, Read7BitEncodedInt, ());

private:
    uint64_t ReadLittleEndian(int32_t size);
    void FillBuffer(int32_t count);
    CIL_FIELD(private, cilnat::Ref<Stream>, m_stream);
    CIL_FIELD(private, cilnat::Ref<cilnat::Array<uint8_t>>, m_buffer);
};
} // namespace System::IO
