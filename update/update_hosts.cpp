#include "update/update_hosts.h"

#include <exception>
#include <string>
#include <utility>

#include "download/download_hosts_list.h"
#include "hosts/backed_up_hosts_file.h"
#include "hosts/constants.h"
#include "hosts/hosts_block.h"
#include "hosts/hosts_file.h"
#include "hosts/hosts_text.h"
#include "hosts/list_grammar.h"
#include "platform/failure.h"
#include "proof/prove_list.h"
#include "update/flush_dns.h"
#include "update/hosts_commands.h"

namespace hostwick {
namespace {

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

// The hosts file's current block, without creating the file where there is none.
Text CurrentBlock(HostsFileStore& hosts) {
  return CurrentBlockText(hosts.ReadExisting().value_or(Bytes()));
}

// Pins each name of `cleaned` to its fastest verified address. The proof only ever improves
// what is written: when it fails for any reason but a cancel, the list goes on as it is and the
// outcome says why.
Text Prove(const CommandServices& services, UpdateView& view, const StopToken& stop,
           const Text& cleaned, CommandOutcome& report) {
  const ProbeProgress progress = ShowProofStep(view);
  try {
    // The current block's addresses are candidates too: what worked yesterday may work today.
    const Text current = CurrentBlock(services.hosts.hosts);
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
  return cleaned;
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

}  // namespace

void UpdateHosts(const CommandServices& services, UpdateView& view, StopToken stop) {
  const Text downloaded = Download(services.download, view, stop);
  // A step added to the update is one more line here, with its UpdateStep for the view to show.
  const CleanedList cleaned = Clean(view, downloaded);
  CommandOutcome outcome{HostsCommand::kUpdate, cleaned.left_out};
  const Text proven = Prove(services, view, stop, cleaned.list, outcome);
  Write(services.hosts, view, stop, proven);
  view.ShowOutcome(outcome);
}

void CheckHostsFile(const CommandServices& services, UpdateView& view, const StopToken& stop) {
  const ProbeProgress progress = ShowProofStep(view);
  const Text block = CurrentBlock(services.hosts.hosts);
  // The file's addresses are the incumbents; DNS's answers are their challengers.
  const std::vector<NameResult> results =
      ProbeNames(services.proof, block, {}, ProofPolicy{}, stop, progress);
  view.ShowCheck(CheckRows(results));
}

}  // namespace hostwick
