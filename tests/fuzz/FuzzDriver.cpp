// Stand-alone driver for fuzz targets when libFuzzer is not available (g++ builds).
// It replays every file of the given corpus folders and then a bounded, deterministic
// series of mutations of them (bit flips, byte changes, truncations, insertions), so the
// readers meet damaged input on every test run without a fuzzing toolchain.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Targets with process-wide set-up define it; libFuzzer calls it once before any input.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace
{
std::vector<uint8_t> ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Mutate(std::vector<uint8_t>& data, std::mt19937_64& rng)
{
    const int steps = 1 + int(rng() % 4);
    for (int s = 0; s < steps; ++s)
    {
        switch (rng() % 6)
        {
            case 0: // flip a bit
                if (!data.empty())
                    data[rng() % data.size()] ^= uint8_t(1u << (rng() % 8));
                break;
            case 1: // interesting byte
            {
                static const uint8_t kValues[] = {0x00, 0x01, 0x7f, 0x80, 0xff, 0xfe};
                if (!data.empty())
                    data[rng() % data.size()] = kValues[rng() % sizeof(kValues)];
                break;
            }
            case 2: // truncate
                if (!data.empty())
                    data.resize(rng() % data.size());
                break;
            case 3: // insert random bytes
            {
                size_t at = data.empty() ? 0 : rng() % (data.size() + 1);
                size_t n = 1 + rng() % 8;
                for (size_t i = 0; i < n; ++i)
                    data.insert(data.begin() + at, uint8_t(rng()));
                break;
            }
            case 4: // overwrite a 32-bit word with an extreme value
                if (data.size() >= 4)
                {
                    static const uint32_t kWords[] = {0u, 0xffffffffu, 0x7fffffffu, 0x80000000u, 0x10000u};
                    uint32_t w = kWords[rng() % 5];
                    memcpy(&data[rng() % (data.size() - 3)], &w, 4);
                }
                break;
            default: // duplicate a range
                if (data.size() >= 2)
                {
                    size_t a = rng() % data.size();
                    size_t n = 1 + rng() % std::min<size_t>(64, data.size() - a);
                    std::vector<uint8_t> piece(data.begin() + a, data.begin() + a + n);
                    data.insert(data.begin() + rng() % data.size(), piece.begin(), piece.end());
                }
                break;
        }
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize != nullptr)
        LLVMFuzzerInitialize(&argc, &argv);
    long runs = 10000;
    std::vector<std::vector<uint8_t>> corpus;
    for (int i = 1; i < argc; ++i)
    {
        if (strncmp(argv[i], "--runs=", 7) == 0)
        {
            runs = strtol(argv[i] + 7, nullptr, 10);
            continue;
        }
        std::filesystem::path p(argv[i]);
        std::error_code ec;
        if (std::filesystem::is_directory(p, ec))
        {
            for (auto& e : std::filesystem::directory_iterator(p))
                if (e.is_regular_file())
                    corpus.push_back(ReadAll(e.path()));
        }
        else if (std::filesystem::is_regular_file(p, ec))
            corpus.push_back(ReadAll(p));
    }
    if (corpus.empty())
        corpus.push_back({});

    for (auto& input : corpus)
        LLVMFuzzerTestOneInput(input.data(), input.size());

    std::mt19937_64 rng(0x7017A5EEDull);
    for (long r = 0; r < runs; ++r)
    {
        std::vector<uint8_t> data = corpus[rng() % corpus.size()];
        Mutate(data, rng);
        LLVMFuzzerTestOneInput(data.data(), data.size());
    }
    printf("fuzz driver: %zu corpus inputs, %ld mutated runs, no crash\n", corpus.size(), runs);
    return 0;
}
