/*
 * Builds a private set of drive tables in a temporary folder and points DriveList at them for as
 * long as the object lives. Disk lays out a device's sysfs entries and returns a "200:n" number.
 * Add uses that number to write the matching mountinfo line, and also makes the mount folder and
 * the label link. The destructor puts the saved tables back.
 */
#include "support/gui_fake_drives.h"

#include <cctype>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

FakeDrives::FakeDrives(bool with_root_file_system) {
  const std::string p = m_temp.Path();
  m_tables = {p + "mountinfo", p + "by-label/", p + "sys/class/block/", p + "sys/dev/block/", "/dev/"};
  fs::create_directories(p + "by-label");
  fs::create_directories(p + "sys/dev/block");
  fs::create_directories(p + "sys/class/block");
  std::ofstream table(m_tables.mountInfo);
  if (with_root_file_system) {
    const std::string number = Disk("vda", DriveType::kFixed);
    table << "1 0 " << number << " / / rw - ext4 /dev/vda rw\n";
  }
  // The tables are saved before the switch, so the destructor restores whatever was active, even
  // the tables of another FakeDrives.
  m_saved = DriveList::Tables();
  DriveList::Tables() = m_tables;
}

FakeDrives::~FakeDrives() { DriveList::Tables() = m_saved; }

// The sysfs entries of a device; returns its "major:minor".
std::string FakeDrives::Disk(const std::string& device, DriveType type) {
  const std::string p = m_temp.Path();
  std::string disk = device;
  // "sdb1" is partition 1 of "sdb"; "sr0" and "vda" are whole disks.
  if (device.rfind("sd", 0) == 0)
    while (!disk.empty() && std::isdigit(static_cast<unsigned char>(disk.back()))) disk.pop_back();
  // For "sdb1" the trailing digits are stripped to "sdb", so the disk folder is sys/devices/sdb
  // and the partition lives in sys/devices/sdb/sdb1. A second partition of sdb reuses the disk
  // folder.
  const std::string diskFolder = p + "sys/devices/" + disk;
  if (!fs::exists(diskFolder)) {
    fs::create_directories(diskFolder + "/device");
    std::ofstream(diskFolder + "/removable") << (type == DriveType::kFixed ? "0\n" : "1\n");
    std::ofstream(diskFolder + "/device/type") << (type == DriveType::kCdRom ? "5\n" : "0\n");
    fs::create_directory_symlink(diskFolder, p + "sys/class/block/" + disk);
  }
  std::string entry = diskFolder;
  if (disk != device) {
    entry = diskFolder + "/" + device;
    fs::create_directories(entry);
    std::ofstream(entry + "/partition") << "1\n";
    fs::create_directory_symlink(entry, p + "sys/class/block/" + device);
  }
  // Minors count up from 1 across all devices: with the root file system, vda takes "200:1" and
  // the first Add gets "200:2".
  const std::string number = "200:" + std::to_string(m_next++);
  fs::create_directory_symlink(entry, p + "sys/dev/block/" + number);
  return number;
}

std::string FakeDrives::Add(const std::string& device, DriveType type, const std::string& label) {
  const std::string number = Disk(device, type);
  const std::string root = m_temp.Path() + "mnt/" + device;
  fs::create_directories(root);
  // m_next has already moved past this device's minor, so the mount id is one above it. The first
  // Add without a root file system writes "2 1 200:1 / <folder>mnt/sdb1 ...".
  std::ofstream(m_tables.mountInfo, std::ios::app)
      << m_next << " 1 " << number << " / " << root << " rw - vfat /dev/" << device << " rw\n";
  if (!label.empty()) {
    std::string escaped;
    // Spaces are escaped in the link name: "MY STICK" becomes the link "MY\x20STICK" to
    // ../../sdb1.
    for (char c : label) escaped += c == ' ' ? std::string("\\x20") : std::string(1, c);
    fs::create_symlink("../../" + device, m_tables.byLabel + escaped);
  }
  return root + "/";
}

void FakeDrives::AddEmptyOptical(const std::string& device) { Disk(device, DriveType::kCdRom); }
