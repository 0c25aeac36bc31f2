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
    ClipRecipe recipe;
    recipe.width = 16;
    recipe.height = 16;
    recipe.framesPerSecond = 10;
    recipe.frames = {{255, 0, 0}, {0, 0, 255}};
    recipe.audioTracks.push_back(ClipAudioRecipe{1, 8000, 440, 0.5, "eng"});
    std::string error;
    for (const char* container : {"mp4", "matroska"})
    {
        recipe.container = container;
        std::string path = dir + "/clip." + (recipe.container == "mp4" ? "mp4" : "mkv");
        if (!EncodeClip(path, recipe, &error))
        {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
    }
    return 0;
}
