#pragma once
// A drag made as a user's hand makes it: a small window of this process
// offers the given data under the given types, and the X test extension
// (xdotool) presses, moves the pointer to (x, y) on the screen and lets go.
// Needs GTK started in this process and a window manager on the display.
//
//   DragOnto({{"text/uri-list", "javascript:alert(1)\r\n"}}, 500, 400);
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

using DragOffer = std::pair<std::string, std::string>;  // type, bytes

void DragOnto(const std::vector<DragOffer>& offers, int x, int y);

// A drop of one local file, as a file manager offers it.
void DragFileOnto(const std::string& path, int x, int y);

}  // namespace testing_support
