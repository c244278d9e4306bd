#include "player/app/popup_panel.h"

#include <wx/bmpbuttn.h>
#include <wx/dataview.h>
#include <wx/listbox.h>
#include <wx/slider.h>

#include <cstdio>

#include "platform/ui_sound.h"
#include "player/app/accessible_name.h"
#include "player/app/control_ids.h"
#include "player/app/control_text.h"
#include "player/app/global_settings.h"
#include "player/app/main_window.h"
#include "player/app/toc_tree_view.h"
#include "player/app/ui_texts.h"

namespace {

constexpr int kVolumeMax = 10;
constexpr int kSpeedMax = 20;

// Whether window is one of the player's windows still alive. The pointer is
// only compared, never followed, so a window gone meanwhile is safe to ask about.
bool IsLiveWindow(const wxWindow* window, const wxWindowList& among) {
  for (const wxWindow* w : among) {
    if (w == window || IsLiveWindow(window, w->GetChildren())) return true;
  }
  return false;
}

bool IsLiveWindow(const wxWindow* window) {
  if (!window) return false;
  for (const wxWindow* top : wxTopLevelWindows)
    if (top == window || IsLiveWindow(window, top->GetChildren())) return true;
  return false;
}

wxListBox* MakeList(wxWindow* parent, int id) {
  auto* list = new wxListBox(parent, id, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                             wxLB_SINGLE | wxLB_NEEDED_SB | wxBORDER_SUNKEN);
  list->Hide();
  return list;
}

wxSlider* MakeSlider(wxWindow* parent, int id, int max) {
  auto* slider = new wxSlider(parent, id, 0, 0, max, wxDefaultPosition, wxDefaultSize, wxSL_VERTICAL);
  slider->SetLineSize(1);
  slider->SetPageSize(1);
  slider->Hide();
  return slider;
}

}  // namespace

CChild::CChild(CFennick2Dlg* owner)
    : wxDialog(owner, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_owner(owner) {
  // 294 by 222 dialog units, as the panel's template; ShowPanel sizes it anew.
  SetSize(ConvertDialogToPixels(wxSize(294, 222)));
  // The controls in the order the panel binds them.
  m_volume = MakeSlider(this, kIdPanelVolumeSlider, kVolumeMax);
  m_speed = MakeSlider(this, kIdPanelSpeedSlider, kSpeedMax);
  m_bookmarks = MakeList(this, kIdPanelBookmarkList);
  m_groups = MakeList(this, kIdPanelGroupList);
  m_searches = MakeList(this, kIdPanelSearchList);
  m_tree = new HeadingTreeCtrl(this, kIdPanelTree, wxDefaultPosition, wxDefaultSize,
                               wxDV_NO_HEADER | wxDV_SINGLE | wxBORDER_SUNKEN);
  m_tree->Hide();

  // Neither Enter nor Esc ends the panel the way they end a dialog: its own
  // keys are handled below, and the close box only hides it.
  SetAffirmativeId(wxID_NONE);
  SetEscapeId(wxID_NONE);
  Bind(wxEVT_CHAR_HOOK, &CChild::OnCharHook, this);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Hide(); });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    FitShownControl();
  });
  for (wxSlider* slider : {m_volume, m_speed})
    slider->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { OnSlider(); });
  // A screen reader says the volume and the rate, not the positions.
  a11y::SetAccessibleValueText(m_volume, &VolumeText);
  a11y::SetAccessibleValueText(m_speed, &RateText);
  // The control shows and takes the focus once the panel is the active window.
  Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
    event.Skip();
    if (event.GetActive() && m_reveal) RevealControl();
  });
  m_revealTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { RevealControl(); });
  m_tree->Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, [this](wxDataViewEvent&) { OnTreeSelectionChanged(); });
  m_groups->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { OnListSelection(kPanelGroups); });
  m_bookmarks->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { OnListSelection(kPanelBookmarks); });
  m_searches->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { OnListSelection(kPanelSearchTerms); });
  Hide();
}

CChild::~CChild() { CutOff(); }

bool CChild::Destroy() {
  CutOff();
  Hide();
  return wxDialog::Destroy();
}

void CChild::CutOff() {
  if (m_cutOff) return;
  m_cutOff = true;
  m_revealTimer.Stop();
  m_reveal = nullptr;
  Unbind(wxEVT_CHAR_HOOK, &CChild::OnCharHook, this);
  OnBookmarkChosen = nullptr;
  OnSearchHitChosen = nullptr;
  m_owner = nullptr;
}

wxWindow* CChild::Control(int code) const {
  switch (code) {
    case kPanelVolume:
      return m_volume;
    case kPanelHeadings:
      return m_tree;
    case kPanelGroups:
      return m_groups;
    case kPanelBookmarks:
      return m_bookmarks;
    case kPanelSearchTerms:
      return m_searches;
    case kPanelSpeed:
      return m_speed;
    default:
      return nullptr;
  }
}

void CChild::ShowPanel(int code, int x, int y) {
  if (!m_owner) return;
  // 1.
  m_code = code;
  // 2.
  for (wxWindow* control : {Control(kPanelVolume), Control(kPanelSpeed), Control(kPanelGroups),
                            Control(kPanelBookmarks), Control(kPanelHeadings), Control(kPanelSearchTerms)})
    control->Hide();
  // 3. Caption and size in pixels by code.
  std::string caption;
  wxSize size(400, 400);
  switch (code) {
    case kPanelVolume:
    case kPanelSpeed:
      size = wxSize(45, 150);
      break;
    case kPanelHeadings:
      caption = UiTexts[259];
      break;
    case kPanelGroups:
      caption = UiTexts[257];
      break;
    case kPanelBookmarks:
      caption = UiTexts[256];
      break;
    case kPanelSearchTerms:
      caption = UiTexts[258];
      break;
    default:
      return;
  }
  wxWindow* control = Control(code);
  // The caption names a list for a screen reader; a slider is named after
  // the button that opens it, and so is its panel: a screen reader names the
  // window as it opens.
  if (code == kPanelVolume || code == kPanelSpeed) {
    wxBitmapButton* button = m_owner->Button(code == kPanelVolume ? kIdButtonVolume : kIdButtonSpeed);
    if (button) caption = button->GetToolTipText().utf8_string();
  }
  a11y::SetAccessibleName(control, caption);
  // 4.
  SetTitle(wxString::FromUTF8(caption));
  SetSize(x, y, size.GetWidth(), size.GetHeight());
  Move(x, y);
  FitShownControl();
  // A screen reader announces a window that becomes active once it shows,
  // and then what takes the focus in it: the panel shows first, empty, and
  // its control comes and takes the focus when the panel is active (or after
  // a second, when no window becomes active: a window manager that keeps the
  // focus elsewhere).
  m_reveal = control;
  Show();
  Raise();
  if (IsActive())
    RevealControl();
  else
    m_revealTimer.StartOnce(1000);
}

void CChild::RevealControl() {
  m_revealTimer.Stop();
  wxWindow* control = m_reveal;
  m_reveal = nullptr;
  if (!control || m_cutOff || !IsShown()) return;
  control->Show();
  FitShownControl();
  control->SetFocus();
}

void CChild::FitShownControl() {
  if (wxWindow* control = Control(m_code)) control->SetSize(GetClientSize());
}

void CChild::ClosePanel() {
  if (!m_owner) return;
  CFennick2Dlg* owner = m_owner;
  // 1. The focus goes back by the code.
  wxWindow* target = nullptr;
  switch (m_code) {
    case kPanelVolume:
      target = owner->Button(kIdButtonVolume);
      break;
    case kPanelHeadings:
      target = owner->Button(kIdButtonHeadings);
      break;
    case kPanelGroups:
      target = owner->Button(kIdButtonGroups);
      break;
    case kPanelBookmarks:
      target =
          IsLiveWindow(owner->FocusBeforePanel) ? owner->FocusBeforePanel : owner->Button(kIdButtonBookmarks);
      break;
    case kPanelSearchTerms:
      target = owner->Button(kIdButtonSearches);
      break;
    case kPanelSpeed:
      target = owner->Button(kIdButtonSpeed);
      break;
    default:
      target = owner;
      break;
  }
  // A hidden button bar takes no focus: the reader would be left nowhere,
  // so the text view has it then.
  if (target && target != owner && !target->IsShownOnScreen()) target = owner->TextViewWindow();
  owner->Raise();
  if (target) target->SetFocus();
  // 2.
  owner->ResumePlayback();
}

void CChild::OnCharHook(wxKeyEvent& event) {
  if (!m_owner || event.HasAnyModifiers()) {
    event.Skip();
    return;
  }
  switch (event.GetKeyCode()) {
    case WXK_F6:
      if (m_code != kPanelHeadings) break;
      {
        // 1. To the text view, without resuming.
        CFennick2Dlg* owner = m_owner;
        Hide();
        PlayUISound("MainWindow.wav", true);
        owner->Raise();
        owner->OnFocusTextView();
      }
      return;
    case WXK_ESCAPE:
      // 2.
      ClosePanel();
      Hide();
      return;
    case WXK_SPACE:
      // 3.
      m_owner->TogglePause();
      return;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      // Enter does not close the panel.
      return;
  }
  // 4. The keys move in the shown control.
  event.Skip();
}

int CChild::VolumeOfPosition(int position) { return (kVolumeMax - position) * 10; }

std::string CChild::VolumeText(int position) { return std::to_string(VolumeOfPosition(position)); }

std::string CChild::RateText(int position) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", RateOfPosition(position));
  std::string rate = text;
  // The decimal comma in German.
  if (LanguageIndex == 0)
    for (char& c : rate)
      if (c == '.') c = ',';
  return rate;
}

double CChild::RateOfPosition(int position) {
  // The bottom plays at a tenth of the speed, never at none.
  const int c = position == kSpeedMax ? kSpeedMax - 1 : position;
  const float rate = static_cast<float>(kSpeedMax - c) / 10.0f;
  return rate;
}

void CChild::OnSlider() {
  if (!m_owner) return;
  // Both values on every move of either slider.
  m_owner->SetPlayerVolume(VolumeOfPosition(m_volume->GetValue()));
  m_owner->SetPlayerRate(RateOfPosition(m_speed->GetValue()));
}

void CChild::SetVolumePosition(int position) { m_volume->SetValue(position); }
void CChild::SetSpeedPosition(int position) { m_speed->SetValue(position); }

void CChild::OnTreeSelectionChanged() {
  if (m_owner && !GlobalSettings.TreeShown) m_owner->GoToHeading();
}

void CChild::OnListSelection(int code) {
  if (!m_owner) return;
  wxListBox* list = static_cast<wxListBox*>(Control(code));
  const int entry = list->GetSelection();
  if (entry == wxNOT_FOUND) return;
  switch (code) {
    case kPanelGroups:
      m_owner->SelectGroupFromPanel(entry);
      break;
    case kPanelBookmarks:
      if (OnBookmarkChosen) OnBookmarkChosen(entry);
      break;
    case kPanelSearchTerms:
      if (OnSearchHitChosen) OnSearchHitChosen(entry);
      break;
  }
}

void CChild::SetEntries(int code, const std::vector<std::string>& entries) {
  if (code != kPanelGroups && code != kPanelBookmarks && code != kPanelSearchTerms) return;
  wxListBox* list = static_cast<wxListBox*>(Control(code));
  wxArrayString items;
  items.reserve(entries.size());
  for (const std::string& e : entries) {
    const std::string_view text = ControlTextPrefix(e);
    items.push_back(wxString::FromUTF8(text.data(), text.size()));
  }
  list->Set(items);
}

void CChild::SelectEntry(int code, int index) {
  if (code != kPanelGroups && code != kPanelBookmarks && code != kPanelSearchTerms) return;
  wxListBox* list = static_cast<wxListBox*>(Control(code));
  if (index < 0 || index >= static_cast<int>(list->GetCount())) {
    list->SetSelection(wxNOT_FOUND);
    return;
  }
  list->SetSelection(index);
  list->EnsureVisible(index);
}

// --- moving through the heading tree ---

void CChild::ExpandToLast(const wxDataViewItem& item) { toc::ExpandToLast(m_tree, item); }

void CChild::SelectHeadingItem(const wxDataViewItem& item) {
  m_tree->Select(item);
  m_tree->EnsureVisible(item);
  toc::MoveCursor(m_tree, item);
  // The selection made here sends no notification: run the one the tree
  // sends for the reader's own move, which starts the heading. Once: a
  // second start would empty the player's address and find the heading's
  // first phrase selected already, and nothing would be heard.
  OnTreeSelectionChanged();
}

void CChild::SelectNextHeading() {
  const wxDataViewItem next = toc::NextHeading(m_tree, m_tree->GetSelection());
  if (next.IsOk()) SelectHeadingItem(next);
}

void CChild::SelectPreviousHeading() {
  const wxDataViewItem previous = toc::PreviousHeading(m_tree, m_tree->GetSelection());
  if (previous.IsOk()) SelectHeadingItem(previous);
}
