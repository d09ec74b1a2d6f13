/*
 * Reads the game's two settings for the companion window and carries out its closing. A confirmed
 * close and a direct one both end in CleanAndClose, and the window is reached only through
 * DialogHost.
 */
#include "companion/softpick_logic.h"

#include "platform/ini_file.h"
#include "platform/text_limits.h"
#include "product/tools_server.h"
#include "product/ui_text.h"
#include "webhost/window/message_box.h"

namespace companion {

// The size of the buffers the values were always read into, less their NUL.
constexpr size_t kValueMaxChars = 255;

SoftpickConfig ReadSoftpickConfig(const std::string& programFolder) {
  const std::string file = programFolder + "vt.cfg";
  auto read = [&](const char* key) {
    // Cuts by characters, not bytes, so a long Chinese text keeps up to 255 whole characters.
    return common::CutToCharacters(common::ReadIniString("GameInfo", key, file), kValueMaxChars);
  };
  return {read("BtnText"), read("GameId")};
}

std::string SoftpickTitle(const std::string& btnText) {
  return btnText.empty() ? common::UiText(common::TextId::SoftpickTitle)
                         : common::UiText(common::TextId::SoftpickTitlePrefix) + btnText;
}

std::string ChooseSoftAddress(const std::string& gameId) { return common::ChooseSoftUrl(gameId); }

// CSoftpickDlg passes its state folder here, whatever the parameter's name says. It must end in
// "/", since the subfolder is simply appended. The close comes last because the page has to be
// there still to receive the call back.
void CleanAndClose(const std::string& programFolder, pageprogram::DialogHost& host) {
  pageprogram::RemoveFolder(programFolder + kSoftDownloadsFolder);
  host.CallBack(kCompanionCallBackCode);
  host.PostClose();
}

void ConfirmClose(const std::string& programFolder, pageprogram::DialogHost& host) {
  if (host.ShowMessage(common::UiText(common::TextId::SoftpickCloseQuestion),
                       common::UiText(common::TextId::SoftpickCloseCaption),
                       webhost::MB_OKCANCEL) == webhost::IDOK)
    CleanAndClose(programFolder, host);
}

}  // namespace companion
