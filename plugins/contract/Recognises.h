#pragma once
// What files a plug-in takes, written into its library file so that a host can read it without
// loading the library (loading one can map a whole decoding framework). The text lists the
// leading bytes a file must begin with, one alternative a line. It promises: apart from refusing
// every file while there is no sound output, CanBeOpen answers 0 for a file that begins with none
// of them. A plug-in that may take any file (it looks deeper into it) declares nothing.
#define HMA_RECOGNISES(text)                                                                    \
    extern "C" __attribute__((section(".hma_recognises"), used))                               \
    const char hmaRecognises[sizeof(text)] = text

// The section's name in the library file.
inline constexpr const char* kHmaRecognisesSection = ".hma_recognises";
