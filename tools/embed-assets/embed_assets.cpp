// wenu-embed-assets PAGE_DIR OUT_CPP OUT_H
// Builds the embedded asset table from the page sources in PAGE_DIR.
#include "pipeline.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// Reads the whole file as bytes into out; true when the file opened and reading ended at end of
// file or without error.
bool read_file(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  out = buffer.str();
  return static_cast<bool>(in) || in.eof();
}

// Writes only when the content changed, so dependants are not rebuilt for nothing.
bool write_file(const std::string& path, const std::string& text) {
  // A missing or unreadable old file falls through to a normal write.
  std::string old;
  if (read_file(path, old) && old == text)
    return true;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: wenu-embed-assets PAGE_DIR OUT_CPP OUT_H\n");
    return 2;
  }
  std::string dir = argv[1];
  wenu_tools::PageSources sources;
  // Maps each source file to the PageSources field it fills; any file that cannot be read stops
  // the tool with status 1.
  struct {
    const char* name;
    std::string* into;
  } files[] = {{"settings.html", &sources.html},
               {"settings.js", &sources.js},
               {"settings.css", &sources.css},
               {"Silkscreen-Regular.ttf", &sources.font}};
  for (auto& file : files) {
    if (!read_file(dir + "/" + file.name, *file.into)) {
      std::fprintf(stderr, "wenu-embed-assets: cannot read %s/%s\n", dir.c_str(), file.name);
      return 1;
    }
  }
  auto page = wenu_tools::build_page(sources);
  if (!page) {
    std::fprintf(stderr, "wenu-embed-assets: %s\n", page.error().c_str());
    return 1;
  }
  std::string header_path = argv[3];
  // The part after the last '/': "out/a.h" gives "a.h". With no '/', rfind returns npos, which
  // wraps to 0 after +1, so the whole path is kept. The generated source includes this name.
  std::string header_name = header_path.substr(header_path.rfind('/') + 1);
  // The source is written first; if that fails, the header is not written.
  if (!write_file(argv[2], wenu_tools::table_source(*page, header_name)) ||
      !write_file(header_path, wenu_tools::table_header())) {
    std::fprintf(stderr, "wenu-embed-assets: cannot write the table\n");
    return 1;
  }
  return 0;
}
