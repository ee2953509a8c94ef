/*
 * Runs picture decoding in a child process and carries the pixels back through shared memory. On
 * the caller's side a DecoderRun creates the mapping and the job, starts the child suspended, puts
 * it in the job and only then lets it run; finish waits for exit status 0 and takes the checked
 * result. On the child's side decoder_main parses the arguments decoder_command wrote, decodes,
 * and writes header and pixels into the mapping. g_running lists the process handles of runs not
 * yet destroyed, so that end_running_decoder can reach them.
 */
#include "backends/win32/decoder_process.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <new>
#include <sstream>
#include <vector>

#include "backends/win32/decoder_guard.h"
#include "backends/win32/picture_file.h"
#include "platform/picture_handback.h"

namespace tolvi::win32 {

namespace {

constexpr const wchar_t* kDecoderSwitch = L"--picture-decoder";
// switch, picture, mapping, capacity, box width and height, view screen width and
// height, view margin
constexpr std::size_t kDecoderArgs = 9;

// The decoder's limits: the system decoder's own bitmap and our picture at the pixel
// cap, the fitted copy, and the program's libraries.
constexpr uint64_t kDecoderMemoryBytes = uint64_t{2} << 30;
constexpr int64_t kDecoderCpuMs = 8'000;
constexpr DWORD kWaitSliceMs = 2;  // between calls of the job's wait

// The decoders started and not yet finished (a load's, one read ahead).
std::vector<HANDLE> g_running;

// Owns one kernel handle and closes it on leaving scope. INVALID_HANDLE_VALUE is stored as null,
// so get() has a single failure value to test.
class Handle {
 public:
  explicit Handle(HANDLE h = nullptr) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  ~Handle() {
    if (h_ != nullptr) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

// A mapped view, unmapped when it goes.
class View {
 public:
  View(HANDLE mapping, DWORD access, std::size_t bytes)
      : data_(static_cast<uint8_t*>(MapViewOfFile(mapping, access, 0, 0, bytes))), size_(bytes) {}
  ~View() {
    if (data_ != nullptr) UnmapViewOfFile(data_);
  }
  View(const View&) = delete;
  View& operator=(const View&) = delete;
  bool valid() const { return data_ != nullptr; }
  // A mapping that failed gives an empty span, not a null pointer with a length.
  std::span<uint8_t> bytes() const { return {data_, data_ != nullptr ? size_ : 0}; }

 private:
  uint8_t* data_;
  std::size_t size_;
};

// INVALID_HANDLE_VALUE asks for memory backed by the paging file instead of a file on disk. The
// size goes in as two 32-bit halves: 5,368,709,120 bytes are passed as 1 and 1,073,741,824.
HANDLE make_mapping(std::size_t capacity) {
  const auto size = static_cast<uint64_t>(capacity);
  return CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_COMMIT,
                            static_cast<DWORD>(size >> 32), static_cast<DWORD>(size), nullptr);
}

// An inheritable copy of `h` for the decoder to receive.
HANDLE inheritable(HANDLE h) {
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS))
    return nullptr;
  return copy;
}

// The words must keep the order in which parse_decoder_args reads them. Handles travel as plain
// decimal numbers, which works because an inherited handle has the same value in the child. A
// margin below 0 is written as 0, since parse_number refuses a minus sign.
std::wstring decoder_command(const std::wstring& program, HANDLE picture, HANDLE mapping,
                             std::size_t capacity, const DecodeJob& job) {
  const Size box = job.box.value_or(Size{});
  const PictureView view = job.view.value_or(PictureView{});
  std::wostringstream text;
  text << L'"' << program << L"\" " << kDecoderSwitch << L' '
       << reinterpret_cast<uintptr_t>(picture) << L' ' << reinterpret_cast<uintptr_t>(mapping)
       << L' ' << capacity << L' ' << box.width << L' ' << box.height << L' ' << view.screen.width
       << L' ' << view.screen.height << L' ' << std::max(view.margin, 0);
  return text.str();
}

// Starts the decoder suspended, inheriting only `handles`.
bool start_suspended(std::wstring command, HANDLE (&handles)[2], PROCESS_INFORMATION& process) {
  // The wide CreateProcess calls may write into the command line buffer, so `command` is taken by
  // value and passed as this function's own copy.
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  SIZE_T list_bytes = 0;
  // This first call is expected to fail; it only reports how many bytes the list needs.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &list_bytes);
  std::vector<uint8_t> list(list_bytes);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list.data());
  DWORD flags = CREATE_SUSPENDED | CREATE_NO_WINDOW;
  if (list_bytes > 0 && InitializeProcThreadAttributeList(attributes, 1, 0, &list_bytes)) {
    if (UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles,
                                  sizeof handles, nullptr, nullptr)) {
      // The pointer and the flag go together: without the flag the system does not read the
      // attribute list.
      startup.lpAttributeList = attributes;
      flags |= EXTENDED_STARTUPINFO_PRESENT;
    }
  }
  const Handle token(make_decoder_token());
  BOOL started = FALSE;
  if (token.get() != nullptr)
    started = CreateProcessAsUserW(token.get(), nullptr, command.data(), nullptr, nullptr, TRUE,
                                   flags, nullptr, nullptr, &startup.StartupInfo, &process);
  if (!started)  // where the system grants no restricted token
    started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, flags, nullptr,
                             nullptr, &startup.StartupInfo, &process);
  if (startup.lpAttributeList != nullptr) DeleteProcThreadAttributeList(attributes);
  return started != FALSE;
}

// The hand-back in `mapping`, checked against what was asked.
bool take_result(HANDLE mapping, std::size_t capacity, std::optional<Size> box,
                 std::optional<PictureView> view, Surface& out, Size& own, PicturePart* part) {
  // The header is copied out through a small view first, because the size in it decides how much
  // to map for the pixels.
  HandbackHeader header;
  {
    const View head(mapping, FILE_MAP_READ, sizeof header);
    if (!head.valid()) return false;
    std::memcpy(&header, head.bytes().data(), sizeof header);
  }
  // Negative sides must go before the casts to uint32_t, where -1 would become 4,294,967,295. With
  // both sides at most 2^31 - 1 and 4 bytes a pixel, the 64-bit product cannot wrap, so the check
  // against the capacity sees the true size.
  if (header.width < 0 || header.height < 0) return false;
  const uint64_t bytes = sizeof header + uint64_t{static_cast<uint32_t>(header.width)} *
                                             static_cast<uint32_t>(header.height) * sizeof(Pixel);
  if (bytes > capacity) return false;
  const View whole(mapping, FILE_MAP_READ, static_cast<std::size_t>(bytes));
  return whole.valid() && read_handback(whole.bytes(), box, view, out, own, part);
}

}  // namespace

// GetModuleFileNameW returns the full buffer size when it had to cut the path, so only a smaller
// count means a whole path. Until then the buffer doubles: 260, 520, 1,040 and so on. A count of 0
// is a failure and gives an empty string.
std::wstring this_program_path() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD got = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (got == 0) return {};
    if (got < path.size()) {
      path.resize(got);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// Only requests the end and does not wait. The handles stay in the list and still belong to their
// DecoderRun, whose destructor waits, removes and closes them.
void end_running_decoder() {
  for (HANDLE process : g_running) TerminateProcess(process, 1);
}

// The deadline counts from here, so time the caller spends before finish() comes out of the same
// allowance. A box with a side of 0 or less leaves the run unstarted, and finish() then returns
// false.
DecoderRun::DecoderRun(const DecodeJob& job)
    : deadline_(GetTickCount64() + static_cast<ULONGLONG>(job.time_limit_ms)),
      box_(job.box),
      view_(job.view) {
  if (job.box && (job.box->width <= 0 || job.box->height <= 0)) return;
  capacity_ = handback_capacity(job.box);
  if (start(job)) g_running.push_back(process_);
}

// Finished and abandoned runs take the same path, since terminating a process that has already
// ended changes nothing. The handle leaves g_running before it is closed, so the list keeps no
// closed handle.
DecoderRun::~DecoderRun() {
  if (process_ != nullptr) {
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, INFINITE);
    std::erase(g_running, process_);
    CloseHandle(process_);
  }
  for (HANDLE h : {job_object_, mapping_})
    if (h != nullptr) CloseHandle(h);
}

// On failure process_ stays null, and the destructor still closes whichever of the mapping and the
// job were made.
bool DecoderRun::start(const DecodeJob& job) {
  mapping_ = make_mapping(capacity_);
  job_object_ = make_decoder_job(kDecoderMemoryBytes, kDecoderCpuMs);
  if (mapping_ == nullptr || job_object_ == nullptr) return false;
  // The inheritable copies last only for this call. The child receives its own handles when it is
  // created, so closing the copies here does not take them away from it.
  const Handle picture_copy(inheritable(job.picture));
  const Handle mapping_copy(inheritable(mapping_));
  if (picture_copy.get() == nullptr || mapping_copy.get() == nullptr) return false;
  const std::wstring program = job.decoder.empty() ? this_program_path() : job.decoder;
  HANDLE handles[2] = {picture_copy.get(), mapping_copy.get()};
  PROCESS_INFORMATION started{};
  if (!start_suspended(decoder_command(program, handles[0], handles[1], capacity_, job), handles,
                       started))
    return false;
  const Handle thread(started.hThread);
  // The child is still suspended, so none of its code runs outside the job's limits. One that
  // cannot be put into the job is ended without having run.
  if (!AssignProcessToJobObject(job_object_, started.hProcess)) {
    TerminateProcess(started.hProcess, 1);
    WaitForSingleObject(started.hProcess, INFINITE);
    CloseHandle(started.hProcess);
    return false;
  }
  process_ = started.hProcess;
  ResumeThread(thread.get());
  return true;
}

// Waits until the decoder ends or its time is up, calling the ask's wait meanwhile.
// True when it ended with success.
bool DecoderRun::await(const DecodeAsk& ask) {
  // With a callback to serve, each wait lasts at most kWaitSliceMs; without one, a single wait
  // covers all the time left. With 1 ms left the slice is 1 ms, not 2. `give_up` is asked only
  // after a slice in which the decoder did not end, so a decoder that has just finished is not
  // dropped by it.
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline_) return false;  // the caller ends it
    const auto left = static_cast<DWORD>(deadline_ - now);
    const DWORD slice = ask.wait || ask.give_up ? std::min(kWaitSliceMs, left) : left;
    const DWORD waited = WaitForSingleObject(process_, slice);
    if (waited == WAIT_OBJECT_0) break;
    if (waited != WAIT_TIMEOUT || (ask.give_up && ask.give_up())) return false;
    if (ask.wait) ask.wait();
  }
  // A crash shows up here as kCrashedStatus and an ordinary failure as 1; the mapping is read only
  // after a 0.
  DWORD status = 1;
  return GetExitCodeProcess(process_, &status) && status == 0;
}

bool DecoderRun::finish(const DecodeAsk& ask, Surface& out, Size& own, PicturePart* part) {
  if (process_ == nullptr || !await(ask)) return false;
  try {
    return take_result(mapping_, capacity_, box_, view_, out, own, part);
  } catch (const std::bad_alloc&) {
    return false;  // no room for the picture here: a failed load
  }
}

// The run is a local, so a decoder that missed its deadline or was given up is ended as this
// returns.
bool decode_in_process(const DecodeJob& job, Surface& out, Size& own, PicturePart* part) {
  DecoderRun run(job);
  return run.finish(job, out, own, part);
}

// --- The decoder's side ---

namespace {

std::vector<std::wstring> words(const std::wstring& text) {
  std::wistringstream in(text);
  std::vector<std::wstring> out;
  for (std::wstring word; in >> word;) out.push_back(word);
  return out;
}

// The first character must be a digit because wcstoull also takes leading blanks and signs and
// would turn "-1" into a huge value. `end` must reach the terminator, so "12x" is refused.
bool parse_number(const std::wstring& text, uint64_t& value) {
  if (text.empty() || text[0] < L'0' || text[0] > L'9') return false;
  wchar_t* end = nullptr;
  value = std::wcstoull(text.c_str(), &end, 10);
  return end != nullptr && *end == L'\0';
}

bool decode_and_hand_back(const DecoderArgs& args, const DecodeFunction& decode) {
  const std::optional<std::string> bytes = read_picture_handle(args.picture);
  Surface picture;
  if (!bytes || !decode(*bytes, picture)) return false;
  // Noted before `picture` is moved into handback_part, since the caller is told the original size
  // beside the fitted pixels.
  const Size own{picture.width(), picture.height()};
  if (!handback_size_allowed(own)) return false;
  PictureRect held;
  const Surface pixels = handback_part(std::move(picture), args.box, args.view, held);
  const std::size_t needed = sizeof(HandbackHeader) + pixels.pixels().size_bytes();
  // A result larger than the mapping is a failed decode; nothing is written in that case.
  if (needed > args.capacity) return false;
  const View view(args.mapping, FILE_MAP_WRITE, needed);
  return view.valid() && write_handback(view.bytes(), pixels, own, held);
}

}  // namespace

std::optional<DecoderArgs> parse_decoder_args(const std::wstring& arguments) {
  const std::vector<std::wstring> w = words(arguments);
  // Holds the words after the switch, so word i lands in n[i - 1]: handles in n[0] and n[1],
  // capacity in n[2], box in n[3] and n[4], screen in n[5] and n[6], margin in n[7].
  uint64_t n[kDecoderArgs - 1] = {};
  if (w.size() != kDecoderArgs || w[0] != kDecoderSwitch) return std::nullopt;
  for (std::size_t i = 1; i < kDecoderArgs; ++i)
    if (!parse_number(w[i], n[i - 1])) return std::nullopt;
  // Applies to n[3] to n[7], the box, the screen and the margin. At most 1,048,576 each, they fit
  // the casts to int32_t and int below.
  constexpr uint64_t kMaxSide = 1u << 20;
  for (std::size_t i = 3; i < kDecoderArgs - 1; ++i)
    if (n[i] > kMaxSide) return std::nullopt;
  DecoderArgs args;
  args.picture = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(n[0]));
  args.mapping = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(n[1]));
  args.capacity = static_cast<std::size_t>(n[2]);
  const Size box{static_cast<int32_t>(n[3]), static_cast<int32_t>(n[4])};
  if (box.width > 0 && box.height > 0) args.box = box;
  const Size screen{static_cast<int32_t>(n[5]), static_cast<int32_t>(n[6])};
  if (screen.width > 0 && screen.height > 0)
    args.view = PictureView{screen, static_cast<int>(n[7])};
  return args;
}

bool is_decoder_command(const std::wstring& arguments) {
  const std::vector<std::wstring> w = words(arguments);
  return !w.empty() && w[0] == kDecoderSwitch;
}

// The quiet mode is set before anything is parsed or decoded, so a crash in either already ends
// without a box. Exceptions become an exit status because that is what the waiting caller checks
// first.
int decoder_main(const std::wstring& arguments, const DecodeFunction& decode) {
  constexpr int kFailed = 1;
  exit_quietly_on_crash();
  const std::optional<DecoderArgs> args = parse_decoder_args(arguments);
  if (!args) return kFailed;
  try {
    return decode_and_hand_back(*args, decode) ? 0 : kFailed;
  } catch (...) {
    return kFailed;  // out of memory under the job's limit, for one
  }
}

}  // namespace tolvi::win32
