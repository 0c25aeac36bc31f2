/*
 * Turns values into bytes and back by one recursive rule: arithmetic types are copied raw, strings
 * and containers get an int32 length in front, and other types are handed the stream through their
 * own Transfer method. The reader takes the same branches as the writer, so a layout change must
 * be made in both, and in ByteBuilder, which spells out expected bytes by hand.
 */
#pragma once
// A small stream writer and reader over a byte vector, with the members the class transfer
// routines use, so the byte layouts can be checked without the serialization library.
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

struct TestTransferBase
{
    uint32_t flags = 0;
    int version = 0;     // the data's version (readers)
    int ownVersion = 0;  // set by the routine
    bool fileReferences = false;
    std::vector<std::string> fieldNames;

    uint32_t GetFlags() const { return flags; }
    bool NeedsInstanceIDRemapping() const { return fileReferences; }
    void SetVersion(int v) { ownVersion = v; }
    // Version 0 stands for no version and never matches. With version 2, the result is true for v
    // = 2 and false for v = 1.
    bool IsVersionSmallerOrEqual(int v) const { return version != 0 && version <= v; }
    bool DidReadLastTransfer() const { return true; }
};

template<class T>
concept TestRecord = requires(T t) { T::GetTypeString(); };

class TestStreamWriter : public TestTransferBase
{
public:
    static constexpr bool kIsReading = false;
    static constexpr bool kIsWriting = true;
    static constexpr bool kIsConverting = false;
    static constexpr bool kIsRemapping = false;

    std::vector<uint8_t> bytes;

    // The unnamed third argument is accepted but ignored; padding comes from Align and from
    // strings.
    template<class T>
    void Transfer(T& value, const char* name, uint32_t = 0)
    {
        fieldNames.push_back(name);
        Write(value);
    }
    void Align()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }

private:
    template<class T>
    void Write(T& value)
    {
        if constexpr (std::is_arithmetic_v<T>)
        {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
            bytes.insert(bytes.end(), p, p + sizeof(T));
        }
        else if constexpr (std::is_same_v<T, std::string>)
        {
            // A string would also pass the container test below, so it is caught first, and unlike
            // a container it is padded: "abcde" takes 4 + 5 bytes and grows from 9 to 12.
            int32_t n = int32_t(value.size());
            Write(n);
            bytes.insert(bytes.end(), value.begin(), value.end());
            Align();
        }
        else if constexpr (requires { value.size(); value[0]; })
        {
            int32_t n = int32_t(value.size());
            Write(n);
            // Each element adds a "data" entry to fieldNames, while the length adds none.
            for (auto& e : value)
                Transfer(e, "data");
        }
        else
        {
            value.Transfer(*this);
        }
    }
};

// Converting changes nothing but kIsConverting, which a transfer routine can test at compile time.
template<bool Converting>
class TestStreamReaderT : public TestTransferBase
{
public:
    static constexpr bool kIsReading = true;
    static constexpr bool kIsWriting = false;
    static constexpr bool kIsConverting = Converting;
    static constexpr bool kIsRemapping = false;

    explicit TestStreamReaderT(std::vector<uint8_t> data) : bytes(std::move(data)) {}
    std::vector<uint8_t> bytes;
    size_t at = 0;
    bool overrun = false;

    template<class T>
    void Transfer(T& value, const char* name, uint32_t = 0)
    {
        fieldNames.push_back(name);
        Read(value);
    }
    // Rounds up from the start of the stream: 9 becomes 12 and 8 stays 8.
    void Align() { at = (at + 3) & ~size_t(3); }

private:
    template<class T>
    void Read(T& value)
    {
        if constexpr (std::is_arithmetic_v<T>)
        {
            if (at + sizeof(T) > bytes.size())
            {
                // Gives zero and leaves the position alone, so a missing length reads as 0 and the
                // string or container comes out empty.
                overrun = true;
                value = T();
                return;
            }
            memcpy(&value, bytes.data() + at, sizeof(T));
            at += sizeof(T);
        }
        else if constexpr (std::is_same_v<T, std::string>)
        {
            int32_t n = 0;
            Read(n);
            if (n < 0 || size_t(n) > bytes.size() - at)
            {
                overrun = true;
                return;
            }
            value.assign(reinterpret_cast<const char*>(bytes.data() + at), size_t(n));
            at += size_t(n);
            Align();
        }
        else if constexpr (requires { value.size(); value[0]; value.resize(1); })
        {
            int32_t n = 0;
            Read(n);
            // Bounds the resize by the bytes left, not by element size. With 8 bytes left, a
            // length of three int32 elements passes; two are read, and the third becomes 0 and
            // sets overrun.
            if (n < 0 || size_t(n) > bytes.size() - at)
            {
                overrun = true;
                return;
            }
            value.resize(size_t(n));
            for (auto& e : value)
                Transfer(e, "data");
        }
        else
        {
            value.Transfer(*this);
        }
    }
};
typedef TestStreamReaderT<false> TestStreamReader;
typedef TestStreamReaderT<true> TestConvertingReader;

// Byte-string building for expected layouts.
struct ByteBuilder
{
    std::vector<uint8_t> bytes;
    // The argument's type sets the width, so Put(uint8_t(1)) adds one byte and Put(int32_t(1))
    // four.
    template<class T>
    ByteBuilder& Put(T v)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        bytes.insert(bytes.end(), p, p + sizeof(T));
        return *this;
    }
    // Follows the writer's string layout: on an aligned start, Text("abc") gives 4 + 3 bytes and
    // one of padding.
    ByteBuilder& Text(const char* s)
    {
        Put(int32_t(strlen(s)));
        bytes.insert(bytes.end(), s, s + strlen(s));
        return Pad();
    }
    ByteBuilder& Pad()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
};
