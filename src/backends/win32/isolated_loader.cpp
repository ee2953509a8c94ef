#include "backends/win32/isolated_loader.h"

#include <span>

#include "backends/win32/decoder_guard.h"
#include "backends/win32/decoder_process.h"
#include "backends/win32/ole_picture_loader.h"
#include "backends/win32/picture_file.h"

namespace tolvi::win32 {

bool IsolatedLoader::decode_file(const std::string& path, const DecodeAsk& ask, Surface& out,
                                 Size& own, PicturePart* part) {
  HANDLE file = open_picture_file(path);
  if (file == INVALID_HANDLE_VALUE) return false;
  DecodeJob job(ask);
  job.decoder = decoder_;
  job.picture = file;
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
