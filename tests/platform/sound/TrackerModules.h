#pragma once
// Small tracker modules written byte by byte, one of each kind the kit decodes: each plays
// one square-wave sample on its first channel from the first row of one pattern.
#include <cstdint>
#include <cstring>
#include <string>

namespace soundtest
{
inline void PutLE16(std::string& s, size_t at, uint16_t v)
{
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
}
inline void PutLE32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline std::string SquareWave(int length, int amplitude, bool asUnsigned)
{
    std::string data;
    for (int i = 0; i < length; ++i)
    {
        int v = (i / 16) % 2 == 0 ? amplitude : -amplitude;
        data.push_back(static_cast<char>(asUnsigned ? v + 128 : v));
    }
    return data;
}

// MOD ("M.K."): four channels, sample 1 of 512 bytes looped, period 428 on row 0.
inline std::string SmallMod()
{
    std::string mod(1084, '\0');
    std::memcpy(&mod[0], "tolva", 5);
    unsigned char* s = reinterpret_cast<unsigned char*>(&mod[20]);
    std::memcpy(s, "square", 6);
    s[22] = 0x01;  // length in words, big-endian: 256
    s[25] = 64;    // volume
    s[28] = 0x01;  // loop length 256 words
    for (int i = 1; i < 31; ++i)
        mod[20 + i * 30 + 29] = 1;  // empty samples have loop length 1
    mod[950] = 1;    // song length: one position
    mod[951] = 127;
    std::memcpy(&mod[1080], "M.K.", 4);
    std::string pattern(64 * 4 * 4, '\0');
    pattern[0] = static_cast<char>(428 >> 8);
    pattern[1] = static_cast<char>(428 & 0xFF);
    pattern[2] = static_cast<char>(0x10);  // sample 1
    return mod + pattern + SquareWave(512, 100, false);
}

// S3M: one instrument (8-bit unsigned, looped), one pattern.
inline std::string SmallS3M()
{
    std::string m(96, '\0');
    std::memcpy(&m[0], "tolva", 5);
    m[28] = 0x1A;
    m[29] = 16;
    PutLE16(m, 32, 2);       // orders
    PutLE16(m, 34, 1);       // instruments
    PutLE16(m, 36, 1);       // patterns
    PutLE16(m, 40, 0x1320);  // made with
    PutLE16(m, 42, 2);       // unsigned samples
    std::memcpy(&m[44], "SCRM", 4);
    m[48] = 64;
    m[49] = 6;
    m[50] = 125;
    m[51] = static_cast<char>(0xB0);
    for (int c = 0; c < 32; ++c)
        m[64 + c] = static_cast<char>(c < 4 ? c : 255);
    m.push_back(0);                      // order 0: pattern 0
    m.push_back(static_cast<char>(255)); // end
    m.append(2, '\0');                   // instrument pointer (set below)
    m.append(2, '\0');                   // pattern pointer
    m.resize(112, '\0');
    PutLE16(m, 98, 112 / 16);
    std::string instrument(80, '\0');
    instrument[0] = 1;
    PutLE32(instrument, 16, 512);  // length
    PutLE32(instrument, 20, 0);
    PutLE32(instrument, 24, 512);  // loop end
    instrument[28] = 64;
    instrument[31] = 1;            // looped
    PutLE32(instrument, 32, 8363);
    std::memcpy(&instrument[76], "SCRS", 4);
    m += instrument;               // 112..192
    PutLE16(m, 100, 192 / 16);
    std::string pattern;
    pattern.append(2, '\0');
    pattern.push_back(static_cast<char>(0x20));  // channel 0: note and instrument
    pattern.push_back(static_cast<char>(0x40));  // C-4
    pattern.push_back(1);
    pattern.push_back(0);
    pattern.append(63, '\0');
    PutLE16(pattern, 0, static_cast<uint16_t>(pattern.size()));
    m += pattern;
    m.resize((m.size() + 15) / 16 * 16, '\0');
    size_t sample = m.size();
    m[112 + 13] = static_cast<char>((sample / 16) >> 16);
    PutLE16(m, 112 + 14, static_cast<uint16_t>((sample / 16) & 0xFFFF));
    return m + SquareWave(512, 100, true);
}

// XM: four channels, one instrument with one looped 8-bit sample, one pattern.
inline std::string SmallXM()
{
    std::string m(336, '\0');
    std::memcpy(&m[0], "Extended Module: ", 17);
    std::memcpy(&m[17], "tolva", 5);
    m[37] = 0x1A;
    PutLE16(m, 58, 0x0104);
    PutLE32(m, 60, 276);
    PutLE16(m, 64, 1);    // song length
    PutLE16(m, 68, 4);    // channels
    PutLE16(m, 70, 1);    // patterns
    PutLE16(m, 72, 1);    // instruments
    PutLE16(m, 74, 1);    // linear frequencies
    PutLE16(m, 76, 6);
    PutLE16(m, 78, 125);
    std::string pattern(9, '\0');
    PutLE32(pattern, 0, 9);
    PutLE16(pattern, 5, 64);
    std::string cells;
    cells.push_back(static_cast<char>(0x83));  // note and instrument follow
    cells.push_back(49);                       // C-4
    cells.push_back(1);
    cells.append(64 * 4 - 1, static_cast<char>(0x80));
    PutLE16(pattern, 7, static_cast<uint16_t>(cells.size()));
    m += pattern + cells;
    std::string instrument(263, '\0');
    PutLE32(instrument, 0, 263);
    std::memcpy(&instrument[4], "square", 6);
    PutLE16(instrument, 27, 1);   // samples
    PutLE32(instrument, 29, 40);  // sample header size
    m += instrument;
    std::string header(40, '\0');
    PutLE32(header, 0, 512);
    PutLE32(header, 8, 512);  // loop length
    header[12] = 64;
    header[14] = 1;           // forward loop
    header[15] = static_cast<char>(128);
    m += header;
    // Delta-coded samples.
    std::string square = SquareWave(512, 100, false);
    int8_t previous = 0;
    for (char c : square)
    {
        int8_t v = static_cast<int8_t>(c);
        m.push_back(static_cast<char>(static_cast<int8_t>(v - previous)));
        previous = v;
    }
    return m;
}

// IT: sample mode (no instruments), one looped 8-bit signed sample, one pattern.
inline std::string SmallIT()
{
    std::string m(192, '\0');
    std::memcpy(&m[0], "IMPM", 4);
    std::memcpy(&m[4], "tolva", 5);
    PutLE16(m, 30, 0x1004);
    PutLE16(m, 32, 2);       // orders
    PutLE16(m, 34, 0);       // instruments
    PutLE16(m, 36, 1);       // samples
    PutLE16(m, 38, 1);       // patterns
    PutLE16(m, 40, 0x0214);
    PutLE16(m, 42, 0x0200);
    PutLE16(m, 44, 0x0009);  // stereo, linear slides
    m[48] = static_cast<char>(128);
    m[49] = 48;
    m[50] = 6;
    m[51] = 125;
    m[52] = static_cast<char>(128);
    for (int c = 0; c < 64; ++c)
    {
        m[64 + c] = 32;
        m[128 + c] = 64;
    }
    m.push_back(0);
    m.push_back(static_cast<char>(255));
    size_t pointers = m.size();
    m.append(8, '\0');  // sample and pattern offsets
    size_t sampleHeader = m.size();
    std::string header(80, '\0');
    std::memcpy(&header[0], "IMPS", 4);
    header[17] = 64;                     // global volume
    header[18] = static_cast<char>(0x11); // sample present, looped
    header[19] = 64;
    header[46] = 1;                      // signed
    PutLE32(header, 48, 512);
    PutLE32(header, 52, 0);
    PutLE32(header, 56, 512);
    PutLE32(header, 60, 8363);
    m += header;
    size_t pattern = m.size();
    std::string rows;
    rows.push_back(static_cast<char>(0x81));  // channel 1, mask follows
    rows.push_back(0x03);                     // note and sample
    rows.push_back(60);                       // C-5
    rows.push_back(1);
    rows.push_back(0);                        // end of row 0
    rows.append(63, '\0');
    std::string patternHeader(8, '\0');
    PutLE16(patternHeader, 0, static_cast<uint16_t>(rows.size()));
    PutLE16(patternHeader, 2, 64);
    m += patternHeader + rows;
    size_t data = m.size();
    PutLE32(m, sampleHeader + 72, static_cast<uint32_t>(data));
    PutLE32(m, pointers, static_cast<uint32_t>(sampleHeader));
    PutLE32(m, pointers + 4, static_cast<uint32_t>(pattern));
    return m + SquareWave(512, 100, false);
}
} // namespace soundtest
