// The entry functions of the fuzz targets. libFuzzer calls them directly; the replay driver
// (replay_main.cpp) calls the same functions on stored inputs, so that a build without libFuzzer
// (g++ with the sanitizers, or valgrind) can run the corpus and the regression files.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
// Runs one input; returns 0. A broken property ends the process with abort().
int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
}
