// Fuzz target: a mutated archive through UnzipFile and through the reader in
// a scrambled order, extracted into a fresh folder under /tmp that holds a
// symbolic link to a folder beside it. Aborts when anything outside the
// destination changed.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "webhost/services/unzip_file.h"
#include "webhost/services/zip_reader.h"

namespace {

namespace fs = std::filesystem;

void Check(bool ok) {
  if (!ok) std::abort();
}

// Everything in `work` except the destination, described in one text.
std::string Outside(const fs::path& work) {
  std::string seen;
  for (auto it = fs::recursive_directory_iterator(work); it != fs::recursive_directory_iterator(); ++it) {
    if (it->path().filename() == "dest" && it.depth() == 0) {
      it.disable_recursion_pending();
      continue;
    }
    seen += it->path().string() +
            (it->is_symlink()     ? " link"
             : it->is_directory() ? " dir"
                                  : "") +
            " " + std::to_string(it->is_regular_file() && !it->is_symlink() ? it->file_size() : 0) + "\n";
  }
  return seen;
}

void Extract(const std::string& zip, const std::string& dest) {
  try {
    (void)services::UnzipFile(zip, dest);
  } catch (const std::invalid_argument&) {
    std::abort();  // the destination is long enough
  }
  services::ZipReader reader;
  if (reader.Open(zip) != services::ZipOk) return;
  reader.SetBaseFolder(dest);
  services::ZipItem item;
  Check(reader.GetItem(-1, item) == services::ZipOk);
  const int32_t count = item.index;
  // Backwards, then forwards, asking for each item twice (the cache).
  for (int32_t pass = 0; pass < 2; ++pass) {
    for (int32_t k = 0; k < count && k < 64; ++k) {
      const int32_t i = pass == 0 ? count - 1 - k : k;
      services::ZipItem first, second;
      const uint32_t r1 = reader.GetItem(i, first);
      const uint32_t r2 = reader.GetItem(i, second);
      Check(r1 != services::ZipOk || (r2 == services::ZipOk && first.name == second.name));
      if (r1 == services::ZipOk) reader.ExtractItem(i, first.name);
    }
  }
  Check(reader.GetItem(count, item) == services::ZipBadArgument);
  reader.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char tmpl[] = "/tmp/velto-fuzz-unzip-XXXXXX";
  if (!::mkdtemp(tmpl)) return 0;
  const fs::path work(tmpl);
  fs::create_directories(work / "outside");
  fs::create_directories(work / "dest");
  std::ofstream(work / "outside" / "secret") << "keep";
  fs::create_directory_symlink(work / "outside", work / "dest" / "link");
  fs::create_symlink(work / "outside" / "secret", work / "dest" / "lnk");
  const std::string zip = (work / "in.zip").string();
  std::ofstream(zip, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const std::string before = Outside(work);

  Extract(zip, (work / "dest").string());

  Check(Outside(work) == before);
  std::error_code ec;
  fs::remove_all(work, ec);
  return 0;
}
