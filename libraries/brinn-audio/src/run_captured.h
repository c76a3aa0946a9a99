// Running a program to completion with its output captured and a time bound.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace brinn::audio_detail {

// Runs args[0] (found through PATH, environment inherited) with stdin from
// /dev/null, draining stdout and stderr. Returns stdout when the program ended with
// status 0 and both outputs closed within `bound`; nothing when it could not start,
// failed, died by a signal, printed more than `max_output` bytes or ran too long.
// A run cut short is killed with its whole process group and always reaped.
std::optional<std::string> run_captured(const std::vector<std::string>& args,
                                        std::chrono::milliseconds bound,
                                        std::size_t max_output = 16u << 20);

}  // namespace brinn::audio_detail
