#include "update/update_hosts.h"

#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "download/download_hosts_list.h"
#include "hosts/backed_up_hosts_file.h"
#include "hosts/constants.h"
#include "hosts/hosts_block.h"
#include "hosts/hosts_file.h"
#include "hosts/hosts_lines.h"
#include "hosts/hosts_text.h"
#include "hosts/list_grammar.h"
#include "platform/background_work.h"
#include "platform/failure.h"
#include "proof/probe_report.h"
#include "proof/prove_list.h"
#include "update/flush_dns.h"
#include "update/hosts_commands.h"

namespace hostwick {
namespace {

// How long the outcome waits for the system's proxy settings once the command's own work is
// done: a PAC script's download is asked beside the command, and one that takes longer than
// this is taken to send nothing through a proxy, which changes only what is said.
constexpr Clock::Ticks kProxyAnswerLimit{2000};

// Asks the system's proxy settings about GitHub's pages on a thread of `work` as soon as it is
// made, so that a PAC script's download runs beside the command rather than after it. Never
// made while the list downloads: under Wine a second WinHttpGetProxyForUrl at the same time
// now and then makes the download's own come back without its proxy
// (testing/sandbox/wine_facts.md), and the download must keep its route.
class ProxyQuestion {
 public:
  ProxyQuestion(ProxyRoutes& routes, BackgroundWork& work);

  // The answer, waiting at most kProxyAnswerLimit for it; false when none came, or on a stop.
  bool ThroughProxy(Clock& clock, const StopToken& stop) const;

  // What the question's thread hands over.
  struct Answer {
    std::shared_ptr<WorkSignal> signal = std::make_shared<WorkSignal>();
    bool answered = false;
    bool through_proxy = false;
  };

 private:
  // Shared with the question's thread, which may outlive a command that gave up waiting.
  std::shared_ptr<Answer> answer_ = std::make_shared<Answer>();
};

// The question's work: asks, then hands the answer over and wakes whoever waits for it. A
// named type rather than a lambda, whose long name the program would carry for std::function.
struct AskProxy {
  std::shared_ptr<ProxyQuestion::Answer> answer;
  ProxyRoutes* routes;

  void operator()(const StopToken&) const {
    const bool through = routes->GoesThroughProxy(Text(kGitHubPageUrl));
    {
      const std::lock_guard lock(answer->signal->mutex);
      answer->through_proxy = through;
      answer->answered = true;
    }
    answer->signal->Wake();
  }
};

ProxyQuestion::ProxyQuestion(ProxyRoutes& routes, BackgroundWork& work) {
  try {
    work.Start(AskProxy{answer_, &routes});
  } catch (const Failure&) {
    // No thread, no answer: the outcome then says nothing of a proxy.
  }
}

bool ProxyQuestion::ThroughProxy(Clock& clock, const StopToken& stop) const {
  std::unique_lock lock(answer_->signal->mutex);
  const WaitEnd end = WaitForWork(clock, lock, answer_->signal, clock.Now() + kProxyAnswerLimit,
                                  stop, [&] { return answer_->answered; });
  return end == WaitEnd::kReady && answer_->through_proxy;
}

// Reads the hosts file, merges `list` into it and writes it back; then the working copy shows
// the block as written.
void MergeIntoHostsFile(ReplaceableFile& hosts, CodePageEncoder& encoder, UpdateView& view,
                        const Text& list) {
  const Bytes current = ReadHostsFile(hosts);
  // Only the list is converted to the file's code page; the file's own bytes are merged as
  // they are, so comments in any encoding survive. The plan points into those bytes, so a
  // hosts file of tens of megabytes is written out without being copied first.
  const ByteMergePlan plan = PlanHostsMerge(current, encoder.Encode(list));

  if (plan.mode == WriteMode::kRewrite) {
    RewriteHostsFile(hosts, {plan.head, plan.middle, plan.tail});
  } else {
    AppendToHostsFile(hosts, plan.head, plan.middle);
  }
  // Set once, after the write and with nothing but the block, so that the window's thread
  // never lays out a text the update did not write.
  view.SetWorkingCopy(list);
}

// The update's steps, as UpdateHosts runs them one after another. Each tells the view that it
// has begun, takes what the step before it gave and gives the next one its result.
Text Download(const DownloadServices& services, UpdateView& view, StopToken stop) {
  view.ShowStep(UpdateStep::kDownload, {});
  return DownloadHostsList(
      services, RequireUsableList, std::move(stop),
      [&view](const Text& host) { view.ShowStep(UpdateStep::kDownload, host); });
}

CleanedList Clean(UpdateView& view, const Text& downloaded) {
  view.ShowStep(UpdateStep::kClean, {});
  return CleanDownloadedList(downloaded);
}

// Tells the view that the proof has begun; the returned progress tells it how many addresses
// the proof checks.
ProbeProgress ShowProofStep(UpdateView& view) {
  view.ShowStep(UpdateStep::kProve, {});
  return [&view](std::size_t addresses) {
    view.ShowStep(UpdateStep::kProve, DecimalText(addresses));
  };
}

// The hosts file's current block, read once, without creating the file where there is none.
HostsLines CurrentBlock(HostsFileStore& hosts) {
  return HostsLines::Read(CurrentBlockText(hosts.ReadExisting().value_or(Bytes())));
}

// Pins each name of `cleaned` to its fastest verified address. The proof only ever improves
// what is written: when it fails for any reason but a cancel, the list goes on as it is and the
// outcome says why.
Text Prove(const CommandServices& services, UpdateView& view, const StopToken& stop,
           const HostsLines& cleaned, CommandOutcome& report) {
  const ProbeProgress progress = ShowProofStep(view);
  try {
    // The current block's addresses are candidates too: what worked yesterday may work today.
    const HostsLines current = CurrentBlock(services.hosts.hosts);
    ProvenList proven =
        ProveList(services.proof, cleaned, current, ProofPolicy{}, stop, progress);
    report.proof = std::move(proven.summary);
    report.changes = Changes(proven.names);
    return std::move(proven.list);
  } catch (const Failure& failure) {
    if (failure.number() == kCancelled || stop.StopRequested()) throw;
    report.proof.reset();
    report.proof_failure_number = failure.number();
  } catch (const std::exception&) {
    if (stop.StopRequested()) throw Failure(kCancelled, "The update was cancelled.");
    // Numbered as the failure report numbers such faults, so that the tip never says 0.
    report.proof.reset();
    report.proof_failure_number = CurrentFailure().number();
  }
  return cleaned.text();
}

void Write(const HostsServices& services, UpdateView& view, const StopToken& stop,
           const Text& list) {
  view.ShowStep(UpdateStep::kWrite, {});
  const bool written = !stop.StopRequested() && view.RunToEnd([&] {
    // Every change of the hosts file first keeps what it replaces in the backup.
    BackedUpHostsFile hosts(services.hosts, services.backup);
    RetryOnceIfChanged([&] { MergeIntoHostsFile(hosts, services.encoder, view, list); });
    FlushDnsCache(services.launcher);
  });
  if (!written) {
    throw Failure(kCancelled, "The update was cancelled before the hosts file was written.");
  }
}

// The update's steps in their order. The proxy settings are asked once the download has
// ended, unless `through_proxy` already holds their answer. A re-proof that runs it passes its
// `refresh` decision, which the outcome then carries as the re-proof's.
void RunUpdate(const CommandServices& services, UpdateView& view, StopToken stop,
               std::optional<bool> through_proxy = std::nullopt,
               std::optional<RefreshDecision> refresh = std::nullopt) {
  const Text downloaded = Download(services.download, view, stop);
  std::optional<ProxyQuestion> proxy;
  if (!through_proxy) proxy.emplace(services.proxy, services.proof.work);
  // A step added to the update is one more line here, with its UpdateStep for the view to show.
  const CleanedList cleaned = Clean(view, downloaded);
  CommandOutcome outcome{HostsCommand::kUpdate, cleaned.left_out};
  const Text proven = Prove(services, view, stop, cleaned.list, outcome);
  Write(services.hosts, view, stop, proven);
  outcome.through_proxy =
      through_proxy ? *through_proxy : proxy->ThroughProxy(services.proof.clock, stop);
  if (refresh) {
    outcome.command = HostsCommand::kRefresh;
    outcome.refresh = std::move(refresh);
  }
  view.ShowOutcome(outcome);
}

}  // namespace

void UpdateHosts(const CommandServices& services, UpdateView& view, StopToken stop) {
  RunUpdate(services, view, std::move(stop));
}

void CheckHostsFile(const CommandServices& services, UpdateView& view, const StopToken& stop) {
  const ProxyQuestion proxy(services.proxy, services.proof.work);
  const ProbeProgress progress = ShowProofStep(view);
  const HostsLines block = CurrentBlock(services.hosts.hosts);
  // The file's addresses are the incumbents; DNS's answers are their challengers.
  const std::vector<NameResult> results =
      ProbeNames(services.proof, block, {}, ProofPolicy{}, stop, progress);
  view.ShowCheck(CheckRows(results), proxy.ThroughProxy(services.proof.clock, stop));
}

namespace {

// Probes the block's pins and decides; the results come back through `results` for the outcome.
RefreshDecision ReProve(const CommandServices& services, UpdateView& view, const StopToken& stop,
                        const HostsLines& block, std::vector<NameResult>& results) {
  if (block.empty()) return {RefreshVerdict::kWithoutBlock};
  const ProbeProgress progress = ShowProofStep(view);
  try {
    // The block is the list: its addresses are the incumbents, DNS's answers for the page names,
    // which alone decide, their challengers.
    ProofPolicy policy;
    policy.dns_for_page_names_only = true;
    results = ProbeNames(services.proof, block, {}, policy, stop, progress);
  } catch (const Failure& failure) {
    if (failure.number() == kCancelled || stop.StopRequested()) throw;
    return {RefreshVerdict::kProofFailed, {}, failure.number()};
  } catch (const std::exception&) {
    if (stop.StopRequested()) throw Failure(kCancelled, "The re-proof was cancelled.");
    return {RefreshVerdict::kProofFailed, {}, CurrentFailure().number()};
  }
  return DecideRefresh(results);
}

}  // namespace

void RefreshHosts(const CommandServices& services, UpdateView& view, StopToken stop) {
  // Asked beside the probes, which leave the proxy settings alone.
  const ProxyQuestion proxy(services.proxy, services.proof.work);
  std::vector<NameResult> results;
  const RefreshDecision decision =
      ReProve(services, view, stop, CurrentBlock(services.hosts.hosts), results);
  // Answered before any download begins, so that the two never ask at once.
  const bool through_proxy = proxy.ThroughProxy(services.proof.clock, stop);
  if (!decision.unchanged()) {
    RunUpdate(services, view, std::move(stop), through_proxy, decision);
    return;
  }
  CommandOutcome outcome{HostsCommand::kRefresh};
  outcome.proof = Summarize(results);
  outcome.refresh = decision;
  outcome.through_proxy = through_proxy;
  view.ShowOutcome(outcome);
}

}  // namespace hostwick
