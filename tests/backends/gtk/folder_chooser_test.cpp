#include "backends/gtk/folder_chooser.h"

#include <gtest/gtest.h>

namespace tolvi::gtk {
namespace {

TEST(FolderChooser, KeepsAtMost260CharactersOfThePath) {
  const std::string ascii(300, 'a');
  EXPECT_EQ(cut_folder_path(ascii), std::string(260, 'a'));
  EXPECT_EQ(cut_folder_path("/tmp/pics"), "/tmp/pics");
  // Multi-byte characters count as one each and are never split.
  std::string wide;
  for (int i = 0; i < 261; ++i) wide += "画";
  const std::string cut = cut_folder_path(wide);
  EXPECT_EQ(cut.size(), 260u * 3);
  EXPECT_EQ(cut, wide.substr(0, 260 * 3));
}

}  // namespace
}  // namespace tolvi::gtk
