/*
 * Checks that virtual key codes and the toolkit's key codes convert into each other for letters,
 * digits, editing, function, navigation and number-pad keys, and that codes with no key convert to
 * 0. It also checks that key names come from the active keyboard layout.
 */
#include "platform/virtual_keys.h"

#include <gtest/gtest.h>
#include <wx/defs.h>

#include "support/wx_test_env.h"

TEST(VirtualKeys, MapToTheKeyCodesTheToolkitReports) {
  EnsureWx();
  struct Case {
    int vk;
    int wx_code;
  } cases[] = {
      {'A', 'A'},
      {'O', 'O'},
      {'Z', 'Z'},
      {'0', '0'},
      {'9', '9'},
      {0x20, WXK_SPACE},
      {0x0D, WXK_RETURN},
      {0x1B, WXK_ESCAPE},
      {0x09, WXK_TAB},
      {0x08, WXK_BACK},
      {0x70, WXK_F1},
      {0x73, WXK_F4},
      {0x87, WXK_F24},
      {0x21, WXK_PAGEUP},
      {0x22, WXK_PAGEDOWN},
      {0x23, WXK_END},
      {0x24, WXK_HOME},
      {0x25, WXK_LEFT},
      {0x26, WXK_UP},
      {0x27, WXK_RIGHT},
      {0x28, WXK_DOWN},
      {0x2D, WXK_INSERT},
      {0x2E, WXK_DELETE},
      {0x60, WXK_NUMPAD0},
      {0x69, WXK_NUMPAD9},
      {0x6B, WXK_NUMPAD_ADD},
      {0x6F, WXK_NUMPAD_DIVIDE},
  };
  // Each pair is checked in both directions, so the table holds only keys whose mapping is
  // one-to-one.
  for (const Case& c : cases) {
    EXPECT_EQ(WxKeyCodeOfVirtualKey(c.vk), c.wx_code) << c.vk;
    EXPECT_EQ(VirtualKeyOfWxKeyCode(c.wx_code), c.vk) << c.vk;
  }
  // Lower-case letters are the same keys.
  EXPECT_EQ(VirtualKeyOfWxKeyCode('o'), 'O');
  // Codes that no key press delivers.
  for (int vk : {0, 0x07, 0xFF, 0x10, 0x11, 0x12}) EXPECT_EQ(WxKeyCodeOfVirtualKey(vk), 0) << vk;
}

TEST(VirtualKeys, NamesComeFromTheLayout) {
  EnsureWx();
  // The test display runs the US layout.
  EXPECT_EQ(LayoutKeyName('O'), "o");
  EXPECT_EQ(LayoutKeyName('7'), "7");
  // On the US layout the comma key names itself and also reports ',' as its toolkit code.
  EXPECT_EQ(LayoutKeyName(0xBC), ",");  // the comma key
  EXPECT_EQ(WxKeyCodeOfVirtualKey(0xBC), ',');
  EXPECT_EQ(LayoutKeyName(0x73), "F4");
  // Space and page up are checked only for having some name, not for its wording.
  EXPECT_FALSE(LayoutKeyName(0x20).empty());
  EXPECT_FALSE(LayoutKeyName(0x21).empty());
  // Virtual key 0 has no key and no name.
  EXPECT_EQ(LayoutKeyName(0), "");
}
