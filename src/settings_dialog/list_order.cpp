#include "settings_dialog/list_order.h"

namespace tolvi {
namespace {

// Rank offsets of the groups; any byte value fits below the next group's offset.
constexpr int kDigitGroup = 0x100;
constexpr int kLetterGroup = 0x200;
constexpr int kOtherGroup = 0x300;
constexpr unsigned char kFirstNonAscii = 0x80;
constexpr int kCaseDistance = 'a' - 'A';

// Plain range tests: the <cctype> ones follow the process's locale.
int rank(unsigned char c) {
  if (c >= kFirstNonAscii) return kOtherGroup + c;
  if (c >= '0' && c <= '9') return kDigitGroup + c;
  if (c >= 'a' && c <= 'z') return kLetterGroup + c;
  if (c >= 'A' && c <= 'Z') return kLetterGroup + c + kCaseDistance;
  return c;
}

int compare_ranks(std::string_view a, std::string_view b) {
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < common; ++i) {
    const int difference =
        rank(static_cast<unsigned char>(a[i])) - rank(static_cast<unsigned char>(b[i]));
    if (difference != 0) return difference;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

int compare_list_names(std::string_view a, std::string_view b) {
  const int by_rank = compare_ranks(a, b);
  if (by_rank != 0) return by_rank;
  return a.compare(b);  // std::string_view compares bytes as unsigned char
}

}  // namespace tolvi
