// set_load_config_directory EXE SECTION
//
// Points the load-configuration directory of the 64-bit PE image EXE at the structure that fills
// the start of its section SECTION, with the size the structure gives in its first four bytes.
// Linkers that write the directory themselves (MSVC; GNU ld from 2.42) leave nothing to do: an
// image whose directory already points there is left as it is; one that points elsewhere is an
// error. Runs on the build machine after the link, so it is portable C++ with no Windows headers.
//
// Exit code: 0 done, 1 the image is not as expected, 2 usage.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kPe32PlusMagic = 0x20B;
constexpr unsigned kLoadConfigDirectory = 10;

std::uint32_t Read32(const std::vector<unsigned char>& image, size_t at) {
  if (at + 4 > image.size()) throw std::string("the image is cut short");
  return image[at] | image[at + 1] << 8 | image[at + 2] << 16 |
         static_cast<std::uint32_t>(image[at + 3]) << 24;
}

std::uint16_t Read16(const std::vector<unsigned char>& image, size_t at) {
  if (at + 2 > image.size()) throw std::string("the image is cut short");
  return static_cast<std::uint16_t>(image[at] | image[at + 1] << 8);
}

void Write32(std::vector<unsigned char>& image, size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) image[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// Returns true when the image was changed.
bool SetDirectory(std::vector<unsigned char>& image, const std::string& section_name) {
  const std::uint32_t pe = Read32(image, 0x3C);
  if (Read32(image, pe) != 0x00004550) throw std::string("no PE signature");
  const size_t file_header = pe + 4;
  const std::uint16_t sections = Read16(image, file_header + 2);
  const std::uint16_t optional_size = Read16(image, file_header + 16);
  const size_t optional = file_header + 20;
  if (Read16(image, optional) != kPe32PlusMagic) throw std::string("not a 64-bit image");
  if (Read32(image, optional + 108) <= kLoadConfigDirectory) {
    throw std::string("the image has no load-configuration directory entry");
  }
  const size_t directory = optional + 112 + 8 * kLoadConfigDirectory;

  size_t header = optional + optional_size;
  for (unsigned i = 0; i < sections; ++i, header += 40) {
    if (header + 40 > image.size()) throw std::string("the section table is cut short");
    char name[9] = {};
    std::memcpy(name, &image[header], 8);
    if (section_name != name) continue;
    const std::uint32_t address = Read32(image, header + 12);
    const std::uint32_t raw = Read32(image, header + 20);
    const std::uint32_t size = Read32(image, raw);
    if (size < 0x50 || size > Read32(image, header + 16)) {
      throw std::string("the structure in ") + name + " gives no plausible size";
    }
    const std::uint32_t old_address = Read32(image, directory);
    const std::uint32_t old_size = Read32(image, directory + 4);
    if (old_address == address && old_size == size) return false;
    if (old_address != 0) throw std::string("the directory already points elsewhere");
    Write32(image, directory, address);
    Write32(image, directory + 4, size);
    return true;
  }
  throw std::string("no section ") + section_name;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: set_load_config_directory EXE SECTION\n", stderr);
    return 2;
  }
  std::vector<unsigned char> image;
  {
    std::ifstream in(argv[1], std::ios::binary);
    image.assign(std::istreambuf_iterator<char>(in), {});
    if (!in && !in.eof()) image.clear();
  }
  try {
    if (image.empty()) throw std::string("cannot read the file");
    if (!SetDirectory(image, argv[2])) return 0;
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
    if (!out.flush()) throw std::string("cannot write the file");
  } catch (const std::string& problem) {
    std::fprintf(stderr, "set_load_config_directory: %s: %s\n", argv[1], problem.c_str());
    return 1;
  }
  return 0;
}
