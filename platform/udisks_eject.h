#pragma once
// Ejecting a disc the way the desktop does it: a disc that is mounted (which
// is how a desktop leaves a book CD) cannot be ejected by the drive itself,
// so its file systems are unmounted through udisks2 on the system bus first
// (org.freedesktop.UDisks2: Filesystem.Unmount of each, then Drive.Eject).
// The system bus is the one DBUS_SYSTEM_BUS_ADDRESS names, else the usual one.
// Blocks until udisks2 has answered. GUI thread or any thread.
#include <string>

enum class UDisksEject {
  kEjected,   // unmounted as needed, and the tray moved
  kRefused,   // udisks2 knows the drive but an unmount or the eject failed
  kNotThere,  // no udisks2 on the system bus, or it does not know the device
};

UDisksEject EjectThroughUDisks(const std::string& device);
