/*
 * Builds three modal dialogs from drives.xrc, all sharing one template load that is cached after
 * success. CA_Laufwerke lists each drive by root and label and returns the chosen root.
 * CA_DaisySuche keeps its title list and m_folders row for row, row 0 being the build-list entry
 * paired with kNoFolder, and m_folderMark follows the selection into m_folders; choosing row 0
 * rebuilds the drive's book list. CChooseBookOnCD lists drives whose root holds a book, optionally
 * removable ones only, and in AutoMode takes the first without showing.
 */
#include "player/app/drive_dialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dataview.h>
#include <wx/listbox.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/prompts.h"
#include "player/app/accessible_name.h"
#include "player/app/busy_notice.h"
#include "player/app/control_ids.h"
#include "player/app/ui_texts.h"
#include "player/book/folders.h"
#include "player/book/scrambled_file.h"

namespace {

// The folder paired with row 0 of the title list, which names no book.
constexpr char kNoFolder[] = "kein Pfad";

wxString Text(int index) { return wxString::FromUTF8(UiTexts[index]); }
wxString Utf8(const std::string& text) { return wxString::FromUTF8(text); }

bool LoadTemplates() {
  static bool loaded = false;
  if (loaded) return true;
  // The control names get their fixed ids before the file is loaded; only a successful load is
  // cached, so a failure is retried.
  RegisterControlIds();
  wxXmlResource* resources = wxXmlResource::Get();
  resources->InitAllHandlers();
  const std::string file = ProgramFolder + "xrc/drives.xrc";
  std::error_code ignored;
  if (!std::filesystem::exists(file, ignored)) return false;
  loaded = resources->LoadFile(wxFileName(wxString::FromUTF8(file)));
  return loaded;
}

}  // namespace

// ---------------------------------------------------------------------------
// CA_Laufwerke

CA_Laufwerke::CA_Laufwerke(wxWindow* parent) {
  // Any failure returns with m_loaded false and nothing bound.
  if (!LoadTemplates() || !wxXmlResource::Get()->LoadDialog(this, parent, "IDD_DRIVES")) return;
  m_list = XRCCTRL(*this, "ID_DRIVE_LIST", wxDataViewListCtrl);
  auto* cancel = XRCCTRL(*this, "ID_DRIVES_CANCEL", wxButton);
  if (!m_list || !cancel) return;
  // The first showing: columns, caption, the drives, row 0 selected.
  m_list->AppendTextColumn(Text(9), wxDATAVIEW_CELL_INERT, FromDIP(80), wxALIGN_LEFT);
  m_list->AppendTextColumn(Text(10), wxDATAVIEW_CELL_INERT, FromDIP(200), wxALIGN_LEFT);
  SetTitle(Text(11));
  a11y::SetAccessibleName(m_list, UiTexts[11]);
  FillDriveList();
  if (m_list->GetItemCount() > 0) {
    m_list->SelectRow(0);
    m_list->SetCurrentItem(m_list->RowToItem(0));
  }
  m_list->SetFocus();
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { TakeChosenDrive(); }, wxID_OK);
  // Activating a row does the same as OK.
  m_list->Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, [this](wxDataViewEvent&) { TakeChosenDrive(); });
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); }, kIdDrivesCancel);
  // Esc and the close box are "Abbrechen" (without it they would press OK).
  SetEscapeId(kIdDrivesCancel);
  m_loaded = true;
}

void CA_Laufwerke::FillDriveList() {
  // Sorted by the root: a drive without a medium is named by its device.
  std::vector<std::pair<std::string, std::string>> rows;
  for (const Drive& d : ::DriveList::Read()) rows.emplace_back(d.root.empty() ? d.device : d.root, d.label);
  // Pairs sort by root, then label, so "/media/a" comes before "/media/b".
  std::sort(rows.begin(), rows.end());
  // Existing rows are deleted so a refill does not duplicate them.
  m_list->DeleteAllItems();
  for (const auto& [root, label] : rows) {
    wxVector<wxVariant> row;
    row.push_back(wxVariant(Utf8(root)));
    row.push_back(wxVariant(Utf8(label)));
    m_list->AppendItem(row);
  }
}

void CA_Laufwerke::TakeChosenDrive() {
  const int row = m_list->GetSelectedRow();
  // Without a selection the dialog stays open.
  if (row == wxNOT_FOUND) return;
  ChosenRoot = m_list->GetTextValue(row, 0).utf8_string();
  EndModal(wxID_OK);
}

// ---------------------------------------------------------------------------
// CA_DaisySuche

CA_DaisySuche::CA_DaisySuche(wxWindow* parent) {
  if (!LoadTemplates() || !wxXmlResource::Get()->LoadDialog(this, parent, "IDD_DAISY_SEARCH")) return;
  m_titles = XRCCTRL(*this, "ID_TITLE_LIST", wxListBox);
  if (!m_titles || !FindWindow(kIdFinderCancel)) return;
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseBook(); }, wxID_OK);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); }, kIdFinderCancel);
  SetEscapeId(kIdFinderCancel);
  m_titles->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { ChooseBook(); });
  m_titles->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { FollowTitleSelection(); });
  m_loaded = true;
}

std::string CA_DaisySuche::BookListPath() const { return DataFolder + BookListFileName(DriveRoot); }

int CA_DaisySuche::ShowModal() {
  // FillLists works only at its first call, so a second run keeps the lists as they were left.
  FillLists();
  m_titles->SetFocus();
  return wxDialog::ShowModal();
}

void CA_DaisySuche::ResetLists() {
  m_titles->Clear();
  m_titles->Append(Text(5));
  // m_folders restarts with one entry so its rows keep matching the titles; a mark of -1 points at
  // no row.
  m_folders.assign(1, kNoFolder);
  m_folderMark = -1;
}

void CA_DaisySuche::AppendBooks(const std::vector<FoundBook>& books) {
  for (const FoundBook& book : books) {
    m_titles->Append(Utf8(book.title));
    m_folders.push_back(book.folder);
  }
}

void CA_DaisySuche::SelectFirstBook() {
  // Books start at row 1, so with row 0 alone nothing is selected and the mark is left as it was.
  if (m_titles->GetCount() > 1) {
    m_titles->SetSelection(1);
    m_folderMark = 1;
  }
}

void CA_DaisySuche::FillLists() {
  if (m_filled) return;
  m_filled = true;
  ResetLists();
  a11y::SetAccessibleName(m_titles, UiTexts[6]);
  SetTitle(Text(6));
  std::vector<std::string> stored;
  // Without a readable book list file only row 0 is offered, selected, with the mark at 0.
  if (ReadScrambledFile(BookListPath(), stored) != DataFileRead::kRead) {
    m_titles->SetSelection(0);
    m_folderMark = 0;
    return;
  }
  std::vector<std::string> folders;
  // Empty lines of the file name no folder and are dropped.
  for (std::string& f : stored)
    if (!f.empty()) folders.push_back(std::move(f));
  // The titles read afresh from each book; a book gone since is dropped.
  AppendBooks(ReadBookTitles(folders, m_titleParser, UiTexts[7]));
  SelectFirstBook();
}

void CA_DaisySuche::FollowTitleSelection() {
  const int row = m_titles->GetSelection();
  // The mark moves only to rows that have a folder entry.
  if (row != wxNOT_FOUND && row < static_cast<int>(m_folders.size())) m_folderMark = row;
}

void CA_DaisySuche::ChooseBook() {
  const int row = m_titles->GetSelection();
  // A book is taken only when the selection and the mark are both past row 0 and the mark lies
  // inside m_folders.
  if (row > 0 && m_folderMark > 0 && m_folderMark < static_cast<int>(m_folders.size())) {
    // Example: folder "/media/cd/book" gives "/media/cd/book/".
    ChosenFolder = m_folders[m_folderMark] + "/";
    EndModal(wxID_OK);
    return;
  }
  // Row 0, or nothing listed to choose: build the list.
  std::vector<FoundBook> books;
  {
    BusyNotice notice(UiTexts[12]);  // "Suche läuft. Bitte warten..."
    // The lists are reset first, so the new books replace the old rows instead of following them.
    ResetLists();
    books = BuildBookList(DriveRoot, BookListPath(), m_titleParser, UiTexts[200]);
    AppendBooks(books);
    SelectFirstBook();
  }
  const size_t n = books.size();
  std::string message = UiTexts[8];
  // Exactly one book has its own text; any other count, 0 included, fills "%i", so 3 books give
  // "3".
  if (n != 1) {
    // The count goes into the text as data, never through a format.
    message = UiTexts[201];
    const size_t at = message.find("%i");
    if (at != std::string::npos) message.replace(at, 2, std::to_string(n));
  }
  prompts::ShowMessage(this, message, UiTexts[202], wxOK | wxICON_INFORMATION);
  m_titles->SetFocus();
}

// ---------------------------------------------------------------------------
// CChooseBookOnCD

CChooseBookOnCD::CChooseBookOnCD(wxWindow* parent) {
  if (!LoadTemplates() || !wxXmlResource::Get()->LoadDialog(this, parent, "IDD_CHOOSE_BOOK_ON_CD")) return;
  m_list = XRCCTRL(*this, "ID_BOOK_DRIVE_LIST", wxListBox);
  m_external = XRCCTRL(*this, "ID_EXTERNAL_ONLY", wxCheckBox);
  // Without both controls the dialog stays unloaded.
  if (!m_list || !m_external) return;
  a11y::SetAccessibleName(m_list, "Laufwerke");
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
  // Toggling the box refills the list at once with the new filter.
  m_external->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { RefillBookDrives(); });
  m_loaded = true;
}

int CChooseBookOnCD::ShowModal() {
  // The box starts from ExternalOnly, so the previous choice carries into this run.
  m_external->SetValue(ExternalOnly != 0);
  FillBookDrives();
  if (!AutoMode) {
    m_list->SetFocus();
    return wxDialog::ShowModal();
  }
  // Automatic: decided before the dialog is ever shown.
  if (m_list->GetCount() == 0) return wxID_CANCEL;
  ChosenNccPath = m_drives[0].root + "ncc.html";
  return wxID_OK;
}

std::string CChooseBookOnCD::FirstBookOnRemovableDrive() {
  // Uses the removable-only filter whatever ExternalOnly holds.
  const std::vector<Drive> drives = ::DriveList::WithBookInRoot(::DriveList::Read(), true);
  return drives.empty() ? std::string() : drives[0].root + "ncc.html";
}

void CChooseBookOnCD::FillBookDrives() {
  std::vector<std::string> entries;
  // WithBookInRoot fills entries alongside the drives, so list row n shows m_drives[n].
  m_drives = ::DriveList::WithBookInRoot(::DriveList::Read(), ExternalOnly != 0, &entries);
  m_list->Clear();
  for (const std::string& entry : entries) m_list->Append(Utf8(entry));
  if (!entries.empty()) m_list->SetSelection(0);
}

void CChooseBookOnCD::RefillBookDrives() {
  // The box state goes into ExternalOnly at once, so it is kept even when the dialog is then
  // cancelled.
  ExternalOnly = m_external->GetValue() ? 1 : 0;
  FillBookDrives();
}

bool CChooseBookOnCD::OnOK() {
  const int row = m_list->GetSelection();
  // Without a valid selection the dialog stays open, with focus back on the list.
  if (row == wxNOT_FOUND || row >= static_cast<int>(m_drives.size())) {
    m_list->SetFocus();
    return false;
  }
  // Example: root "/media/cd/" gives "/media/cd/ncc.html".
  ChosenNccPath = m_drives[row].root + "ncc.html";
  ExternalOnly = m_external->GetValue() ? 1 : 0;
  EndModal(wxID_OK);
  return true;
}
