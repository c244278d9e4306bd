#include "player/app/info_list_dialog.h"

#include <wx/button.h>
#include <wx/dataview.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "player/app/accessible_name.h"
#include "player/app/book_information.h"
#include "player/app/ui_texts.h"

CInfoList::CInfoList(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Infos", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {}

bool CInfoList::OnInitDialog() {
  const std::string caption = IsBookInfo != 0 ? UiTexts[110] : UiTexts[111];
  SetTitle(wxString::FromUTF8(caption));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* text = new wxStaticText(this, kIdInfoListCaption, wxString::FromUTF8(caption));
  sizer->Add(text, 0, wxALL, 8);
  // Grid lines and whole rows, as a report list shows them.
  m_list = new wxDataViewListCtrl(this, kIdInfoList, wxDefaultPosition, FromDIP(wxSize(560, 200)),
                                  wxDV_SINGLE | wxDV_ROW_LINES | wxDV_HORIZ_RULES | wxDV_VERT_RULES);
  m_list->AppendTextColumn(wxString::FromUTF8(UiTexts[265]), wxDATAVIEW_CELL_INERT, FromDIP(140),
                           wxALIGN_LEFT, wxDATAVIEW_COL_RESIZABLE | wxDATAVIEW_COL_REORDERABLE);
  m_list->AppendTextColumn(wxString::FromUTF8(UiTexts[266]), wxDATAVIEW_CELL_INERT, FromDIP(400),
                           wxALIGN_LEFT, wxDATAVIEW_COL_RESIZABLE | wxDATAVIEW_COL_REORDERABLE);
  a11y::SetAccessibleName(m_list, caption);
  sizer->Add(m_list, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = new wxButton(this, wxID_OK, wxString::FromUTF8(UiTexts[216]));
  auto* cancel = new wxButton(this, wxID_CANCEL, wxString::FromUTF8(UiTexts[217]));
  buttons->Add(ok, 0, wxALL, 4);
  buttons->Add(cancel, 0, wxALL, 4);
  sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 4);
  SetSizerAndFit(sizer);
  ok->SetDefault();

  for (const InfoLine& line : ParseInfoLines(InfoLines)) {
    wxVector<wxVariant> row;
    row.push_back(wxVariant(wxString::FromUTF8(line.label)));
    row.push_back(wxVariant(wxString::FromUTF8(line.value)));
    m_list->AppendItem(row);
  }
  InfoLines.clear();
  // The first row selected, so that the screen reader starts reading there.
  if (m_list->GetItemCount() > 0) m_list->SelectRow(0);
  m_list->SetFocus();
  CentreOnScreen();
  return false;
}

int CInfoList::ShowModal() {
  if (!m_list) OnInitDialog();
  // The toolkit gives the focus to the default button as the dialog maps:
  // the list takes it back once the dialog is up.
  CallAfter([this] {
    if (m_list) m_list->SetFocus();
  });
  return wxDialog::ShowModal();
}
