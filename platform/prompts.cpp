/*
 * Sends every modal prompt down one path: each prompt function first records the prompt as kind,
 * caption and text, then asks NextAnswer for a scripted answer. If there is one, the function
 * turns that string into the result the real dialog would give; if not, it shows the wx dialog.
 * The shared Script state is built on first use from KEL_ORVANE_ANSWERS, grows through QueueAnswer
 * and is emptied by Reset. Because Record runs first, a prompt is listed whether a script or a
 * person answers it.
 */
#include "platform/prompts.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/colordlg.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <cctype>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <string_view>

namespace prompts {
namespace {

// The seam's one state. scripted sends prompts to the queue, loaded marks that the environment was
// read, answers are taken from the front, and asked keeps every recorded entry in order.
struct Script {
  bool scripted = false;
  bool loaded = false;
  std::deque<std::string> answers;
  std::vector<std::string> asked;
};

// KEL_ORVANE_ANSWERS is read on the first call only. A set variable turns scripted mode on even
// when its file cannot be opened; the queue then stays empty and every prompt is cancelled. Each
// line of the file is one answer, empty lines included.
Script& TheScript() {
  static Script s;
  if (!s.loaded) {
    s.loaded = true;
    if (const char* file = std::getenv("KEL_ORVANE_ANSWERS")) {
      s.scripted = true;
      std::ifstream in(file);
      for (std::string line; std::getline(in, line);) s.answers.push_back(line);
    }
  }
  return s;
}

// The entry goes to memory for Asked() and, with KEL_ORVANE_PROMPT_LOG set, is appended to that
// file, which is opened anew for each prompt so that successive runs add to one log.
void Record(const std::string& kind, const std::string& caption, const std::string& text) {
  std::string entry = kind + "\t" + caption + "\t" + text;
  TheScript().asked.push_back(entry);
  if (const char* log = std::getenv("KEL_ORVANE_PROMPT_LOG")) {
    std::ofstream out(log, std::ios::app);
    out << entry << "\n";
  }
}

// The next scripted answer, or nullptr when real dialogs are to be shown.
// An empty queue in scripted mode gives "" (cancel).
const std::string* NextAnswer() {
  // One buffer serves every answer, so the returned pointer holds only until the next call;
  // callers read it at once.
  static std::string current;
  Script& s = TheScript();
  if (!s.scripted) return nullptr;
  current.clear();
  if (!s.answers.empty()) {
    current = s.answers.front();
    s.answers.pop_front();
  }
  return &current;
}

// Result for an empty queue or an unknown answer. wxYES_NO|wxCANCEL gives wxCANCEL, wxYES_NO alone
// gives wxNO, wxOK|wxCANCEL gives wxCANCEL and a plain wxOK gives wxOK. Both bits of wxYES_NO are
// required before the yes/no case is chosen.
int DefaultButton(long style) {
  if ((style & wxYES_NO) == wxYES_NO) return (style & wxCANCEL) ? wxCANCEL : wxNO;
  if (style & wxCANCEL) return wxCANCEL;
  return wxOK;
}

}  // namespace

int ShowMessage(wxWindow* parent, const std::string& text, const std::string& caption, long style) {
  Record("message", caption, text);
  if (const std::string* a = NextAnswer()) {
    // Answers match exactly, in lower case, and are not checked against the style: "yes" gives
    // wxYES even for a plain wxOK box.
    if (*a == "ok") return wxOK;
    if (*a == "yes") return wxYES;
    if (*a == "no") return wxNO;
    if (*a == "cancel") return wxCANCEL;
    return DefaultButton(style);
  }
  return wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), style, parent);
}

int ShowAbortRetryIgnore(wxWindow* parent, const std::string& text, const std::string& caption,
                         const std::string& abortLabel, const std::string& retryLabel,
                         const std::string& ignoreLabel) {
  Record("message", caption, text);
  if (const std::string* a = NextAnswer()) {
    if (*a == "abort") return kAbort;
    if (*a == "retry") return kRetry;
    if (*a == "ignore") return kIgnore;
    // Any other answer, "" from an empty queue included, is the same 0 that a box closed otherwise
    // gives.
    return 0;
  }
  // wx has no such box: a small dialog of our own, whose Esc does nothing and
  // whose close box answers none of the three.
  wxDialog dlg(parent, wxID_ANY, wxString::FromUTF8(caption));
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticBitmap(&dlg, wxID_ANY, wxArtProvider::GetBitmap(wxART_WARNING, wxART_MESSAGE_BOX)), 0,
           wxALL, 10);
  row->Add(new wxStaticText(&dlg, wxID_ANY, wxString::FromUTF8(text)), 1, wxALL, 10);
  top->Add(row, 1, wxEXPAND);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  // The labels are held by reference; they stay valid because the modal dialog runs and ends
  // inside this call.
  const struct {
    int id;
    const std::string& label;
  } kinds[] = {{wxID_ABORT, abortLabel}, {wxID_RETRY, retryLabel}, {wxID_IGNORE, ignoreLabel}};
  for (const auto& k : kinds) {
    auto* button = new wxButton(&dlg, k.id, wxString::FromUTF8(k.label));
    // Each button ends the modal loop with its own id, which the switch below turns into kAbort,
    // kRetry or kIgnore. Capturing dlg by reference holds because dlg outlives ShowModal.
    button->Bind(wxEVT_BUTTON, [&dlg, id = k.id](wxCommandEvent&) { dlg.EndModal(id); });
    buttons->Add(button, 0, wxALL, 5);
  }
  top->Add(buttons, 0, wxALIGN_CENTER | wxALL, 5);
  dlg.SetSizerAndFit(top);
  dlg.SetEscapeId(wxID_NONE);
  dlg.CentreOnParent();
  switch (dlg.ShowModal()) {
    case wxID_ABORT:
      return kAbort;
    case wxID_RETRY:
      return kRetry;
    case wxID_IGNORE:
      return kIgnore;
    default:
      return 0;
  }
}

static std::string RunFileDialog(const char* kind, long flags, wxWindow* parent, const std::string& title,
                                 const std::string& folder, const std::string& file,
                                 const std::string& wildcard) {
  // The recorded text is folder and file joined without a separator: folder "/books/" and file
  // "ncc.html" record "/books/ncc.html". A scripted answer comes back verbatim as the path, and ""
  // means cancelled; an empty wildcard uses wx's default.
  Record(kind, title, folder + file);
  if (const std::string* a = NextAnswer()) return *a;
  wxFileDialog dlg(
      parent, wxString::FromUTF8(title), wxString::FromUTF8(folder), wxString::FromUTF8(file),
      wildcard.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : wxString::FromUTF8(wildcard), flags);
  if (dlg.ShowModal() != wxID_OK) return "";
  return dlg.GetPath().utf8_string();
}

std::string AnyLetterCaseWildcard(const std::string& wildcard) {
  std::string out;
  bool pattern = false;  // the fields alternate: shown text, pattern, ...
  for (char c : wildcard) {
    // Each '|' flips between shown text and pattern. For "Zip|*.zip", "Zip" is copied unchanged,
    // and after the '|' the pattern "*.zip" becomes "*.[zZ][iI][pP]". Non-letters such as '*', '.'
    // and ';' are copied as they are.
    if (c == '|') {
      pattern = !pattern;
      out += c;
    } else if (pattern && std::isalpha(static_cast<unsigned char>(c))) {
      out += '[';
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

std::string ChooseOpenFile(wxWindow* parent, const std::string& title, const std::string& folder,
                           const std::string& file, const std::string& wildcard) {
  // Books come from Windows, where names are found whatever their letter
  // case (NCC.HTML on discs, BOOK.ZIP); GTK's patterns go by case.
  return RunFileDialog("open", wxFD_OPEN | wxFD_FILE_MUST_EXIST, parent, title, folder, file,
                       AnyLetterCaseWildcard(wildcard));
}

std::string ChooseSaveFile(wxWindow* parent, const std::string& title, const std::string& folder,
                           const std::string& file, const std::string& wildcard) {
  // The save dialog keeps the wildcard as given, so its patterns still match by letter case.
  return RunFileDialog("save", wxFD_SAVE | wxFD_OVERWRITE_PROMPT, parent, title, folder, file, wildcard);
}

std::string ChooseFolder(wxWindow* parent, const std::string& title, const std::string& start) {
  // Same seam as the file dialogs: a scripted answer is the folder, and "" is cancel.
  Record("folder", title, start);
  if (const std::string* a = NextAnswer()) return *a;
  wxDirDialog dlg(parent, wxString::FromUTF8(title), wxString::FromUTF8(start), wxDD_DEFAULT_STYLE);
  if (dlg.ShowModal() != wxID_OK) return "";
  return dlg.GetPath().utf8_string();
}

bool ChooseColour(wxWindow* parent, wxColour& colour) {
  // The caption is empty; the text is the starting colour in #rrggbb form.
  Record("colour", "", colour.GetAsString(wxC2S_HTML_SYNTAX).utf8_string());
  if (const std::string* a = NextAnswer()) {
    if (a->empty()) return false;
    // Any string wxColour accepts works, not only #rrggbb. One it rejects counts as cancel and
    // leaves colour unchanged.
    wxColour c(wxString::FromUTF8(*a));
    if (!c.IsOk()) return false;
    colour = c;
    return true;
  }
  wxColourData data;
  // The full dialog opens with the custom colours shown, preset to the current colour; colour is
  // written only on OK.
  data.SetChooseFull(true);
  data.SetColour(colour);
  wxColourDialog dlg(parent, &data);
  if (dlg.ShowModal() != wxID_OK) return false;
  colour = dlg.GetColourData().GetColour();
  return true;
}

int RunDialog(const std::string& kind, const std::string& caption, const std::string& text,
              const std::function<int()>& show, const std::function<int(const std::string&)>& scripted) {
  Record(kind, caption, text);
  // scripted gets the raw answer, "" when the queue is empty, and decides for itself what that
  // means.
  if (const std::string* a = NextAnswer()) return scripted(*a);
  return show();
}

int AskText(const std::string& kind, const std::string& caption, const std::string& prompt, std::string* text,
            const std::function<int()>& show) {
  return RunDialog(kind, caption, prompt, show, [text](const std::string& answer) {
    constexpr std::string_view kOk = "ok:";
    // Only answers that start with "ok:" mean OK: "ok:Chapter 2" sets *text to "Chapter 2", and
    // "ok:" sets it empty. "ok" without the colon, or "", is cancel and leaves *text as it was.
    if (answer.compare(0, kOk.size(), kOk) != 0) return static_cast<int>(wxID_CANCEL);
    *text = answer.substr(kOk.size());
    return static_cast<int>(wxID_OK);
  });
}

void QueueAnswer(const std::string& answer) {
  Script& s = TheScript();
  // One queued answer puts every later prompt under script, including prompts after the queue runs
  // dry, until Reset.
  s.scripted = true;
  s.answers.push_back(answer);
}

void Reset() {
  Script& s = TheScript();
  s.answers.clear();
  s.asked.clear();
  // The answers file is not read again, since loaded stays true. With KEL_ORVANE_ANSWERS set, the
  // run stays scripted with an empty queue, so prompts are cancelled.
  s.scripted = std::getenv("KEL_ORVANE_ANSWERS") != nullptr;
}

// The reference stays valid for the whole run, but Record and Reset change the vector behind it.
const std::vector<std::string>& Asked() { return TheScript().asked; }

}  // namespace prompts
