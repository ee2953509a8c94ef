#include "backends/win32/isolated_loader.h"

#include <span>

#include "backends/win32/decoder_guard.h"
#include "backends/win32/decoder_process.h"
#include "backends/win32/ole_picture_loader.h"
#include "backends/win32/picture_file.h"
#include "platform/picture_decode.h"

namespace tolvi::win32 {

namespace {

// A decoder at work on the file at `path`, as it was when it was opened.
using FileDecode = PictureDecode<DecoderRun, FileState, file_state>;

}  // namespace

std::unique_ptr<RunningDecode> IsolatedLoader::start_decode(const std::string& path,
                                                            const DecodeAsk& ask) {
  HANDLE file = open_picture_file(path);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  const std::optional<FileState> state = file_state(file);
  DecodeJob job(ask);
  job.decoder = decoder_;
  job.picture = file;
  // The decoder has its own handle of the file: ours is closed at once, so the file
  // can be renamed or deleted while a picture read ahead waits for its turn.
  std::unique_ptr<FileDecode> decode;
  if (state) decode = std::make_unique<FileDecode>(job, path, *state);
  CloseHandle(file);
  if (!decode || !decode->started()) return nullptr;
  return decode;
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
