#pragma once

#include <functional>
#include <span>

#include "platform/text.h"
#include "proof/probe_report.h"

namespace hostwick {

struct CommandOutcome;  // update/hosts_commands.h

// The update's steps that take long enough to be shown while they run, in their order.
enum class UpdateStep {
  kDownload,  // asking the list's addresses; the detail is the host being asked
  kClean,     // the list cleaned by the grammar
  kProve,     // probing the list's addresses and their candidates; the detail is how many, in
              // decimal, once that is known
  kWrite,     // the merge into the hosts file, with its backup, and the DNS flush
};

// The side of an update that shows it: the step it is at, the block it wrote and how the
// command ended. The update hands the list on as data and never reads any of this back; the
// working copy is set once, after the write, so that after a failure the view keeps what it
// showed before.
class UpdateView {
 public:
  virtual ~UpdateView() = default;

  // Tells that the update has come to `step`; called again with each detail the step has.
  virtual void ShowStep(UpdateStep step, const Text& detail) = 0;

  // Replaces the working copy with `text`, the list as the update wrote it into the hosts
  // file's block: called once per update, after the write.
  virtual void SetWorkingCopy(const Text& text) = 0;

  // Tells that a command has ended well, and what it did; the view says it in its own words.
  virtual void ShowOutcome(const CommandOutcome& outcome) = 0;

  // Shows the table of a check of the hosts file's block, one row per name and address (none
  // when the file has no block), and whether the system's proxy settings send GitHub's pages
  // through a proxy.
  virtual void ShowCheck(std::span<const CheckRow> rows, bool through_proxy) = 0;

  // Runs `write`, a step that changes the hosts file and must not be cut off, unless whoever
  // asked for the update has given it up; returns whether it ran. A view that hands its writes
  // to another thread holds that thread's giving up back until `write` has ended.
  virtual bool RunToEnd(const std::function<void()>& write) {
    write();
    return true;
  }
};

}  // namespace hostwick
