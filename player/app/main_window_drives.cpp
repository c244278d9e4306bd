// Books from drives: the book finder of one drive, a zipped book, the book
// on a removable drive at start, and the door items of the optical drives.
#include <unistd.h>
#include <wx/menu.h>

#include <climits>
#include <filesystem>
#include <system_error>

#include "platform/drives.h"
#include "platform/prompts.h"
#include "platform/zip_book.h"
#include "player/app/control_ids.h"
#include "player/app/drive_dialogs.h"
#include "player/app/global_settings.h"
#include "player/app/main_window.h"
#include "player/app/ui_texts.h"
#include "player/book/book_file_lookup.h"
#include "player/book/folders.h"

namespace {

constexpr char kMessageCaption[] = "KEL Orvane";
constexpr size_t kNccNameLength = 8;  // "ncc.html"
constexpr int kMaxCdDriveItems = kCmdCdDriveLast - kCmdCdDriveFirst + 1;

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(path, ec);
}

std::string CurrentFolder() {
  char buffer[PATH_MAX] = {};
  return getcwd(buffer, sizeof buffer - 1) ? std::string(buffer) : std::string();
}

}  // namespace

bool CFennick2Dlg::OpenCdBookAtStartSetting() const { return GlobalSettings.OpenCdBookAtStart != 0; }

void CFennick2Dlg::OpenFromList() {
  CloseBook(true);
  std::string root;
  {
    CA_Laufwerke drives;
    if (!drives.IsOk() || drives.ShowModal() != wxID_OK) return;
    root = drives.ChosenRoot;
  }
  std::string folder;
  {
    CA_DaisySuche finder;
    if (!finder.IsOk()) return;
    finder.DriveRoot = root;
    if (finder.ShowModal() != wxID_OK) return;
    folder = finder.ChosenFolder;
  }
  BookFolder = folder;
  OpenBook(false, std::nullopt);
}

void CFennick2Dlg::ImportZipBook() {
  // 1.
  CloseBook(true);
  // 2.
  const std::string archive = prompts::ChooseOpenFile(this, UiTexts[41], "", "", "ZIP|*.zip");
  if (archive.empty()) return;
  // 3.
  std::string target;
  switch (prompts::ShowMessage(this, UiTexts[268], kMessageCaption, wxYES_NO | wxCANCEL | wxICON_QUESTION)) {
    case wxYES:
      if (!IsFolder(ZipTempFolder)) {
        prompts::ShowMessage(this, UiTexts[269], kMessageCaption, wxOK | wxICON_INFORMATION);
        return;
      }
      target = ZipTempFolder;
      break;
    case wxNO:
      target = prompts::ChooseFolder(this, UiTexts[267], CurrentFolder());
      break;
    default:
      return;
  }
  // 4, 5.
  if (!IsFolder(target)) return;
  if (target.back() != '/') target += '/';
  // 6 to 8. Silent when it is no archive; an import that stops is told,
  // since the reader would otherwise wait for a book that never comes.
  switch (ExtractZipBook(archive, target).result) {
    case ZipExtraction::kExtracted:
      break;
    case ZipExtraction::kTooLarge:
      prompts::ShowMessage(this, UiTexts[290], kMessageCaption, wxOK | wxICON_ERROR);
      return;
    case ZipExtraction::kFailed:
      prompts::ShowMessage(this, UiTexts[291], kMessageCaption, wxOK | wxICON_ERROR);
      return;
    case ZipExtraction::kNoArchive:
      return;
  }
  // 9. Only a book at the top of the folder is opened, its ncc.html found in
  // any letter case (NCC.HTML is usual on discs), as the reader finds it.
  BookFolder = target + "ncc.html";
  if (FindBookFile(target, "ncc.html").empty()) return;
  BookFolder = target;
  OpenBook(true, std::nullopt);
}

void CFennick2Dlg::OpenCdBook(int mode) {
  std::string ncc;
  if (mode != 0) {
    // Automatic, at start: decided without a window (the dialog would never
    // be shown), and the book open (if any) stays when no drive has one.
    ncc = CChooseBookOnCD::FirstBookOnRemovableDrive();
    if (ncc.empty()) return;
    CloseBook(true);
  } else {
    CloseBook(true);
    CChooseBookOnCD chooser;
    if (!chooser.IsOk() || chooser.ShowModal() != wxID_OK) return;
    ncc = chooser.ChosenNccPath;
  }
  BookFolder = ncc.substr(0, ncc.size() - kNccNameLength);
  OpenBook(true, std::nullopt);
}

void CFennick2Dlg::AddCdDriveItems() {
  wxMenuBar* bar = GetMenuBar();
  if (!bar || bar->GetMenuCount() <= static_cast<size_t>(kMenuDaisy)) return;
  wxMenu* daisy = bar->GetMenu(kMenuDaisy);
  size_t n = daisy->GetMenuItemCount();
  if (n == 0) return;
  CdDriveDevices.clear();
  for (const Drive& drive : DriveList::OpticalDrives()) {
    if (static_cast<int>(CdDriveDevices.size()) == kMaxCdDriveItems) break;
    const int id = kCmdCdDriveFirst + static_cast<int>(CdDriveDevices.size());
    daisy->Insert(n - 1, id, wxString::FromUTF8(drive.device + " " + UiTexts[206]));
    CdDriveDevices.push_back(drive.device);
    ++n;
  }
  if (!CdDriveDevices.empty()) daisy->InsertSeparator(n - 1);
}

void CFennick2Dlg::ToggleCdDrive(int id) {
  const int index = id - kCmdCdDriveFirst;
  if (index < 0 || index >= static_cast<int>(CdDriveDevices.size())) return;
  wxMenuBar* bar = GetMenuBar();
  wxMenuItem* item = bar ? bar->FindItem(id) : nullptr;
  if (!item) return;
  // The item's text is the only record of the tray's state.
  const std::string text = item->GetItemLabel().BeforeFirst('\t').utf8_string();
  const bool open = text.find(UiTexts[206]) != std::string::npos;
  const std::string& device = CdDriveDevices[index];
  // The text follows the tray: a drive that refuses (a disc in use) keeps
  // its text, so the item still offers what the reader asked for.
  if (MoveCdDoor(open, device))
    item->SetItemLabel(wxString::FromUTF8(device + " " + UiTexts[open ? 207 : 206]));
}

bool CFennick2Dlg::MoveCdDoor(bool open, const std::string& drive) {
  // A drive that refuses the command does nothing, and says nothing.
  return DriveList::MoveDoor(drive, open);
}
