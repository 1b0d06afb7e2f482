#pragma once

// The texts by which Form1 is seen and found: the window shows them, and the end-to-end driver
// finds the window and its buttons by them. The window's tests spell them out on their own, so
// that a wrong text here fails them.

namespace hostwick {

// "Hostwick  by Tarrowin专版 Pelko ": two blanks after the name, one at the end.
inline constexpr wchar_t kForm1Caption[] = L"Hostwick  by Tarrowin\u4E13\u7248 Pelko ";
// "①一键更新"
inline constexpr wchar_t kCommand1Caption[] = L"\u2460\u4E00\u952E\u66F4\u65B0";
// "②开始GitHub搜索"
inline constexpr wchar_t kCommand2Caption[] = L"\u2461\u5F00\u59CBGitHub\u641C\u7D22";

}  // namespace hostwick
