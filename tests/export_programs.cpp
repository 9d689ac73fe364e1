#include "export_programs.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "event_set.h"

namespace kvo::testing {

ProcessResult run_in(const std::string& program, const std::string& dir,
                     std::vector<std::string> arguments) {
    ProcessRequest request{std::move(arguments), dir};
    request.program = program;
    return run_program(request);
}

const EventImage& comparison_file(const std::string& name) {
    static const std::vector<eventgen::NamedEvent> set = eventgen::comparison_set();
    for (const eventgen::NamedEvent& event : set) {
        if (name == event.name) return event.image;
    }
    throw std::runtime_error("no file " + name + " in the comparison set");
}

EventImage changed(EventImage image, Int16Field field, std::int16_t value) {
    eventgen::put(image, field, value);
    return image;
}

std::vector<std::string> with_paths(std::vector<std::string> options, const std::string& input,
                                    const std::string& output) {
    options.push_back(input);
    options.push_back(output);
    return options;
}

std::string said_by(const std::string& program_name, const std::string& message) {
    std::string said;
    std::istringstream lines(message);
    for (std::string line; std::getline(lines, line);) said += program_name + ": " + line + "\n";
    return said;
}

std::vector<std::pair<std::string, std::string>> contents_of(const ScratchDir& dir) {
    std::vector<std::pair<std::string, std::string>> contents;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
        const std::string name = entry.path().filename().string();
        contents.emplace_back(name, entry.is_symlink()
                                        ? "-> " + std::filesystem::read_symlink(entry).string()
                                    : entry.is_directory() ? "a folder"
                                                           : read_text(entry.path().string()));
    }
    std::sort(contents.begin(), contents.end());
    return contents;
}

}  // namespace kvo::testing
