/*
 * Turns raw icon bytes into pictures of a chosen size and back into PNG bytes. Data flows from
 * DecodeIconImage through ToPicture, with a side from PictureSizeFor, to EncodePng;
 * PlaceholderPicture can take the place of the first two steps. Failures travel as nullptr, which
 * ToPicture and EncodePng accept as input.
 */
#include "launcher/game_entry/icon_pixbuf.h"

#include <algorithm>

#include "launcher/game_entry/ico_blob.h"
#include "launcher/game_entry/pe_icon_reader.h"

namespace game_entry {
namespace {

PixbufPtr DecodeWith(const char* format, const std::string& bytes) {
  g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new_with_type(format, nullptr);
  if (!loader) return nullptr;
  const bool written =
      gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
  // close() must run in any case; its result tells whether the image was whole.
  const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
  // The loader owns this image, so a reference of our own is taken before the loader is released
  // at return.
  GdkPixbuf* image = gdk_pixbuf_loader_get_pixbuf(loader);
  return PixbufPtr(written && closed && image ? GDK_PIXBUF(g_object_ref(image)) : nullptr);
}

}  // namespace

PixbufPtr DecodeIconImage(const std::string& data) {
  if (IsPngData(data)) return PngSize(data) ? DecodeWith("png", data) : nullptr;
  const std::optional<std::string> ico = DibIconToIco(data);
  return ico ? DecodeWith("ico", *ico) : nullptr;
}

int PictureSizeFor(int width, int height, int largest) {
  // A 32x20 image gives 48, 100x60 gives 100 and 300x200 gives 256 by default. The inner max keeps
  // the upper bound from falling below the lower one, which std::clamp requires.
  return std::clamp(std::max(width, height), kPictureSize, std::max(kPictureSize, largest));
}

PixbufPtr ToPicture(GdkPixbuf* image, int size) {
  if (!image || gdk_pixbuf_get_bits_per_sample(image) != 8) return nullptr;
  // Both branches yield one owned reference, so PixbufPtr may release either.
  PixbufPtr rgba(gdk_pixbuf_get_has_alpha(image) ? GDK_PIXBUF(g_object_ref(image))
                                                 : gdk_pixbuf_add_alpha(image, FALSE, 0, 0, 0));
  if (!rgba) return nullptr;
  const int width = gdk_pixbuf_get_width(rgba.get());
  const int height = gdk_pixbuf_get_height(rgba.get());
  // Copied because `rgba` may be the caller's own image, whose pixels would otherwise be shared.
  if (width == size && height == size) return PixbufPtr(gdk_pixbuf_copy(rgba.get()));
  // Hyper filtering keeps a 256-pixel icon from aliasing on the way down.
  const GdkInterpType filter =
      (width > 2 * size || height > 2 * size) ? GDK_INTERP_HYPER : GDK_INTERP_BILINEAR;
  return PixbufPtr(gdk_pixbuf_scale_simple(rgba.get(), size, size, filter));
}

PixbufPtr PlaceholderPicture(int size) {
  PixbufPtr picture(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, size, size));
  if (!picture) return nullptr;
  gdk_pixbuf_fill(picture.get(), 0x00000000);
  // At size 48 the margin is 6 and the tile 36x36. The sub-pixbuf shares the picture's pixels, so
  // filling it draws into the picture.
  const int margin = size / 8;
  g_autoptr(GdkPixbuf) tile =
      gdk_pixbuf_new_subpixbuf(picture.get(), margin, margin, size - 2 * margin, size - 2 * margin);
  gdk_pixbuf_fill(tile, 0x8c8c8cff);
  return picture;
}

std::optional<std::string> EncodePng(GdkPixbuf* picture) {
  g_autofree gchar* buffer = nullptr;
  gsize length = 0;
  if (!picture || !gdk_pixbuf_save_to_buffer(picture, &buffer, &length, "png", nullptr, nullptr))
    return std::nullopt;
  return std::string(buffer, length);
}

}  // namespace game_entry
