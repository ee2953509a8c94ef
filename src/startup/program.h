// The program's start over a back end (platform/backend_contract.h): the hosted
// start when a screen-saver host started us, else the entry procedure, with each
// mode's form built over the window the back end opens for it, wired and run.
#pragma once

#include <string>
#include <vector>

#include "platform/backend_contract.h"
#include "startup/hosted_call.h"
#include "startup/main_procedure.h"

namespace tolvi {

// The entry procedure's host and the hosted start's over a back end: the
// instance test and the modes, built here once for every back end.
class BackendModes final : public StartupHost, public HostedStartHost {
 public:
  explicit BackendModes(Backend& backend) : backend_(backend) {}

  bool window_exists(std::string_view caption) override;
  int start_preview(uint32_t host_window) override;
  int start_dialog(Settings& settings, const Services& services) override;
  int32_t hide_cursor() override;
  int start_saver(Settings& settings, Random& random, bool cursor_hidden,
                  const Services& services) override;
  int start_hosted_saver(Settings& settings, Random& random, const HostedTarget& target,
                         const Services& services) override;

 private:
  Backend& backend_;
};

// The whole start. `args` are the arguments after the program name;
// `host_window_variable` is XSCREENSAVER_WINDOW's value (null when unset), read
// only by a back end that offers the hosted show. Returns the exit status.
int Run_Program(const std::vector<std::string>& args, const char* host_window_variable,
                Backend& backend);

}  // namespace tolvi
