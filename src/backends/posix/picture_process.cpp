#include "backends/posix/picture_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "backends/posix/decoder_sandbox.h"
#include "platform/picture_handback.h"

extern char** environ;

namespace tolvi {

namespace {

constexpr const char* kDecoderSwitch = "--picture-decoder";
// program, switch, parent, box width and height, view's screen width and height, margin
constexpr int kDecoderArgs = 8;

// The decoder's descriptors: the picture, the result, and the pipe on which it reports
// the sandbox mechanisms it could not set up.
constexpr int kPictureFd = 3;
constexpr int kResultFd = 4;
constexpr int kReportFd = 5;
constexpr uint8_t kReportMark = 0x80;  // a report byte: the mark and the missing mechanisms
constexpr int kFirstSpareFd = 10;      // where the parent keeps them while it sets them up

// The decoder's limits. The address space holds the program's libraries, the decoder's
// image and our surface at the pixel cap, and the fitted copy.
constexpr rlim_t kAddressSpaceBytes = rlim_t{2} << 30;
// AddressSanitizer's shadow memory alone takes terabytes of address space: a checking
// build leaves that limit out (and keeps the others).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLimitAddressSpace = false;
#elif defined(__has_feature)
constexpr bool kLimitAddressSpace = !__has_feature(address_sanitizer);
#else
constexpr bool kLimitAddressSpace = true;
#endif
constexpr rlim_t kCpuSeconds = 8;

constexpr int kEventPollMs = 2;  // between calls of the job's wait

// All the decoder inherits of the environment: where gdk-pixbuf finds its loaders (read
// before the lock-down) and the checking build's settings. Nothing that leads to the
// display, the session bus, an agent or the user's folders.
constexpr std::string_view kDecoderEnvironment[] = {
    "GDK_PIXBUF_MODULE_FILE=", "GDK_PIXBUF_MODULEDIR=", "ASAN_OPTIONS=",
    "UBSAN_OPTIONS=",          "LSAN_OPTIONS=",
};

// The most a decoder may write: a hand-back at the pixel cap.
const int64_t kMaxResultBytes = static_cast<int64_t>(handback_capacity(std::nullopt));

int64_t monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1'000'000;
}

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

bool write_all(int fd, const void* data, std::size_t size) {
  const auto* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool read_all(int fd, void* data, std::size_t size, off_t offset) {
  auto* at = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = pread(fd, at, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    offset += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The variables of kDecoderEnvironment that are set here.
std::vector<char*> decoder_environment() {
  std::vector<char*> kept;
  for (char** variable = environ; variable && *variable; ++variable) {
    for (const std::string_view prefix : kDecoderEnvironment) {
      if (std::string_view(*variable).starts_with(prefix)) kept.push_back(*variable);
    }
  }
  kept.push_back(nullptr);
  return kept;
}

// Starts the decoder on the three descriptors; -1 when it cannot be started.
pid_t spawn_decoder(const DecodeJob& job, int picture_fd, int result_fd, int report_fd) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, picture_fd, kPictureFd);
  posix_spawn_file_actions_adddup2(&actions, result_fd, kResultFd);
  posix_spawn_file_actions_adddup2(&actions, report_fd, kReportFd);
  const Size box = job.box.value_or(Size{});
  const PictureView view = job.view.value_or(PictureView{});
  const std::string parent = std::to_string(getpid());
  const std::string numbers[] = {std::to_string(box.width), std::to_string(box.height),
                                 std::to_string(view.screen.width),
                                 std::to_string(view.screen.height), std::to_string(view.margin)};
  const char* argv[] = {job.decoder,        kDecoderSwitch,     parent.c_str(),
                        numbers[0].c_str(), numbers[1].c_str(), numbers[2].c_str(),
                        numbers[3].c_str(), numbers[4].c_str(), nullptr};
  std::vector<char*> environment = decoder_environment();
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, job.decoder, &actions, nullptr, const_cast<char**>(argv),
                                 environment.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? pid : -1;
}

// A descriptor that becomes readable when the child `pid` ends (its descendants do not
// count); -1 where the kernel has none.
int process_fd(pid_t pid) {
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

// Says once on standard error which sandbox mechanisms the decoder had to go without.
void report_sandbox(int report_fd) {
  static bool reported = false;
  uint8_t missing = 0;
  if (reported || read(report_fd, &missing, 1) != 1 || !(missing & kReportMark)) return;
  missing &= static_cast<uint8_t>(~kReportMark);
  if (missing == 0) return;
  reported = true;
  const std::string text = "tolvi: the picture decoder runs without " +
                           sandbox_mechanism_names(missing) + " (not available here)\n";
  write_all(STDERR_FILENO, text.data(), text.size());
}

// `fd` moved to kFirstSpareFd or above (close-on-exec), so that setting up the
// decoder's descriptors cannot overwrite one before it is copied; -1 on failure.
int moved_high(int fd) {
  if (fd < 0) return -1;
  const int high = fcntl(fd, F_DUPFD_CLOEXEC, kFirstSpareFd);
  close(fd);
  return high;
}

}  // namespace

namespace {

// The part of the picture the hand-back on `result_fd` holds, when its header is what
// was asked and the pixels it announces follow it exactly.
std::optional<PicturePart> result_part(int result_fd, std::optional<Size> box,
                                       std::optional<PictureView> view, HandbackHeader& header) {
  struct stat info {};
  if (fstat(result_fd, &info) != 0 || !read_all(result_fd, &header, sizeof header, 0)) {
    return std::nullopt;
  }
  const std::optional<PicturePart> held = checked_handback(header, box, view);
  if (!held) return std::nullopt;
  const uint64_t bytes = handback_pixel_bytes(*held);
  if (static_cast<uint64_t>(info.st_size) != sizeof header + bytes) return std::nullopt;
  return held;
}

}  // namespace

bool take_result(int result_fd, std::optional<Size> box, std::optional<PictureView> view,
                 Surface& out, Size& own, PicturePart& part) {
  HandbackHeader header;
  const std::optional<PicturePart> held = result_part(result_fd, box, view, header);
  if (!held) return false;
  Surface picture(held->held.width(), held->held.height(), out.background());
  if (!read_all(result_fd, picture.pixels().data(), picture.pixels().size_bytes(), sizeof header)) {
    return false;
  }
  out = std::move(picture);
  own = {header.own_width, header.own_height};
  part = *held;
  return true;
}

DecoderRun::DecoderRun(const DecodeJob& job)
    : deadline_ms_(monotonic_ms() + job.time_limit_ms), box_(job.box), view_(job.view) {
  if (job.box && (job.box->width <= 0 || job.box->height <= 0)) return;
  Descriptor picture(fcntl(job.picture_fd, F_DUPFD_CLOEXEC, kFirstSpareFd));
  Descriptor result(moved_high(memfd_create("tolvi-picture", MFD_CLOEXEC)));
  int report[2] = {-1, -1};
  if (picture.get() < 0 || result.get() < 0 || pipe2(report, O_CLOEXEC | O_NONBLOCK) != 0) return;
  Descriptor report_read(report[0]);
  Descriptor report_write(moved_high(report[1]));
  if (report_write.get() < 0) return;
  pid_ = spawn_decoder(job, picture.get(), result.get(), report_write.get());
  if (pid_ <= 0) {
    pid_ = -1;
    return;
  }
  ended_fd_ = process_fd(pid_);
  result_fd_ = result.release();
  report_fd_ = report_read.release();
}

DecoderRun::~DecoderRun() {
  kill_decoder();
  for (const int fd : {ended_fd_, result_fd_, report_fd_}) {
    if (fd >= 0) close(fd);
  }
}

void DecoderRun::kill_decoder() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

// Waits until the decoder itself ends (it is reaped then) or its time is up, calling the
// ask's wait meanwhile. True when it ended with success.
bool DecoderRun::await(const DecodeAsk& ask) {
  int status = 0;
  for (;;) {
    const pid_t reaped = waitpid(pid_, &status, WNOHANG);
    if (reaped == pid_) break;
    if (reaped < 0 && errno != EINTR) {
      pid_ = -1;  // not ours to wait for any more
      return false;
    }
    const int64_t left = deadline_ms_ - monotonic_ms();
    if (left <= 0 || (ask.give_up && ask.give_up())) return false;  // still running
    // Short polls while someone is called back; without a process descriptor, the poll
    // is a short sleep between checks.
    const bool short_wait = ask.wait || ask.give_up || ended_fd_ < 0;
    pollfd end{ended_fd_, POLLIN, 0};
    poll(&end, ended_fd_ < 0 ? 0 : 1,
         static_cast<int>(short_wait ? std::min<int64_t>(kEventPollMs, left) : left));
    if (ask.wait) ask.wait();
  }
  pid_ = -1;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void DecoderRun::ended(bool ended_well) {
  report_sandbox(report_fd_);
  stage_ = Stage::kFailed;
  if (!ended_well) return;
  HandbackHeader header;
  const std::optional<PicturePart> held = result_part(result_fd_, box_, view_, header);
  if (!held) return;
  total_ = static_cast<std::size_t>(held->held.width()) * held->held.height();
  pixels_ = PixelVector();
  pixels_.reserve(total_);  // the pages are touched only as they are read into
  own_ = {header.own_width, header.own_height};
  part_ = *held;
  stage_ = Stage::kReading;
}

bool DecoderRun::read_pixels(std::size_t bytes) {
  const std::size_t taken = pixels_.size();
  const std::size_t n = std::min(std::max<std::size_t>(bytes / sizeof(Pixel), 1), total_ - taken);
  pixels_.resize(taken + n);
  const off_t offset = static_cast<off_t>(sizeof(HandbackHeader) + taken * sizeof(Pixel));
  if (!read_all(result_fd_, pixels_.data() + taken, n * sizeof(Pixel), offset)) {
    stage_ = Stage::kFailed;
    pixels_ = PixelVector();
    return false;
  }
  if (pixels_.size() < total_) return true;
  stage_ = Stage::kRead;
  close(result_fd_);  // its memory goes now
  result_fd_ = -1;
  return true;
}

void DecoderRun::advance(std::size_t bytes) {
  try {
    if (stage_ == Stage::kReading) {
      read_pixels(bytes);
      return;
    }
    if (stage_ != Stage::kRunning) return;
    if (pid_ <= 0) {
      stage_ = Stage::kFailed;
      return;
    }
    int status = 0;
    const pid_t reaped = waitpid(pid_, &status, WNOHANG);
    if (reaped == 0) {
      if (monotonic_ms() < deadline_ms_) return;
      kill_decoder();  // out of time: it fails now, not at its turn
      ended(false);
      return;
    }
    if (reaped != pid_ && errno == EINTR) return;
    pid_ = -1;
    ended(reaped > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0);
  } catch (const std::bad_alloc&) {
    stage_ = Stage::kFailed;  // no room for the picture: a failed load
    pixels_ = PixelVector();
  }
}

bool DecoderRun::finish(const DecodeAsk& ask, Surface& out, Size& own, PicturePart* part) {
  if (stage_ == Stage::kRunning) {
    if (pid_ <= 0) return false;
    const bool ended_well = await(ask);
    if (pid_ > 0) {  // out of time or given up
      report_sandbox(report_fd_);
      return false;
    }
    ended(ended_well);
  }
  if (stage_ == Stage::kReading) read_pixels(total_ * sizeof(Pixel));
  if (stage_ != Stage::kRead) return false;
  stage_ = Stage::kFailed;  // given: nothing left
  out = Surface(part_.held.width(), part_.held.height(), std::move(pixels_), out.background());
  own = own_;
  if (part) *part = part_;
  return true;
}

bool decode_in_process(const DecodeJob& job, Surface& out, Size& own, PicturePart* part) {
  DecoderRun run(job);
  return run.finish(job, out, own, part);
}

// --- The decoder's side ---

namespace {

template <class T>
bool parse_number(std::string_view text, T& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// Limits, streams and descriptors of the decoder, before it reads a byte of the picture.
bool limit_self(pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) return false;  // the parent ended before the limit was set
  prctl(PR_SET_DUMPABLE, 0);              // no core dump of a crash
  const auto limit = [](int resource, rlim_t soft, rlim_t hard) {
    const rlimit value{soft, hard};
    return setrlimit(resource, &value) == 0;
  };
  const rlim_t result_bytes = static_cast<rlim_t>(kMaxResultBytes);
  if (!limit(RLIMIT_CORE, 0, 0) || !limit(RLIMIT_CPU, kCpuSeconds, kCpuSeconds + 1) ||
      (kLimitAddressSpace && !limit(RLIMIT_AS, kAddressSpaceBytes, kAddressSpaceBytes)) ||
      !limit(RLIMIT_FSIZE, result_bytes, result_bytes)) {
    return false;
  }
  close_range(kReportFd + 1, ~0U, 0);
  return true;
}

// Locks the decoder down and tells the parent what it had to go without.
void enter_decoder_sandbox(const DecoderParts& parts) {
  SandboxPlan plan;
  plan.writable_fds = {kResultFd, kReportFd};
  plan.served_folders = parts.served_folders;
  const unsigned missing = enter_sandbox(plan);
  const uint8_t report = kReportMark | static_cast<uint8_t>(missing);
  write_all(kReportFd, &report, 1);
  close(kReportFd);
}

bool hand_back(const Surface& pixels, Size own, const PictureRect& held, int result_fd) {
  const HandbackHeader header = handback_header(pixels, own, held);
  const std::span<const Pixel> data = pixels.pixels();
  return write_all(result_fd, &header, sizeof header) &&
         write_all(result_fd, data.data(), data.size_bytes());
}

}  // namespace

bool decode_and_hand_back(const DecodeFunction& decode, int picture_fd, int result_fd,
                          std::optional<Size> box, std::optional<PictureView> view) {
  Surface picture;
  if (!decode(picture_fd, picture)) return false;
  const Size own{picture.width(), picture.height()};
  if (!handback_size_allowed(own)) return false;
  // Only the part the caller can show goes back.
  PictureRect held;
  const Surface pixels = handback_part(std::move(picture), box, view, held);
  return hand_back(pixels, own, held, result_fd);
}

bool is_decoder_command(int argc, const char* const* argv) {
  return argc >= 2 && std::string_view(argv[1]) == kDecoderSwitch;
}

namespace {

// What the decoder is asked, from its command line.
struct DecodeRequest {
  pid_t parent = 0;
  std::optional<Size> box;
  std::optional<PictureView> view;
};

bool parse_request(int argc, const char* const* argv, DecodeRequest& request) {
  Size box;
  PictureView view;
  if (argc != kDecoderArgs || !parse_number(argv[2], request.parent) ||
      !parse_number(argv[3], box.width) || !parse_number(argv[4], box.height) ||
      !parse_number(argv[5], view.screen.width) || !parse_number(argv[6], view.screen.height) ||
      !parse_number(argv[7], view.margin)) {
    return false;
  }
  if (box.width > 0 && box.height > 0) request.box = box;
  if (view.screen.width > 0 && view.screen.height > 0) request.view = view;
  return true;
}

}  // namespace

int decoder_main(int argc, const char* const* argv, const DecoderParts& parts) {
  constexpr int kFailed = 1;
  DecodeRequest request;
  if (!parse_request(argc, argv, request)) return kFailed;
  if (!limit_self(request.parent)) return kFailed;
  try {
    if (parts.warm_up) parts.warm_up();
    enter_decoder_sandbox(parts);
    if (!decode_and_hand_back(parts.decode, kPictureFd, kResultFd, request.box, request.view)) {
      return kFailed;
    }
  } catch (...) {
    return kFailed;  // out of memory under the limit, for one
  }
  return 0;
}

}  // namespace tolvi
