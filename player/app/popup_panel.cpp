#include "player/app/popup_panel.h"

#include <wx/dataview.h>
#include <wx/sizer.h>

#include "player/app/control_ids.h"
#include "player/app/main_window.h"

CChild::CChild(CFennick2Dlg* owner)
    : wxDialog(owner, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_owner(owner) {
  // 294 by 222 dialog units, as the panel's template.
  SetSize(ConvertDialogToPixels(wxSize(294, 222)));
  m_tree = new wxDataViewTreeCtrl(this, kIdPanelTree, wxDefaultPosition, wxDefaultSize,
                                  wxDV_NO_HEADER | wxDV_SINGLE | wxBORDER_SUNKEN);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_tree, 1, wxEXPAND);
  SetSizer(sizer);
  m_tree->Hide();
  Hide();
}
