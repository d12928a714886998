// Whole stylor-cli runs over a few hundred settings, every job, mode, head, feed mode, append
// chain and refusal, compared byte for byte with the outputs kept in expected/. Any change to
// a program file shows here. Each program written is then read back, its statistics and its
// SVG picture compared with the ones kept in readback/. After a deliberate change of output,
// rerun with STYLOR_GOLDEN_UPDATE=1 and read the diff of expected/ and readback/ before
// committing it.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ui/cli/command_line.h"

namespace stylor {
namespace {

namespace fs = std::filesystem;

const fs::path kGoldenDir = STYLOR_GOLDEN_DIR;
const fs::path kFontDir = fs::path(STYLOR_SOURCE_DIR) / "fonts";

struct Seed {
  std::string name;
  std::string bytes;
};

struct GoldenCase {
  std::string name;
  std::vector<Seed> seeds;
  std::vector<std::string> args;
};

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string Unescape(const std::string& text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      plain += text[i + 1] == 'n' ? '\n' : text[i + 1];
      ++i;
    } else {
      plain += text[i];
    }
  }
  return plain;
}

std::vector<GoldenCase> LoadCases() {
  std::ifstream in(kGoldenDir / "cases.txt");
  std::vector<GoldenCase> cases;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("case ", 0) == 0) {
      cases.push_back({line.substr(5), {}, {}});
    } else if (line.rfind("seed ", 0) == 0) {
      const std::size_t blank = line.find(' ', 5);
      cases.back().seeds.push_back({line.substr(5, blank - 5), Unescape(line.substr(blank + 1))});
    } else if (line != "end" && !line.empty() && line[0] != '#') {
      cases.back().args.push_back(Unescape(line));
    }
  }
  return cases;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

void AppendPart(std::string& out, const std::string& title, const std::string& bytes) {
  out += title + " " + std::to_string(bytes.size()) + "\n" + bytes + "\n";
}

// A fresh folder with the start-up font and the case's seed files.
fs::path MakeWorkFolder(const GoldenCase& golden) {
  std::string pattern = (fs::temp_directory_path() / "stylor-golden-XXXXXX").string();
  const fs::path work = mkdtemp(pattern.data());
  fs::copy_file(kFontDir / "BasicFont.fnt", work / "BasicFont.fnt");
  for (const Seed& seed : golden.seeds) std::ofstream(work / seed.name, std::ios::binary) << seed.bytes;
  return work;
}

// The case's arguments as given to stylor-cli in the folder `work`.
std::vector<std::string> ArgsIn(const std::vector<std::string>& caseArgs, const fs::path& work) {
  std::vector<std::string> args = {"--dir", work.string()};
  for (std::string arg : caseArgs) {
    if (arg.rfind("@", 0) == 0) arg = work.string() + arg.substr(1);
    ReplaceAll(arg, "$FONTS", kFontDir.string());
    args.push_back(arg);
  }
  return args;
}

// A stylor-cli run: its exit status, then both streams.
std::string Run(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = RunCommandLine(args, out, err);
  std::string result = "status " + std::to_string(status) + "\n";
  AppendPart(result, "stdout", out.str());
  AppendPart(result, "stderr", err.str());
  return result;
}

// Every file of the folder but the start-up font, in order.
std::vector<fs::path> FilesOf(const fs::path& work) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(work)) {
    if (entry.is_regular_file() && entry.path().filename() != "BasicFont.fnt") {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Runs one case in a fresh folder and returns everything it produced: exit status, both
// streams, and every file of the folder but the start-up font, by name.
std::string RunCase(const GoldenCase& golden) {
  const fs::path work = MakeWorkFolder(golden);
  std::string result = Run(ArgsIn(golden.args, work));
  for (const fs::path& file : FilesOf(work)) {
    AppendPart(result, "file " + fs::relative(file, work).string(), ReadBytes(file));
  }
  fs::remove_all(work);
  // Messages and machine files name the folder of the run, which differs every time.
  ReplaceAll(result, work.string(), "@");
  return result;
}

// FNV-1a, 64 bits: a picture is kept as its size and this hash rather than whole.
std::string HashOf(const std::string& bytes) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// The arguments before the job's word (text, arc, ellipse, sequence): the settings a program
// of the case is read back with. Empty for a case that writes no program.
std::optional<std::vector<std::string>> SettingsArgsOf(const GoldenCase& golden) {
  for (std::size_t k = 0; k < golden.args.size(); ++k) {
    const std::string& arg = golden.args[k];
    if (arg == "text" || arg == "arc" || arg == "ellipse" || arg == "sequence") {
      return std::vector<std::string>(golden.args.begin(), golden.args.begin() + k);
    }
  }
  return std::nullopt;
}

// Runs one case, then reads back each program it wrote with the case's settings: the output of
// `stats` whole, and of `preview` the SVG's size and hash.
std::string ReadBackCase(const GoldenCase& golden) {
  const std::optional<std::vector<std::string>> settings = SettingsArgsOf(golden);
  if (!settings) return {};
  const fs::path work = MakeWorkFolder(golden);
  Run(ArgsIn(golden.args, work));
  std::string result;
  const fs::path picture = fs::temp_directory_path() / (work.filename().string() + ".svg");
  for (const fs::path& file : FilesOf(work)) {
    if (file.extension() == ".mch") continue;
    const std::string name = fs::relative(file, work).string();
    std::vector<std::string> args = ArgsIn(*settings, work);
    args.insert(args.end(), {"stats", file.string()});
    result += "stats " + name + "\n" + Run(args);
    args = ArgsIn(*settings, work);
    args.insert(args.end(), {"preview", file.string(), picture.string()});
    result += "preview " + name + "\n" + Run(args);
    if (fs::exists(picture)) {
      const std::string svg = ReadBytes(picture);
      result += "svg " + std::to_string(svg.size()) + " " + HashOf(svg) + "\n";
      fs::remove(picture);
    }
  }
  fs::remove_all(work);
  ReplaceAll(result, picture.string(), "@.svg");
  ReplaceAll(result, work.string(), "@");
  return result;
}

// The first line where two outputs part, for a message that can be read.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  std::istringstream a(expected), b(actual);
  std::string lineA, lineB;
  for (int number = 1;; ++number) {
    const bool moreA = static_cast<bool>(std::getline(a, lineA));
    const bool moreB = static_cast<bool>(std::getline(b, lineB));
    if (!moreA && !moreB) return "same lines";
    if (!moreA || !moreB || lineA != lineB) {
      return "line " + std::to_string(number) + ": expected '" + (moreA ? lineA : "<end>") +
             "', got '" + (moreB ? lineB : "<end>") + "'";
    }
  }
}

// Compares what `run` makes of each case with the file kept in `folder`, or keeps it anew.
template <typename RunOne>
void CompareEveryCase(const std::string& folder, RunOne&& run) {
  const std::vector<GoldenCase> cases = LoadCases();
  ASSERT_GT(cases.size(), 300u);
  const bool update = std::getenv("STYLOR_GOLDEN_UPDATE") != nullptr;
  for (const GoldenCase& golden : cases) {
    SCOPED_TRACE(golden.name);
    const std::string actual = run(golden);
    if (actual.empty()) continue;
    const fs::path kept = kGoldenDir / folder / (golden.name + ".out");
    if (update) {
      fs::create_directories(kept.parent_path());
      std::ofstream(kept, std::ios::binary) << actual;
      continue;
    }
    ASSERT_TRUE(fs::exists(kept)) << kept;
    const std::string expected = ReadBytes(kept);
    EXPECT_TRUE(expected == actual) << FirstDifference(expected, actual);
  }
}

TEST(GoldenPrograms, EveryCaseWritesTheKeptBytes) { CompareEveryCase("expected", RunCase); }

TEST(GoldenPrograms, EveryProgramReadsBackToTheKeptStatisticsAndPicture) {
  CompareEveryCase("readback", ReadBackCase);
}

}  // namespace
}  // namespace stylor
