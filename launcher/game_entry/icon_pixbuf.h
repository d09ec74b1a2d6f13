#pragma once
// Decoding icon images, scaling them to the library's picture size and
// encoding the PNG, with GdkPixbuf (no display needed).
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>
#include <optional>
#include <string>

namespace game_entry {

// The size the pages draw a game's picture at, and the smallest one saved.
inline constexpr int kPictureSize = 48;
// The largest picture saved: an icon's own size up to this one, so that the
// picture stays crisp at a desktop scale of 2 and more.
inline constexpr int kLargestPictureSize = 256;

// The picture's side for an image of this size: its larger side, at least
// kPictureSize and at most `largest`.
int PictureSizeFor(int width, int height, int largest = kLargestPictureSize);

struct GObjectUnref {
  void operator()(void* object) const { g_object_unref(object); }
};
using PixbufPtr = std::unique_ptr<GdkPixbuf, GObjectUnref>;

// A PE icon image (PNG or classic DIB) decoded; nullptr when it is damaged.
PixbufPtr DecodeIconImage(const std::string& data);

// The picture: `size` x `size`, 8-bit RGBA (alpha added when missing).
// ToPicture(image, PictureSizeFor(w, h)) keeps an icon at its own size.
PixbufPtr ToPicture(GdkPixbuf* image, int size = kPictureSize);

// A drawn stand-in for when no icon can be found at all: a grey tile.
PixbufPtr PlaceholderPicture(int size = kPictureSize);

std::optional<std::string> EncodePng(GdkPixbuf* picture);

}  // namespace game_entry
