/*
 * Connects the start-up decisions to a concrete back end. Run_Program tries the hosted start
 * first, if the back end offers it, and otherwise goes through Main; both call back into
 * BackendModes, which opens the window for the chosen mode and runs its form over it. Opening can
 * fail: a null window comes with the status to exit with. Settings and Random live in
 * Run_Program's frame and are passed by reference, so they last until the mode returns.
 */
#include "startup/program.h"

#include <optional>

#include "preview/preview_host.h"
#include "preview/preview_mode.h"
#include "saver/saver_host.h"
#include "saver/saver_screen.h"
#include "settings_dialog/form_host.h"
#include "settings_dialog/settings_dialog.h"
#include "startup/random.h"
#include "startup/settings.h"

namespace tolvi {

namespace {

// A mode the back end does not offer ends as an unknown switch does.
constexpr int kNotOffered = 0;
// A claim taken by another process first: that instance runs.
constexpr int kAlreadyRunning = 0;
// A window that could not be shown after all.
constexpr int kCannotShow = 1;

// Shared by the ordinary and the hosted saver. The window is attached to the saver before Load,
// and a refused attach ends the start before any loading is done. The run loop comes last and
// supplies the exit status.
int run_saver(Opened<SaverWindow> opened, Settings& settings, Random& random, bool cursor_hidden,
              const Services& services) {
  if (!opened.window) return opened.end_status;
  SaverWindow& window = *opened.window;
  Tolvi_A saver(settings, window, services.pictures, random, cursor_hidden);
  if (!window.attach(saver)) return kCannotShow;
  saver.Load();
  return window.run();
}

std::string joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += (text.empty() ? "" : " ") + arg;
  return text;
}

}  // namespace

// Default for a back end without a preview: the null window makes the caller return the status
// given here.
Opened<PreviewHost> Backend::preview_host() {
  return {nullptr, kNotOffered};
}

Opened<SaverWindow> Backend::hosted_window(const HostedTarget&) {
  return {nullptr, kNotOffered};
}

bool BackendModes::window_exists(std::string_view caption) {
  return backend_.instance_running(caption);
}

int BackendModes::start_preview(uint32_t host_window) {
  if (!backend_.capabilities().preview) return kNotOffered;
  Opened<PreviewHost> opened = backend_.preview_host();
  if (!opened.window) return opened.end_status;
  return Run_Preview(host_window, *opened.window);
}

int BackendModes::start_dialog(Settings& settings, const Services& services) {
  // Main has already looked for a window with this caption, but another process may start between
  // that look and this point. The claim settles it before a window is opened.
  if (!backend_.claim_instance(kDialogCaption)) return kAlreadyRunning;
  Opened<DialogWindow> opened = backend_.dialog_window();
  if (!opened.window) return opened.end_status;
  DialogWindow& window = *opened.window;
  Tolvi_P form(settings, window, services);
  window.attach(&form);
  form.Form_Load();
  // The form has to be attached and loaded before this call, which runs the dialog; the exit
  // status is 0 however it ends.
  window.run_modal();
  return 0;
}

int32_t BackendModes::hide_cursor() {
  return backend_.hide_cursor();
}

int BackendModes::start_saver(Settings& settings, Random& random, bool cursor_hidden,
                              const Services& services) {
  if (!backend_.claim_instance(kSaverCaption)) return kAlreadyRunning;
  return run_saver(backend_.saver_window(settings, cursor_hidden), settings, random, cursor_hidden,
                   services);
}

int BackendModes::start_hosted_saver(Settings& settings, Random& random, const HostedTarget& target,
                                     const Services& services) {
  // No instance is claimed on this path, so several hosted processes can run side by side. The
  // cursor flag passed on is false because the hosted start does not call hide_cursor.
  if (!backend_.capabilities().hosted_show) return kNotOffered;
  return run_saver(backend_.hosted_window(target), settings, random, false, services);
}

int Run_Program(const std::vector<std::string>& args, const char* host_window_variable,
                Backend& backend) {
  const Services& services = backend.services();
  BackendModes modes(backend);
  Settings settings;
  // Random keeps a reference to this clock, so the back end's services must outlive it.
  Random random(services.clock);
  if (backend.capabilities().hosted_show) {
    const std::optional<HostedTarget> hosted = hosted_call(args, host_window_variable);
    if (hosted) return Main_Hosted(*hosted, settings, modes, services, random);
  }
  // Tested after the hosted branch, so a hosted start goes ahead without this check. An ordinary
  // start ends here with status 1 before Main asks the back end about windows.
  if (!backend.reachable()) return 1;
  return Main(joined(args), settings, modes, services, random);
}

}  // namespace tolvi
