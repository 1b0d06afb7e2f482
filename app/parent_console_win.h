#pragma once

#include <windows.h>

#include "app/command_line.h"
#include "platform/text.h"

namespace hostwick {

// Where a run without a window prints its lines: the standard output when the parent redirected
// it to a file or pipe, else the console of the process that started this one. A program
// started from neither prints nothing.
class ParentConsole final : public LineWriter {
 public:
  // Attaches to the parent's console, if it has one.
  ParentConsole();
  ~ParentConsole() override;
  ParentConsole(const ParentConsole&) = delete;
  ParentConsole& operator=(const ParentConsole&) = delete;

  // Whether there is anywhere to print to.
  bool available() const { return redirected_ != nullptr || console_ != INVALID_HANDLE_VALUE; }

  // Writes `line` and CR LF: as Unicode to the console, or in the console's code page (the ANSI
  // code page without a console) to a redirected output.
  void WriteLine(const Text& line) noexcept override;

 private:
  HANDLE redirected_ = nullptr;  // not owned: the process's standard output
  HANDLE console_ = INVALID_HANDLE_VALUE;  // owned: CONOUT$ of the attached console
  bool attached_ = false;
};

}  // namespace hostwick
