// Reads the resources out of the built Hostwick.exe, which lies beside this test program.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "resources/hostwick_version.h"

namespace {

std::wstring ExePath() {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self);
  path.resize(path.find_last_of(L"\\/") + 1);
  return path + L"Hostwick.exe";
}

// The resource `name` of `type` in `module`, as bytes.
std::string ResourceBytes(HMODULE module, const wchar_t* type, const wchar_t* name) {
  // FindResourceW takes the name before the type, the reverse of this function's own order.
  HRSRC found = FindResourceW(module, name, type);
  // An absent resource gives an empty string, which the callers' assertions on size or emptiness
  // turn into a failure.
  if (!found) return {};
  HGLOBAL loaded = LoadResource(module, found);
  const auto* data = static_cast<const char*>(LockResource(loaded));
  // Copies with an explicit length, because the data may hold zero bytes; the copy does not depend
  // on the module staying loaded.
  return std::string(data, SizeofResource(module, found));
}

// Loads the program afresh for each test, as data only: none of its code runs. A fatal failure in
// SetUp skips the test body, so the tests use exe_ unchecked.
class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    exe_ = LoadLibraryExW(ExePath().c_str(), nullptr,
                          LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(exe_, nullptr) << "cannot load Hostwick.exe: " << GetLastError();
  }
  void TearDown() override {
    // TearDown runs even after SetUp has failed, when exe_ is still null.
    if (exe_) FreeLibrary(exe_);
  }
  HMODULE exe_ = nullptr;
};

#pragma pack(push, 2)
// Packing to 2 bytes makes the entry 14 bytes long, so a group of one image needs 6 + 14 = 20.
// Natural alignment would round the entry up to 16, and the size check and the copy would then ask
// for 2 bytes too many.
struct IconGroupHeader {
  WORD reserved, type, count;
};
// The last field is the id of the RT_ICON resource with the pixels; an .ico file has a file offset
// in its place.
struct IconGroupEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bit_count;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

// The size of `icon`'s colour image, or 0 x 0 when it has none.
SIZE IconSize(HICON icon) {
  ICONINFO info = {};
  if (!GetIconInfo(icon, &info)) return {0, 0};
  BITMAP bitmap = {};
  GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bitmap), &bitmap);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return {bitmap.bmWidth, info.hbmColor ? bitmap.bmHeight : bitmap.bmHeight / 2};
}

// `icon` drawn at 128 x 128 over magenta, as 0xRRGGBB pixels, top row first: what a decoder
// that made an icon of the wrong pixels (or none) cannot give.
std::vector<DWORD> Drawn(HICON icon) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = 128;
  info.bmiHeader.biHeight = -128;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::vector<DWORD> pixels;
  if (dc && bitmap) {
    HGDIOBJ old = SelectObject(dc, bitmap);
    auto* out = static_cast<DWORD*>(bits);
    std::fill(out, out + 128 * 128, DWORD{0xFF00FF});
    DrawIconEx(dc, 0, 0, icon, 128, 128, 0, nullptr, DI_NORMAL);
    GdiFlush();
    pixels.assign(out, out + 128 * 128);
    for (DWORD& pixel : pixels) pixel &= 0xFFFFFF;
    SelectObject(dc, old);
  }
  if (bitmap) DeleteObject(bitmap);
  if (dc) DeleteDC(dc);
  return pixels;
}

// The image is stored PNG-compressed (51 KB as a BMP, under 2 KB as a PNG); Windows reads such
// icon images since Vista, and so does Wine.
TEST_F(ResourcesTest, TheIconIsOne128By128PngImageThatWindowsDecodes) {
  const std::string group = ResourceBytes(exe_, RT_GROUP_ICON, MAKEINTRESOURCEW(1));
  ASSERT_GE(group.size(), sizeof(IconGroupHeader) + sizeof(IconGroupEntry));
  IconGroupHeader header;
  std::memcpy(&header, group.data(), sizeof(header));
  EXPECT_EQ(header.type, 1);
  ASSERT_EQ(header.count, 1);
  IconGroupEntry entry;
  std::memcpy(&entry, group.data() + sizeof(header), sizeof(entry));
  EXPECT_EQ(entry.width, 128);
  EXPECT_EQ(entry.height, 128);
  EXPECT_EQ(entry.bit_count, 32);

  const std::string image = ResourceBytes(exe_, RT_ICON, MAKEINTRESOURCEW(entry.id));
  ASSERT_GE(image.size(), 24u);
  EXPECT_EQ(image.size(), entry.bytes);
  EXPECT_LT(image.size(), 4096u);
  EXPECT_EQ(image.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(image.substr(12, 4), "IHDR");
  EXPECT_EQ(image.substr(16, 8), std::string("\0\0\0\x80\0\0\0\x80", 8)) << "128 x 128";

  // The window's icon, as the window class loads it.
  HICON loaded = static_cast<HICON>(LoadImageW(exe_, MAKEINTRESOURCEW(1), IMAGE_ICON, 128, 128, 0));
  ASSERT_NE(loaded, nullptr) << GetLastError();
  const SIZE loaded_size = IconSize(loaded);
  EXPECT_EQ(loaded_size.cx, 128);
  EXPECT_EQ(loaded_size.cy, 128);
  const std::vector<DWORD> pixels = Drawn(loaded);
  DestroyIcon(loaded);
  ASSERT_EQ(pixels.size(), 128u * 128u);
  EXPECT_EQ(pixels[1 * 128 + 1], 0xFF00FFu) << "a corner outside the tile is transparent";
  EXPECT_EQ(pixels[64 * 128 + 10], 0x1F883Du) << "the tile's green";
  EXPECT_EQ(pixels[100 * 128 + 50], 0xFFFFFFu) << "the page's white";

  // And from the image's bytes alone.
  std::string bytes = image;
  HICON made = CreateIconFromResourceEx(reinterpret_cast<BYTE*>(bytes.data()),
                                        static_cast<DWORD>(bytes.size()), TRUE, 0x00030000, 128,
                                        128, LR_DEFAULTCOLOR);
  ASSERT_NE(made, nullptr) << GetLastError();
  const SIZE made_size = IconSize(made);
  EXPECT_EQ(made_size.cx, 128);
  EXPECT_EQ(made_size.cy, 128);
  DestroyIcon(made);
}

// Reads one field from the string table whose key is the language and code page in hex: 04b0 is
// 1200, the pair the version test expects in the translation. The marker for an absent field keeps
// it apart from one that is present but empty.
std::wstring VersionString(const std::vector<char>& info, const std::wstring& name) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring path = L"\\StringFileInfo\\080404b0\\" + name;
  if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || !value) return L"<missing>";
  return std::wstring(static_cast<const wchar_t*>(value));
}

TEST_F(ResourcesTest, TheVersionRecordIsChinesePrcUnicodeWithTheProgramsFields) {
  const std::wstring path = ExePath();
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));

  // VerQueryValueW hands back pointers into `info`, so the buffer must outlive `fixed` and
  // `translation`.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  constexpr DWORD kVersionMs = HOSTWICK_VERSION_MAJOR << 16 | HOSTWICK_VERSION_MINOR;
  constexpr DWORD kVersionLs = HOSTWICK_VERSION_PATCH << 16 | HOSTWICK_VERSION_TWEAK;
  EXPECT_EQ(fixed->dwFileVersionMS, kVersionMs);
  EXPECT_EQ(fixed->dwFileVersionLS, kVersionLs);
  EXPECT_EQ(fixed->dwProductVersionMS, kVersionMs);
  EXPECT_EQ(fixed->dwProductVersionLS, kVersionLs);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                             reinterpret_cast<void**>(&translation), &length));
  // The length is in bytes, and one language takes two WORDs.
  ASSERT_EQ(length, 4u) << "exactly one language";
  EXPECT_EQ(translation[0], 0x0804);
  EXPECT_EQ(translation[1], 1200);

  // The version's text form, written out here from its numbers: 1.2.0.34 shows as "1.02.0034".
  wchar_t version[32];
  // The patch number has no place in this form, so a change to it alone shows only in the fixed
  // record.
  std::swprintf(version, std::size(version), L"%d.%02d.%04d", HOSTWICK_VERSION_MAJOR,
                HOSTWICK_VERSION_MINOR, HOSTWICK_VERSION_TWEAK);
  const struct {
    const wchar_t* name;
    const wchar_t* value;  // null: the program's own text, which must be there
  } fields[] = {
      {L"FileVersion", version},       {L"ProductVersion", version},
      {L"Comments", L"2021.5"},        {L"CompanyName", L"Hostwick"},
      {L"ProductName", L"Hostwick"},   {L"FileDescription", nullptr},
      {L"InternalName", nullptr},      {L"LegalCopyright", nullptr},
      {L"OriginalFilename", L"Hostwick.exe"},
  };
  for (const auto& field : fields) {
    SCOPED_TRACE(::testing::Message() << "field " << std::string(field.name, field.name + wcslen(field.name)));
    const std::wstring value = VersionString(info, field.name);
    if (field.value) {
      EXPECT_EQ(value, field.value);
    } else {
      // The two checks differ: the first fails when the field is absent, the second when it is
      // there without text.
      EXPECT_NE(value, L"<missing>");
      EXPECT_FALSE(value.empty());
    }
  }
}

TEST_F(ResourcesTest, TheManifestAsksForAnAdministratorPerMonitorDpiAndCommonControls6) {
  const std::string manifest = ResourceBytes(exe_, RT_MANIFEST, MAKEINTRESOURCEW(1));
  ASSERT_FALSE(manifest.empty());
  // Here all four numbers appear, unpadded, as in 1.2.0.34.
  const std::string identity =
      std::string(R"(<assemblyIdentity type="win32" name="Pelko.Hostwick" version=")") +
      std::to_string(HOSTWICK_VERSION_MAJOR) + "." + std::to_string(HOSTWICK_VERSION_MINOR) + "." +
      std::to_string(HOSTWICK_VERSION_PATCH) + "." + std::to_string(HOSTWICK_VERSION_TWEAK) +
      R"(" processorArchitecture="amd64"/>)";
  const std::string expected[] = {
      identity,
      R"(<requestedExecutionLevel level="requireAdministrator" uiAccess="false"/>)",
      R"(<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2, PerMonitor</dpiAwareness>)",
      R"(<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>)",
      R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")",
      R"(<supportedOS Id="{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"/>)",  // 7
      R"(<supportedOS Id="{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"/>)",  // 8
      R"(<supportedOS Id="{1f676c76-80e1-4239-95bb-83d0f6d0da78}"/>)",  // 8.1
      R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)",  // 10 and 11
  };
  // The parts are sought as exact text, so even reordered attributes or changed spacing in the
  // manifest fail. EXPECT lets one run name every part that is not found.
  for (const std::string& part : expected) {
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
  }
}

}  // namespace
