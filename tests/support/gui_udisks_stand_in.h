#pragma once
// A stand-in for udisks2 on a system bus of the test's own: a private
// dbus-daemon and python3-dbusmock with our template (udisks2_stand_in.py:
// an optical drive whose disc is mounted, beside a fixed disk). While it
// lives, this process's DBUS_SYSTEM_BUS_ADDRESS names its bus, so the
// player's eject talks to it. Skip the test when !Ready() (no dbusmock).
//
//   UDisksStandIn udisks("/dev/sr0", UDisksStandIn::kRefuseNothing);
//   ... eject ...
//   EXPECT_EQ(udisks.Calls(), (std::vector<std::string>{"Unmount", "Eject"}));
#include <string>
#include <vector>

class UDisksStandIn {
 public:
  enum Refusal { kRefuseNothing, kRefuseUnmount, kRefuseEject };
  UDisksStandIn(const std::string& device, Refusal refusal);
  ~UDisksStandIn();
  UDisksStandIn(const UDisksStandIn&) = delete;
  UDisksStandIn& operator=(const UDisksStandIn&) = delete;

  // The service answers on its bus; why not in *why.
  bool Ready(std::string* why = nullptr) const;
  // The udisks2 commands received so far, in order ("Unmount", "Eject"; a
  // refused one as "Eject refused"); the listing of objects is left out.
  std::vector<std::string> Calls() const;
  // The disc's file system is still mounted; the tray is still in.
  bool DiscMounted() const;
  bool DiscIn() const;

 private:
  std::string Property(const std::string& path, const std::string& interface, const std::string& name) const;

  std::string m_bus;
  std::string m_log;
  std::string m_why;
  std::string m_oldAddress;
  bool m_hadAddress = false;
  int m_daemon = -1;
  int m_mock = -1;
  bool m_ready = false;
};
