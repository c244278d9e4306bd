#pragma once
// CChild: the popup panel, a small window the main window creates once,
// hidden, and shows next to the button that asks for it. It shows one control
// at a time: the volume or speed slider, the heading tree (when the tree is not
// docked), or the groups, bookmarks or search-terms list.
//
// For now it holds its heading tree (1000), which is the player's heading
// tree when the tree is not docked; the other controls come with the panel's
// commands. GUI thread only; lives as long as the main window.
#include <wx/dialog.h>

class CFennick2Dlg;
class wxDataViewTreeCtrl;

class CChild : public wxDialog {
 public:
  // Created hidden, with the main window as its parent window.
  explicit CChild(CFennick2Dlg* owner);

  // The panel's heading tree, control 1000.
  wxDataViewTreeCtrl* Tree() const { return m_tree; }
  CFennick2Dlg* Owner() const { return m_owner; }

 private:
  CFennick2Dlg* m_owner;
  wxDataViewTreeCtrl* m_tree = nullptr;
};
