#pragma once
// The dialogs of the books on drives (templates in drives.xrc):
//
// CA_Laufwerke (132), the drive chooser: one row per drive, its root and its
// label; OK or activating a row gives ChosenRoot.
// CA_DaisySuche (133), the book finder of one drive: row 0 "Liste
// erstellen?" builds the drive's book list, the other rows are its books by
// title; OK or a double click on a book gives ChosenFolder.
// CChooseBookOnCD (176), the drives whose root holds a book: in automatic
// mode it takes the first removable one without showing itself.
//
// Each is constructed without a parent and run once, modally. The work
// without a window (drives, search, titles, list file) is in
// platform/drives.h and player/book/book_finder.h. GUI thread only.
#include <wx/dialog.h>

#include <string>
#include <vector>

#include "platform/drives.h"
#include "player/book/book_finder.h"

class wxButton;
class wxCheckBox;
class wxDataViewListCtrl;
class wxListBox;

class CA_Laufwerke : public wxDialog {
 public:
  explicit CA_Laufwerke(wxWindow* parent = nullptr);
  bool IsOk() const { return m_loaded; }

  std::string ChosenRoot;  // result: column 0 of the chosen row

  wxDataViewListCtrl* DriveList() const { return m_list; }  // 1013
  void FillDriveList();
  void TakeChosenDrive();

 private:
  bool m_loaded = false;
  wxDataViewListCtrl* m_list = nullptr;
};

class CA_DaisySuche : public wxDialog {
 public:
  explicit CA_DaisySuche(wxWindow* parent = nullptr);
  bool IsOk() const { return m_loaded; }

  std::string DriveRoot;     // input: the drive to work on
  std::string ChosenFolder;  // output: the chosen book folder, with a trailing "/"

  // Fills the lists from the drive's book list file (once), then runs modally.
  int ShowModal() override;
  // The lists as ShowModal fills them; also for tests that drive the dialog unshown.
  void FillLists();

  wxListBox* TitleList() const { return m_titles; }  // 1015
  // The hidden folder list, row for row with TitleList: row 0 "kein Pfad".
  const std::vector<std::string>& FolderList() const { return m_folders; }
  int FolderSelectionMark() const { return m_folderMark; }
  // The book list file of DriveRoot, in DataFolder.
  std::string BookListPath() const;

  void FollowTitleSelection();
  void ChooseBook();

 private:
  void ResetLists();
  void AppendBooks(const std::vector<FoundBook>& books);
  void SelectFirstBook();

  bool m_loaded = false;
  bool m_filled = false;
  wxListBox* m_titles = nullptr;
  std::vector<std::string> m_folders;
  int m_folderMark = -1;
  BookTitleReader m_titleParser;  // its code page carries over from book to book
};

class CChooseBookOnCD : public wxDialog {
 public:
  explicit CChooseBookOnCD(wxWindow* parent = nullptr);
  bool IsOk() const { return m_loaded; }

  std::string ChosenNccPath;  // result: the chosen drive's root + "ncc.html"
  int ExternalOnly = 1;       // check box 1059: removable drives only
  int AutoMode = 0;           // nonzero: take the first drive without showing

  // OnInitDialog's work, then the modal run unless AutoMode decides at once.
  int ShowModal() override;
  // What automatic mode takes, without a window: the root + "ncc.html" of
  // the first removable drive whose root holds a book; "" when there is none.
  static std::string FirstBookOnRemovableDrive();

  wxListBox* DriveList() const { return m_list; }  // 1058
  wxCheckBox* ExternalOnlyBox() const { return m_external; }
  void FillBookDrives();
  void RefillBookDrives();
  // OK: no entry selected keeps the dialog open; true when it ended.
  bool OnOK();

 private:
  bool m_loaded = false;
  wxListBox* m_list = nullptr;
  wxCheckBox* m_external = nullptr;
  std::vector<Drive> m_drives;  // row for row with the list
};
