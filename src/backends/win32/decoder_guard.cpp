/*
 * Builds the three restraints a decoder process runs under: a silent end on a crash, a job object
 * with memory, time and process limits, and a restricted low-integrity token.
 * exit_quietly_on_crash acts on the process that calls it, so the decoder runs it on itself, while
 * the caller makes the job and the token before the decoder starts. Both makers hand their handle
 * to the caller, who must close it, and return null when a step fails.
 */
#include "backends/win32/decoder_guard.h"

namespace tolvi::win32 {

namespace {

constexpr int64_t kHundredNsPerMs = 10'000;

// TerminateProcess skips exit handlers and DLL detach code, which could hang or fault again in a
// process whose state is already broken.
LONG WINAPI end_at_once(EXCEPTION_POINTERS*) {
  TerminateProcess(GetCurrentProcess(), kCrashedStatus);
  return EXCEPTION_EXECUTE_HANDLER;
}

bool limit_job(HANDLE job, uint64_t memory_bytes, int64_t cpu_ms) {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  auto& basic = limits.BasicLimitInformation;
  basic.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_PROCESS_TIME |
                     JOB_OBJECT_LIMIT_ACTIVE_PROCESS | JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE |
                     JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
  // The job counts user-mode time in units of 100 ns, so a limit of 8,000 ms becomes 80,000,000.
  basic.PerProcessUserTimeLimit.QuadPart = cpu_ms * kHundredNsPerMs;
  basic.ActiveProcessLimit = 1;
  limits.ProcessMemoryLimit = static_cast<SIZE_T>(memory_bytes);
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits))
    return false;
  JOBOBJECT_BASIC_UI_RESTRICTIONS ui{};
  ui.UIRestrictionsClass = JOB_OBJECT_UILIMIT_DESKTOP | JOB_OBJECT_UILIMIT_DISPLAYSETTINGS |
                           JOB_OBJECT_UILIMIT_EXITWINDOWS | JOB_OBJECT_UILIMIT_GLOBALATOMS |
                           JOB_OBJECT_UILIMIT_HANDLES | JOB_OBJECT_UILIMIT_READCLIPBOARD |
                           JOB_OBJECT_UILIMIT_SYSTEMPARAMETERS | JOB_OBJECT_UILIMIT_WRITECLIPBOARD;
  // The UI restrictions are a second line; a system without them still has the limits.
  SetInformationJobObject(job, JobObjectBasicUIRestrictions, &ui, sizeof ui);
  return true;
}

// Lowers `token` to low integrity.
bool lower_integrity(HANDLE token) {
  SID_IDENTIFIER_AUTHORITY label = SECURITY_MANDATORY_LABEL_AUTHORITY;
  PSID low = nullptr;
  if (!AllocateAndInitializeSid(&label, 1, SECURITY_MANDATORY_LOW_RID, 0, 0, 0, 0, 0, 0, 0, &low))
    return false;
  TOKEN_MANDATORY_LABEL level{};
  level.Label.Attributes = SE_GROUP_INTEGRITY;
  level.Label.Sid = low;
  const BOOL set =
      SetTokenInformation(token, TokenIntegrityLevel, &level, sizeof level + GetLengthSid(low));
  FreeSid(low);
  return set != FALSE;
}

}  // namespace

void exit_quietly_on_crash() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(end_at_once);
}

HANDLE make_decoder_job(uint64_t memory_bytes, int64_t cpu_ms) {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  if (limit_job(job, memory_bytes, cpu_ms)) return job;
  CloseHandle(job);
  return nullptr;
}

HANDLE make_decoder_token() {
  HANDLE own = nullptr;
  constexpr DWORD kAccess =
      TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY | TOKEN_ADJUST_DEFAULT;
  if (!OpenProcessToken(GetCurrentProcess(), kAccess, &own)) return nullptr;
  HANDLE restricted = nullptr;
  const BOOL made = CreateRestrictedToken(own, DISABLE_MAX_PRIVILEGE, 0, nullptr, 0, nullptr, 0,
                                          nullptr, &restricted);
  CloseHandle(own);
  if (!made) return nullptr;
  // A token that cannot be lowered is closed rather than returned half restricted, so a token that
  // is not null has both properties.
  if (lower_integrity(restricted)) return restricted;
  CloseHandle(restricted);
  return nullptr;
}

}  // namespace tolvi::win32
