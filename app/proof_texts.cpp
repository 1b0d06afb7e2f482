#include "app/proof_texts.h"

#include <algorithm>
#include <string>

#include "app/exit_codes.h"
#include "update/list_grammar.h"
#include "update/pin_addresses.h"

namespace hostwick {
namespace {

// "、", between names in a sentence.
constexpr TextView kNameSeparator = L"\u3001";

Text Joined(std::span<const Text> names) {
  Text joined;
  for (const Text& name : names) {
    if (!joined.empty()) joined += kNameSeparator;
    joined += name;
  }
  return joined;
}

// The list grammar's second line, when the cleaning left lines out.
Text LeftOutLine(std::size_t left_out) {
  const Text with = UpdateSucceededText(left_out);
  const std::size_t line_break = with.find(L"\r\n");
  return line_break == Text::npos ? Text() : with.substr(line_break);
}

Text Milliseconds(std::chrono::milliseconds time) {
  return std::to_wstring(time.count()) + L" ms";
}

Text PaddedTo(Text text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), L' ');
  return text;
}

}  // namespace

Text ProvingText(const Text& count) {
  // "正在检查地址…"
  if (count.empty()) return L"\u6B63\u5728\u68C0\u67E5\u5730\u5740\u2026";
  // "正在检查 N 个地址…"
  return L"\u6B63\u5728\u68C0\u67E5 " + count + L" \u4E2A\u5730\u5740\u2026";
}

UpdatedMessage UpdatedMessageOf(const UpdateReport& report) {
  UpdatedMessage message;
  if (!report.proof) {
    // "已更新，但未能检查地址（错误 N）"
    message.text = Text(kUpdatedBut) + L"\u672A\u80FD\u68C0\u67E5\u5730\u5740\uFF08\u9519\u8BEF " +
                   std::to_wstring(report.proof_failure_number) + L"\uFF09";
  } else if (report.proof->verdict == ProbeVerdict::kNoDirectConnection) {
    // "已更新，但无法直接连接 GitHub，可能需要代理"
    message.text = Text(kUpdatedBut) + L"\u65E0\u6CD5\u76F4\u63A5\u8FDE\u63A5 GitHub\uFF0C\u53EF\u80FD\u9700\u8981\u4EE3\u7406";
  } else if (report.proof->verdict == ProbeVerdict::kPageNamesFailed) {
    // "已更新，但 github.com 无法连接"
    message.text = Text(kUpdatedBut) + L" " + Joined(report.proof->failed_page_names) + L" \u65E0\u6CD5\u8FDE\u63A5";
  } else {
    return {UpdateSucceededText(report.left_out), false};
  }
  message.warning = true;
  message.text += LeftOutLine(report.left_out);
  return message;
}

Text UpdatedConsoleText(const UpdateReport& report) {
  Text text = UpdatedMessageOf(report).text;
  if (!report.proof) {
    text += L"\r\n" + report.proof_failure;
    return text;
  }
  std::vector<Text> unverified = report.proof->failed_page_names;
  unverified.insert(unverified.end(), report.proof->unverified_names.begin(),
                    report.proof->unverified_names.end());
  if (!unverified.empty()) {
    // "未验证的名称 N 个：a、b"
    text += L"\r\n\u672A\u9A8C\u8BC1\u7684\u540D\u79F0 " + std::to_wstring(unverified.size()) + L" \u4E2A\uFF1A" +
            Joined(unverified);
  }
  return text;
}

Text ProbeFailureText(const ProbeOutcome& outcome) {
  switch (outcome.failure) {
    case ProbeFailureKind::kRefused:
      return L"\u62D2\u7EDD\u8FDE\u63A5";
    case ProbeFailureKind::kTimedOut:
      return L"\u8D85\u65F6";
    case ProbeFailureKind::kWrongCertificate:
      return L"\u8BC1\u4E66\u4E0D\u7B26";
    case ProbeFailureKind::kUntrustedCertificate:
      return L"\u8BC1\u4E66\u4E0D\u53EF\u4FE1";
    case ProbeFailureKind::kReset:
      return L"\u8FDE\u63A5\u88AB\u91CD\u7F6E";
    case ProbeFailureKind::kOther:
      break;
  }
  // "失败（错误 N）"
  return L"\u5931\u8D25\uFF08\u9519\u8BEF " + std::to_wstring(outcome.number) + L"\uFF09";
}

Text CheckTableText(std::span<const CheckRow> rows) {
  // "hosts 文件中没有 GitHub 区块"
  if (rows.empty()) return L"hosts \u6587\u4EF6\u4E2D\u6CA1\u6709 GitHub \u533A\u5757\r\n";
  std::size_t name_width = 0;
  std::size_t address_width = 0;
  std::vector<Text> addresses;
  for (const CheckRow& row : rows) {
    addresses.push_back(AddressText(row.address));
    name_width = std::max(name_width, row.name.size());
    address_width = std::max(address_width, addresses.back().size());
  }
  Text table;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const CheckRow& row = rows[i];
    table += PaddedTo(row.name, name_width) + L"  " + PaddedTo(addresses[i], address_width) + L"  ";
    table += row.outcome.verified() ? Milliseconds(*row.outcome.handshake)
                                    : ProbeFailureText(row.outcome);
    if (row.better) {
      // "  更快：ADDRESS（N ms）"
      table += L"  \u66F4\u5FEB\uFF1A" + AddressText(*row.better);
      if (row.better_handshake) table += L"\uFF08" + Milliseconds(*row.better_handshake) + L"\uFF09";
    }
    table += L"\r\n";
  }
  return table;
}

int CheckExitCode(std::span<const CheckRow> rows) {
  return !rows.empty() && EveryNameVerified(rows) ? kSuccessExitCode : kFailureExitCode;
}

}  // namespace hostwick
