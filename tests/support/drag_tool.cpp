// drag_tool X Y TYPE DATA [TYPE DATA...]: drags the data, offered under the
// types, from a small window of its own and drops it at (X, Y) on the screen,
// as a user's hand would (xdotool). For display tests in other languages.
#include <gtk/gtk.h>

#include <cstdlib>

#include "tests/support/drag_source.h"

int main(int argc, char** argv) {
  if (argc < 5 || argc % 2 == 0 || !gtk_init_check(&argc, &argv)) return 2;
  std::vector<testing_support::DragOffer> offers;
  for (int i = 3; i + 1 < argc; i += 2) offers.emplace_back(argv[i], argv[i + 1]);
  testing_support::DragOnto(offers, std::atoi(argv[1]), std::atoi(argv[2]));
  return 0;
}
