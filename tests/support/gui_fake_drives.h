#pragma once
// Drives made by a test: a mount table, a sysfs and udev's label links of its
// own in a temporary folder, each drive's root a folder in it. While the
// object lives, every DriveList reading without arguments (the player's
// dialogs and menu) reads these tables; the system's come back after it.
//
//   FakeDrives drives;
//   std::string stick = drives.Add("sdb1", DriveType::kRemovable, "STICK");
//   drives.AddEmptyOptical("sr1");          // a CD drive without a medium
#include <string>

#include "platform/drives.h"
#include "temp_folder.h"

class FakeDrives {
 public:
  // with_root_file_system: the table starts with "/" on a fixed disk.
  explicit FakeDrives(bool with_root_file_system = false);
  ~FakeDrives();
  FakeDrives(const FakeDrives&) = delete;
  FakeDrives& operator=(const FakeDrives&) = delete;

  // A mounted drive: its device name ("sdb1" is a partition of disk "sdb",
  // "sr0" an optical drive), its type and label. Returns its root (the mount
  // point, a fresh folder, ending in "/").
  std::string Add(const std::string& device, DriveType type, const std::string& label = "");
  // An optical drive without a medium.
  void AddEmptyOptical(const std::string& device);

  const DriveTables& Tables() const { return m_tables; }
  const TempFolder& Folder() const { return m_temp; }

 private:
  std::string Disk(const std::string& device, DriveType type);
  TempFolder m_temp;
  DriveTables m_tables;
  DriveTables m_saved;
  int m_next = 1;
};
