/*
 * Turns a numeric result code into a fixed English sentence by using the code as an index into a
 * constant table. The table has kLastResultCode + 1 slots, and only a string's place in the list
 * ties it to its code. ResultText checks the range before it reads, so an unknown number gets a
 * fallback sentence and not a read outside the array. Nothing here is written after start-up, so
 * calls need no lock and no set order.
 */
#include "sound/Result.h"

namespace sound
{
namespace
{
// Texts by code. The five the engine's messages quote are exact; the rest are short.
const char* const kResultTexts[kLastResultCode + 1] = {
    "No errors.",                                                    // 0
    "Object is already locked.",                                     // 1
    "Command not allowed here.",                                     // 2
    "Disc drivers not available.",                                   // 3
    "Disc device failed to start.",                                  // 4
    "Disc device is invalid.",                                       // 5
    "Disc has no audio.",                                            // 6
    "No disc devices.",                                              // 7
    "No disc inserted.",                                             // 8
    "Disc read failed.",                                             // 9
    "Error trying to allocate a channel.",                           // 10
    "Channel was taken by another sound.",                           // 11
    "Platform component call failed.",                               // 12
    "Transfer channel error.",                                       // 13
    "Unit connection failed.",                                       // 14
    "Unit format is wrong.",                                         // 15
    "Unit not found.",                                               // 16
    "Unit is running.",                                              // 17
    "Unit has too many connections.",                                // 18
    "Error reading the file.",                                       // 19
    "Seeking is not possible.",                                      // 20
    "Media was removed.",                                            // 21
    "End of file reached.",                                          // 22
    "File not found.",                                               // 23
    "File is not wanted.",                                           // 24
    "Unsupported file or audio format.",                             // 25
    "Network transfer failed.",                                      // 26
    "Network access denied.",                                        // 27
    "Proxy needs authentication.",                                   // 28
    "Server error.",                                                 // 29
    "Network request timed out.",                                    // 30
    "Kit not initialized for this call.",                            // 31
    "Kit initialized twice.",                                        // 32
    "Internal error.",                                               // 33
    "Invalid address.",                                              // 34
    "Value passed in was a NaN, Inf or denormalized float.",         // 35
    "Invalid handle.",                                               // 36
    "An invalid parameter was passed to this function.",             // 37
    "Invalid position.",                                             // 38
    "Invalid speaker.",                                              // 39
    "Invalid sync point.",                                           // 40
    "Invalid vector.",                                               // 41
    "Too many audible instances.",                                   // 42
    "Not enough memory.",                                            // 43
    "Memory cannot be used in place.",                               // 44
    "Not enough sound memory.",                                      // 45
    "Needs a 2D sound.",                                             // 46
    "Needs a 3D sound.",                                             // 47
    "Needs hardware mixing.",                                        // 48
    "Needs software mixing.",                                        // 49
    "Could not connect.",                                            // 50
    "Socket error.",                                                 // 51
    "Bad address.",                                                  // 52
    "Operation would block.",                                        // 53
    "Operation could not be performed because specified sound/DSP connection is not ready.", // 54
    "Output already in use.",                                        // 55
    "Output buffer could not be made.",                              // 56
    "Output driver call failed.",                                    // 57
    "Output devices could not be listed.",                           // 58
    "Output format not supported.",                                  // 59
    "Output failed to start.",                                       // 60
    "No output hardware.",                                           // 61
    "No software output.",                                           // 62
    "Panning not possible.",                                         // 63
    "Plug-in error.",                                                // 64
    "Too many plug-in instances.",                                   // 65
    "Plug-in missing.",                                              // 66
    "Plug-in resource missing.",                                     // 67
    "Sound is preloaded.",                                           // 68
    "Sound is supplied by the program.",                             // 69
    "Recording error.",                                              // 70
    "Reverb instance error.",                                        // 71
    "Sub-sound already in use.",                                     // 72
    "Sub-sound cannot be moved.",                                    // 73
    "Sub-sound mode mismatch.",                                      // 74
    "Sound has sub-sounds.",                                         // 75
    "Tag not found.",                                                // 76
    "Too many channels.",                                            // 77
    "Not implemented.",                                              // 78
    "Not initialized.",                                              // 79
    "Not supported.",                                                // 80
    "Update error.",                                                 // 81
    "Version mismatch.",                                             // 82
    "Reserved error code.",                                     // 83
    "Reserved error code.",                                     // 84
    "Reserved error code.",                                     // 85
    "Reserved error code.",                                     // 86
    "Reserved error code.",                                     // 87
    "Reserved error code.",                                     // 88
    "Reserved error code.",                                     // 89
    "Reserved error code.",                                     // 90
    "Reserved error code.",                                     // 91
    "Reserved error code.",                                     // 92
    "Reserved error code.",                                     // 93
    "Reserved error code.",                                     // 94
    "Reserved error code.",                                     // 95
};
} // namespace

// The pointer returned is to a string literal: it stays valid for the whole run and must not be
// freed or changed. To add a code after the last one, raise kLastResultCode and append its text
// together. Raising the constant alone leaves a null slot that would be handed out as the text,
// and appending alone gives the array too many initializers to compile. A string inserted in the
// middle would shift the text of every later code.
const char* ResultText(Result result)
{
    // Both ends are inclusive, so 0 and 95 reach the table, while -1 and 96 get the fallback. The
    // fallback is a separate literal, so it cannot be confused with the reserved entries inside
    // the range.
    if (result < 0 || result > kLastResultCode)
        return "Unknown error.";
    // No further check is needed here, as each slot up to the last has a text. For instance,
    // kErrOutputInit is 60 and gives "Output failed to start.", and 21 has a text although
    // Result.h gives it no constant. Codes 83 to 95 all read the same, so the text alone does not
    // identify the code.
    return kResultTexts[result];
}
} // namespace sound
