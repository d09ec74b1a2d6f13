#include "launcher/game_entry/save_icon.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "launcher/game_entry/byte_source.h"
#include "launcher/game_entry/game_rules.h"
#include "launcher/game_entry/pe_icon_reader.h"
#include "launcher/game_entry/theme_icons.h"
#include "platform/paths.h"

namespace game_entry {
namespace {

// The largest image up to `largest` (the reader takes the smallest one not
// smaller, else the largest there is).
PixbufPtr PeIcon(const std::string& path, int largest) {
  std::optional<FileSource> file = FileSource::Open(path);
  if (!file) return nullptr;
  std::optional<PeIconImage> icon = ReadPeIcon(*file, largest);
  return icon ? DecodeIconImage(icon->data) : nullptr;
}

PixbufPtr FirstIcon(const std::string& path, int largest) {
  if (IsDesktopEntryPath(path))
    if (PixbufPtr icon = DesktopEntryIcon(path, largest)) return icon;
  if (PixbufPtr icon = PeIcon(path, largest)) return icon;
  return ContentTypeIcon(path);
}

// Temporary file and rename, so the page never sees half a picture. No
// fsync: a picture lost to a power cut only falls back to the page's default
// one, and waiting for the disk would hold the UI thread for tens of ms.
void WritePicture(const std::string& target, const std::string& png) {
  std::string temporary = target + ".XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return;
  bool ok = fchmod(fd, 0644) == 0;
  for (size_t done = 0; ok && done < png.size();) {
    const ssize_t wrote = write(fd, png.data() + done, png.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    ok = wrote > 0;
    if (ok) done += static_cast<size_t>(wrote);
  }
  ok = close(fd) == 0 && ok;
  if (!ok || rename(temporary.c_str(), target.c_str()) != 0) unlink(temporary.c_str());
}

struct SaveJob {
  std::string programFolder;
  std::string gamePath;
  std::string pictureName;
  std::function<void()> done;
};

}  // namespace

PixbufPtr GamePicture(const std::string& gamePath, int largest) {
  PixbufPtr icon = FirstIcon(gamePath, largest);
  const int size =
      icon ? PictureSizeFor(gdk_pixbuf_get_width(icon.get()), gdk_pixbuf_get_height(icon.get()), largest) : 0;
  PixbufPtr picture = ToPicture(icon.get(), size);
  return picture ? std::move(picture) : PlaceholderPicture();
}

bool IsSafePictureName(const std::string& pictureName) {
  return pictureName.find('/') == std::string::npos && pictureName.find('\0') == std::string::npos;
}

void SaveIcon(const std::string& programFolder, const std::string& gamePath,
              const std::string& pictureName) noexcept {
  try {
    if (!IsSafePictureName(pictureName)) return;
    std::string folder = programFolder;
    if (folder.empty() || folder.back() != '/') folder += '/';
    common::CreateFolderPath(folder + "GamePic");
    PixbufPtr picture = GamePicture(gamePath);
    const std::optional<std::string> png = EncodePng(picture.get());
    if (png) WritePicture(folder + "GamePic/" + pictureName + ".png", *png);
  } catch (...) {
    // A failure leaves the picture missing or stale, which the page handles.
  }
}

void SaveIconAsync(const std::string& programFolder, const std::string& gamePath,
                   const std::string& pictureName, std::function<void()> done) {
  auto* job = new SaveJob{programFolder, gamePath, pictureName, std::move(done)};
  g_autoptr(GTask) task = g_task_new(
      nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer) {
        auto* finished = static_cast<SaveJob*>(g_task_get_task_data(G_TASK(result)));
        if (finished->done) {
          try {
            finished->done();
          } catch (...) {
          }
        }
      },
      nullptr);
  g_task_set_task_data(task, job, [](gpointer data) { delete static_cast<SaveJob*>(data); });
  g_task_run_in_thread(task, [](GTask* self, gpointer, gpointer data, GCancellable*) {
    auto* work = static_cast<SaveJob*>(data);
    SaveIcon(work->programFolder, work->gamePath, work->pictureName);
    g_task_return_boolean(self, TRUE);
  });
}

}  // namespace game_entry
