#pragma once
// The origin of an address: scheme, host and port (the scheme's default when
// none is written). Two origins are equal when scheme and host are equal
// without regard to case and the ports are equal.
#include <string>

namespace webhost {

struct Origin {
  std::string scheme;  // lower case
  std::string host;    // lower case, may be empty (res:///path, file:///path)
  int port = -1;       // -1: the scheme has no default and none was written
  bool valid = false;

  bool operator==(const Origin& other) const {
    return valid && other.valid && scheme == other.scheme && host == other.host && port == other.port;
  }
};

Origin OriginOf(const std::string& url);

}  // namespace webhost
