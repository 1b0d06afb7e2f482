// The image's load configuration. Its one setting that matters here, DependentLoadFlags, makes
// Windows (10 version 1607 and later) look for the DLLs that the program imports, and that the
// loader resolves before wWinMain runs, in the system folder only, never beside the program.
//
// The linker points the load-configuration directory at _load_config_used; binutils before 2.42
// does not, so cmake/set_load_config_directory.cpp does it after the link. Both find the
// structure in a section of its own, named below.

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace hostwick {

// IMAGE_LOAD_CONFIG_DIRECTORY64 up to its security cookie, with fields named as in the PE
// format; the SDKs disagree on the name of DependentLoadFlags.
struct LoadConfigHead {
  std::uint32_t size;
  std::uint32_t time_date_stamp;
  std::uint16_t major_version;
  std::uint16_t minor_version;
  std::uint32_t global_flags_clear;
  std::uint32_t global_flags_set;
  std::uint32_t critical_section_default_timeout;
  std::uint64_t decommit_free_block_threshold;
  std::uint64_t decommit_total_free_threshold;
  std::uint64_t lock_prefix_table;
  std::uint64_t maximum_allocation_size;
  std::uint64_t virtual_memory_threshold;
  std::uint64_t process_affinity_mask;
  std::uint32_t process_heap_flags;
  std::uint16_t csd_version;
  std::uint16_t dependent_load_flags;
  std::uint64_t edit_list;
  std::uint64_t security_cookie;
};
static_assert(offsetof(LoadConfigHead, dependent_load_flags) == 0x4E);

// The whole structure as this SDK knows it; the fields after the head stay zero (no control flow
// guard, no SEH table, no cookie of the loader's).
struct LoadConfig {
  LoadConfigHead head;
  unsigned char rest[sizeof(IMAGE_LOAD_CONFIG_DIRECTORY64) - sizeof(LoadConfigHead)];
};

constexpr LoadConfig MakeLoadConfig() {
  LoadConfig config{};
  config.head.size = sizeof(LoadConfig);
  config.head.dependent_load_flags = LOAD_LIBRARY_SEARCH_SYSTEM32;
  return config;
}

}  // namespace hostwick

// Kept by the linker although nothing refers to it: app/window.cmake passes --undefined.
extern "C" __attribute__((section(".lcfg"), used)) constinit const hostwick::LoadConfig
    _load_config_used = hostwick::MakeLoadConfig();
