// libcurl loaded at its first use: what a failed load reports, and that the
// calls reach the loaded library with their values intact.
#include "platform/curl_library.h"

#include <curl/curl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(CurlLibraryTest, LoadingSaysWhatIsMissing) {
  struct Case {
    const char* soname;
    const char* reason;  // empty: loads
  };
  // The made-up name fails when the library is opened. libz opens but has none of curl's
  // functions, so it fails one step later, at the symbol lookup.
  const Case cases[] = {
      {"libvelto-no-such-library.so.9", "cannot load libvelto-no-such-library.so.9: "},
      {"libz.so.1", "libz.so.1 has no curl_global_init"},
      {"libcurl.so.4", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.soname);
    auto loaded = LoadCurlLibrary(c.soname);
    if (*c.reason) {
      ASSERT_FALSE(loaded);
      // rfind from position 0 can match only at the start, so this is a prefix check: the loader's
      // own text may follow the colon and differs between systems.
      EXPECT_EQ(loaded.reason().rfind(c.reason, 0), 0u) << loaded.reason();
    } else {
      EXPECT_TRUE(loaded) << loaded.reason();
    }
  }
}

// libcurl may call this several times for one transfer, so it appends. It must return the full
// byte count, since a smaller one makes the transfer fail with a write error.
size_t Append(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// Each kind of option value (number, text, function, object, file offset)
// and of information is passed on as its own type.
TEST(CurlLibraryTest, EveryKindOfValueReachesTheLibrary) {
  g_autofree char* folder = g_dir_make_tmp("velto-curl-XXXXXX", nullptr);
  ASSERT_NE(folder, nullptr);
  g_autofree char* path = g_build_filename(folder, "data.txt", nullptr);
  ASSERT_TRUE(g_file_set_contents(path, "0123456789", -1, nullptr));
  g_autofree char* url = g_filename_to_uri(path, nullptr, nullptr);

  CURL* curl = curl_easy_init();
  ASSERT_NE(curl, nullptr);
  std::string body;
  EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_URL, url), CURLE_OK);
  // curl_easy_setopt is variadic, so the number must be a long here and a curl_off_t for the
  // offset below; a plain int could be read with the wrong width.
  EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L), CURLE_OK);
  EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append), CURLE_OK);
  EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body), CURLE_OK);
  // Starting at offset 4 of the ten bytes leaves 456789, hence the six bytes counted as received
  // below.
  EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(4)), CURLE_OK);
  EXPECT_EQ(curl_easy_perform(curl), CURLE_OK);
  EXPECT_EQ(body, "456789");
  curl_off_t received = -1;
  char* effective = nullptr;
  EXPECT_EQ(curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &received), CURLE_OK);
  EXPECT_EQ(curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective), CURLE_OK);
  EXPECT_EQ(received, 6);
  // The effective URL points into memory the handle owns, so it is compared before the cleanup
  // frees it.
  EXPECT_STREQ(effective, url);
  EXPECT_STREQ(curl_easy_strerror(CURLE_OK), "No error");
  curl_easy_cleanup(curl);

  CURLU* parsed = curl_url();
  ASSERT_NE(parsed, nullptr);
  EXPECT_EQ(curl_url_set(parsed, CURLUPART_URL, "HTTPS://example.org/a", 0), CURLUE_OK);
  char* scheme = nullptr;
  EXPECT_EQ(curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0), CURLUE_OK);
  EXPECT_STREQ(scheme, "https");
  // curl_url_get allocated this string, so it goes back through curl_free.
  curl_free(scheme);
  curl_url_cleanup(parsed);

  // g_rmdir removes only an empty folder, so the file goes first.
  g_remove(path);
  g_rmdir(folder);
}

}  // namespace
}  // namespace platform
