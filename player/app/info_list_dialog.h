#pragma once
// CInfoList: the two-column list of the book and title information (dialog
// 223), run modally for one showing. A native list (GTK tree view), so a
// screen reader reads it row by row: each row's label and value. Its content
// is InfoLines, one "label|value\n" line per row; IsBookInfo picks the caption
// (book or title information). OK, Cancel and Escape close it and change
// nothing. GUI thread only.
#include <wx/dialog.h>

#include <string>

inline constexpr int kIdInfoListCaption = 1076;
inline constexpr int kIdInfoList = 1075;

class wxDataViewListCtrl;

class CInfoList : public wxDialog {
 public:
  // Constructed without a parent; set the members, then ShowModal().
  explicit CInfoList(wxWindow* parent = nullptr);

  int IsBookInfo = 1;
  std::string InfoLines;

  // The list, for the tests.
  wxDataViewListCtrl* List() const { return m_list; }

  // Fills the list and the texts from the members (run by ShowModal).
  bool OnInitDialog();
  int ShowModal() override;

 private:
  wxDataViewListCtrl* m_list = nullptr;
};
