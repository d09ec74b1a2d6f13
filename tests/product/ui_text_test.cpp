#include "product/ui_text.h"
#include "platform/own_environment.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using common::UiLanguage;

struct EnvCase {
  std::map<std::string, std::string> env;
  UiLanguage language;
  const char* gettextLanguage;
};

common::UiLanguageChoice Choose(const std::map<std::string, std::string>& env) {
  return common::ChooseUiLanguage([&](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  });
}

// The language as gettext would choose it: LANGUAGE first (unless the
// messages locale is "C"), then LC_ALL, LC_MESSAGES, LANG; Chinese by default
// and for Chinese, English for every other language.
TEST(UiLanguage, ChosenFromTheEnvironmentAsGettextWould) {
  constexpr auto zh = UiLanguage::Chinese;
  constexpr auto en = UiLanguage::English;
  const EnvCase cases[] = {
      {{}, zh, "zh_CN"},
      {{{"LANG", "C"}}, zh, "zh_CN"},
      {{{"LANG", "C.UTF-8"}}, zh, "zh_CN"},
      {{{"LANG", "POSIX"}}, zh, "zh_CN"},
      {{{"LANG", "zh_CN.UTF-8"}}, zh, "zh_CN"},
      {{{"LANG", "zh_TW.UTF-8"}}, zh, "zh_TW"},
      {{{"LANG", "zh"}}, zh, "zh_CN"},
      {{{"LANG", "en_US.UTF-8"}}, en, "en_US:en"},
      {{{"LANG", "en"}}, en, "en"},
      {{{"LANG", "fr_FR.UTF-8"}}, en, "en"},
      {{{"LANG", "de_DE@euro"}}, en, "en"},
      // LC_ALL, then LC_MESSAGES, then LANG; empty ones do not count.
      {{{"LC_ALL", "zh_CN.UTF-8"}, {"LANG", "en_US.UTF-8"}}, zh, "zh_CN"},
      {{{"LC_MESSAGES", "en_GB.UTF-8"}, {"LANG", "zh_CN.UTF-8"}}, en, "en_GB:en"},
      {{{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "ja_JP.UTF-8"}}, en, "en"},
      {{{"LC_ALL", "C"}, {"LANG", "fr_FR.UTF-8"}}, zh, "zh_CN"},
      // LANGUAGE: the first of its languages that we have texts in.
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "zh_CN:en"}}, zh, "zh_CN"},
      {{{"LANG", "zh_CN.UTF-8"}, {"LANGUAGE", "en_US:zh"}}, en, "en_US:en"},
      {{{"LANG", "zh_CN.UTF-8"}, {"LANGUAGE", "fr:zh_TW:en"}}, zh, "zh_TW"},
      {{{"LANG", "zh_CN.UTF-8"}, {"LANGUAGE", "fr:de"}}, en, "en"},
      {{{"LANG", "fr_FR.UTF-8"}, {"LANGUAGE", "::"}}, en, "en"},
      {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "en"}}, en, "en"},
      // In the "C" locale gettext reads no LANGUAGE.
      {{{"LANGUAGE", "en"}}, zh, "zh_CN"},
      {{{"LANG", "C"}, {"LANGUAGE", "en_US"}}, zh, "zh_CN"},
      {{{"LC_ALL", "POSIX"}, {"LANG", "en_US.UTF-8"}, {"LANGUAGE", "en"}}, zh, "zh_CN"},
  };
  for (const EnvCase& c : cases) {
    std::string described;
    for (const auto& [name, value] : c.env) described += name + "=" + value + " ";
    SCOPED_TRACE(described);
    const common::UiLanguageChoice choice = Choose(c.env);
    EXPECT_EQ(choice.language, c.language);
    EXPECT_EQ(choice.gettextLanguage, c.gettextLanguage);
    EXPECT_FALSE(choice.reason.empty());
  }
}

TEST(UiText, EveryTextInBothLanguagesChineseByDefault) {
  for (int i = 0; i < static_cast<int>(common::TextId::Count); ++i) {
    const auto id = static_cast<common::TextId>(i);
    SCOPED_TRACE(i);
    EXPECT_STRNE(common::UiText(id, UiLanguage::Chinese), "");
    EXPECT_STRNE(common::UiText(id, UiLanguage::English), "");
    EXPECT_STRNE(common::UiText(id, UiLanguage::Chinese), common::UiText(id, UiLanguage::English));
  }
  EXPECT_EQ(common::CurrentUiLanguage(), UiLanguage::Chinese);
  EXPECT_STREQ(common::UiText(common::TextId::RunFailed), "运行失败");
  common::SetUiLanguage(UiLanguage::English);
  EXPECT_STREQ(common::UiText(common::TextId::RunFailed), "Could not run");
  common::SetUiLanguage(UiLanguage::Chinese);
}

// What we start gets the user's own LANGUAGE, not the one set for GTK.
TEST(UiLanguage, ChildrenGetTheUsersOwnLanguage) {
  g_setenv("LANG", "fr_FR.UTF-8", TRUE);
  g_unsetenv("LC_ALL");
  g_unsetenv("LC_MESSAGES");
  g_setenv("LANGUAGE", "fr", TRUE);
  ASSERT_EQ(common::ApplyUiLanguage(), UiLanguage::English);
  EXPECT_STREQ(g_getenv("LANGUAGE"), "en");
  g_auto(GStrv) env = common::UserEnviron();
  EXPECT_STREQ(g_environ_getenv(env, "LANGUAGE"), "fr");
  EXPECT_STREQ(g_environ_getenv(env, "LANG"), "fr_FR.UTF-8");
  common::SetUiLanguage(UiLanguage::Chinese);
}

}  // namespace
