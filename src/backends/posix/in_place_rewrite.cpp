#include "backends/posix/in_place_rewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace tolvi {

namespace {

// The trailer: a key, then the text's length and its checksum (8 bytes each, little-endian).
constexpr char kTrailerKey[8] = {'\0', 't', 'o', 'l', 'v', 'i', '\x01', '\n'};
constexpr std::size_t kTrailerBytes = sizeof kTrailerKey + 16;

// FNV-1a, 64 bits.
uint64_t checksum(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return hash;
}

void put_number(std::string& out, uint64_t value) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint64_t number_at(std::string_view bytes, std::size_t at) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// The text of the whole, valid record the bytes end with; nothing when they end otherwise.
std::optional<std::string_view> record_text(std::string_view bytes) {
  if (bytes.size() < kTrailerBytes) return std::nullopt;
  const std::size_t trailer = bytes.size() - kTrailerBytes;
  if (bytes.compare(trailer, sizeof kTrailerKey, kTrailerKey, sizeof kTrailerKey) != 0)
    return std::nullopt;
  const uint64_t length = number_at(bytes, trailer + sizeof kTrailerKey);
  if (length > trailer) return std::nullopt;
  const std::string_view text = bytes.substr(trailer - length, length);
  if (checksum(text) != number_at(bytes, trailer + sizeof kTrailerKey + 8)) return std::nullopt;
  return text;
}

bool write_all_at(int fd, std::string_view bytes, off_t at) {
  while (!bytes.empty()) {
    const ssize_t written = pwrite(fd, bytes.data(), bytes.size(), at);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
    at += written;
  }
  return true;
}

std::optional<std::string> read_all(int fd) {
  std::string bytes;
  char chunk[64 * 1024];
  for (off_t at = 0;;) {
    const ssize_t got = pread(fd, chunk, sizeof chunk, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return bytes;
    bytes.append(chunk, static_cast<std::size_t>(got));
    at += got;
  }
}

// `text` over the start of the file, which is then cut to it; the error number, or 0.
int write_over(int fd, std::string_view text) {
  if (!write_all_at(fd, text, 0) || fsync(fd) != 0) return errno;
  if (ftruncate(fd, static_cast<off_t>(text.size())) != 0 || fsync(fd) != 0) return errno;
  return 0;
}

// Finishes or undoes what a killed rewrite left in the file; its size after, or -1.
off_t settle(int fd) {
  const std::optional<std::string> bytes = read_all(fd);
  if (!bytes) return -1;
  if (const auto text = record_text(*bytes)) {
    return write_over(fd, *text) == 0 ? static_cast<off_t>(text->size()) : -1;
  }
  const std::size_t nul = bytes->find('\0');
  if (nul == std::string::npos) return static_cast<off_t>(bytes->size());
  if (ftruncate(fd, static_cast<off_t>(nul)) != 0 || fsync(fd) != 0) return -1;
  return static_cast<off_t>(nul);
}

int rewrite_open(int fd, std::string_view bytes) {
  const off_t size = settle(fd);
  if (size < 0) return errno;
  if (!write_all_at(fd, rewrite_record(bytes, static_cast<std::size_t>(size)), size) ||
      fsync(fd) != 0) {
    const int error = errno;
    if (ftruncate(fd, size) == 0) fsync(fd);  // the old text, as it was
    return error;
  }
  return write_over(fd, bytes);
}

}  // namespace

std::string rewrite_record(std::string_view text, std::size_t size) {
  // NUL bytes up to past the text's end, the text, the trailer.
  std::string out(std::max(size, text.size()) - size + 1, '\0');
  out += text;
  out.append(kTrailerKey, sizeof kTrailerKey);
  put_number(out, text.size());
  put_number(out, checksum(text));
  return out;
}

std::optional<std::string_view> settings_text(std::string_view bytes, std::size_t max_bytes) {
  if (const auto text = record_text(bytes)) {
    if (text->size() > max_bytes) return std::nullopt;
    return text;
  }
  if (bytes.size() > max_bytes) return std::nullopt;
  return bytes.substr(0, bytes.find('\0'));
}

int rewrite_in_place(const std::string& path, std::string_view bytes) {
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return errno;
  struct stat info {};
  int error = fstat(fd, &info) != 0 ? errno : S_ISREG(info.st_mode) ? 0 : EINVAL;
  if (error == 0) error = rewrite_open(fd, bytes);
  if (close(fd) != 0 && error == 0) error = errno;
  return error;
}

}  // namespace tolvi
