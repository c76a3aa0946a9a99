// The sound server's microphones, read with `pactl`.
#pragma once

#include <string>
#include <vector>

namespace brinn {

// One capture source of the sound server.
struct Microphone {
  std::string name;         // the sound server's source name
  std::string description;  // what the user sees, made from the name

  bool operator==(const Microphone&) const = default;
};

// The capture sources in the order `pactl` lists them, the default source first.
// Monitors of output devices are left out. Any failure gives a shorter or empty
// list: a missing, failing or hanging `pactl` (each run is cut off after two
// seconds) yields nothing. Blocks while the two `pactl` runs last.
std::vector<Microphone> list_microphones();

}  // namespace brinn
