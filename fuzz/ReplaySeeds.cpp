// Replays inputs through a fuzz target's entry point without libFuzzer, so the
// seeds run as an ordinary test in every build (and under the sanitizers in
// that build): a crash, a sanitizer report or an abort from the target's own
// checks fails the run.
//   <target>_replay FOLDER|FILE...
// Like libFuzzer, it starts with the empty input. A folder without files is an
// error, so seeds that moved away are noticed rather than skipped.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

namespace {

bool Collect(const fs::path& arg, std::vector<fs::path>& inputs) {
  if (fs::is_regular_file(arg)) {
    inputs.push_back(arg);
    return true;
  }
  if (!fs::is_directory(arg)) {
    std::fprintf(stderr, "%s: no such file or folder\n", arg.c_str());
    return false;
  }
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(arg)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  if (files.empty()) {
    std::fprintf(stderr, "%s: no inputs\n", arg.c_str());
    return false;
  }
  std::sort(files.begin(), files.end());
  inputs.insert(inputs.end(), files.begin(), files.end());
  return true;
}

// A buffer of exactly the input's size, so reading past its end is caught.
void Run(const std::string& bytes) {
  auto data = std::make_unique<uint8_t[]>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), data.get());
  LLVMFuzzerTestOneInput(data.get(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER|FILE...\n", argv[0]);
    return 2;
  }
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    if (!Collect(argv[i], inputs)) return 1;
  }
  Run({});
  for (const fs::path& input : inputs) {
    std::ifstream in(input, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
      std::fprintf(stderr, "%s: cannot read\n", input.c_str());
      return 1;
    }
    std::printf("%s (%zu bytes)\n", input.filename().c_str(), bytes.size());
    std::fflush(stdout);
    Run(bytes);
  }
  std::printf("%zu inputs replayed\n", inputs.size());
  return 0;
}
