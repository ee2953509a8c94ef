// tolvi-frames: stages a picture as the saver does, draws frames of one wave effect
// and writes Display (and Master) as binary PPM. Needs no display.
//
//   tolvi-frames PICTURE --size-mode M --screen WxH --back-color C --effect E --freq F
//                --amp A --block B --frames K --out OUT.ppm [--master-out MASTER.ppm]
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/backend_contract.h"
#include "platform/clock.h"
#include "saver/headless_host.h"
#include "saver/saver_screen.h"

namespace {

using tolvi::Surface;

// Upper bound for each side, checked in read_numbers while the values are still long, so the later
// casts to int32_t and int keep them whole. 16384 passes, 16385 is refused.
constexpr int kMaxScreenSide = 16384;

constexpr const char* kUsage =
    "usage: tolvi-frames PICTURE [--size-mode M] [--screen WxH] [--back-color C] [--effect E]\n"
    "                    [--freq F] [--amp A] [--block B] [--frames K] --out OUT.ppm\n"
    "                    [--master-out MASTER.ppm]\n";

// Remembers whether the last picture loaded.
class CheckingLoader : public tolvi::PictureLoader {
 public:
  // The result is kept as well as returned, because stage calls Load_Image and afterwards reads
  // the flag to learn how the load went. Each call overwrites the flag, and it stays false if no
  // load was attempted.
  bool load(const std::string& path, Surface& out) override {
    loaded = inner_->load(path, out);
    return loaded;
  }
  bool loaded = false;

 private:
  std::unique_ptr<tolvi::PictureLoader> inner_ = tolvi::make_picture_loader();
};

// Gives the random generator built in main the same time on every run, whatever the real hour.
class FixedClock : public tolvi::Clock {
 public:
  double seconds_since_midnight() override { return 0.0; }
};

struct Options {
  std::string picture;
  // The keys double as the list of accepted options: parse refuses a "--" argument that is not
  // here. Values stay text until read_numbers converts them.
  std::map<std::string, std::string> values{
      {"--size-mode", "3"}, {"--screen", "1024x768"}, {"--back-color", "0"}, {"--effect", "1"},
      {"--freq", "10"},     {"--amp", "20"},          {"--block", "10"},     {"--frames", "1"},
      {"--out", ""},        {"--master-out", ""}};
};

// An option takes the next argument as its value, whatever that looks like, and a repeated option
// keeps its last value. A second picture, an unknown option, or an option with nothing after it,
// such as a final "--amp", makes parse fail.
bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (options.values.count(arg) && i + 1 < argc) {
      options.values[arg] = argv[++i];
    } else if (arg.rfind("--", 0) != 0 && options.picture.empty()) {
      options.picture = arg;
    } else {
      return false;
    }
  }
  return !options.picture.empty() && !options.values["--out"].empty();
}

// strtol stops at the first character it cannot use, so "10x" leaves end on 'x' and fails. Empty
// text needs its own test, since end would already sit on the terminator. value is written even
// when the result is false.
bool to_int(const std::string& text, long& value) {
  char* end = nullptr;
  value = std::strtol(text.c_str(), &end, 10);
  return !text.empty() && *end == '\0';
}

bool write_ppm(const std::string& path, const Surface& surface) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  std::fprintf(file, "P6\n%d %d\n255\n", surface.width(), surface.height());
  std::vector<unsigned char> line(static_cast<std::size_t>(surface.width()) * 3);
  for (int y = 0; y < surface.height(); ++y) {
    const tolvi::Pixel* row = surface.row(y);
    for (int x = 0; x < surface.width(); ++x) {
      // P6 wants red, green, blue in that order, and the cast keeps only the low eight bits:
      // 0x123456 becomes 0x12, 0x34, 0x56.
      line[3 * x] = static_cast<unsigned char>(row[x] >> 16);
      line[3 * x + 1] = static_cast<unsigned char>(row[x] >> 8);
      line[3 * x + 2] = static_cast<unsigned char>(row[x]);
    }
    std::fwrite(line.data(), 1, line.size(), file);
  }
  return std::fclose(file) == 0;
}

struct Numbers {
  long size_mode, width, height, back_color, effect, freq, amp, block, frames;
};

// The size is split at the first 'x': "1024x768" gives 1024 and 768, while "1024x768x2" fails
// because "768x2" is no number. Zero frames is allowed and writes Display as staged. On failure n
// may be partly filled.
bool read_numbers(Options& o, Numbers& n) {
  const std::string screen = o.values["--screen"];
  const auto x = screen.find('x');
  if (x == std::string::npos) return false;
  return to_int(o.values["--size-mode"], n.size_mode) && to_int(screen.substr(0, x), n.width) &&
         to_int(screen.substr(x + 1), n.height) && to_int(o.values["--back-color"], n.back_color) &&
         to_int(o.values["--effect"], n.effect) && to_int(o.values["--freq"], n.freq) &&
         to_int(o.values["--amp"], n.amp) && to_int(o.values["--block"], n.block) &&
         to_int(o.values["--frames"], n.frames) && n.width > 0 && n.height > 0 &&
         n.width <= kMaxScreenSide && n.height <= kMaxScreenSide && n.block >= 1 && n.frames >= 0;
}

// Stages the picture into screen's Master and sets Display up as after the load sequence.
bool stage(tolvi::Tolvi_A& screen, const CheckingLoader& loader, const Numbers& n) {
  const tolvi::Pixel back = tolvi::pixel_from_colorref(static_cast<int32_t>(n.back_color));
  screen.Scr_W = static_cast<int32_t>(n.width);
  screen.Scr_H = static_cast<int32_t>(n.height);
  screen.Master.set_background(back);
  screen.Load_Image();
  if (!loader.loaded) return false;
  screen.Display.set_background(back);
  screen.size_display_to_master();
  return true;
}

void draw_frames(tolvi::Tolvi_A& screen, const Numbers& n) {
  screen.Deg_Rad = tolvi::Tolvi_A::kDegRad;
  screen.Phase = 0;
  screen.Effect_No = static_cast<int16_t>(n.effect);
  screen.Wave_Freq = static_cast<int32_t>(n.freq);
  screen.Wave_Amp = static_cast<int32_t>(n.amp);
  screen.Block_Size = static_cast<int32_t>(n.block);
  screen.Make_Dist_Table();
  screen.Run_Flag = true;
  // Nothing is saved between frames, so the output shows Display after the last one: with 3
  // frames, one picture after the third.
  for (long frame = 0; frame < n.frames; ++frame) screen.run_frame();
}

// An empty path counts as success, which is how the optional Master output is skipped.
bool write_output(const std::string& path, const Surface& surface) {
  if (path.empty() || write_ppm(path, surface)) return true;
  std::fprintf(stderr, "tolvi-frames: cannot write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Set before the screen and its surfaces are constructed, so that the default is already in
  // place for them.
  tolvi::set_default_pixel_storage(tolvi::backend_pixel_storage());
  Options options;
  Numbers n{};
  if (!parse(argc, argv, options) || !read_numbers(options, n)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  tolvi::Settings settings;
  settings.Size_Mode = static_cast<int16_t>(n.size_mode);
  settings.Back_Color = static_cast<int32_t>(n.back_color);
  settings.File_List.push_back(options.picture);
  settings.File_Count = 1;
  settings.Play_Order = {0, 1};
  tolvi::HeadlessHost host(static_cast<int>(n.width), static_cast<int>(n.height));
  CheckingLoader loader;
  FixedClock clock;
  tolvi::Random random(clock);
  tolvi::Tolvi_A screen(settings, host, loader, random, false);
  if (!stage(screen, loader, n)) {
    std::fprintf(stderr, "tolvi-frames: cannot read the picture %s\n", options.picture.c_str());
    return 1;
  }
  draw_frames(screen, n);
  // Display goes first; if that write fails, Master is not attempted. Exit status is 2 for bad
  // arguments, 1 for a failed load or write.
  const bool written = write_output(options.values["--out"], screen.Display) &&
                       write_output(options.values["--master-out"], screen.Master);
  return written ? 0 : 1;
}
