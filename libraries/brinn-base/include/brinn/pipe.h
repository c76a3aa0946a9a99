// A pipe as two owned descriptors.
#pragma once

#include <brinn/fd.h>

#include <optional>

namespace brinn {

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

// A new pipe, both ends close-on-exec; nothing when the system refuses one.
std::optional<Pipe> make_pipe();

}  // namespace brinn
