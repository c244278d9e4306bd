// The drive model: tables of our own with every kind of mount and disk, and
// the machine's real table; the door command of an optical drive.
#include "platform/drives.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A sysfs, a by-label folder and a mount table in a temporary folder; the
// mount points are folders in it as well.
struct FakeSystem {
  TempFolder temp;
  DriveTables tables;
  FakeSystem() {
    const std::string p = temp.Path();
    tables = {p + "mountinfo", p + "by-label/", p + "sys/class/block/", p + "sys/dev/block/", "/dev/"};
    fs::create_directories(p + "by-label");
    fs::create_directories(p + "sys/dev/block");
    fs::create_directories(p + "sys/class/block");
  }
  // A disk (with an optional partition) in the fake sysfs, with its number.
  void Disk(const std::string& name, const std::string& majorMinor, bool removable, bool optical) {
    const std::string p = temp.Path();
    temp.Write("sys/devices/" + name + "/removable", removable ? "1\n" : "0\n");
    if (optical)
      temp.Write("sys/devices/" + name + "/device/type", "5\n");
    else
      temp.Write("sys/devices/" + name + "/device/type", "0\n");
    fs::create_directory_symlink(p + "sys/devices/" + name, p + "sys/class/block/" + name);
    fs::create_directory_symlink(p + "sys/devices/" + name, p + "sys/dev/block/" + majorMinor);
  }
  void Partition(const std::string& disk, const std::string& name, const std::string& majorMinor) {
    const std::string p = temp.Path();
    temp.Write("sys/devices/" + disk + "/" + name + "/partition", "1\n");
    fs::create_directory_symlink(p + "sys/devices/" + disk + "/" + name, p + "sys/class/block/" + name);
    fs::create_directory_symlink(p + "sys/devices/" + disk + "/" + name, p + "sys/dev/block/" + majorMinor);
  }
  void Label(const std::string& escapedName, const std::string& device) {
    fs::create_symlink("../../" + device, temp.Path() + "by-label/" + escapedName);
  }
  std::string Folder(const std::string& relative) {
    fs::create_directories(temp.Path() + relative);
    return temp.Path() + relative;
  }
};

// Mount points in the table are escaped as the kernel writes them.
std::string Escaped(const std::string& path) {
  std::string out;
  for (char c : path) out += c == ' ' ? std::string("\\040") : std::string(1, c);
  return out;
}

TEST(Drives, EveryKindOfMountAndDisk) {
  FakeSystem s;
  s.Disk("vda", "254:0", false, false);
  s.Disk("sdb", "8:16", true, false);
  s.Partition("sdb", "sdb1", "8:17");
  s.Disk("sdc", "8:32", false, false);
  s.Partition("sdc", "sdc2", "8:34");
  s.Disk("sr0", "11:0", true, true);
  s.Disk("sr1", "11:1", true, true);  // no medium: not mounted
  s.Label("MY\\x20STICK", "sdb1");
  s.Label("AUDIOBOOK", "sr0");
  const std::string stick = s.Folder("media/my stick");
  const std::string cd = s.Folder("media/cdrom");
  const std::string data = s.Folder("data");
  const std::string hidden = s.Folder("hidden");
  s.temp.Write("hosts", "a file mounted on a file");
  std::ofstream(s.tables.mountInfo) << "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
                                    << "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
                                    << "30 28 8:17 / " << Escaped(stick)
                                    << " rw,nosuid shared:5 - vfat /dev/sdb1 rw\n"
                                    << "31 28 11:0 / " << cd << " ro - iso9660 /dev/sr0 ro\n"
                                    << "32 28 8:34 /sub " << data << " rw - ext4 /dev/sdc2 rw\n"
                                    << "33 28 254:0 /etc/hosts " << s.temp.Path()
                                    << "hosts rw - ext4 /dev/vda rw\n"
                                    << "34 28 8:34 / " << hidden << " rw - ext4 /dev/sdc2 rw\n"
                                    << "35 34 0:40 / " << hidden
                                    << " rw - tmpfs tmpfs rw\n"  // hides the disk below it
                                    << "36 28 0:41 / " << s.temp.Path() << "net rw - nfs4 server:/export rw\n"
                                    << "broken line\n";
  const std::vector<Drive> drives = DriveList::Read(s.tables);
  struct Want {
    std::string root, label;
    DriveType type;
    std::string device;
  };
  const std::vector<Want> want = {
      {"/", "", DriveType::kFixed, "/dev/vda"},
      {data + "/", "", DriveType::kFixed, "/dev/sdc2"},
      {cd + "/", "AUDIOBOOK", DriveType::kCdRom, "/dev/sr0"},
      {stick + "/", "MY STICK", DriveType::kRemovable, "/dev/sdb1"},
      {"", "", DriveType::kCdRom, "/dev/sr1"},
  };
  ASSERT_EQ(drives.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(drives[i].root, want[i].root);
    EXPECT_EQ(drives[i].label, want[i].label);
    EXPECT_EQ(drives[i].type, want[i].type);
    EXPECT_EQ(drives[i].device, want[i].device);
  }
}

// Memory cards in a built-in reader: the kernel says "not removable" for
// every mmcblk disk; the card's type tells a card from an eMMC chip on the
// board (which has boot partitions). A card's book opens at start.
TEST(Drives, MemoryCardsAreRemovable) {
  const struct {
    const char* name;
    const char* cardType;
    bool bootPartitions;
    DriveType expected;
  } cases[] = {
      {"SD card", "SD", false, DriveType::kRemovable},
      {"SD combo card", "SDcombo", false, DriveType::kRemovable},
      {"MMC card", "MMC", false, DriveType::kRemovable},
      {"eMMC on the board", "MMC", true, DriveType::kFixed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSystem s;
    s.Disk("vda", "254:0", false, false);
    s.Disk("mmcblk0", "179:0", false, false);
    s.temp.Write("sys/devices/mmcblk0/device/type", std::string(c.cardType) + "\n");
    s.Partition("mmcblk0", "mmcblk0p1", "179:1");
    if (c.bootPartitions) s.Disk("mmcblk0boot0", "179:8", false, false);
    const std::string card = s.Folder("media/card");
    s.temp.Write("media/card/ncc.html", "<h1>book</h1>");
    std::ofstream(s.tables.mountInfo) << "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                                      << "30 28 179:1 / " << card << " rw - vfat /dev/mmcblk0p1 rw\n";
    const std::vector<Drive> drives = DriveList::Read(s.tables);
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[1].device, "/dev/mmcblk0p1");
    EXPECT_EQ(drives[1].type, c.expected);
    const std::vector<Drive> atStart = DriveList::WithBookInRoot(drives, true);
    EXPECT_EQ(atStart.size(), c.expected == DriveType::kRemovable ? 1u : 0u);
  }
}

TEST(Drives, NoTablesGiveTheRootAloneOrNothing) {
  FakeSystem s;
  EXPECT_TRUE(DriveList::Read(s.tables).empty());  // no mount table at all
  std::ofstream(s.tables.mountInfo) << "1 0 0:30 / / rw - overlay overlay rw\n";
  const std::vector<Drive> drives = DriveList::Read(s.tables);
  ASSERT_EQ(drives.size(), 1u);  // a root without a block device is still the root
  EXPECT_EQ(drives[0].root, "/");
  EXPECT_EQ(drives[0].type, DriveType::kFixed);
  EXPECT_EQ(drives[0].device, "");
}

// This machine's own table: the root file system and every block-device mount
// on a folder, sorted, each once.
TEST(Drives, TheMachinesRealTable) {
  const std::vector<Drive> drives = DriveList::Read();
  std::set<std::string> expected = {"/"};
  std::ifstream in("/proc/self/mountinfo");
  for (std::string line; std::getline(in, line);) {
    std::istringstream f(line);
    std::string id, parent, number, root, point;
    f >> id >> parent >> number >> root >> point;
    point = DriveList::DecodeMountField(point);
    std::error_code ec;
    if (fs::is_symlink("/sys/dev/block/" + number, ec) && fs::is_directory(point, ec))
      expected.insert(point == "/" ? point : point + "/");
    else if (point != "/")
      expected.erase(point + "/");  // a later pseudo mount hides what it covers
  }
  std::set<std::string> roots;
  std::string previous;
  for (const Drive& d : drives) {
    if (d.root.empty()) {
      EXPECT_EQ(d.type, DriveType::kCdRom);
      continue;
    }
    EXPECT_LT(previous, d.root);
    previous = d.root;
    roots.insert(d.root);
  }
  for (const std::string& root : roots) EXPECT_TRUE(expected.count(root)) << root;
  EXPECT_TRUE(roots.count("/"));
}

TEST(Drives, Escapes) {
  EXPECT_EQ(DriveList::DecodeMountField("/media/my\\040stick\\011tab\\134"), "/media/my stick\ttab\\");
  EXPECT_EQ(DriveList::DecodeMountField("/trailing\\04"), "/trailing\\04");
  EXPECT_EQ(DriveList::DecodeLabelName("MY\\x20STICK\\x2fX"), "MY STICK/X");
  EXPECT_EQ(DriveList::DecodeLabelName("B\xc3\xbc"
                                       "cher\\x2"),
            "Bücher\\x2");
}

TEST(Drives, DoorCommands) {
  TempFolder temp;
  // No device, or a file that is no drive: nothing happens.
  EXPECT_FALSE(DriveList::MoveDoor(temp.Path() + "missing", true));
  EXPECT_FALSE(DriveList::MoveDoor(temp.Write("plain", "x"), false));
  EXPECT_FALSE(DriveList::MoveDoor("/dev/null", true));
  std::vector<std::pair<std::string, bool>> sent;
  DriveList::DoorCommandHook() = [&](const std::string& device, bool open) {
    sent.emplace_back(device, open);
    return true;
  };
  EXPECT_TRUE(DriveList::MoveDoor("/dev/sr1", true));
  EXPECT_TRUE(DriveList::MoveDoor("/dev/sr1", false));
  DriveList::DoorCommandHook() = nullptr;
  EXPECT_EQ(sent, (std::vector<std::pair<std::string, bool>>{{"/dev/sr1", true}, {"/dev/sr1", false}}));
}

}  // namespace
