#include "platform/udisks_eject.h"

#include <gio/gio.h>
#include <stdlib.h>

#include <memory>
#include <vector>

namespace {

constexpr char kService[] = "org.freedesktop.UDisks2";
constexpr char kRoot[] = "/org/freedesktop/UDisks2";
constexpr char kBlock[] = "org.freedesktop.UDisks2.Block";
constexpr char kFilesystem[] = "org.freedesktop.UDisks2.Filesystem";
constexpr char kDrive[] = "org.freedesktop.UDisks2.Drive";
// udisks2 may have to start first, and an unmount waits for the disc's
// data to be written; neither should leave the player hanging for ever.
constexpr int kListTimeoutMs = 10000;
constexpr int kCommandTimeoutMs = 60000;

struct Unref {
  void operator()(GDBusConnection* c) const {
    g_dbus_connection_close_sync(c, nullptr, nullptr);
    g_object_unref(c);
  }
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
using Connection = std::unique_ptr<GDBusConnection, Unref>;
using Variant = std::unique_ptr<GVariant, Unref>;

// A connection of our own to the system bus, closed after the one command:
// the process-wide shared one would stay open for the rest of the run.
Connection SystemBus() {
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
  if (!address) return nullptr;
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  g_free(address);
  if (bus) g_dbus_connection_set_exit_on_close(bus, FALSE);
  return Connection(bus);
}

// A "ay" property holding a path, as udisks2 writes them (NUL-terminated).
std::string ByteString(GVariant* properties, const char* name) {
  Variant value(g_variant_lookup_value(properties, name, G_VARIANT_TYPE_BYTESTRING));
  return value ? g_variant_get_bytestring(value.get()) : std::string();
}

std::string ObjectPath(GVariant* properties, const char* name) {
  Variant value(g_variant_lookup_value(properties, name, G_VARIANT_TYPE_OBJECT_PATH));
  return value ? g_variant_get_string(value.get(), nullptr) : std::string();
}

// A block device as udisks2 tells of it.
struct BlockObject {
  std::string path;
  std::string drive;   // "/" when it belongs to none
  bool names = false;  // its device is the one asked for
  bool mounted = false;
};

bool NamesDevice(GVariant* block, const std::string& device, const std::string& resolved) {
  for (const char* name : {"Device", "PreferredDevice"}) {
    const std::string value = ByteString(block, name);
    if (!value.empty() && (value == device || value == resolved)) return true;
  }
  Variant links(g_variant_lookup_value(block, "Symlinks", G_VARIANT_TYPE_BYTESTRING_ARRAY));
  if (!links) return false;
  const gsize count = g_variant_n_children(links.get());
  for (gsize i = 0; i < count; ++i) {
    Variant link(g_variant_get_child_value(links.get(), i));
    if (device == g_variant_get_bytestring(link.get())) return true;
  }
  return false;
}

std::vector<BlockObject> BlockObjects(GDBusConnection* bus, const std::string& device, bool* answered) {
  std::vector<BlockObject> blocks;
  Variant reply(g_dbus_connection_call_sync(bus, kService, kRoot, "org.freedesktop.DBus.ObjectManager",
                                            "GetManagedObjects", nullptr, G_VARIANT_TYPE("(a{oa{sa{sv}}})"),
                                            G_DBUS_CALL_FLAGS_NONE, kListTimeoutMs, nullptr, nullptr));
  *answered = reply != nullptr;
  if (!reply) return blocks;
  char* real = realpath(device.c_str(), nullptr);
  const std::string resolved = real ? real : device;
  free(real);
  Variant objects(g_variant_get_child_value(reply.get(), 0));
  GVariantIter iter;
  g_variant_iter_init(&iter, objects.get());
  const gchar* path = nullptr;
  GVariant* interfaces = nullptr;
  while (g_variant_iter_next(&iter, "{&o@a{sa{sv}}}", &path, &interfaces)) {
    Variant held(interfaces);
    Variant block(g_variant_lookup_value(interfaces, kBlock, G_VARIANT_TYPE_VARDICT));
    if (!block) continue;
    BlockObject object;
    object.path = path;
    object.drive = ObjectPath(block.get(), "Drive");
    object.names = NamesDevice(block.get(), device, resolved);
    if (Variant filesystem{g_variant_lookup_value(interfaces, kFilesystem, G_VARIANT_TYPE_VARDICT)}) {
      Variant points(
          g_variant_lookup_value(filesystem.get(), "MountPoints", G_VARIANT_TYPE_BYTESTRING_ARRAY));
      object.mounted = points && g_variant_n_children(points.get()) > 0;
    }
    blocks.push_back(std::move(object));
  }
  return blocks;
}

// A method of udisks2 that takes only its options; true when it succeeded.
bool Call(GDBusConnection* bus, const std::string& path, const char* interface, const char* method) {
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  Variant reply(g_dbus_connection_call_sync(bus, kService, path.c_str(), interface, method,
                                            g_variant_new("(a{sv})", &options), nullptr,
                                            G_DBUS_CALL_FLAGS_NONE, kCommandTimeoutMs, nullptr, nullptr));
  return reply != nullptr;
}

}  // namespace

UDisksEject EjectThroughUDisks(const std::string& device) {
  Connection bus = SystemBus();
  if (!bus) return UDisksEject::kNotThere;
  bool answered = false;
  const std::vector<BlockObject> blocks = BlockObjects(bus.get(), device, &answered);
  if (!answered) return UDisksEject::kNotThere;
  std::string drive;
  for (const BlockObject& block : blocks)
    if (block.names && !block.drive.empty() && block.drive != "/") drive = block.drive;
  if (drive.empty()) return UDisksEject::kNotThere;
  // Every mounted file system on the disc goes first; one that stays
  // mounted (a file in use) keeps the disc in.
  for (const BlockObject& block : blocks) {
    if (block.drive != drive || !block.mounted) continue;
    if (!Call(bus.get(), block.path, kFilesystem, "Unmount")) return UDisksEject::kRefused;
  }
  return Call(bus.get(), drive, kDrive, "Eject") ? UDisksEject::kEjected : UDisksEject::kRefused;
}
