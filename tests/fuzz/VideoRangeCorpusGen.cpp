// Writes the seed corpus of the video range fuzzer: small clips of solid frames and a tone,
// in the containers the player reads.
#include <cstdio>
#include <string>

#include "apple/media/ClipEncoder.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <corpus dir>\n", argv[0]);
        return 1;
    }
    std::string dir = argv[1];
    ClipSpec spec;
    spec.width = 16;
    spec.height = 16;
    spec.framesPerSecond = 10;
    spec.frames = {{255, 0, 0}, {0, 0, 255}};
    spec.audioTracks.push_back(ClipAudioSpec{1, 8000, 440, 0.5, "eng"});
    std::string error;
    for (const char* container : {"mp4", "matroska"})
    {
        spec.container = container;
        std::string path = dir + "/clip." + (spec.container == "mp4" ? "mp4" : "mkv");
        if (!EncodeClip(path, spec, &error))
        {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
    }
    return 0;
}
