#pragma once
// The drives of this machine, as the book finder, the start-up search and the
// CD drive items see them, read from the system's own tables:
//
// - A drive is a mounted file system the user can read: the root file system
//   and every mount whose source is a block device (/proc/self/mountinfo;
//   pseudo and network file systems have no block device and are no drives).
//   A mount on a file (a bind-mounted single file) is no drive either.
// - Its root is the mount point with a trailing "/"; its label is the file
//   system's label as udev names it (/dev/disk/by-label), else empty.
// - Its type is CD-ROM for an optical drive (sysfs: device/type 5), removable
//   when the disk's sysfs entry says so or it is a memory card (an SD or MMC
//   card, whose reader the kernel never marks removable; not an eMMC chip),
//   fixed otherwise.
// - An optical drive without a medium is a drive as well: CD-ROM, no root,
//   no label.
//
// The drives stand in the order of their roots; those without a root follow,
// in the order of their devices. Reading never fails: what cannot be read is
// left out. Any thread; the tables in use are process-wide.
#include <functional>
#include <string>
#include <vector>

enum class DriveType { kFixed, kRemovable, kCdRom };

struct Drive {
  std::string root;   // "/", "/media/stick/"; "" for an optical drive without a medium
  std::string label;  // the volume label, "" when it has none
  DriveType type = DriveType::kFixed;
  std::string device;  // "/dev/sdb1", "/dev/sr0"; "" when the root file system has none
};

// Where the tables are read. Tests point these at tables of their own.
struct DriveTables {
  std::string mountInfo = "/proc/self/mountinfo";
  std::string byLabel = "/dev/disk/by-label/";  // symbolic links named by the label
  std::string sysBlock = "/sys/class/block/";   // one entry per disk and partition
  std::string sysDevBlock = "/sys/dev/block/";  // "major:minor" links to those entries
  std::string devFolder = "/dev/";              // where the device files are
};

class DriveList {
 public:
  // The tables every reading without arguments uses (the system's by default).
  static DriveTables& Tables();
  // The drives of the tables.
  static std::vector<Drive> Read();
  static std::vector<Drive> Read(const DriveTables& tables);
  // The optical drives, each device once, in the order of their devices.
  static std::vector<Drive> OpticalDrives();

  // Opens (open true) or closes the tray of the optical drive at device.
  // Opening goes through udisks2 where it runs (the disc's file systems are
  // unmounted first, EjectThroughUDisks); closing, and opening where udisks2
  // is absent or does not know the device, by the cdrom ioctls on the device
  // opened without waiting for a medium. True only when the tray moved:
  // false when the device cannot be opened or a step is refused.
  static bool MoveDoor(const std::string& device, bool open);
  // When set, MoveDoor hands its commands here instead of to the device (for tests).
  static std::function<bool(const std::string& device, bool open)>& DoorCommandHook();

  // The drives whose root holds a book ("ncc.html" in any letter case):
  // removable ones only, or with externalOnly false every kind. Each as
  // root + " - " + label in *entries (sorted, as the chooser lists them),
  // the drives in the same order.
  static std::vector<Drive> WithBookInRoot(const std::vector<Drive>& drives, bool externalOnly,
                                           std::vector<std::string>* entries = nullptr);

  // Decodes the octal escapes of a mountinfo field ("\040" is a space).
  static std::string DecodeMountField(const std::string& field);
  // Decodes udev's escapes in a by-label name ("\x20" is a space).
  static std::string DecodeLabelName(const std::string& name);
};
