// What the tests of kvo2sac and kvo2mseed share: the programs' paths, a run in a folder, the
// comparison set's files, an event with one field changed, and a folder's contents to compare
// before and after a run.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "event_builder.h"
#include "support/process_runner.h"
#include "support/scratch_dir.h"

namespace kvo::testing {

using eventgen::EventImage;

inline const std::string kvo2sac = KVO2SAC_BINARY;
inline const std::string kvo2mseed = KVO2MSEED_BINARY;  // empty when not built
inline const std::string mseed2sac = MSEED2SAC_PROGRAM;  // empty when not found
inline const std::string sac2mseed = SAC2MSEED_PROGRAM;

// `program` (the binary under test when empty) run in `dir` with `arguments`.
ProcessResult run_in(const std::string& program, const std::string& dir,
                     std::vector<std::string> arguments);

// A file of eventgen's comparison set, by its name.
const EventImage& comparison_file(const std::string& name);

// The image with one field changed.
EventImage changed(EventImage image, Int16Field field, std::int16_t value);

// The options followed by the input and output paths.
std::vector<std::string> with_paths(std::vector<std::string> options, const std::string& input,
                                    const std::string& output);

// Every line of `message` with the program's name in front, as the program says it.
std::string said_by(const std::string& program_name, const std::string& message);

// Every name of the folder with its bytes; a symbolic link with the path it holds, a folder
// with "a folder".
std::vector<std::pair<std::string, std::string>> contents_of(const ScratchDir& dir);

}  // namespace kvo::testing
