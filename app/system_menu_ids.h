#pragma once

// The ids of the items the program adds to its window's system menu. The end-to-end runner
// chooses the items by these ids and reads them from this file, so each stands on a line of
// its own as "inline constexpr unsigned <name> = <hex>;". The system's own commands are 0xF000
// and above, and it uses an id's low four bits itself, so these keep them clear.

namespace hostwick {

// 检查 GitHub 连接
inline constexpr unsigned kCheckMenuId = 0x0030;
// 恢复更新前的 hosts 文件
inline constexpr unsigned kRestoreMenuId = 0x0010;
// 移除 GitHub 区块
inline constexpr unsigned kRemoveBlockMenuId = 0x0020;
// 每天自动更新
inline constexpr unsigned kDailyUpdateMenuId = 0x0120;

}  // namespace hostwick
