#include "backends/win32/isolated_loader.h"

#include <span>

#include "backends/win32/decoder_guard.h"
#include "backends/win32/decoder_process.h"
#include "backends/win32/ole_picture_loader.h"
#include "backends/win32/picture_file.h"

namespace tolvi::win32 {

bool IsolatedLoader::load(const std::string& path, Surface& out) {
  Size own;
  return decode(path, std::nullopt, std::nullopt, out, own, nullptr);
}

bool IsolatedLoader::load_fitted(const std::string& path, Size box, Surface& out, Size& own) {
  return decode(path, box, std::nullopt, out, own, nullptr);
}

bool IsolatedLoader::load_part(const std::string& path, std::optional<Size> box,
                               const PictureView& view, Surface& out, PicturePart& part) {
  Size own;
  return decode(path, box, view, out, own, &part);
}

bool IsolatedLoader::decode(const std::string& path, std::optional<Size> box,
                            std::optional<PictureView> view, Surface& out, Size& own,
                            PicturePart* part) {
  HANDLE file = open_picture_file(path);
  if (file == INVALID_HANDLE_VALUE) return false;
  DecodeJob job;
  job.decoder = decoder_;
  job.picture = file;
  job.box = box;
  job.view = view;
  job.wait = wait_;
  job.give_up = give_up_;
  job.time_limit_ms = time_limit_ms_;
  const bool decoded = decode_in_process(job, out, own, part);
  CloseHandle(file);
  return decoded;
}

int run_picture_decoder(const std::wstring& arguments) {
  exit_quietly_on_crash();
  OlePictureLoader com;  // starts COM for the OLE picture
  return decoder_main(arguments, [](const std::string& bytes, Surface& out) {
    return load_picture_bytes(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), out);
  });
}

}  // namespace tolvi::win32
