/*
 * Adds the program's own items to a window's system menu, changes them there and finds the one a
 * command means, all by the ids in kSystemMenuItems. Without a system menu the changes do nothing.
 */
#include "app/system_menu_win.h"

namespace hostwick {

const SystemMenuItem* FindSystemMenuItem(WPARAM command) {
  // Clears the system's four low bits: 0x0123 still finds 0x0120.
  const UINT id = static_cast<UINT>(command & 0xFFF0);
  for (const SystemMenuItem& item : kSystemMenuItems) {
    if (item.id == id) return &item;
  }
  return nullptr;
}

void AddSystemMenuItems(HWND window) {
  HMENU menu = GetSystemMenu(window, FALSE);
  if (!menu) return;
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  for (const SystemMenuItem& item : kSystemMenuItems) {
    AppendMenuW(menu, MF_STRING | MF_UNCHECKED, item.id, Text(item.text).c_str());
  }
}

void EnableSystemMenuItem(HWND window, SystemMenuAction action, bool enabled) {
  HMENU menu = GetSystemMenu(window, FALSE);
  if (!menu) return;
  EnableMenuItem(menu, SystemMenuId(action), MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

void SetSystemMenuItem(HWND window, SystemMenuAction action, const Text& text, bool checked) {
  HMENU menu = GetSystemMenu(window, FALSE);
  if (!menu) return;
  Text copy = text;
  MENUITEMINFOW item{};
  item.cbSize = sizeof(item);
  item.fMask = MIIM_STRING | MIIM_STATE;
  // The state is written whole, so this also makes a greyed item usable again.
  item.fState = checked ? MFS_CHECKED : MFS_UNCHECKED;
  item.dwTypeData = copy.data();
  SetMenuItemInfoW(menu, SystemMenuId(action), FALSE, &item);
}

}  // namespace hostwick
