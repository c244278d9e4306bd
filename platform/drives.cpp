/*
 * Builds the drive list from mountinfo, sysfs and udev's by-label links. Each mount line's
 * major:minor number is resolved to a kernel name, typed through its whole disk's sysfs entry,
 * labelled, and kept per mount point so the last mount there wins. Unmounted sysfs devices of type
 * 5 are then appended, sorted by name. OpticalDrives and WithBookInRoot filter that list, and
 * MoveDoor acts on one device through a test hook, udisks2 or cdrom ioctls. Every path comes from
 * the DriveTables passed in or the process-wide Tables().
 */
#include "platform/drives.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <system_error>

#include "platform/udisks_eject.h"
#include "player/book/book_file_lookup.h"

namespace {

namespace fs = std::filesystem;

// A missing or unreadable file gives "". Trailing spaces, CR and LF are stripped, so sysfs values
// compare as plain strings like "5" or "1".
std::string FirstLineOf(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  if (in) std::getline(in, line);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

std::string WithSlash(std::string folder) {
  // An empty string stays empty rather than becoming "/".
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// The kernel name a "major:minor" number stands for ("sdb1"), "" when it is
// no block device.
std::string KernelName(const DriveTables& t, const std::string& majorMinor) {
  std::error_code ec;
  // Example: "/sys/dev/block/" + "8:17" links to a path ending in ".../block/sdb/sdb1", whose last
  // component "sdb1" is the answer.
  const fs::path target = fs::read_symlink(WithSlash(t.sysDevBlock) + majorMinor, ec);
  if (ec) return {};
  return target.filename().string();
}

// The sysfs entry of the whole disk that holds a device (the device's own for a disk).
std::string DiskEntry(const DriveTables& t, const std::string& name) {
  const std::string entry = WithSlash(t.sysBlock) + name;
  std::error_code ec;
  // Only partition entries have a "partition" file. The system resolves the class/block symlink
  // before "..", so "/.." lands on the disk's own directory.
  if (fs::exists(entry + "/partition", ec)) return entry + "/..";
  return entry;
}

// A memory card in a reader on the MMC bus (mmcblk): the kernel never marks
// those removable, but their card says what it is ("SD", "MMC", "SDcombo").
// An eMMC chip soldered to the board calls itself "MMC" as well; it is told
// apart by its hardware boot partitions (mmcblk0boot0), which no card has.
bool IsMemoryCard(const DriveTables& t, const std::string& disk, const std::string& type) {
  if (type == "SD" || type == "SDcombo") return true;
  if (type != "MMC") return false;
  std::error_code ec;
  // Canonicalising resolves a trailing "/.." and the symlink. Example: it gives "mmcblk0", which
  // is then checked for "mmcblk0boot0".
  const std::string name = fs::canonical(disk, ec).filename().string();
  // A path that cannot be resolved counts as no card.
  return !ec && !fs::exists(WithSlash(t.sysBlock) + name + "boot0", ec);
}

DriveType TypeOf(const DriveTables& t, const std::string& name) {
  const std::string disk = DiskEntry(t, name);
  const std::string type = FirstLineOf(disk + "/device/type");
  // The CD-ROM test comes first, so an optical drive the kernel also marks removable still counts
  // as CD-ROM.
  if (type == "5") return DriveType::kCdRom;
  if (FirstLineOf(disk + "/removable") == "1" || IsMemoryCard(t, disk, type)) return DriveType::kRemovable;
  return DriveType::kFixed;
}

// Kernel name -> label, from the by-label links.
std::map<std::string, std::string> Labels(const DriveTables& t) {
  std::map<std::string, std::string> labels;
  std::error_code ec;
  // The error_code form ends the loop quietly when the folder is missing, leaving no labels
  // instead of throwing.
  for (fs::directory_iterator it(t.byLabel, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code linkError;
    const fs::path target = fs::read_symlink(it->path(), linkError);
    if (linkError) continue;
    // emplace keeps the first label when two links point at the same device.
    labels.emplace(target.filename().string(), DriveList::DecodeLabelName(it->path().filename().string()));
  }
  return labels;
}

struct Mount {
  std::string point;
  std::string majorMinor;
};

std::vector<Mount> ReadMounts(const std::string& path) {
  std::vector<Mount> mounts;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id, parent, majorMinor, root, point;
    // Mountinfo's first five fields are ID, parent ID, major:minor, root and mount point. Only the
    // last two are kept, and shorter lines are skipped.
    if (!(fields >> id >> parent >> majorMinor >> root >> point)) continue;
    mounts.push_back({DriveList::DecodeMountField(point), majorMinor});
  }
  return mounts;
}

bool IsFolder(const std::string& path) {
  // stat follows symlinks, so a mount point that resolves to a directory counts while a
  // bind-mounted file does not.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

DriveTables& DriveList::Tables() {
  // A mutable static: changing its fields changes what every Read() without arguments reads, in
  // the whole process.
  static DriveTables tables;
  return tables;
}

std::vector<Drive> DriveList::Read() { return Read(Tables()); }

std::vector<Drive> DriveList::Read(const DriveTables& t) {
  const std::map<std::string, std::string> labels = Labels(t);
  // A later mount on the same point hides the earlier one.
  std::map<std::string, Drive> byRoot;
  std::set<std::string> mountedDevices;
  for (const Mount& m : ReadMounts(t.mountInfo)) {
    const std::string name = KernelName(t, m.majorMinor);
    // The root file system is kept even without a block device (an overlay, say); it becomes a
    // drive with an empty device and kFixed type.
    if (name.empty() && m.point != "/") {
      byRoot.erase(WithSlash(m.point));  // a pseudo file system over a drive hides it
      continue;
    }
    // The non-folder check comes after the erase, so a mount on a file neither hides nor adds a
    // drive.
    if (!IsFolder(m.point)) continue;
    Drive d;
    d.root = WithSlash(m.point);
    if (!name.empty()) {
      d.device = WithSlash(t.devFolder) + name;
      d.type = TypeOf(t, name);
      if (auto it = labels.find(name); it != labels.end()) d.label = it->second;
      mountedDevices.insert(name);
    }
    // Assignment overwrites an earlier mount on the same root. The map's key order also gives the
    // result order, e.g. "/" before "/media/stick/".
    byRoot[d.root] = d;
  }
  std::vector<Drive> drives;
  for (auto& [root, d] : byRoot) drives.push_back(d);
  // Optical drives without a medium.
  std::vector<std::string> empty;
  std::error_code ec;
  for (fs::directory_iterator it(t.sysBlock, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Skipped by kernel name: a disc mounted directly as sr0 was already listed with its root.
    if (mountedDevices.count(name)) continue;
    if (FirstLineOf(WithSlash(t.sysBlock) + name + "/device/type") != "5") continue;
    empty.push_back(name);
  }
  std::sort(empty.begin(), empty.end());
  for (const std::string& name : empty)
    drives.push_back({"", "", DriveType::kCdRom, WithSlash(t.devFolder) + name});
  return drives;
}

std::vector<Drive> DriveList::OpticalDrives() {
  std::vector<Drive> optical;
  for (const Drive& d : Read())
    if (d.type == DriveType::kCdRom) optical.push_back(d);
  // The sort is stable, so a disc mounted on two points keeps its lower root first, and unique
  // then keeps that entry alone.
  std::stable_sort(optical.begin(), optical.end(),
                   [](const Drive& a, const Drive& b) { return a.device < b.device; });
  optical.erase(std::unique(optical.begin(), optical.end(),
                            [](const Drive& a, const Drive& b) { return a.device == b.device; }),
                optical.end());
  return optical;
}

std::vector<Drive> DriveList::WithBookInRoot(const std::vector<Drive>& drives, bool externalOnly,
                                             std::vector<std::string>* entries) {
  std::vector<std::pair<std::string, Drive>> found;
  for (const Drive& d : drives) {
    // Optical drives without a medium have no root to search.
    if (d.root.empty()) continue;
    if (externalOnly && d.type != DriveType::kRemovable) continue;
    if (FindBookFile(d.root, "ncc.html").empty()) continue;
    // The same key serves as sort key and chooser text. An empty label gives "/media/x/ - ".
    found.emplace_back(d.root + " - " + d.label, d);
  }
  // Entries that compare equal keep the order of the input drives.
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Drive> result;
  // Cleared even when nothing is found, so the caller never sees stale entries.
  if (entries) entries->clear();
  for (auto& [entry, d] : found) {
    if (entries) entries->push_back(entry);
    result.push_back(d);
  }
  return result;
}

std::function<bool(const std::string&, bool)>& DriveList::DoorCommandHook() {
  // Empty until a caller assigns it, which keeps MoveDoor on the real paths.
  static std::function<bool(const std::string&, bool)> hook;
  return hook;
}

bool DriveList::MoveDoor(const std::string& device, bool open) {
  // A set hook takes both directions. Neither udisks2 nor the device is touched.
  if (DoorCommandHook()) return DoorCommandHook()(device, open);
  // A mounted disc refuses the drive's own eject (EBUSY): udisks2 unmounts
  // it first, as the desktop's eject does. It has no command to close a tray.
  if (open) {
    // Only kNotThere falls through to the ioctls. A refusal from udisks2 is final.
    switch (EjectThroughUDisks(device)) {
      case UDisksEject::kEjected:
        return true;
      case UDisksEject::kRefused:
        return false;
      case UDisksEject::kNotThere:
        break;
    }
  }
  // O_NONBLOCK lets the cdrom driver open a drive that holds no disc, which is the usual case when
  // closing the tray.
  const int fd = ::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool done = false;
  // Anything but a block device, such as a regular file, gets no ioctl and returns false.
  if (::fstat(fd, &st) == 0 && S_ISBLK(st.st_mode)) {
    if (open) {
      ::ioctl(fd, CDROM_LOCKDOOR, 0);
      done = ::ioctl(fd, CDROMEJECT, 0) == 0;
    } else {
      done = ::ioctl(fd, CDROMCLOSETRAY, 0) == 0;
    }
  }
  ::close(fd);
  return done;
}

std::string DriveList::DecodeMountField(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // It takes exactly three digits with the first 0–3, so the value fits a byte. i + 3 < size
    // ensures all three exist.
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
        field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      // Example: "\040" gives 0*64 + 4*8 + 0 = 32, a space. "\134" gives 64 + 24 + 4 = 92, a
      // backslash.
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      // Skips the three digits; the loop's ++i passes the last one.
      i += 3;
    } else {
      // A lone or malformed backslash passes through unchanged.
      out += field[i];
    }
  }
  return out;
}

std::string DriveList::DecodeLabelName(const std::string& name) {
  // The digit's value, or -1 for any other character, for either letter case.
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && hex(name[i + 2]) >= 0 &&
        hex(name[i + 3]) >= 0) {
      // Example: "\x2f" gives 2*16 + 15 = 47, a slash.
      out += static_cast<char>(hex(name[i + 2]) * 16 + hex(name[i + 3]));
      i += 3;
    } else {
      out += name[i];
    }
  }
  return out;
}
