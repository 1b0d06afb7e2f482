#include "app/main_window_win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <thread>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <commctrl.h>

#include "app/result_table_win.h"
#include "app/dpi_win.h"
#include "app/fake_app_services.h"
#include "app/shown_block.h"
#include "app/texts.h"
#include "app/window_test_support_win.h"
#include "app/window_text_win.h"
#include "hosts/constants.h"
#include "platform/failure.h"
#include "testing/fake_platform.h"
#include "testing/thread_waits.h"
#include "update/hosts_commands.h"

namespace hostwick {
namespace {

using testing::DrainMessages;
using testing::ExpectedDpi;
using testing::PumpUntil;
using testing::RecordingFailureReport;

// The published list as a test serves it: markers, one entry, and the two lines the update
// removes.
constexpr char kListBody[] =
    "# GitHub Host Start\r\n"
    "140.82.112.3 github.com\r\n"
    "# Please Star: https://github.com/vantorel/github-hosts\r\n"
    "# GitHub Host End";
// What Text1 holds after an update from kListBody: the third line is left as a single blank, so
// the list still has four lines.
constexpr wchar_t kCleanedList[] =
    L"# GitHub Host Start\r\n"
    L"140.82.112.3 github.com\r\n"
    L" \r\n"
    L"# GitHub Host End";

// Serves the fake's responses, and can throw an exception that is not a Failure.
class ObservingHttpClient final : public HttpClient {
 public:
  // Keeps a reference, so the wrapped client has to outlive this one.
  explicit ObservingHttpClient(HttpClient& inner) : inner_(inner) {}

  HttpResponse Get(const Text& url, const HttpRequestLimits& limits) override {
    // Thrown before the wrapped client is reached, so the fake sees no request. The failure test
    // expects this text again after "Unexpected error: ".
    if (throw_std_exception) throw std::runtime_error("vector too long");
    return inner_.Get(url, limits);
  }

  // A plain bool without a lock: set it before the click that starts the update.
  bool throw_std_exception = false;

 private:
  HttpClient& inner_;
};

// A hosts list of about 100000 characters, in lines as the published one has them.
std::wstring BigList(int lines = 2500) {
  std::wstring list = L"# GitHub Host Start\r\n";
  for (int i = 0; i < lines; ++i) list += L"140.82.112." + std::to_wstring(i % 256) + L"    github.com\r\n";
  return list + L"# GitHub Host End";
}

// The tip after an update whose one address, github.com's, verified in 30 ms, as the fixture's
// prober has it: the success, then "已验证 1 个地址，github.com 30 ms".
const Text kMeasuredSuccess =
    Text(kSuccessMessage) + L"\r\n已验证 1 个地址，github.com 30 ms";

// The child's outer rectangle in the parent's client coordinates. GetWindowRect answers in screen
// coordinates; the null source window stands for the screen, and the 2 makes MapWindowPoints treat
// the RECT as two points.
RECT ChildRectInClient(HWND parent, HWND child) {
  RECT rect;
  GetWindowRect(child, &rect);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}


// The buffer starts zeroed, so a failed call gives an empty string that no expected class name
// equals.
std::wstring ClassName(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// Reads the font a control was given. WM_GETFONT answers null for a control still on the system
// font, which fails the expectation here. The handle stays the window's, so it is not deleted.
LOGFONTW FontOf(HWND window) {
  LOGFONTW font{};
  const auto handle = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
  EXPECT_NE(handle, nullptr);
  GetObjectW(handle, sizeof(font), &font);
  return font;
}

// left, top, right, bottom in pixels, as MulDiv turns the twips into them.
struct PixelRect {
  // Right and bottom are edges, not sizes, as in RECT.
  int left, top, right, bottom;
};

// Turns a RECT into the type that has the comparison and printing below, which RECT lacks.
PixelRect Expected(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

bool operator==(const PixelRect& a, const PixelRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Lets GoogleTest print the four numbers when a comparison fails, instead of the raw bytes.
std::ostream& operator<<(std::ostream& out, const PixelRect& r) {
  return out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

// What one control must be: its window class, its text at the start, and its place at both DPIs.
// Both places are written out, so a wrong conversion in the window cannot also shift the
// expectation. Command1's width of 2415 twips is 161 pixels at 96 DPI and 241.5, so 242, at 144.
struct ControlCase {
  MainWindow::ControlId id;
  const wchar_t* class_name;
  const wchar_t* text;
  PixelRect at_96;
  PixelRect at_144;
};

// Left, top, width and height from the form's table: at 96 DPI a pixel is 15 twips, at 144 DPI
// 10 twips, halves rounded up.
const ControlCase kControls[] = {
    {MainWindow::kCommand1Id, L"Button", L"①一键更新",
     {40, 48, 40 + 161, 48 + 33}, {60, 72, 60 + 242, 72 + 50}},
    {MainWindow::kText1Id, L"Edit", L"", {384, 304, 384 + 433, 304 + 217},
     {576, 456, 576 + 650, 456 + 326}},
    {MainWindow::kTipId, L"Static", L"", {56, 88, 56 + 353, 88 + 41},
     {84, 132, 84 + 530, 132 + 62}},
    {MainWindow::kCommand2Id, L"Button", L"②开始GitHub搜索",
     {232, 48, 232 + 153, 48 + 33}, {348, 72, 348 + 230, 72 + 50}},
};

// Any DPI but 144 gets the values for 96, so callers must have ruled out other DPIs, as
// MainWindowTest::SetUp does.
PixelRect ExpectedAt(const ControlCase& c, UINT dpi) { return dpi == 144 ? c.at_144 : c.at_96; }

// The form's width; its height holds the row of the features under the label (3960 twips).
SIZE ExpectedClientAt(UINT dpi) { return dpi == 144 ? SIZE{626, 396} : SIZE{417, 264}; }

// 14.25 points are 19 pixels at 96 DPI (14.25 * 96 / 72) and 28.5, so 29, at 144. The minus sign
// is GDI's way to ask for the height of the characters and not of the cell.
LONG ExpectedTipFontHeightAt(UINT dpi) { return dpi == 144 ? -29 : -19; }

// The window on the fakes, created and shown, its requests going through an `Http` (built on
// the fake client where it wraps one).
template <class Http>
class ShownMainWindowTest : public ::testing::Test {
 protected:
  // A fatal failure in here keeps the test's body from running, so tests can rely on a window that
  // exists and is shown.
  void SetUp() override {
    // The list's address proves sound, as on a healthy network: the update says success.
    fake_.prober.Set(L"github.com", L"140.82.112.3", testing::FakeAddressProber::Verified(30));
    ASSERT_TRUE(window_.Create(GetModuleHandleW(nullptr)));
    window_.Show(SW_SHOWNORMAL);
    // Handles what showing the window has queued, so that a test starts from a settled window.
    DrainMessages();
  }

  // A test may have closed the window itself, after which hwnd() is null and there is nothing left
  // to destroy. The drain keeps leftover messages from the next test, which runs on the same
  // thread.
  void TearDown() override {
    if (window_.hwnd()) DestroyWindow(window_.hwnd());
    DrainMessages();
  }

  HWND control(MainWindow::ControlId id) { return window_.control(id); }

  // Builds the client by what its constructor accepts: ObservingHttpClient takes the fake to wrap,
  // GatedHttpClient is made on its own. Each branch returns a temporary, which is built in place,
  // so the client need not be copyable or movable. It is static because it runs while the
  // fixture's members are still being built.
  static Http MakeHttp(testing::FakeHttpClient& fake) {
    if constexpr (std::is_constructible_v<Http, HttpClient&>) {
      return Http(fake);
    } else {
      return Http();
    }
  }

  testing::FakePlatform fake_;
  Http http_ = MakeHttp(fake_.http);
  RecordingFailureReport report_;
  MainWindow window_{testing::AppServicesOf(fake_, {.http = &http_}), report_};
};

// The fixture for tests that compare pixels or let the requests be answered at once.
class MainWindowTest : public ShownMainWindowTest<ObservingHttpClient> {
 protected:
  void SetUp() override {
    // Checked before the window is created: at any other DPI ExpectedAt would quietly compare with
    // the values for 96.
    ASSERT_TRUE(ExpectedDpi() == 96 || ExpectedDpi() == 144) << "no expectations for this DPI";
    ShownMainWindowTest::SetUp();
  }

  // Sent and not posted, so the click's handler has run when this returns. Command2's launch can
  // be checked right away, while Command1's update goes on and needs PumpUntil.
  void Click(MainWindow::ControlId id) { SendMessageW(control(id), BM_CLICK, 0, 0); }

  // Offers the key to the window's PreTranslateMessage, as a message loop does before it
  // dispatches. Sent straight to the focused control, the key would bypass that step, and the
  // focus would not move on.
  void PressTab() {
    MSG message{GetFocus(), WM_KEYDOWN, VK_TAB, 0, 0, {}};
    ASSERT_TRUE(window_.PreTranslateMessage(message));
    DrainMessages();
  }
};

TEST_F(MainWindowTest, IsASizableToolWindowWithOnlyACloseButtonAndTheProgramsCaption) {
  HWND hwnd = window_.hwnd();
  EXPECT_EQ(WindowText(hwnd), L"Hostwick  by Tarrowin专版 Pelko ");
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
  const auto ex_style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
  EXPECT_EQ(style & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_THICKFRAME);
  EXPECT_FALSE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_TRUE(ex_style & WS_EX_TOOLWINDOW);
  // A tool window without an owner and without WS_EX_APPWINDOW gets no taskbar button.
  EXPECT_FALSE(ex_style & WS_EX_APPWINDOW);
  EXPECT_EQ(GetWindow(hwnd, GW_OWNER), nullptr);
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_EQ(DpiForWindow(hwnd), ExpectedDpi());
}

TEST_F(MainWindowTest, ClientAreaHasTheFormsSizeAndTheWindowIsCentredOnTheWorkArea) {
  HWND hwnd = window_.hwnd();
  RECT client;
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, ExpectedClientAt(ExpectedDpi()).cx);
  EXPECT_EQ(client.bottom, ExpectedClientAt(ExpectedDpi()).cy);

  MONITORINFO monitor{};
  // GetMonitorInfoW fails unless the size is filled in first.
  monitor.cbSize = sizeof(monitor);
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor));
  RECT outer;
  GetWindowRect(hwnd, &outer);
  // The sums below are twice the centres, which avoids halving. A window 417 wide centred in a
  // work area from 0 to 1000 may run from 291 to 708: the sums are 999 and 1000, one apart.
  const RECT& work = monitor.rcWork;
  // Centres agree to within the pixel that an odd difference in size leaves over.
  EXPECT_NEAR(outer.left + outer.right, work.left + work.right, 1);
  EXPECT_NEAR(outer.top + outer.bottom, work.top + work.bottom, 1);
}

TEST_F(MainWindowTest, ControlsHaveTheirKindTextAndPlaceAtTheWindowsDpi) {
  for (const ControlCase& c : kControls) {
    SCOPED_TRACE(::testing::Message() << "control " << c.id);
    HWND hwnd = control(c.id);
    ASSERT_NE(hwnd, nullptr);
    // The place is measured in the window's client area, so the control has to be its direct
    // child.
    EXPECT_EQ(GetParent(hwnd), window_.hwnd());
    EXPECT_EQ(ClassName(hwnd), c.class_name);
    EXPECT_EQ(WindowText(hwnd), c.text);
    EXPECT_EQ(Expected(ChildRectInClient(window_.hwnd(), hwnd)), ExpectedAt(c, ExpectedDpi()));
  }
}

TEST_F(MainWindowTest, Text1IsAnEditableMultiLineBoxWithAScrollBarAndRoomForABigList) {
  HWND text1 = control(MainWindow::kText1Id);
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(text1, GWL_STYLE));
  EXPECT_TRUE(style & ES_MULTILINE);
  EXPECT_TRUE(style & WS_VSCROLL);
  EXPECT_FALSE(style & ES_READONLY);

  // Typing and pasting are held to the box's limit, 30000 characters unless it is lifted.
  const std::wstring pasted = BigList();
  // Without this the test would prove nothing: a shorter text fits even if the limit was not
  // lifted.
  ASSERT_GT(pasted.size(), 30000u);
  // Replaces the empty selection, as a paste does. If the limit still stood, the text would be cut
  // and the lengths below would differ.
  SendMessageW(text1, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(pasted.c_str()));
  EXPECT_EQ(static_cast<size_t>(GetWindowTextLengthW(text1)), pasted.size());
}

TEST_F(MainWindowTest, Text1ShowsTheWorkingCopyExactlyAsWritten) {
  const struct {
    const char* name;
    std::wstring text;
  } cases[] = {
      {"empty", L""},
      {"CR LF lines", L"# GitHub Host Start\r\n1.2.3.4 github.com\r\n# GitHub Host End\r\n"},
      {"bare LF and CR", L"a\nb\rc\n\n"},
      {"tabs and CJK", L"1.2.3.4\tgithub.com\t# 测试"},
      {"a list far past 30000 characters, within what Text1 shows", BigList(2000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window_.SetWorkingCopy(c.text);
    EXPECT_EQ(WindowText(control(MainWindow::kText1Id)), c.text);
  }
}

TEST_F(MainWindowTest, Text1ShowsTheWholeFirstLinesOfABlockPastItsBoundAndCountsTheRest) {
  const std::wstring written = BigList(4000);
  ASSERT_GT(written.size(), kMaxShownBlock);
  window_.SetWorkingCopy(written);
  const std::wstring shown = WindowText(control(MainWindow::kText1Id));
  const std::size_t cut = shown.find(kBlockCutBefore);
  ASSERT_NE(cut, std::wstring::npos);
  EXPECT_LE(cut, kMaxShownBlock);
  EXPECT_GT(cut, kMaxShownBlock - 40) << "cut at the last line break within the bound";
  EXPECT_EQ(shown.substr(0, cut), written.substr(0, cut));
  EXPECT_EQ(written[cut - 1], L'\n');
  // The rest ends in the end marker, without a break.
  const std::wstring rest = written.substr(cut);
  const auto lines = std::count(rest.begin(), rest.end(), L'\n') + 1;
  EXPECT_EQ(shown.substr(cut), kBlockCutBefore + std::to_wstring(lines) + kBlockCutAfter);
}

TEST_F(MainWindowTest, ButtonsAndText1UseTheMessageFontTheLabelGreenSimSun) {
  const LOGFONTW message_font = MessageFontForDpi(ExpectedDpi());
  for (auto id : {MainWindow::kCommand1Id, MainWindow::kText1Id, MainWindow::kCommand2Id}) {
    SCOPED_TRACE(::testing::Message() << "control " << id);
    const LOGFONTW font = FontOf(control(id));
    EXPECT_EQ(font.lfHeight, message_font.lfHeight);
    EXPECT_STREQ(font.lfFaceName, message_font.lfFaceName);
  }

  const LOGFONTW tip_font = FontOf(control(MainWindow::kTipId));
  EXPECT_STREQ(tip_font.lfFaceName, L"宋体");
  EXPECT_EQ(tip_font.lfHeight, ExpectedTipFontHeightAt(ExpectedDpi()));
  EXPECT_EQ(tip_font.lfWeight, FW_NORMAL);
  EXPECT_EQ(tip_font.lfCharSet, 134);

  HDC dc = CreateCompatibleDC(nullptr);
  const LRESULT brush = SendMessageW(window_.hwnd(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                     reinterpret_cast<LPARAM>(control(MainWindow::kTipId)));
  EXPECT_EQ(GetTextColor(dc), RGB(0, 128, 0));
  EXPECT_EQ(GetTextColor(dc), static_cast<COLORREF>(0x008000));
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  EXPECT_EQ(brush, static_cast<LRESULT>(GetClassLongPtrW(window_.hwnd(), GCLP_HBRBACKGROUND)));
  DeleteDC(dc);
}

TEST_F(MainWindowTest, TheLabelPaintsItsTextGreenOnTheWindowsBackground) {
  HWND tip = control(MainWindow::kTipId);
  // Wide letters with thick strokes give enough pixels of the pure text colour to count.
  window_.SetStatus(L"MMMMMMMMMMMM");
  RECT rect;
  GetClientRect(tip, &rect);
  HDC tip_dc = GetDC(tip);
  HDC memory = CreateCompatibleDC(tip_dc);
  // Made from the label's DC on purpose: a new memory DC holds a monochrome bitmap, and one
  // compatible with it would have no green to find.
  HBITMAP bitmap = CreateCompatibleBitmap(tip_dc, rect.right, rect.bottom);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // Draw the label into the bitmap as it draws itself on screen.
  SendMessageW(tip, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT | PRF_ERASEBKGND);
  int green = 0;
  int background = 0;
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  for (int y = 0; y < rect.bottom; ++y) {
    for (int x = 0; x < rect.right; ++x) {
      const COLORREF pixel = GetPixel(memory, x, y);
      // Exact matches only. Smoothed edges of the letters are mixtures of the two colours and
      // count as neither, which is why the limits below are loose.
      if (pixel == RGB(0, 128, 0)) ++green;
      if (pixel == face) ++background;
    }
  }
  // The bitmap has to be out of the DC before it is deleted, so the old one goes back in first.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(tip, tip_dc);
  EXPECT_GT(green, 20);
  // Over half of the label must show the button-face colour, so a label painted on some other
  // background fails.
  EXPECT_GT(background, rect.right * rect.bottom / 2);
}

TEST_F(MainWindowTest, Command1HasTheFocusAndTabWalksTheControlsInOrder) {
  EXPECT_EQ(GetFocus(), control(MainWindow::kCommand1Id));
  // The label takes no focus, so Tab goes from Text1 straight to Command2; then the row of the
  // features, whose restore is greyed (there is no backup) and so skipped.
  for (auto next : {MainWindow::kText1Id, MainWindow::kCommand2Id, MainWindow::kCheckButtonId,
                    MainWindow::kDailyCheckBoxId, MainWindow::kCommand1Id}) {
    PressTab();
    EXPECT_EQ(GetFocus(), control(next)) << "expected control " << next;
  }
}

TEST_F(MainWindowTest, Command1RunsTheUpdateIntoText1AndTip) {
  fake_.http.response = {200, kListBody};
  Click(MainWindow::kCommand1Id);
  ASSERT_TRUE(PumpUntil([&] { return !window_.updating(); }));

  EXPECT_EQ(report_.count, 0) << report_.shown->what();
  EXPECT_EQ(WindowText(control(MainWindow::kTipId)), kMeasuredSuccess);
  EXPECT_EQ(WindowText(control(MainWindow::kText1Id)), kCleanedList);
  ASSERT_TRUE(fake_.hosts.content.has_value());
  EXPECT_NE(fake_.hosts.content->find("140.82.112.3 github.com"), std::string::npos);
  ASSERT_EQ(fake_.launcher.launches.size(), 1u);
  EXPECT_EQ(fake_.launcher.launches[0].command_line, FlushDnsCommand);
  EXPECT_TRUE(IsWindow(window_.hwnd()));
}

// Chooses the system menu's item `id`, as a click on it does.
void SystemCommand(HWND hwnd, UINT id) { SendMessageW(hwnd, WM_SYSCOMMAND, id, 0); }

// The tip after an update whose github.com address did not verify: which name, and what next.
const Text kGithubUnreachable =
    L"已更新，但 github.com 无法连接\r\n"
    L"请稍后再点“①一键更新”，或用“检查 GitHub 连接”看哪些地址不通";

// An update that wrote the file but could not prove github.com's address says so, in a colour
// of its own.
TEST_F(MainWindowTest, AnUpdateWhosePageNameFailedSaysSoInAColourOfItsOwn) {
  fake_.http.response = {200, kListBody};
  fake_.prober.Set(L"github.com", L"140.82.112.3",
                   testing::FakeAddressProber::Failed(NetFault::kReset));
  // Another name verified, so this is not a network without direct connections.
  fake_.hosts.content = "# GitHub Host Start\r\n1.2.3.4 api.github.com\r\n# GitHub Host End\r\n";
  fake_.prober.Set(L"api.github.com", L"1.2.3.4", testing::FakeAddressProber::Verified(30));
  fake_.http.response = {200, "# GitHub Host Start\r\n140.82.112.3 github.com\r\n"
                              "1.2.3.4 api.github.com\r\n# GitHub Host End"};
  Click(MainWindow::kCommand1Id);
  ASSERT_TRUE(PumpUntil([&] { return !window_.updating(); }));

  EXPECT_EQ(report_.count, 0) << report_.shown->what();
  EXPECT_EQ(WindowText(control(MainWindow::kTipId)),
            kGithubUnreachable);
  HDC dc = CreateCompatibleDC(nullptr);
  SendMessageW(window_.hwnd(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
               reinterpret_cast<LPARAM>(control(MainWindow::kTipId)));
  EXPECT_EQ(GetTextColor(dc), RGB(192, 80, 0));
  // A check changes nothing: afterwards the label says what it said, in its colour.
  SystemCommand(window_.hwnd(), SystemMenuId(SystemMenuAction::kCheck));
  HWND table = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    table = FindWindowW(kResultTableWindowClassName, nullptr);
    return table != nullptr && !window_.updating();
  }));
  DestroyWindow(table);
  EXPECT_EQ(WindowText(control(MainWindow::kTipId)),
            kGithubUnreachable);
  SendMessageW(window_.hwnd(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
               reinterpret_cast<LPARAM>(control(MainWindow::kTipId)));
  EXPECT_EQ(GetTextColor(dc), RGB(192, 80, 0));
  // The next status is plain again.
  window_.SetStatus(L"x");
  SendMessageW(window_.hwnd(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
               reinterpret_cast<LPARAM>(control(MainWindow::kTipId)));
  EXPECT_EQ(GetTextColor(dc), RGB(0, 128, 0));
  DeleteDC(dc);
}

// The check's window lies inside the work area of its owner's monitor at the test's DPI (at 144
// dpi its table is wider than most of a 1024-pixel screen), wherever the owner stands, and
// keeps its whole table.
TEST(CheckWindowTest, FitsTheWorkAreaWhereverItsOwnerStands) {
  const UINT dpi = ExpectedDpi();
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  const struct {
    const char* name;
    int left;  // the owner's top left corner, relative to the work area's
    int top;
  } cases[] = {
      {"centred", (work.right - work.left) / 3, (work.bottom - work.top) / 3},
      {"at the top left", 0, 0},
      {"near the bottom right", work.right - work.left - 50, work.bottom - work.top - 50},
  };
  const ResultTable table{L"全部 1 个名称都能连接", {L"名称", L"结果"}, {{L"github.com", L"14 ms"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP | WS_VISIBLE,
                                 work.left + c.left, work.top + c.top, 400, 200, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    HWND window = ShowResultTable(owner, L"check", table, {}, dpi);
    ASSERT_NE(window, nullptr);
    RECT shown{};
    GetWindowRect(window, &shown);
    EXPECT_GE(shown.left, work.left);
    EXPECT_GE(shown.top, work.top);
    EXPECT_LE(shown.right, work.right) << "at " << dpi << " dpi";
    EXPECT_LE(shown.bottom, work.bottom) << "at " << dpi << " dpi";
    EXPECT_EQ(SendMessageW(GetDlgItem(window, kTableListId), LVM_GETITEMCOUNT, 0, 0), 1);
    DestroyWindow(owner);  // and with it the window it owns
    EXPECT_FALSE(IsWindow(window));
    DrainMessages();
  }
}

// The window with requests that wait until the test answers them.
class MainWindowDownloadTest : public ShownMainWindowTest<testing::GatedHttpClient> {
 protected:
  // Reads the label afresh at each call, so that it can serve as a condition while the text
  // changes.
  std::wstring Tip() { return WindowText(control(MainWindow::kTipId)); }

  // Whether the window, asked which pointer to show over its client area, shows `cursor`.
  bool ShowsCursor(LPCWSTR cursor) {
    // Starts from a pointer that neither expectation uses. A window that ignored WM_SETCURSOR
    // would leave the cross in place and not pass by chance.
    SetCursor(LoadCursorW(nullptr, IDC_CROSS));
    SendMessageW(window_.hwnd(), WM_SETCURSOR, reinterpret_cast<WPARAM>(window_.hwnd()),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    // System cursors are shared, so loading one again gives the same handle and comparing handles
    // is enough.
    return GetCursor() == LoadCursorW(nullptr, cursor);
  }
};

TEST_F(MainWindowDownloadTest, WhileTheListIsOnItsWayTheWindowAnswersAndStartsNoSecondUpdate) {
  fake_.hosts.content = "127.0.0.1 localhost\r\n";
  HWND command1 = control(MainWindow::kCommand1Id);
  SendMessageW(command1, BM_CLICK, 0, 0);
  ASSERT_TRUE(http_.WaitForCalls(1));
  // "正在下载：" and the address being asked.
  ASSERT_TRUE(PumpUntil([&] { return Tip() == L"正在下载：cdn.jsdelivr.net"; }))
      << "tip: " << std::string(Tip().begin(), Tip().end());
  EXPECT_TRUE(window_.updating());
  EXPECT_FALSE(IsWindowEnabled(command1));
  EXPECT_TRUE(ShowsCursor(IDC_APPSTARTING));

  // A click that gets through anyway starts nothing, now or later; Command2 still works.
  SendMessageW(window_.hwnd(), WM_COMMAND, MAKEWPARAM(MainWindow::kCommand1Id, BN_CLICKED),
               reinterpret_cast<LPARAM>(command1));
  SendMessageW(control(MainWindow::kCommand2Id), BM_CLICK, 0, 0);
  ASSERT_EQ(fake_.launcher.launches.size(), 1u);
  EXPECT_TRUE(fake_.launcher.launches[0].as_desktop_user) << "not the search page";
  EXPECT_EQ(fake_.hosts.writes, 0);

  http_.Answer(0, {200, kListBody});
  ASSERT_TRUE(PumpUntil([&] { return !window_.updating(); }));
  EXPECT_EQ(Tip(), kMeasuredSuccess);
  EXPECT_EQ(WindowText(control(MainWindow::kText1Id)), kCleanedList);
  EXPECT_TRUE(IsWindowEnabled(command1));
  EXPECT_FALSE(ShowsCursor(IDC_APPSTARTING));
  DrainMessages();
  EXPECT_EQ(http_.calls(), 1u);
  EXPECT_EQ(fake_.hosts.writes, 1);
  EXPECT_EQ(report_.count, 0);
}

// A hosts file whose replace holds until the test lets it go.
class HeldHostsFileStore final : public HostsFileStore {
 public:
  // Keeps a reference: the wrapped store has to outlive this one, and the test can still look at
  // it directly.
  explicit HeldHostsFileStore(HostsFileStore& inner) : inner_(inner) {}

  Bytes ReadAll() override { return inner_.ReadAll(); }
  std::optional<Bytes> ReadExisting() override { return inner_.ReadExisting(); }
  using HostsFileStore::ReplaceAll;
  // Says that the write has begun, then blocks the calling thread until LetGo, then does the real
  // replace. It has to run off the window's thread, or the test could not go on pumping messages.
  void ReplaceAll(std::span<const BytesView> runs) override {
    entered_.Raise();
    let_go_.Take();
    inner_.ReplaceAll(runs);
    // Set last, so true means that the wrapped store has taken the content.
    finished = true;
  }
  void Remove() override { inner_.Remove(); }

  // Whether a replace has begun since the last call that said so.
  bool ReplaceBegun() { return entered_.TryTake(); }
  void LetGo() { let_go_.Raise(); }

  // Atomic because the writing thread sets it and the test's thread reads it.
  std::atomic<bool> finished{false};

 private:
  HostsFileStore& inner_;
  testing::Signal entered_;
  testing::Signal let_go_;
};

// Signals when this thread's window procedure is about to handle WM_DESTROY of one window:
// the moment the window starts to close down, and waits for a write under way.
class DestroyWatch {
 public:
  // Hooks this thread alone, so the watch must be made on the thread that owns the window.
  DestroyWatch() : hook_(SetWindowsHookExW(WH_CALLWNDPROC, &Hook, nullptr, GetCurrentThreadId())) {
    // A hook procedure gets no argument of its own, so it finds its object through this static
    // pointer. That allows one DestroyWatch at a time.
    active_ = this;
  }
  ~DestroyWatch() {
    // Cleared before the hook is removed, so that a call of Hook finds either a live object or
    // null.
    active_ = nullptr;
    if (hook_) UnhookWindowsHookEx(hook_);
  }
  // A copy would remove the same hook twice, and active_ would still point to the first object.
  DestroyWatch(const DestroyWatch&) = delete;
  DestroyWatch& operator=(const DestroyWatch&) = delete;

  bool hooked() const { return hook_ != nullptr; }
  // Until this is called, window_ is null and the hook matches no message.
  void Watch(HWND window) { window_ = window; }
  // Waits until the window's WM_DESTROY arrives; false after ten seconds without it.
  bool WaitForDestroy() { return destroying_.TakeFor(std::chrono::seconds(10)); }

 private:
  // Windows calls this before the window procedure gets a sent message, so the signal is raised
  // before the window begins its own WM_DESTROY work, which may block.
  static LRESULT CALLBACK Hook(int code, WPARAM wparam, LPARAM lparam) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lparam);
    // `code` is tested first: the structure behind lparam may be read only for HC_ACTION.
    if (code == HC_ACTION && active_ && sent->message == WM_DESTROY && sent->hwnd == active_->window_) {
      active_->destroying_.Raise();
    }
    // Passes the message on, so other hooks on this thread still see it.
    return CallNextHookEx(nullptr, code, wparam, lparam);
  }

  static inline DestroyWatch* active_ = nullptr;
  HHOOK hook_;
  // Atomic, like the signal below, since the object is used by the test's thread and by the one
  // that waits.
  std::atomic<HWND> window_{nullptr};
  testing::Signal destroying_;
};

TEST(MainWindowWriteTest, ClosingDuringTheWriteWaitsForItToFinish) {
  testing::FakePlatform fake;
  fake.hosts.content = "127.0.0.1 localhost\r\n";
  fake.http.response = {200, kListBody};
  HeldHostsFileStore hosts(fake.hosts);
  RecordingFailureReport report;
  MainWindow window(testing::AppServicesOf(fake, {.hosts = &hosts}), report);
  ASSERT_TRUE(window.Create(GetModuleHandleW(nullptr)));
  window.Show(SW_SHOWNORMAL);
  DestroyWatch destroy;
  ASSERT_TRUE(destroy.hooked()) << GetLastError();
  destroy.Watch(window.hwnd());
  SendMessageW(window.control(MainWindow::kCommand1Id), BM_CLICK, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return hosts.ReplaceBegun(); }));

  PostMessageW(window.hwnd(), WM_CLOSE, 0, 0);
  // The write goes on only once the window is closing down, so it must be waited for.
  std::thread let_go([&] {
    EXPECT_TRUE(destroy.WaitForDestroy()) << "the window was not destroyed";
    hosts.LetGo();
  });
  EXPECT_EQ(RunMessageLoop(window), 0);
  EXPECT_TRUE(hosts.finished) << "the program could end with the write cut off";
  let_go.join();
  EXPECT_NE(fake.hosts.content->find("140.82.112.3 github.com"), std::string::npos);
  EXPECT_EQ(report.count, 0);
  DrainMessages();
}

TEST_F(MainWindowDownloadTest, ClosingDuringTheDownloadEndsTheLoopAtOnceAndNothingIsWritten) {
  http_.ignore_stop = true;  // as a stalled handshake under WinINet does
  fake_.hosts.content = "127.0.0.1 localhost\r\n";
  SendMessageW(control(MainWindow::kCommand1Id), BM_CLICK, 0, 0);
  ASSERT_TRUE(http_.WaitForCalls(1));

  PostMessageW(window_.hwnd(), WM_CLOSE, 0, 0);
  // The request is still stuck, so this returns only if nothing waits for it.
  EXPECT_EQ(RunMessageLoop(window_), 0);
  // The window forgets its handle once it is destroyed, so the fixture's TearDown does not destroy
  // it again.
  EXPECT_EQ(window_.hwnd(), nullptr);

  // The request ends late with a list; nothing of it may reach the file or a report.
  http_.Answer(0, {200, kListBody});
  // Waits until the late request has really returned; otherwise the wait below might watch a time
  // in which nothing could arrive.
  ASSERT_TRUE(http_.WaitForReturns(1));
  // The condition is never true, so the whole time is spent running messages. The result is of no
  // interest.
  PumpUntil([] { return false; });  // ten seconds for anything that would still arrive
  EXPECT_EQ(*fake_.hosts.content, "127.0.0.1 localhost\r\n");
  EXPECT_EQ(fake_.hosts.writes, 0);
  EXPECT_TRUE(fake_.launcher.launches.empty());
  EXPECT_EQ(report_.count, 0);
}

// The note of a download that failed at each of the list's addresses; each try's
// reason goes with it as its cause.
constexpr char kEveryAddressFailed[] =
    "The hosts list could not be downloaded from any of its addresses.";

// A failed action is reported; 取消 returns to the window as it was, and closing it then, or
// while the report is still up, ends the program with a failure's exit code.
TEST_F(MainWindowTest, AFailedActionIsReportedAndTheWindowStaysUntilClosedWithAFailuresCode) {
  struct Case {
    const char* name;
    std::function<void(testing::FakePlatform&, ObservingHttpClient&)> arrange;
    MainWindow::ControlId button;
    long number;
    const char* note;
    bool hosts_written;  // what ran before the failure stays done
  };
  const Case cases[] = {
      {"download fails",
       [](auto& fake, auto&) { fake.http.failure.emplace(12029, "Cannot connect."); },
       MainWindow::kCommand1Id, 12029, kEveryAddressFailed, false},
      {"hosts file cannot be written",
       [](auto& fake, auto&) { fake.hosts.write_failure.emplace(5, "Access is denied."); },
       MainWindow::kCommand1Id, 5, "Access is denied.", false},
      {"flush cannot start after the write",
       [](auto& fake, auto&) { fake.launcher.failure.emplace(2, "cmd.exe not found."); },
       MainWindow::kCommand1Id, 2, "cmd.exe not found.", true},
      {"an exception that is not a Failure",
       [](auto&, auto& http) { http.throw_std_exception = true; }, MainWindow::kCommand1Id,
       kInternalError, "Unexpected error of the C++ library.", false},
      {"search page cannot be opened",
       [](auto& fake, auto&) { fake.launcher.failure.emplace(740, "Elevation required."); },
       MainWindow::kCommand2Id, 740, "Elevation required.", false},
  };
  for (const Case& c : cases) {
    for (const bool close_under_report : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.name << (close_under_report ? ", closed under the report" : ", 取消 then closed"));
      testing::FakePlatform fake;
      fake.http.response = {200, kListBody};
      ObservingHttpClient http(fake.http);
      RecordingFailureReport report;
      c.arrange(fake, http);
      MainWindow window(testing::AppServicesOf(fake, {.http = &http}), report);
      ASSERT_TRUE(window.Create(GetModuleHandleW(nullptr)));
      window.Show(SW_SHOWNORMAL);
      HWND hwnd = window.hwnd();
      HWND tip = window.control(MainWindow::kTipId);
      // As the report's own message loop hands the window a WM_CLOSE while it is up.
      if (close_under_report) report.while_shown = [hwnd] { SendMessageW(hwnd, WM_CLOSE, 0, 0); };
      SendMessageW(window.control(c.button), BM_CLICK, 0, 0);
      ASSERT_TRUE(PumpUntil([&] { return report.count > 0; }));

      ASSERT_EQ(report.count, 1);
      EXPECT_EQ(report.shown->number(), c.number);
      EXPECT_STREQ(report.shown->note(), c.note);
      EXPECT_EQ(report.owner, hwnd);
      EXPECT_TRUE(report.owner_was_window);
      EXPECT_EQ(fake.hosts.writes, c.hosts_written ? 1 : 0);
      if (close_under_report) {
        EXPECT_FALSE(IsWindow(hwnd));
      } else {
        // The window stays as it was, its label as before the click, Command1 usable again.
        ASSERT_TRUE(PumpUntil([&] { return IsWindowEnabled(window.control(MainWindow::kCommand1Id)) != FALSE; }));
        EXPECT_TRUE(IsWindow(hwnd));
        EXPECT_EQ(WindowText(tip), L"");
        EXPECT_EQ(report.count, 1) << "the action ran again";
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
      }
      EXPECT_EQ(RunMessageLoop(window), kFailureExitCode);
      DrainMessages();
    }
  }
}

// 重试 in the report runs the same action again in the same window, once the user has fixed
// what failed, and only once; 取消 after a retry that failed again leaves the window, which
// then ends with a failure's code.
TEST_F(MainWindowTest, RetryInTheReportRunsTheSameActionAgainInTheSameWindow) {
  struct Case {
    const char* name;
    std::function<void(testing::FakePlatform&)> fail;
    std::function<void(testing::FakePlatform&)> fix;  // empty: it fails again
    std::optional<UINT> menu_item;                     // else Command1
  };
  const Case cases[] = {
      {"read-only hosts file, attribute cleared",
       [](auto& fake) { fake.hosts.write_failure.emplace(5, "read-only"); },
       [](auto& fake) { fake.hosts.write_failure.reset(); }, std::nullopt},
      {"offline, network back",
       [](auto& fake) { fake.http.failure.emplace(12007, "not resolved"); },
       [](auto& fake) { fake.http.failure.reset(); }, std::nullopt},
      {"still read-only", [](auto& fake) { fake.hosts.write_failure.emplace(5, "read-only"); },
       nullptr, std::nullopt},
      {"removal from a read-only file, attribute cleared",
       [](auto& fake) {
         fake.hosts.content = "127.0.0.1 localhost\r\n# GitHub Host Start\r\n# GitHub Host End\r\n";
         fake.hosts.write_failure.emplace(5, "read-only");
       },
       [](auto& fake) { fake.hosts.write_failure.reset(); },
       SystemMenuId(SystemMenuAction::kRemoveBlock)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakePlatform fake;
    fake.hosts.content = "127.0.0.1 localhost\r\n";
    fake.http.response = {200, kListBody};
    fake.prober.Set(L"github.com", L"140.82.112.3", testing::FakeAddressProber::Verified(30));
    c.fail(fake);
    RecordingFailureReport report;
    report.retries = 1;
    std::size_t requests_of_one_try = 0;
    report.before_retry = [&] {
      if (requests_of_one_try == 0) requests_of_one_try = fake.http.requests.size();
      if (c.fix) c.fix(fake);
    };
    MainWindow window(testing::AppServicesOf(fake), report);
    ASSERT_TRUE(window.Create(GetModuleHandleW(nullptr)));
    window.Show(SW_SHOWNORMAL);
    HWND hwnd = window.hwnd();
    if (c.menu_item) {
      SystemCommand(hwnd, *c.menu_item);
    } else {
      SendMessageW(window.control(MainWindow::kCommand1Id), BM_CLICK, 0, 0);
    }
    const int reports = c.fix ? 1 : 2;
    const Text tip = c.menu_item ? Text(kRemovedMessage) : Text(kSuccessMessage);
    ASSERT_TRUE(PumpUntil([&] {
      return report.count == reports &&
             (!c.fix || WindowText(window.control(MainWindow::kTipId)).starts_with(tip));
    })) << "reports: " << report.count;
    EXPECT_TRUE(report.offered_retry);
    // The window stays; once the retried run has ended, Command1 is usable again and nothing
    // starts once more: the failed try and the retry each asked for the list once.
    EXPECT_TRUE(IsWindow(hwnd));
    ASSERT_TRUE(PumpUntil([&] {
      return !window.updating() && IsWindowEnabled(window.control(MainWindow::kCommand1Id));
    })) << "the work keeps starting again";
    DrainMessages();
    EXPECT_FALSE(window.updating());
    if (!c.menu_item) {
      // A fixed network answers at the first address.
      EXPECT_EQ(fake.http.requests.size(), requests_of_one_try + (c.fix ? 1 : requests_of_one_try));
    }
    EXPECT_EQ(fake.hosts.writes, c.fix ? 1 : 0);
    DestroyWindow(hwnd);
    EXPECT_EQ(RunMessageLoop(window), c.fix ? kSuccessExitCode : kFailureExitCode);
    EXPECT_EQ(report.count, reports);
    DrainMessages();
  }
}

// The window's own items at the end of its system menu, as their ids and texts.
std::vector<std::pair<UINT, std::wstring>> OwnSystemMenuItems(HWND hwnd) {
  // FALSE asks for the window's own copy of the menu, with its added items; TRUE would reset the
  // menu to the standard one.
  HMENU menu = GetSystemMenu(hwnd, FALSE);
  std::vector<std::pair<UINT, std::wstring>> items;
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    // Buffer and structure are new for each item: GetMenuItemInfoW overwrites `cch`, and a
    // separator leaves the text empty.
    wchar_t text[128] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = 128;
    // TRUE means that the second argument is a position and not an id.
    GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
    items.emplace_back((info.fType & MFT_SEPARATOR) ? 0u : info.wID, text);
  }
  // The separator and the four items are the last five. With a shorter menu the min returns what
  // there is, so the comparison fails and no iterator runs out of range.
  return std::vector<std::pair<UINT, std::wstring>>(
      items.end() - std::min<std::ptrdiff_t>(5, static_cast<std::ptrdiff_t>(items.size())),
      items.end());
}

// Opens the system menu as far as its owner sees it, and returns whether item `id` is greyed.
bool GreyedOnOpening(HWND hwnd, UINT id) {
  // The window greys its items when it is told that the menu opens, so the message is sent first
  // and the state read after. TRUE in the high word marks the system menu.
  HMENU menu = GetSystemMenu(hwnd, FALSE);
  SendMessageW(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, TRUE));
  // For an id that is not in the menu GetMenuState returns -1, with all bits set, so a missing
  // item would read as greyed.
  return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0;
}

TEST_F(MainWindowTest, TheSystemMenuEndsWithASeparatorAndTheWindowsOwnItems) {
  EXPECT_EQ(OwnSystemMenuItems(window_.hwnd()),
            (std::vector<std::pair<UINT, std::wstring>>{
                {0u, L""},
                {SystemMenuId(SystemMenuAction::kCheck), L"检查 GitHub 连接"},
                {SystemMenuId(SystemMenuAction::kRestore),
                 L"恢复更新前的 hosts 文件"},
                {SystemMenuId(SystemMenuAction::kRemoveBlock),
                 L"移除 GitHub 区块"},
                {SystemMenuId(SystemMenuAction::kDailyUpdate),
                 L"每天自动更新"}}));
}

TEST_F(MainWindowTest, EachSystemMenuItemIsGreyedWhenItCouldDoNothing) {
  // The two files, absent when nullopt, and the state expected of each item. Restore depends on
  // the backup alone, and even an empty one counts. Remove depends on the block's first marker,
  // and the end marker may be missing.
  struct Case {
    std::optional<Bytes> hosts;
    std::optional<Bytes> backup;
    bool restore_greyed;
    bool remove_greyed;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, true, true},
      {"127.0.0.1 localhost\r\n", std::nullopt, true, true},
      {"a\r\n# GitHub Host Start\r\n# GitHub Host End\r\n", std::nullopt, true, false},
      {"127.0.0.1 localhost\r\n", "old", false, true},
      {"# GitHub Host Start\r\n", "", false, false},
  };
  // One window serves all cases, so the files have to be looked at anew on each opening.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.hosts) + " / " + ::testing::PrintToString(c.backup));
    fake_.hosts.content = c.hosts;
    fake_.backup.content = c.backup;
    EXPECT_EQ(GreyedOnOpening(window_.hwnd(), SystemMenuId(SystemMenuAction::kRestore)),
              c.restore_greyed);
    EXPECT_EQ(GreyedOnOpening(window_.hwnd(), SystemMenuId(SystemMenuAction::kRemoveBlock)),
              c.remove_greyed);
    EXPECT_EQ(fake_.hosts.content, c.hosts) << "opening the menu changes no file";
  }
}

// `text` in UTF-8, for a test's message.
std::string Utf8(const std::wstring& text) {
  std::string bytes(text.size() * 3 + 1, '\0');
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                       bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                       nullptr);
  bytes.resize(static_cast<std::size_t>(std::max(size, 0)));
  return bytes;
}

// A list view's column headers, as it shows them.
std::vector<std::wstring> ListColumns(HWND list) {
  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  std::vector<std::wstring> columns;
  const auto count = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    wchar_t text[64] = {};
    HDITEMW item{};
    item.mask = HDI_TEXT;
    item.pszText = text;
    item.cchTextMax = 64;
    SendMessageW(header, HDM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
    columns.emplace_back(text);
  }
  return columns;
}

// A list view's rows, each cell's text as it holds it.
std::vector<std::vector<std::wstring>> ListRows(HWND list) {
  const std::size_t columns = ListColumns(list).size();
  std::vector<std::vector<std::wstring>> rows;
  const auto count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < count; ++row) {
    rows.emplace_back();
    for (std::size_t column = 0; column < columns; ++column) {
      wchar_t text[128] = {};
      LVITEMW item{};
      item.iSubItem = static_cast<int>(column);
      item.pszText = text;
      item.cchTextMax = 128;
      SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
      rows.back().emplace_back(text);
    }
  }
  return rows;
}

// Whether every cell and header of `list` fits its column: none is cut off with "…".
void ExpectEveryCellFits(HWND list) {
  const std::vector<std::wstring> headers = ListColumns(list);
  std::vector<std::vector<std::wstring>> cells = ListRows(list);
  cells.push_back(headers);
  for (const auto& row : cells) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      const auto width = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, i, 0));
      const auto text = static_cast<int>(
          SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(row[i].c_str())));
      EXPECT_GT(width, text) << "column " << i << " cuts \"" << Utf8(row[i])
                             << "\" at " << ExpectedDpi() << " dpi";
    }
  }
}

// The clipboard's Unicode text.
std::wstring ClipboardText() {
  std::wstring text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    text = static_cast<const wchar_t*>(GlobalLock(data));
    GlobalUnlock(data);
  }
  CloseClipboard();
  return text;
}

void EmptyTheClipboard() {
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
}

// Whether the table window's control `id` shows.
bool Shows(HWND table, int id) { return IsWindowVisible(GetDlgItem(table, id)) != FALSE; }

// 检查 GitHub 连接 probes off the window's thread and shows the table in a window of its own,
// owned by Form1: a list view in report mode with the check's columns, one row per pair, each
// column as wide as its cells; 复制 puts the table as text on the clipboard; 重新检查 shows the
// next check in the same window, and 一键更新 is offered only when a name fails or a faster
// address verified. Nothing is written.
TEST_F(MainWindowTest, TheCheckItemShowsTheTableInAListViewWithItsButtons) {
  fake_.hosts.content = "# GitHub Host Start\r\n140.82.112.3 github.com\r\n# GitHub Host End\r\n";
  fake_.prober.Set(L"github.com", L"140.82.112.3", testing::FakeAddressProber::Verified(31));
  SystemCommand(window_.hwnd(), SystemMenuId(SystemMenuAction::kCheck));
  HWND table = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    table = FindWindowW(kResultTableWindowClassName, nullptr);
    return table != nullptr && !window_.updating();
  }));
  EXPECT_EQ(report_.count, 0);
  EXPECT_EQ(GetWindow(table, GW_OWNER), window_.hwnd());
  EXPECT_EQ(WindowText(table), L"GitHub 连接检查");
  EXPECT_EQ(WindowText(GetDlgItem(table, kTableSummaryId)), L"全部 1 个名称都能连接");
  HWND list = GetDlgItem(table, kTableListId);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(ClassName(list), L"SysListView32");
  EXPECT_EQ(GetWindowLongPtrW(list, GWL_STYLE) & LVS_TYPEMASK, LVS_REPORT);
  using Cells = std::vector<std::wstring>;
  EXPECT_EQ(ListColumns(list), (Cells{L"名称", L"hosts 中的地址", L"结果", L"耗时", L"更快的地址"}));
  EXPECT_EQ(ListRows(list), (std::vector<Cells>{{L"github.com", L"140.82.112.3", L"可连接",
                                                 L"31 ms", L""}}));
  ExpectEveryCellFits(list);
  EXPECT_TRUE(Shows(table, kTableCheckAgainId));
  EXPECT_FALSE(Shows(table, kTableUpdateId)) << "nothing for the update to do";
  EXPECT_TRUE(Shows(table, kTableCopyId));
  EmptyTheClipboard();
  SendMessageW(GetDlgItem(table, kTableCopyId), BM_CLICK, 0, 0);
  EXPECT_EQ(ClipboardText(),
            L"全部 1 个名称都能连接\r\n\r\n"
            L"名称        hosts 中的地址  结果    耗时   更快的地址\r\n"
            L"github.com  140.82.112.3    可连接  31 ms\r\n");

  // Checked again once the address has gone dead and DNS knows a sound one: the same window
  // shows it, and now offers the update.
  fake_.prober.Set(L"github.com", L"140.82.112.3",
                   testing::FakeAddressProber::Failed(NetFault::kReset));
  fake_.prober.Set(L"github.com", L"20.205.243.166", testing::FakeAddressProber::Verified(9));
  fake_.dns.servers[L"1.1.1.1"].records["github.com"] = {"20.205.243.166"};
  SendMessageW(GetDlgItem(table, kTableCheckAgainId), BM_CLICK, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return ListRows(list).size() == 1 && ListRows(list)[0][2] != L"可连接"; }));
  ASSERT_TRUE(PumpUntil([&] { return !window_.updating(); }));
  EXPECT_EQ(FindWindowExW(nullptr, table, kResultTableWindowClassName, nullptr), nullptr)
      << "a second table window";
  EXPECT_EQ(ListRows(list), (std::vector<Cells>{{L"github.com", L"140.82.112.3", L"连接被重置",
                                                 L"", L"20.205.243.166（9 ms）"}}));
  ExpectEveryCellFits(list);
  EXPECT_TRUE(Shows(table, kTableUpdateId));
  EXPECT_EQ(fake_.hosts.writes + fake_.backup.writes, 0);

  // 一键更新 closes the table and runs the update, as Command1 does.
  fake_.http.response = {200, kListBody};
  SendMessageW(GetDlgItem(table, kTableUpdateId), BM_CLICK, 0, 0);
  EXPECT_FALSE(IsWindow(table));
  ASSERT_TRUE(PumpUntil([&] { return fake_.hosts.writes > 0 && !window_.updating(); }));
  EXPECT_EQ(report_.count, 0);
}

// An update's outcome that moved github.com from a slow address and another name from a dead
// one, left `left_out` lines out.
CommandOutcome MovedOutcome(std::size_t left_out) {
  using std::chrono::milliseconds;
  ProbeSummary proof;
  proof.verified_addresses = 12;
  proof.measured_name = L"github.com";
  proof.measured_handshake = milliseconds(7);
  CommandOutcome outcome{HostsCommand::kUpdate, left_out, proof, 0};
  outcome.changes = {
      {L"github.com", *ParseIpAddress("140.82.112.3"), ProbeOutcome{milliseconds(400)},
       *ParseIpAddress("20.205.243.166"), milliseconds(7)},
      {L"api.github.com", *ParseIpAddress("140.82.112.6"),
       ProbeOutcome{std::nullopt, NetFault::kTimedOut, 1}, *ParseIpAddress("20.205.243.168"),
       milliseconds(12)}};
  return outcome;
}

// Whatever the label is given, at the test's DPI every line of it shows: its text, wrapped as a
// static control wraps it in its font, fits its rectangle, which lies in the client area above
// 查看更改 when that shows.
TEST_F(MainWindowTest, TheLabelHoldsEveryLineItIsGiven) {
  ProbeSummary pages_failed;
  pages_failed.verdict = ProbeVerdict::kPageNamesFailed;
  pages_failed.failed_page_names = {L"github.com", L"api.github.com", L"raw.githubusercontent.com",
                                    L"avatars.githubusercontent.com"};
  const struct {
    const char* name;
    CommandOutcome outcome;
    bool changes;
  } cases[] = {
      {"success, what moved, lines left out", MovedOutcome(5), true},
      {"four page names unreachable, the next step, lines left out",
       {HostsCommand::kUpdate, 5, pages_failed, 0}, false},
      {"the success alone", {HostsCommand::kUpdate, 0, ProbeSummary{}, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window_.ShowOutcome(c.outcome);
    HWND label = control(MainWindow::kTipId);
    RECT inside{};
    GetClientRect(label, &inside);
    HDC dc = GetDC(label);
    HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    const std::wstring text = WindowText(label);
    RECT needed{0, 0, inside.right, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    SelectObject(dc, previous);
    ReleaseDC(label, dc);
    EXPECT_LE(needed.bottom, inside.bottom) << "at " << ExpectedDpi() << " dpi: " << Utf8(text);
    EXPECT_LE(needed.right, inside.right);
    RECT client{};
    GetClientRect(window_.hwnd(), &client);
    const RECT placed = ChildRectInClient(window_.hwnd(), label);
    EXPECT_LE(placed.bottom, client.bottom);
    HWND changes = control(MainWindow::kShowChangesId);
    EXPECT_EQ(IsWindowVisible(changes) != FALSE, c.changes);
    if (c.changes) {
      const RECT button = ChildRectInClient(window_.hwnd(), changes);
      EXPECT_GE(button.top, placed.bottom);
      EXPECT_LE(button.bottom, client.bottom);
      EXPECT_EQ(WindowText(changes), L"查看更改");
    }
  }
}

// 查看更改 shows the latest update's moves in the check's kind of table: each name's old address
// and how it did beside its new address and time.
TEST_F(MainWindowTest, ShowChangesListsEachMovedNameBeforeAndAfter) {
  window_.ShowOutcome(MovedOutcome(0));
  EXPECT_EQ(WindowText(control(MainWindow::kTipId)),
            Text(kSuccessMessage) + L"\r\ngithub.com 400 ms → 7 ms，2 个名称换了地址");
  Click(MainWindow::kShowChangesId);
  HWND table = FindWindowW(kResultTableWindowClassName, L"本次更新换了地址的名称");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(report_.count, 0);
  EXPECT_EQ(GetWindow(table, GW_OWNER), window_.hwnd());
  HWND list = GetDlgItem(table, kTableListId);
  using Cells = std::vector<std::wstring>;
  EXPECT_EQ(ListColumns(list), (Cells{L"名称", L"原地址", L"原结果", L"新地址", L"耗时"}));
  EXPECT_EQ(ListRows(list),
            (std::vector<Cells>{{L"github.com", L"140.82.112.3", L"400 ms", L"20.205.243.166", L"7 ms"},
                                {L"api.github.com", L"140.82.112.6", L"超时", L"20.205.243.168",
                                 L"12 ms"}}));
  ExpectEveryCellFits(list);
  EXPECT_FALSE(Shows(table, kTableCheckAgainId));
  EXPECT_FALSE(Shows(table, kTableUpdateId));
  // The window's message loop lets the table act as a dialog: Tab goes from the list to 复制,
  // Esc closes it.
  SetFocus(list);
  MSG tab{list, WM_KEYDOWN, VK_TAB, 0, 0, {}};
  EXPECT_TRUE(window_.PreTranslateMessage(tab));
  EXPECT_EQ(GetFocus(), GetDlgItem(table, kTableCopyId));
  MSG escape{GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
  EXPECT_TRUE(window_.PreTranslateMessage(escape));
  DrainMessages();
  EXPECT_FALSE(IsWindow(table));
  DestroyWindow(table);
  // A restore takes the moves back: nothing is left to look at.
  window_.ShowOutcome({HostsCommand::kRestore});
  EXPECT_FALSE(IsWindowVisible(control(MainWindow::kShowChangesId)));
}

// Notes the cursor the user sees while the backup is read.
class CursorNotingStore final : public HostsFileStore {
 public:
  explicit CursorNotingStore(HostsFileStore& inner) : inner_(inner) {}
  Bytes ReadAll() override { return inner_.ReadAll(); }
  // GetCursor tells of the calling thread's cursor, so an entry says what the window shows only if
  // the read was made on the window's thread.
  std::optional<Bytes> ReadExisting() override {
    cursors.push_back(GetCursor());
    return inner_.ReadExisting();
  }
  using HostsFileStore::ReplaceAll;
  void ReplaceAll(std::span<const BytesView> runs) override { inner_.ReplaceAll(runs); }

  void Remove() override { inner_.Remove(); }

  std::vector<HCURSOR> cursors;

 private:
  HostsFileStore& inner_;
};

TEST_F(MainWindowTest, SystemMenuItemsRestoreAndRemoveLikeTheUpdateUnderTheWaitCursor) {
  testing::FakePlatform fake;
  CursorNotingStore backup(fake.backup);
  RecordingFailureReport report;
  MainWindow window(testing::AppServicesOf(fake, {.backup = &backup}), report);
  ASSERT_TRUE(window.Create(GetModuleHandleW(nullptr)));
  window.Show(SW_SHOWNORMAL);
  fake.hosts.content = "127.0.0.1 localhost\r\n";
  fake.http.response = {200, kListBody};
  fake.prober.Set(L"github.com", L"140.82.112.3", testing::FakeAddressProber::Verified(30));
  HWND tip = window.control(MainWindow::kTipId);

  SendMessageW(window.control(MainWindow::kCommand1Id), BM_CLICK, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return !window.updating(); }));
  EXPECT_EQ(WindowText(tip), kMeasuredSuccess);
  const Bytes updated = fake.hosts.content.value_or("");
  ASSERT_EQ(fake.backup.content, "127.0.0.1 localhost\r\n") << "the button's update keeps a backup";

  backup.cursors.clear();
  SystemCommand(window.hwnd(), SystemMenuId(SystemMenuAction::kRestore));
  EXPECT_EQ(fake.hosts.content, "127.0.0.1 localhost\r\n");
  EXPECT_EQ(WindowText(tip), kRestoredMessage);
  ASSERT_FALSE(backup.cursors.empty());
  EXPECT_EQ(backup.cursors.front(), LoadCursorW(nullptr, IDC_WAIT));

  SystemCommand(window.hwnd(), SystemMenuId(SystemMenuAction::kRestore));
  EXPECT_EQ(fake.hosts.content, updated) << "a second restore redoes";

  SystemCommand(window.hwnd(), SystemMenuId(SystemMenuAction::kRemoveBlock));
  EXPECT_EQ(fake.hosts.content, "127.0.0.1 localhost\r\n");
  EXPECT_EQ(WindowText(tip), kRemovedMessage);

  EXPECT_EQ(report.count, 0);
  EXPECT_TRUE(IsWindow(window.hwnd()));
  EXPECT_NE(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
  // The update, both restores and the removal each started one flush.
  EXPECT_EQ(fake.launcher.launches.size(), 4u);
}

// A restore or removal that arrives with nothing to act on (greyed, but another program can
// send it) says so in the label as information: no report, the window stays, the file as it was.
TEST_F(MainWindowTest, ASystemMenuItemWithNothingToActOnSaysSoWithoutAReport) {
  struct Case {
    UINT id;
    std::optional<Bytes> backup;
    const wchar_t* tip;
  };
  const Case cases[] = {
      {SystemMenuId(SystemMenuAction::kRestore), std::nullopt, L"还没有备份，无可恢复；hosts 文件未改动"},
      {SystemMenuId(SystemMenuAction::kRemoveBlock), "old", L"hosts 文件中没有 GitHub 区块，无可移除"}};
  for (const Case& c : cases) {
    testing::FakePlatform fake;
    fake.hosts.content = "127.0.0.1 localhost\r\n";
    fake.backup.content = c.backup;
    RecordingFailureReport report;
    MainWindow window(testing::AppServicesOf(fake), report);
    ASSERT_TRUE(window.Create(GetModuleHandleW(nullptr)));
    window.Show(SW_SHOWNORMAL);
    HWND hwnd = window.hwnd();
    SystemCommand(hwnd, c.id);

    EXPECT_EQ(report.count, 0);
    EXPECT_EQ(WindowText(window.control(MainWindow::kTipId)), c.tip);
    EXPECT_EQ(fake.hosts.content, "127.0.0.1 localhost\r\n");
    EXPECT_EQ(fake.backup.content, c.backup);
    EXPECT_TRUE(fake.launcher.launches.empty());
    ASSERT_TRUE(IsWindow(hwnd));
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(RunMessageLoop(window), kSuccessExitCode);
    DrainMessages();
  }
}

TEST_F(MainWindowTest, ClosingTheWindowEndsTheLoopWithExitCodeZero) {
  PostMessageW(window_.hwnd(), WM_CLOSE, 0, 0);
  EXPECT_EQ(RunMessageLoop(window_), 0);
  EXPECT_EQ(window_.hwnd(), nullptr);
}

TEST_F(MainWindowTest, EachClickOfCommand2OpensTheSearchPageOnceMore) {
  Click(MainWindow::kCommand2Id);
  Click(MainWindow::kCommand2Id);
  // Stops before the loop below if a launch is missing, since the loop would pass over an empty
  // list without a check.
  ASSERT_EQ(fake_.launcher.launches.size(), 2u);
  for (const auto& launch : fake_.launcher.launches) {
    EXPECT_EQ(launch.command_line,
              L"Rundll32.exe url.dll, FileProtocolHandler https://github.com/search?q=&type=");
    EXPECT_EQ(launch.show, ShowMode::kNormal);
    EXPECT_TRUE(launch.as_desktop_user);
  }
  // The page is opened by the launched command; the program sends no request itself.
  EXPECT_TRUE(fake_.http.requests.empty());
  EXPECT_EQ(report_.count, 0);
}

TEST_F(MainWindowTest, Text1IsOutOfSightUntilTheWindowIsEnlarged) {
  HWND hwnd = window_.hwnd();
  HWND text1 = control(MainWindow::kText1Id);
  window_.SetWorkingCopy(L"# GitHub Host Start\r\n# GitHub Host End");
  const RECT before = ChildRectInClient(hwnd, text1);
  RECT client;
  RECT overlap;
  GetClientRect(hwnd, &client);
  // IntersectRect returns zero when the rectangles share no area, so no part of Text1 is in view
  // at the form's own size.
  EXPECT_FALSE(IntersectRect(&overlap, &client, &before));

  RECT outer;
  GetWindowRect(hwnd, &outer);
  // Adds Text1's right and bottom edges to the window's size. At 96 DPI these are 817 and 521, so
  // the client area could grow from 417 by 132 to 1234 by 653, enough for the whole box if the
  // screen allows it.
  SetWindowPos(hwnd, nullptr, 0, 0, (outer.right - outer.left) + before.right,
               (outer.bottom - outer.top) + before.bottom, SWP_NOZORDER | SWP_NOMOVE);
  DrainMessages();

  GetClientRect(hwnd, &client);
  const RECT after = ChildRectInClient(hwnd, text1);
  EXPECT_EQ(Expected(after), Expected(before)) << "the controls keep their places";
  // The screen may be too small for all of it at a high DPI, but its top-left part shows.
  RECT inside;
  ASSERT_TRUE(IntersectRect(&inside, &client, &after));
  EXPECT_EQ(inside.left, after.left);
  EXPECT_EQ(inside.top, after.top);
  // More than half of the box's area has to show, which leaves room for a screen that limits the
  // window's size.
  EXPECT_GT((inside.right - inside.left) * (inside.bottom - inside.top),
            (after.right - after.left) * (after.bottom - after.top) / 2);
  EXPECT_EQ(WindowText(text1), L"# GitHub Host Start\r\n# GitHub Host End");
}

TEST_F(MainWindowTest, MovingToAnotherDpiLaysTheControlsAndFontsOutAgain) {
  const UINT other_dpi = ExpectedDpi() == 96 ? 144 : 96;
  // What the system suggests holds the form's client area at the new DPI, with room to spare,
  // so that the window takes it as it is.
  RECT client{};
  GetClientRect(window_.hwnd(), &client);
  const auto scaled = [&](LONG length) {
    return static_cast<LONG>(MulDiv(length, static_cast<int>(other_dpi),
                                    static_cast<int>(ExpectedDpi())));
  };
  const SIZE outer_size = WindowSizeForClient(
      SIZE{scaled(client.right) + 40, scaled(client.bottom) + 40},
      static_cast<DWORD>(GetWindowLongPtrW(window_.hwnd(), GWL_STYLE)),
      static_cast<DWORD>(GetWindowLongPtrW(window_.hwnd(), GWL_EXSTYLE)), other_dpi);
  RECT suggested{100, 50, 100 + outer_size.cx, 50 + outer_size.cy};
  SendMessageW(window_.hwnd(), WM_DPICHANGED, MAKEWPARAM(other_dpi, other_dpi),
               reinterpret_cast<LPARAM>(&suggested));

  for (const ControlCase& c : kControls) {
    SCOPED_TRACE(::testing::Message() << "control " << c.id);
    EXPECT_EQ(Expected(ChildRectInClient(window_.hwnd(), control(c.id))), ExpectedAt(c, other_dpi));
  }
  EXPECT_EQ(FontOf(control(MainWindow::kTipId)).lfHeight, ExpectedTipFontHeightAt(other_dpi));
  EXPECT_EQ(FontOf(control(MainWindow::kCommand1Id)).lfHeight,
            MessageFontForDpi(other_dpi).lfHeight);
  RECT outer;
  GetWindowRect(window_.hwnd(), &outer);
  EXPECT_EQ(Expected(outer), Expected(suggested));
}

}  // namespace
}  // namespace hostwick
