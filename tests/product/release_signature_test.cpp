// The ".sig" of a release: it verifies only as a whole, for the file it
// names and with the version it names; each refused row differs from the
// signed one in one property and is refused for that reason.
#include "product/release_signature.h"

#include <gtest/gtest.h>

#include "tests/support/release_signing.h"
#include "tests/support/temp_dir.h"

namespace common {
namespace {

using testing_support::ReleaseKey;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(ReleaseSignature, OnlyTheWholeSignatureOfTheNamedFileAndVersionVerifies) {
  const ReleaseKey signer, other;
  // A file whose signature ends in a zero byte: a signature cut to 63 bytes
  // and read as if NUL-terminated would still verify; only its length can
  // refuse it.
  std::string data, signature;
  for (int n = 0; signature.empty() || signature.back() != '\0'; ++n) {
    data = "release bytes " + std::to_string(n);
    signature = signer.SignBytes(ReleaseKey::Statement(data, "V1.0.6"));
  }
  const std::string statement = ReleaseKey::Statement(data, "V1.0.6");
  auto text = [&](const std::string& signed_, const std::string& bytes) {
    return signed_ + "signature " + ReleaseKey::Hex(bytes) + "\n";
  };
  struct Case {
    const char* why;
    std::string file, sig;
    SignatureCheck expected;
  };
  const Case cases[] = {
      {"signed", data, text(statement, signature), SignatureCheck::Verified},
      {"a 63-byte signature", data, text(statement, signature.substr(0, 63)),
       SignatureCheck::SignatureMalformed},
      {"a 65-byte signature", data, text(statement, signature + '\0'), SignatureCheck::SignatureMalformed},
      {"another version named", data, text(ReleaseKey::Statement(data, "V1.0.7"), signature),
       SignatureCheck::Mismatch},
      {"another key", data, text(statement, other.SignBytes(statement)), SignatureCheck::Mismatch},
      {"the file changed", data + "x", text(statement, signature), SignatureCheck::FileDiffers},
      {"the old form: the file's bytes signed alone", data, signer.SignBytes(data),
       SignatureCheck::Unversioned},
      {"a line after the signature", data, text(statement, signature) + "more\n",
       SignatureCheck::SignatureMalformed},
  };
  TempDir dir;
  for (const Case& c : cases) {
    WriteFile(dir / "release.zip", c.file);
    const SignatureResult result = VerifyFileSignature(dir / "release.zip", c.sig, signer.publicKey);
    EXPECT_EQ(result.check, c.expected) << c.why;
    EXPECT_EQ(result.version, c.expected == SignatureCheck::Verified ? "V1.0.6" : "") << c.why;
  }
}

TEST(ReleaseSignature, VersionsCompareByTheirNumbers) {
  struct Case {
    const char* a;
    const char* b;
    std::optional<int> order;
  };
  const Case cases[] = {
      {"V1.0.5", "V1.0.5", 0},
      {"V1.0.4", "V1.0.5", -1},
      {"V1.0.10", "V1.0.9", 1},
      {"V2", "V1.9.9.9", 1},
      {"1.0.5", "V1.0.5.0", 0},
      {"V1.0.5", "", std::nullopt},
      {"V1..5", "V1.0.5", std::nullopt},
      {"V1.0.5 beta", "V1.0.5", std::nullopt},
      {"V1.2.3.4.5", "V1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(CompareReleaseVersions(c.a, c.b), c.order) << c.a << " vs " << c.b;
}

}  // namespace
}  // namespace common
