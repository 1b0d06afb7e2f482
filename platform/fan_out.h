#pragma once

// Work split into pieces that run at once on threads of a BackgroundWork, their results
// gathered into numbered slots that one owner waits on. The shared state, the notify and the
// wait are written here once; the probes, the DNS exchanges and the download's requests use it.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/background_work.h"
#include "platform/clock.h"
#include "platform/stop.h"

namespace hostwick {

template <class Item>
class FanOut {
 public:
  // Fills slot `index` (one of the piece's own) with `item`; a slot filled twice keeps the first.
  using Report = std::function<void(std::size_t index, Item item)>;
  // A piece of the work: fills its slots through `report`, and ends soon after `stop`.
  using Piece = std::function<void(const StopToken& stop, const Report& report)>;

  FanOut(Clock& clock, BackgroundWork& work) : clock_(clock), work_(work) {}
  FanOut(const FanOut&) = delete;
  FanOut& operator=(const FanOut&) = delete;

  // Asks every piece still running to stop; they are never waited for here (their owner, the
  // BackgroundWork, joins them), and what they report from then on lands nowhere that matters.
  ~FanOut() { Close(); }

  // Adds `count` empty slots and starts `piece` on a thread of the work to fill them: slot `i`
  // of the piece is slot `first + i` here, where `first` is what this returns. Throws Failure
  // when the system starts no thread; the slots then stay empty.
  std::size_t Start(std::size_t count, Piece piece) {
    std::size_t first = 0;
    {
      const std::lock_guard lock(shared_->signal->mutex);
      first = shared_->slots.size();
      shared_->slots.resize(first + count);
    }
    const std::shared_ptr<Shared> shared = shared_;
    try {
      StartPiece(shared, first, count, std::move(piece));
    } catch (...) {
      // Slots no piece will fill would hold every wait up to its deadline.
      const std::lock_guard lock(shared_->signal->mutex);
      shared_->slots.resize(first);
      throw;
    }
    return first;
  }

  // Waits until every slot is filled, `clock` reaches `deadline` or `stop` is requested, and
  // says which (a stop wins, as WaitForWork says).
  WaitEnd Wait(Clock::Ticks deadline, const StopToken& stop) {
    return WaitUntil(deadline, stop, [&](const std::vector<std::optional<Item>>&) {
      return shared_->filled == shared_->slots.size();
    });
  }

  // The same, ready when `ready(slots)` holds: called with the slots as they stand, under the
  // lock the pieces report under, each time one reports.
  template <class Ready>
  WaitEnd WaitUntil(Clock::Ticks deadline, const StopToken& stop, Ready ready) {
    std::unique_lock lock(shared_->signal->mutex);
    return WaitForWork(clock_, lock, shared_->signal, deadline, stop,
                       [&] { return ready(std::as_const(shared_->slots)); });
  }

  // The slots as they stand: empty where no result has come yet.
  std::vector<std::optional<Item>> Slots() const {
    const std::lock_guard lock(shared_->signal->mutex);
    return shared_->slots;
  }

  // Asks every piece to stop; the slots keep what they hold.
  void Close() { shared_->stop.RequestStop(); }

 private:
  // Passes one stop on to another.
  struct Relay final : StopWaker {
    explicit Relay(StopSource to) : target(std::move(to)) {}
    void Wake() override { target.RequestStop(); }
    StopSource target;
  };

  // Owned jointly by the owner and each piece, so that a piece given up on still has somewhere
  // harmless to put its results.
  struct Shared {
    std::shared_ptr<WorkSignal> signal = std::make_shared<WorkSignal>();
    std::vector<std::optional<Item>> slots;
    std::size_t filled = 0;
    StopSource stop;
  };

  // Runs `piece` on a thread of the work, its reports landing in slots `first` onwards.
  void StartPiece(const std::shared_ptr<Shared>& shared, std::size_t first, std::size_t count,
                  Piece piece) {
    work_.Start([shared, first, count, piece = std::move(piece)](const StopToken& owner_stop) {
      // The owner of the threads ending stops the piece too.
      const StopListener relay(owner_stop, std::make_shared<Relay>(shared->stop));
      if (owner_stop.StopRequested()) shared->stop.RequestStop();
      const Report report = [&shared, first, count](std::size_t index, Item item) {
        if (index >= count) return;
        {
          const std::lock_guard lock(shared->signal->mutex);
          std::optional<Item>& slot = shared->slots[first + index];
          if (slot) return;
          slot = std::move(item);
          ++shared->filled;
        }
        shared->signal->changed.notify_all();
      };
      piece(shared->stop.Token(), report);
    });
  }

  Clock& clock_;
  BackgroundWork& work_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace hostwick
