/*
 * Serves the player's D-Bus interface on the session bus and calls it from a second start.
 * DBusEndpoint::Start connects, parses the introspection XML and registers the object with its
 * Impl as user data, then asks for the well-known name. GLib later delivers method calls and name
 * events to Impl's static callbacks, which reach the public std::function handlers through
 * Impl::owner. RunningPlayer opens its own session-bus reference and makes blocking calls to
 * whatever connection holds the name.
 */
#include "platform/dbus_endpoint.h"

#include <gio/gio.h>

#include "platform/guarded_call.h"

namespace {

// The session bus when the session has one; without an address GLib would
// try to start a bus of its own, so a process outside a session has none.
GDBusConnection* SessionBus() {
  // Example: XDG_RUNTIME_DIR=/run/user/1000 makes the check look for /run/user/1000/bus.
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  const char* runtime = g_getenv("XDG_RUNTIME_DIR");
  const bool userBus =
      runtime && *runtime && g_file_test((std::string(runtime) + "/bus").c_str(), G_FILE_TEST_EXISTS);
  // A bus is only tried when there is a non-empty DBUS_SESSION_BUS_ADDRESS or that bus socket
  // exists.
  if ((!address || !*address) && !userBus) return nullptr;
  GError* error = nullptr;
  GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  // The error detail is dropped. A failed connect leaves connection null, which every caller
  // treats as "no bus".
  g_clear_error(&error);
  return connection;
}

// The registered object takes its only interface, with four methods, from this XML. A method added
// here also needs a branch in Answer, or it falls to the UnknownMethod error.
constexpr const char kIntrospection[] =
    "<node>"
    "  <interface name='org.kelorvane.Player'>"
    "    <method name='QueryFocus'><arg type='u' name='focus' direction='out'/></method>"
    "    <method name='FocusTextView'><arg type='u' name='result' direction='out'/></method>"
    "    <method name='Command'><arg type='u' name='id' direction='in'/></method>"
    "    <method name='Present'><arg type='s' name='token' direction='in'/>"
    "      <arg type='u' name='done' direction='out'/></method>"
    "  </interface>"
    "</node>";

}  // namespace

struct DBusEndpoint::Impl {
  // Back pointer set by the DBusEndpoint constructor. It lets the static callbacks reach the
  // public handlers.
  DBusEndpoint* owner = nullptr;
  GDBusConnection* connection = nullptr;
  GDBusNodeInfo* node = nullptr;
  // Non-zero only after a successful register_object. Start's repeat call and the destructor both
  // test it.
  guint registration = 0;
  guint nameOwner = 0;
  // Written only by the name callbacks, on the main context.
  bool ownsName = false;

  // GUI thread (GLib default main context).
  static void OnMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    // When GuardedCall reports failure, the caller gets the UnknownCommand error with a fixed
    // message instead of the handler's answer.
    if (!GuardedCall("a command failed", [&] { Answer(method, parameters, invocation, data); }))
      g_dbus_method_invocation_return_dbus_error(invocation, kErrorUnknownCommand, "The command failed");
  }
  static void Answer(const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                     gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (g_strcmp0(method, "QueryFocus") == 0) {
      // Without a handler the base value goes back with no control id or-ed in.
      const uint32_t focus = self->owner->OnQueryFocus ? self->owner->OnQueryFocus() : 0x534B0000u;
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", focus));
    } else if (g_strcmp0(method, "FocusTextView") == 0) {
      if (self->owner->OnFocusTextView) self->owner->OnFocusTextView();
      // Answers 0 whether or not a handler is set.
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 0u));
    } else if (g_strcmp0(method, "Command") == 0) {
      guint32 id = 0;
      // The (u) format matches the Command signature in the introspection XML.
      g_variant_get(parameters, "(u)", &id);
      // Default message, used when no handler is set. A handler that refuses may overwrite it.
      std::string error = "The player takes no commands";
      if (self->owner->OnCommand && self->owner->OnCommand(id, error)) {
        // A null value sends an empty reply, matching Command's lack of out arguments.
        g_dbus_method_invocation_return_value(invocation, nullptr);
      } else {
        g_dbus_method_invocation_return_dbus_error(invocation, kErrorUnknownCommand, error.c_str());
      }
    } else if (g_strcmp0(method, "Present") == 0) {
      const gchar* token = "";
      // The &s format borrows the string from parameters without copying. It stays valid during
      // this call, and the std::string parameter of OnPresent copies it.
      g_variant_get(parameters, "(&s)", &token);
      // 0 means the window was left as it is, the same as a handler that did nothing.
      const uint32_t done = self->owner->OnPresent ? self->owner->OnPresent(token) : 0u;
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", done));
    } else {
      // Any other method name gets the standard UnknownMethod error naming it.
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                            "No method %s", method);
    }
  }
  static void OnNameAcquired(GDBusConnection*, const gchar*, gpointer data) {
    // OwnsName reads this flag. OnNameLost sets it back to false when the name goes elsewhere or
    // the connection closes.
    static_cast<Impl*>(data)->ownsName = true;
  }
  static void OnNameLost(GDBusConnection*, const gchar*, gpointer data) {
    static_cast<Impl*>(data)->ownsName = false;
  }
};

DBusEndpoint::DBusEndpoint() : m_impl(std::make_unique<Impl>()) { m_impl->owner = this; }

DBusEndpoint::~DBusEndpoint() {
  // The Impl is the user data of both the name request and the object, so both are released before
  // the connection reference is dropped.
  if (m_impl->nameOwner) g_bus_unown_name(m_impl->nameOwner);
  if (m_impl->registration) g_dbus_connection_unregister_object(m_impl->connection, m_impl->registration);
  if (m_impl->node) g_dbus_node_info_unref(m_impl->node);
  if (m_impl->connection) g_object_unref(m_impl->connection);
}

bool DBusEndpoint::Start() {
  // A repeated Start neither reconnects nor re-registers. It reports whether the first
  // registration succeeded, so a failed one stays false.
  if (m_impl->connection) return m_impl->registration != 0;
  // A player outside a session simply has no interface.
  m_impl->connection = SessionBus();
  if (!m_impl->connection) return false;
  GError* error = nullptr;
  m_impl->node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  static const GDBusInterfaceVTable vtable = {&Impl::OnMethodCall, nullptr, nullptr, {}};
  // user_data is m_impl.get(), valid until the destructor unregisters the object.
  m_impl->registration = g_dbus_connection_register_object(
      m_impl->connection, kObjectPath, m_impl->node->interfaces[0], &vtable, m_impl.get(), nullptr, &error);
  g_clear_error(&error);
  if (!m_impl->registration) return false;
  // The name request is asynchronous. Start returns true even when another connection keeps the
  // name, and ownsName only turns true once OnNameAcquired runs.
  m_impl->nameOwner =
      g_bus_own_name_on_connection(m_impl->connection, kBusName, G_BUS_NAME_OWNER_FLAGS_NONE,
                                   &Impl::OnNameAcquired, &Impl::OnNameLost, m_impl.get(), nullptr);
  return true;
}

bool DBusEndpoint::OwnsName() const { return m_impl->ownsName; }

std::string DBusEndpoint::UniqueName() const {
  if (!m_impl->connection) return "";
  const char* name = g_dbus_connection_get_unique_name(m_impl->connection);
  return name ? name : "";
}

// Each RunningPlayer holds its own reference to the session bus, or null when SessionBus finds
// none.
RunningPlayer::RunningPlayer() : m_connection(SessionBus()) {}

RunningPlayer::~RunningPlayer() {
  if (m_connection) g_object_unref(m_connection);
}

// Ping on the standard Peer interface needs no player handler. NO_AUTO_START keeps the bus from
// launching a service for the name.
bool RunningPlayer::Answers(int timeoutMs) {
  if (!m_connection) return false;
  // Answered by the player's bus connection itself, however busy its window.
  GVariant* reply =
      g_dbus_connection_call_sync(static_cast<GDBusConnection*>(m_connection), DBusEndpoint::kBusName,
                                  DBusEndpoint::kObjectPath, "org.freedesktop.DBus.Peer", "Ping", nullptr,
                                  nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, timeoutMs, nullptr, nullptr);
  // A null reply covers a timeout, no owner of the name, or any error.
  if (!reply) return false;
  g_variant_unref(reply);
  return true;
}

int RunningPlayer::Present(const std::string& activationToken, int timeoutMs) {
  if (!m_connection) return -1;
  // The expected reply type (u) makes a differently shaped reply fail, so it returns -1 like no
  // answer.
  GVariant* reply = g_dbus_connection_call_sync(
      static_cast<GDBusConnection*>(m_connection), DBusEndpoint::kBusName, DBusEndpoint::kObjectPath,
      DBusEndpoint::kInterface, "Present", g_variant_new("(s)", activationToken.c_str()),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, timeoutMs, nullptr, nullptr);
  if (!reply) return -1;
  guint32 done = 0;
  g_variant_get(reply, "(u)", &done);
  g_variant_unref(reply);
  // The player's 0, 1 or 2 passes through. -1 stays reserved for no answer.
  return static_cast<int>(done);
}
