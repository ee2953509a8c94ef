// Picture bytes through the decoder's path, both ends in this process: the decoder's
// reading, fitting and hand-back, and the caller's checked take-back. The first byte
// picks the fit (none, the saver's 640 x 480, the thumbnail's 100 x 100).
#include <sys/mman.h>
#include <unistd.h>

#include <optional>

#include "backends/gtk/pixbuf_loader.h"
#include "backends/posix/picture_process.h"
#include "fuzz_input.h"

namespace {

constexpr std::optional<tolvi::Size> kBoxes[] = {std::nullopt, tolvi::Size{640, 480},
                                                 tolvi::Size{100, 100}};

int memory_file(const uint8_t* data, std::size_t size) {
  const int fd = memfd_create("fuzz", MFD_CLOEXEC);
  if (fd >= 0 && size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return -1;
  }
  if (fd >= 0) lseek(fd, 0, SEEK_SET);
  return fd;
}

}  // namespace

// As the decoder process's address-space limit makes it fail: a decoder library's
// request for gigabytes (a bitmap header claiming a 4 GB header, say) gets nothing, and
// the library must cope, instead of ending the run as out of memory.
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1:max_allocation_size_mb=2048";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::optional<tolvi::Size> box = kBoxes[data[0] % 3];
  // Every other input is cut to what a small screen shows as well.
  const std::optional<tolvi::PictureView> view =
      data[0] & 4 ? std::optional<tolvi::PictureView>({{40, 30}, 7}) : std::nullopt;
  const int picture = memory_file(data + 1, size - 1);
  const int result = memory_file(nullptr, 0);
  if (picture < 0 || result < 0) tolvi::fuzz::fail();
  if (tolvi::decode_and_hand_back(tolvi::gtk::load_picture_fd, picture, result, box, view)) {
    tolvi::Surface out;
    tolvi::Size own;
    tolvi::PicturePart part;
    // What the decoder handed back is always what the caller takes back.
    if (!tolvi::take_result(result, box, view, out, own, part)) tolvi::fuzz::fail();
    // A fit takes the box's width or its height.
    const tolvi::Size whole = part.whole;
    if (box && whole.width != box->width && whole.height != box->height) tolvi::fuzz::fail();
    // The part is at most the screen and its margins.
    if (view && (out.width() > 54 || out.height() > 44)) tolvi::fuzz::fail();
  }
  close(picture);
  close(result);
  return 0;
}
