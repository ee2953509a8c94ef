// The program file: opens the display and hands over to the entry procedure.
#include <cstdio>

#include <gtk/gtk.h>

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) {
    std::fputs("tolvi: cannot open the X display\n", stderr);
    return 1;
  }
  std::fputs("tolvi: not built yet\n", stderr);
  return 0;
}
