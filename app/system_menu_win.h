#pragma once

#include <windows.h>

#include "app/system_menu_ids.h"
#include "app/texts.h"
#include "platform/text.h"

namespace hostwick {

// What one of the window's own items in its system menu does.
enum class SystemMenuAction {
  kRestore,      // puts the backup back
  kRemoveBlock,  // takes the block out of the hosts file
  kDailyUpdate,  // turns the daily update on or off
  kCheck,        // checks the block's addresses from here and shows the table
};

// One of the window's own items in its system menu. Commands added to the window menu stay
// below 0xF000, and the system keeps the low four bits of each for itself.
struct SystemMenuItem {
  UINT id;
  SystemMenuAction action;
  TextView text;  // the daily update's item adds its last run to this (DailyUpdateMenuText)
};

// The window's own items, in their order after a separator at the end of its system menu.
// Their ids are in app/system_menu_ids.h, which the end-to-end runner reads; their texts in
// app/texts.h.
inline constexpr SystemMenuItem kSystemMenuItems[] = {
    {kCheckMenuId, SystemMenuAction::kCheck, kCheckMenuText},
    {kRestoreMenuId, SystemMenuAction::kRestore, kRestoreMenuText},
    {kRemoveBlockMenuId, SystemMenuAction::kRemoveBlock, kRemoveBlockMenuText},
    {kDailyUpdateMenuId, SystemMenuAction::kDailyUpdate, kDailyUpdateMenuLabel},
};

// The id of the item that does `action`.
constexpr UINT SystemMenuId(SystemMenuAction action) {
  for (const SystemMenuItem& item : kSystemMenuItems) {
    if (item.action == action) return item.id;
  }
  return 0;
}

// The item that a WM_SYSCOMMAND's `command` names, or null when it is not one of the window's
// own.
const SystemMenuItem* FindSystemMenuItem(WPARAM command);

// Appends a separator and kSystemMenuItems, unchecked, to `window`'s system menu.
void AddSystemMenuItems(HWND window);

// Greys item `action` of `window`'s system menu, or makes it usable again.
void EnableSystemMenuItem(HWND window, SystemMenuAction action, bool enabled);

// Gives item `action` of `window`'s system menu `text`, with a check mark or without.
void SetSystemMenuItem(HWND window, SystemMenuAction action, const Text& text, bool checked);

}  // namespace hostwick
