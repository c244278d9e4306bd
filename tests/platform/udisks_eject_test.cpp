// Ejecting a mounted disc through a stand-in udisks2 on a system bus of the
// test's own: the disc's file system is unmounted, then the drive ejects;
// a refusal at either step leaves the disc in; where udisks2 is absent or
// does not know the device, the drive's own commands are used.
#include "platform/udisks_eject.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/drives.h"
#include "support/gui_udisks_stand_in.h"

namespace {

using Calls = std::vector<std::string>;

#define REQUIRE_STAND_IN(udisks)                    \
  do {                                              \
    std::string why;                                \
    if (!(udisks).Ready(&why)) GTEST_SKIP() << why; \
  } while (0)

TEST(UDisksEject, AMountedDiscIsUnmountedThenEjected) {
  // By its device, and by a link udev made to it.
  for (const char* device : {"/dev/sr0", "/dev/cdrom"}) {
    SCOPED_TRACE(device);
    UDisksStandIn udisks("/dev/sr0", UDisksStandIn::kRefuseNothing);
    REQUIRE_STAND_IN(udisks);
    ASSERT_TRUE(udisks.DiscMounted());
    EXPECT_EQ(EjectThroughUDisks(device), UDisksEject::kEjected);
    EXPECT_EQ(udisks.Calls(), (Calls{"Unmount", "Eject"}));  // the fixed disk's file system stays
    EXPECT_FALSE(udisks.DiscMounted());
    EXPECT_FALSE(udisks.DiscIn());
  }
  UDisksStandIn udisks("/dev/sr0", UDisksStandIn::kRefuseNothing);
  REQUIRE_STAND_IN(udisks);
  EXPECT_TRUE(DriveList::MoveDoor("/dev/sr0", true));
  EXPECT_FALSE(udisks.DiscIn());
}

TEST(UDisksEject, ARefusalLeavesTheDiscIn) {
  const struct {
    UDisksStandIn::Refusal refusal;
    Calls calls;  // of two tries
    bool mounted;
  } cases[] = {
      // A file on it in use: no eject is tried, and the next try asks again.
      {UDisksStandIn::kRefuseUnmount, {"Unmount refused", "Unmount refused"}, true},
      // Unmounted, the drive refuses: the next try has only the eject left.
      {UDisksStandIn::kRefuseEject, {"Unmount", "Eject refused", "Eject refused"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.calls.back());
    UDisksStandIn udisks("/dev/sr0", c.refusal);
    REQUIRE_STAND_IN(udisks);
    EXPECT_EQ(EjectThroughUDisks("/dev/sr0"), UDisksEject::kRefused);
    EXPECT_FALSE(DriveList::MoveDoor("/dev/sr0", true));
    EXPECT_EQ(udisks.Calls(), c.calls);
    EXPECT_EQ(udisks.DiscMounted(), c.mounted);
    EXPECT_TRUE(udisks.DiscIn());
  }
}

TEST(UDisksEject, AnUnknownDeviceOrNoUDisksLeavesItToTheDrive) {
  {
    UDisksStandIn udisks("/dev/sr0", UDisksStandIn::kRefuseNothing);
    REQUIRE_STAND_IN(udisks);
    EXPECT_EQ(EjectThroughUDisks("/dev/kel-no-such-drive"), UDisksEject::kNotThere);
    // The drive's own command then fails on a device that is not there.
    EXPECT_FALSE(DriveList::MoveDoor("/dev/kel-no-such-drive", true));
    EXPECT_TRUE(udisks.Calls().empty());
    EXPECT_TRUE(udisks.DiscIn());
  }
  setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/kel-system-bus", 1);
  EXPECT_EQ(EjectThroughUDisks("/dev/sr0"), UDisksEject::kNotThere);
  EXPECT_FALSE(DriveList::MoveDoor("/dev/null", true));  // no block device: refused
  unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

}  // namespace
