/*
 * Appends the errno number to its generic-category message.
 */
#include <brinn/os_error.h>

#include <system_error>

namespace brinn {

std::string os_error_text(int error) {
  return std::generic_category().message(error) + " (os error " + std::to_string(error) + ")";
}

}  // namespace brinn
