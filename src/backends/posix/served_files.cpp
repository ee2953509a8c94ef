/*
 * Answers trapped open and stat calls from a fixed table of descriptors. The table is filled
 * first, folder by folder, and then the SIGSYS handler is installed; both must happen before the
 * filter is loaded, since the filter would trap the opens too. On a trap the handler takes the
 * call number and arguments from the saved registers, looks the path up and writes the answer into
 * the result register, so the interrupted code sees an ordinary return from the kernel.
 */
#include "backends/posix/served_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tolvi {

namespace {

constexpr int kMaxServedFiles = 128;
constexpr std::size_t kMaxServedPath = 256;

struct ServedFile {
  char path[kMaxServedPath];
  int fd;
};

// Written before the lock-down, only read by the handler afterwards.
ServedFile served[kMaxServedFiles];
int served_count = 0;

const ServedFile* find_served(const char* path) {
  if (!path) return nullptr;
  for (int i = 0; i < served_count; ++i) {
    // The match is byte for byte: with "/f/a.ttf" served, "/f//a.ttf" is not found.
    if (std::strcmp(served[i].path, path) == 0) return &served[i];
  }
  return nullptr;
}

long serve_open(const char* path, long flags) {
  constexpr long kWriting = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND | O_TMPFILE;
  const ServedFile* file = find_served(path);
  if (!file) return -ENOENT;
  if (flags & kWriting) return -EACCES;
  const long fd = syscall(SYS_fcntl, file->fd, (flags & O_CLOEXEC) ? F_DUPFD_CLOEXEC : F_DUPFD, 0);
  if (fd < 0) return -errno;
  syscall(SYS_lseek, fd, 0, SEEK_SET);  // the copy shares its offset with the original
  return fd;
}

long describe_fd(long fd, void* info) {
  // A raw fstat, which the filter allows; the library's own fstat may be made as newfstatat, which
  // would trap again inside the handler.
  return syscall(SYS_fstat, fd, info) == 0 ? 0 : -errno;
}

long serve_stat(long dir_fd, const char* path, void* info, long flags) {
  // An empty path with AT_EMPTY_PATH asks about the descriptor itself, which is how a C library
  // may implement fstat.
  if (path && path[0] == '\0' && (flags & AT_EMPTY_PATH)) return describe_fd(dir_fd, info);
  const ServedFile* file = find_served(path);
  return file ? describe_fd(file->fd, info) : -ENOENT;
}

#if defined(__x86_64__)
constexpr bool kCanServe = true;
long* call_argument(ucontext_t* context, int index) {
  static constexpr int kRegisters[] = {REG_RDI, REG_RSI, REG_RDX, REG_R10};
  return reinterpret_cast<long*>(&context->uc_mcontext.gregs[kRegisters[index]]);
}
long* call_result(ucontext_t* context) {
  return reinterpret_cast<long*>(&context->uc_mcontext.gregs[REG_RAX]);
}
#elif defined(__aarch64__)
constexpr bool kCanServe = true;
long* call_argument(ucontext_t* context, int index) {
  return reinterpret_cast<long*>(&context->uc_mcontext.regs[index]);
}
long* call_result(ucontext_t* context) {
  return reinterpret_cast<long*>(&context->uc_mcontext.regs[0]);
}
#else
constexpr bool kCanServe = false;
long* call_argument(ucontext_t*, int) {
  static long none = 0;
  return &none;
}
long* call_result(ucontext_t* context) {
  return call_argument(context, 0);
}
#endif

// Results follow the kernel's convention, a value or a negated error number, which the C library's
// wrapper turns into -1 and errno.
long answer(int call, ucontext_t* context) {
  const auto arg = [&](int i) { return *call_argument(context, i); };
  const auto text = [&](int i) { return reinterpret_cast<const char*>(arg(i)); };
  const auto buffer = [&](int i) { return reinterpret_cast<void*>(arg(i)); };
  switch (call) {
    case SYS_openat:
      return serve_open(text(1), arg(2));
    case SYS_newfstatat:
      return serve_stat(arg(0), text(1), buffer(2), arg(3));
#if defined(SYS_open)
    case SYS_open:
      return serve_open(text(0), arg(1));
    case SYS_stat:
    case SYS_lstat:
      // lstat can share the answer of stat because no served path ends in a link: open_folder
      // opens with O_NOFOLLOW.
      return serve_stat(AT_FDCWD, text(0), buffer(1), 0);
#endif
    default:
      return -EPERM;
  }
}

void on_trapped_call(int, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  // On AArch64 the result shares its register with the first argument, so the answer must be
  // complete before it is stored.
  auto* registers = static_cast<ucontext_t*>(context);
  *call_result(registers) = answer(info->si_syscall, registers);
  errno = saved_errno;
}

void open_folder(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = readdir(dir)) {
    if (served_count == kMaxServedFiles) break;
    const std::string path = folder + "/" + entry->d_name;
    // The terminating zero needs room too, so the longest path kept has 255 characters.
    if (path.size() >= kMaxServedPath) continue;
    // O_NONBLOCK keeps a FIFO without a writer from blocking the open; the check below then drops
    // whatever is not a regular file, "." and ".." included.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      close(fd);
      continue;
    }
    ServedFile& file = served[served_count++];
    std::memcpy(file.path, path.c_str(), path.size() + 1);
    file.fd = fd;
  }
  closedir(dir);
}

}  // namespace

bool can_serve_files() {
  return kCanServe;
}

bool serve_files(const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) open_folder(folder);
  struct sigaction action {};
  action.sa_sigaction = on_trapped_call;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGSYS, &action, nullptr) != 0) return false;
  sigset_t trap;
  sigemptyset(&trap);
  sigaddset(&trap, SIGSYS);
  // A trap raised while SIGSYS is blocked kills the process instead of reaching the handler, and a
  // blocked mask is inherited across exec.
  return sigprocmask(SIG_UNBLOCK, &trap, nullptr) == 0;
}

}  // namespace tolvi
