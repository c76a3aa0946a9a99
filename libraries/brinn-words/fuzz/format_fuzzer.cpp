// Feeds format_template a template and a few arguments split from the input at
// NUL bytes. A piece that starts with '#' is an integer argument (its next eight
// bytes), any other piece a text argument. Aborts when well-formed UTF-8 input
// gives ill-formed output.
#include <brinn/words.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

bool well_formed(std::string_view s) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const int32_t length = static_cast<int32_t>(s.size());
  int32_t i = 0;
  while (i < length) {
    UChar32 c;
    U8_NEXT(p, i, length, c);
    if (c < 0)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> pieces;
  while (pieces.size() < 8) {
    const std::size_t nul = input.find('\0');
    pieces.push_back(input.substr(0, nul));
    if (nul == std::string_view::npos)
      break;
    input.remove_prefix(nul + 1);
  }
  const std::string_view tmpl = pieces.front();
  bool valid_input = well_formed(tmpl);
  std::vector<brinn::WordArg> args;
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const std::string_view piece = pieces[i];
    if (!piece.empty() && piece.front() == '#') {
      std::int64_t n = 0;
      std::memcpy(&n, piece.data() + 1, std::min<std::size_t>(piece.size() - 1, sizeof n));
      args.push_back(brinn::WordArg::Int(n));
    } else {
      valid_input = valid_input && well_formed(piece);
      args.push_back(brinn::WordArg::Text(std::string(piece)));
    }
  }
  const std::string out = brinn::format_template(tmpl, args);
  if (valid_input && !well_formed(out))
    std::abort();
  // With no arguments nothing is filled in, so only "%%" can shorten the text.
  if (args.empty() && out.size() > tmpl.size())
    std::abort();
  return 0;
}
