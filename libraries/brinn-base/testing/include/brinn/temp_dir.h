// For tests: a private temporary directory, removed with its contents at the end.
#pragma once

#include <filesystem>
#include <string_view>

namespace brinn::testing {

class TempDir {
 public:
  // A fresh directory (mode 0700) under $TMPDIR, or /tmp, named <prefix>-XXXXXX.
  // Throws when none can be made.
  explicit TempDir(std::string_view prefix = "brinn-test");
  // The same under `base`.
  TempDir(std::string_view prefix, const std::filesystem::path& base);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace brinn::testing
