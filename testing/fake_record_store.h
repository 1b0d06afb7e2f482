#pragma once

// A record store in memory, which can be told to fail.

#include <optional>

#include "platform/failure.h"
#include "platform/record_store.h"

namespace hostwick::testing {

class FakeRecordStore final : public RecordStore {
 public:
  std::optional<Text> Read() override {
    if (read_fails) throw Failure(5, "The fake record cannot be read.");
    return text;
  }
  void Write(const Text& written) override {
    if (write_fails) throw Failure(5, "The fake record cannot be written.");
    text = written;
  }

  std::optional<Text> text;  // what the store holds; nullopt: nothing written yet
  bool read_fails = false;
  bool write_fails = false;
};

}  // namespace hostwick::testing
