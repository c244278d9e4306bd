/*
 * Loads the about box from its XRC template and runs it modally through the prompts layer, where
 * any scripted answer ends it as OK.
 */
#include "player/app/about_dialog.h"

#include <wx/xrc/xmlres.h>

#include "platform/prompts.h"
#include "player/app/xrc_templates.h"

namespace {
constexpr char kCaption[] = "Kel Orvane v 1.0";
}

CAboutDlg::CAboutDlg(wxWindow* parent) {
  if (!LoadXrcTemplates("about.xrc") || !wxXmlResource::Get()->LoadDialog(this, parent, "IDD_ABOUTBOX"))
    return;
  // Without an OK button m_loaded stays false, so Run shows nothing and returns wxID_CANCEL.
  if (!FindWindow(wxID_OK)) return;
  SetClientSize(ConvertDialogToPixels(wxSize(170, 70)));
  // Esc closes it as OK does.
  SetEscapeId(wxID_OK);
  m_loaded = true;
}

int CAboutDlg::Run() {
  if (!m_loaded) return wxID_CANCEL;
  return prompts::RunDialog(
      "about", kCaption, kCaption, [this] { return ShowModal(); },
      [](const std::string&) { return static_cast<int>(wxID_OK); });
}
