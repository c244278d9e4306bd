#pragma once
// CChild: the popup panel, a small top-level window beside the main window.
// The main window creates it once, hidden, and shows it at the button that
// asks for it. It shows one control at a time, chosen by a panel code:
//
//   code 1  the volume slider      1055  (0 at the top is volume 100, 10 silence)
//   code 2  the heading tree       1000  (the player's heading tree when not docked)
//   code 3  the groups list        1041  (one entry per row of DivList)
//   code 4  the bookmarks list     1026  (one entry per row of BookmarkList)
//   code 5  the search-terms list  1003  (one entry per row of SearchHitList)
//   code 6  the speed slider       1056  (0 at the top is rate 2.0, 10 is 1.0)
//
// Moving in the control acts at once. The keys typed in the panel belong to
// it: Esc closes it (the focus goes back by ClosePanel's table and playback
// resumes by the interruption rule), Space pauses or continues, F6 in the
// heading tree goes to the text view without resuming, Enter does nothing;
// the other keys move in the control. The close box only hides it.
//
// The lists are native lists a screen reader reads; the sliders are named by
// the tooltip of the button that opens them, and so is the panel's window
// while it shows one. A screen reader hears a slider's value as the volume
// (0 to 100) or the rate ("1,2"), rising with Up, not its position. The panel
// shows first and its control comes with the focus once the panel is the
// active window, so that a screen reader names the window as it opens.
//
// Filling: the heading tree is filled by the book reading; the groups list
// from DivList each time it opens; the bookmarks and search-terms lists by
// their commands through SetEntries(), which also set OnBookmarkChosen and
// OnSearchHitChosen. The main window sets the sliders from the player
// (SetVolumePosition, SetSpeedPosition, or the sliders by their ids).
//
// Life: created hidden by the main window's init, only shown and hidden
// after; Destroy() first cuts off everything that calls out of it. GUI
// thread only.
#include <wx/dialog.h>
#include <wx/timer.h>

#include <functional>
#include <string>
#include <vector>

class CFennick2Dlg;
class wxDataViewItem;
class HeadingTreeCtrl;
class wxKeyEvent;
class wxListBox;
class wxSlider;

// The panel codes.
enum PanelCode : int {
  kPanelNone = 0,
  kPanelVolume = 1,
  kPanelHeadings = 2,
  kPanelGroups = 3,
  kPanelBookmarks = 4,
  kPanelSearchTerms = 5,
  kPanelSpeed = 6,
};

class CChild : public wxDialog {
 public:
  // Created hidden, with the main window as its parent window.
  explicit CChild(CFennick2Dlg* owner);
  ~CChild() override;

  // Cuts off the handlers into the owner, then destroys the panel.
  bool Destroy() override;

  // Shows the control of the code with the panel's top-left corner at the
  // screen point x, y, and gives it the focus. Any other code shows nothing.
  void ShowPanel(int code, int x, int y);
  // Gives the focus back (by the code shown) and resumes playback by the
  // interruption rule. Esc runs it, then hides the panel.
  void ClosePanel();
  // The code of the control shown last (0 before the first).
  int PanelCode() const { return m_code; }

  // Step through the panel's heading tree: the next or previous heading in
  // reading order starts (buttons 1056 and 32775). Nothing when the tree is
  // empty or has no selection.
  void SelectNextHeading();
  void SelectPreviousHeading();
  // Expands the item and, repeatedly, its last child, down to a heading
  // without children. Nothing for no item.
  void ExpandToLast(const wxDataViewItem& item);

  // The controls, by their fixed ids.
  HeadingTreeCtrl* Tree() const { return m_tree; }         // 1000
  wxSlider* VolumeSlider() const { return m_volume; }      // 1055, 0 to 10
  wxSlider* SpeedSlider() const { return m_speed; }        // 1056, 0 to 20
  wxListBox* GroupList() const { return m_groups; }        // 1041
  wxListBox* BookmarkList() const { return m_bookmarks; }  // 1026
  wxListBox* SearchList() const { return m_searches; }     // 1003
  // The control of a code; nullptr for another code.
  wxWindow* Control(int code) const;
  CFennick2Dlg* Owner() const { return m_owner; }

  // The sliders' positions from the player (the main window's sync).
  void SetVolumePosition(int position);
  void SetSpeedPosition(int position);

  // Replaces the entries of a list (codes 3, 4, 5), none selected.
  void SetEntries(int code, const std::vector<std::string>& entries);
  // Selects entry index of a list without running its handler (-1: none).
  void SelectEntry(int code, int index);

  // What the reader's move to an entry of the bookmarks or search-terms list
  // does, with the entry's index (its row in BookmarkList or SearchHitList).
  // Empty: nothing. The groups list calls the owner's SelectGroupFromPanel.
  std::function<void(int)> OnBookmarkChosen;
  std::function<void(int)> OnSearchHitChosen;

  // The volume and the rate the sliders' positions stand for.
  static int VolumeOfPosition(int position);
  static double RateOfPosition(int position);
  // The same as a screen reader says them: "50", "1,2" (German) or "1.2".
  static std::string VolumeText(int position);
  static std::string RateText(int position);

 private:
  void OnCharHook(wxKeyEvent& event);
  void OnSlider();
  void OnTreeSelectionChanged();
  void OnListSelection(int code);
  void FitShownControl();
  void RevealControl();
  void CutOff();
  void SelectHeadingItem(const wxDataViewItem& item);

  CFennick2Dlg* m_owner;
  int m_code = kPanelNone;
  bool m_cutOff = false;
  // The control to show and focus once the panel is active.
  wxWindow* m_reveal = nullptr;
  wxTimer m_revealTimer;
  wxSlider* m_volume = nullptr;
  wxSlider* m_speed = nullptr;
  wxListBox* m_bookmarks = nullptr;
  wxListBox* m_searches = nullptr;
  HeadingTreeCtrl* m_tree = nullptr;
  wxListBox* m_groups = nullptr;
};
