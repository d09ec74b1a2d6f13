#include <sys/stat.h>
#include <unistd.h>

#include "pageprogram/dialog_host.h"
#include "webhost/services/empty_folder.h"

namespace pageprogram {

void RemoveFolder(const std::string& folder) {
  // A download folder that is a symbolic link goes as a link: emptying it
  // would delete whatever lies where it points, outside the program folder.
  struct stat st {};
  if (::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    ::unlink(folder.c_str());
    return;
  }
  services::EmptyFolder(folder);
  ::rmdir(folder.c_str());
}

}  // namespace pageprogram
