// The picture loader and writer: run-length edge cases, the palette, error
// stops, files that are malformed on purpose, pictures written by an
// independent encoder (Pillow), and our own pictures read back by it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file_faults.h"
#include "platform/headless/headless.h"
#include "scratch_files.h"
#include "video/pcx.h"

namespace escadrille {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using scratch::OpenDescriptors;
using scratch::ReadFile;
using scratch::WriteFile;

constexpr std::size_t kPixels = 64000;
constexpr int kNoStop = -1;
constexpr std::uint8_t kUnwritten = 0xEE;  // destination bytes before a load
constexpr std::uint8_t kCanary = 0xA5;     // the BackgroundBuffer's row 200

// A run-length stream and the pixels it should give, built side by side.
struct Stream {
  Bytes bytes;
  Bytes pixels;

  // count pixels of value, as runs of at most 63 behind count bytes.
  Stream& Run(std::size_t count, std::uint8_t value) {
    while (count > 0) {
      const std::size_t run = std::min<std::size_t>(count, 63);
      bytes.push_back(static_cast<std::uint8_t>(192 + run));
      bytes.push_back(value);
      pixels.insert(pixels.end(), run, value);
      count -= run;
    }
    return *this;
  }
  // count pixels of a value below 192, one byte each.
  Stream& Singles(std::size_t count, std::uint8_t value) {
    bytes.insert(bytes.end(), count, value);
    pixels.insert(pixels.end(), count, value);
    return *this;
  }
  // Bytes as given, expected to give count pixels of value.
  Stream& Raw(Bytes raw, std::size_t count = 0, std::uint8_t value = 0) {
    bytes.insert(bytes.end(), raw.begin(), raw.end());
    pixels.insert(pixels.end(), count, value);
    return *this;
  }
  Stream& Repeat(std::size_t times, const Bytes& raw) {
    for (std::size_t i = 0; i < times; ++i) bytes.insert(bytes.end(), raw.begin(), raw.end());
    return *this;
  }
  // Up to the last pixel; the picture's remaining pixels with value.
  Stream& FillWith(std::uint8_t value) { return Run(kPixels - pixels.size(), value); }

  // The picture as the loader should leave it: cut at the last pixel,
  // and 0 where the stream gives no more.
  Bytes Picture() const {
    Bytes picture = pixels;
    picture.resize(kPixels, 0);
    return picture;
  }
};

Bytes TestPalette(std::uint8_t seed) {
  Bytes palette(kPaletteBytes);
  for (std::size_t i = 0; i < palette.size(); ++i) {
    palette[i] = static_cast<std::uint8_t>(i * 7 + seed);
  }
  return palette;
}

// header, pixel data, the byte 12, palette: a whole file as the game's tools write it.
Bytes PcxFile(const Bytes& stream, const Bytes& palette, const Bytes& header = Bytes(128, 0)) {
  Bytes file = header;
  file.insert(file.end(), stream.begin(), stream.end());
  file.push_back(12);
  file.insert(file.end(), palette.begin(), palette.end());
  return file;
}

Bytes Span(const std::uint8_t* bytes, std::size_t count) { return Bytes(bytes, bytes + count); }

// Bytes this process has read through read() and its kin, or -1 when the
// system does not count them.
long long BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

struct Outcome {
  int exitCode = kNoStop;
  std::string report;  // what went to standard error
};

Outcome Attempt(const std::function<void()>& load) {
  Outcome outcome;
  testing::internal::CaptureStderr();
  try {
    load();
  } catch (const ProgramEnd& end) {
    outcome.exitCode = end.exitCode;
  }
  outcome.report = testing::internal::GetCapturedStderr();
  return outcome;
}

// A destination the size of the BackgroundBuffer, allocated exactly so that
// AddressSanitizer sees any write past it, with row 200 as a canary.
struct Background {
  std::unique_ptr<std::uint8_t[]> bytes{new std::uint8_t[kBackgroundBytes]};
  explicit Background(std::uint8_t fill = kUnwritten) {
    std::fill_n(bytes.get(), kPixels, fill);
    std::fill_n(bytes.get() + kPixels, kBackgroundBytes - kPixels, kCanary);
  }
  Bytes Picture() const { return Span(bytes.get(), kPixels); }
  bool RowTwoHundredKept() const {
    return std::all_of(bytes.get() + kPixels, bytes.get() + kBackgroundBytes,
                       [](std::uint8_t b) { return b == kCanary; });
  }
};

// A destination of exactly 64000 bytes, like the Screen and the other buffers.
struct Picture {
  std::unique_ptr<std::uint8_t[]> bytes{new std::uint8_t[kPixels]};
  explicit Picture(std::uint8_t fill = kUnwritten) { std::fill_n(bytes.get(), kPixels, fill); }
  Bytes Contents() const { return Span(bytes.get(), kPixels); }
};

// Every case runs in a fresh directory of its own, on a fresh machine.
class PcxTest : public testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    char pattern[] = "/tmp/escadrille-pcx-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    directory_ = pattern;
    previous_ = fs::current_path();
    fs::current_path(directory_);
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(directory_);
  }

 private:
  fs::path directory_;
  fs::path previous_;
};

// ---- Run-length decoding ------------------------------------------------------

struct DecodeCase {
  const char* what;
  Stream stream;
};

std::vector<DecodeCase> DecodeCases() {
  std::vector<DecodeCase> cases;
  cases.push_back({"count 192 gives no pixel, its value byte is still used up",
                   Stream().Raw({192, 200}).Raw({5}, 1, 5).FillWith(1)});
  cases.push_back(
      {"count 255 gives 63 pixels", Stream().Raw({255, 9}, 63, 9).Raw({4}, 1, 4).FillWith(1)});
  cases.push_back({"a run starting at pixel 318 goes on into the next row",
                   Stream().Singles(318, 1).Raw({197, 8}, 5, 8).Raw({2}, 1, 2).FillWith(3)});
  cases.push_back({"values 190 and 191 are single pixels",
                   Stream().Singles(1, 191).Singles(1, 190).FillWith(191)});
  // The first block holds stream bytes 0..999 (file bytes 128..1127).
  cases.push_back({"a count byte as a block's last byte takes its value from the next block",
                   Stream().Singles(999, 3).Raw({196, 200}, 4, 200).Raw({7}, 1, 7).FillWith(1)});
  cases.push_back({"a value byte as the first byte of the third block",
                   Stream().Singles(1999, 3).Raw({255, 255}, 63, 255).FillWith(1)});
  cases.push_back({"a count byte as a block's next-to-last byte",
                   Stream().Singles(998, 3).Raw({196, 200}, 4, 200).FillWith(1)});
  cases.push_back({"a run of 63 starting at pixel 63990 writes only 10",
                   Stream().Run(63990, 2).Raw({255, 6}, 63, 6).Raw({255, 7}, 63, 7)});
  cases.push_back({"thousands of runs past the last pixel change nothing",
                   Stream().Run(kPixels, 9).Repeat(5000, {255, 7})});
  cases.push_back({"single pixels past the last pixel change nothing",
                   Stream().Singles(kPixels, 4).Singles(2000, 5)});
  // After one single pixel, each pair straddles the blocks' boundaries and the
  // value byte 200 would count as a count byte if it were taken for one.
  cases.push_back({"100,000 count bytes of 192 across 200 blocks",
                   Stream().Singles(1, 3).Repeat(100000, {192, 200}).FillWith(4)});
  return cases;
}

TEST_F(PcxTest, DecodesRunsAcrossRowsBlocksAndTheEnd) {
  const Bytes palette = TestPalette(1);
  for (const DecodeCase& decode : DecodeCases()) {
    SCOPED_TRACE(decode.what);
    WriteFile("case.pcx", PcxFile(decode.stream.bytes, palette));
    Background destination;
    const Outcome outcome = Attempt([&] { LoadPcx("case.pcx", destination.bytes.get()); });
    EXPECT_EQ(outcome.exitCode, kNoStop) << outcome.report;
    EXPECT_EQ(destination.Picture(), decode.stream.Picture());
    EXPECT_TRUE(destination.RowTwoHundredKept());
    EXPECT_EQ(Span(Palette, kPaletteBytes), palette);
  }
}

// ---- Palette ------------------------------------------------------------------

TEST_F(PcxTest, PaletteGoesToTheColourTableInSixBits) {
  Bytes palette = TestPalette(3);
  palette[0] = 255, palette[1] = 128, palette[2] = 3;
  palette[765] = 4, palette[766] = 7, palette[767] = 252;
  WriteFile("colours.pcx", PcxFile(Stream().FillWith(1).bytes, palette));

  Picture destination;
  LoadPcx("colours.pcx", destination.bytes.get());
  EXPECT_EQ(Span(Palette, kPaletteBytes), palette);
  const DacColour first = GetDacColour(0);
  EXPECT_EQ((Bytes{first.red, first.green, first.blue}), (Bytes{63, 32, 0}));
  const DacColour last = GetDacColour(255);
  EXPECT_EQ((Bytes{last.red, last.green, last.blue}), (Bytes{1, 1, 63}));
  for (int i = 0; i < 256; ++i) {
    const DacColour colour = GetDacColour(static_cast<std::uint8_t>(i));
    const auto entry = static_cast<std::size_t>(3 * i);
    ASSERT_EQ((Bytes{colour.red, colour.green, colour.blue}),
              (Bytes{static_cast<std::uint8_t>(palette[entry] >> 2),
                     static_cast<std::uint8_t>(palette[entry + 1] >> 2),
                     static_cast<std::uint8_t>(palette[entry + 2] >> 2)}))
        << "entry " << i;
  }
}

TEST_F(PcxTest, LoadPaletteTakesOnlyTheColours) {
  const Bytes palette = TestPalette(9);
  WriteFile("vq.pcx", PcxFile(Stream().FillWith(1).bytes, palette));
  std::fill_n(ScreenMemory(), kScreenBytes, kUnwritten);

  LoadPalette("vq.pcx");
  EXPECT_EQ(Span(Palette, kPaletteBytes), palette);
  const DacColour colour = GetDacColour(100);
  EXPECT_EQ(colour.green, palette[301] >> 2);
  EXPECT_EQ(Span(ScreenMemory(), kScreenBytes), Bytes(kScreenBytes, kUnwritten));

  // SetPalette alone sends whatever Palette holds now.
  Palette[300] = 200;
  SetPalette();
  EXPECT_EQ(GetDacColour(100).red, 50);
}

// ---- Error stops ----------------------------------------------------------------

struct ErrorCase {
  const char* what;
  std::function<void()> make;  // prepares the file system in the case's directory
  const char* name;
  int number;
};

std::vector<ErrorCase> ErrorCases() {
  const auto sized = [](std::size_t size) {
    return [size] {
      Bytes bytes = PcxFile(Stream().FillWith(1).bytes, TestPalette(2));
      bytes.resize(size);
      WriteFile("short.pcx", bytes);
    };
  };
  return {
      {"a missing file", [] {}, "vq.pcx", 2},
      {"a path through a regular file", [] { WriteFile("plain", Bytes(2000, 1)); }, "plain/vq.pcx",
       3},
      {"a directory in place of the picture", [] { fs::create_directory("vq.pcx"); }, "vq.pcx", 5},
      {"a device in place of the picture", [] {}, "/dev/null", 5},
      {"a FIFO in place of the picture", [] { ASSERT_EQ(::mkfifo("vq.pcx", 0644), 0); }, "vq.pcx",
       5},
      {"an empty file", sized(0), "short.pcx", 100},
      {"a file of 1 byte", sized(1), "short.pcx", 100},
      {"a file of 127 bytes", sized(127), "short.pcx", 100},
      {"exactly a header", sized(128), "short.pcx", 100},
      {"a header and one byte", sized(129), "short.pcx", 100},
      {"a file of 767 bytes", sized(767), "short.pcx", 100},
  };
}

// The machine as it stands before a load: every trace a load could leave.
struct Witness {
  Bytes palette;
  std::vector<DacColour> dac;
  std::size_t descriptors;
};

Witness TakeWitness() {
  Witness witness{Span(Palette, kPaletteBytes), {}, OpenDescriptors()};
  for (int i = 0; i < 256; ++i) witness.dac.push_back(GetDacColour(static_cast<std::uint8_t>(i)));
  return witness;
}

void ExpectUnchanged(const Witness& before) {
  const Witness after = TakeWitness();
  EXPECT_EQ(after.palette, before.palette) << "Palette changed";
  for (std::size_t i = 0; i < 256; ++i) {
    EXPECT_TRUE(after.dac[i].red == before.dac[i].red &&
                after.dac[i].green == before.dac[i].green &&
                after.dac[i].blue == before.dac[i].blue)
        << "colour " << i << " changed";
  }
  EXPECT_EQ(after.descriptors, before.descriptors) << "a file was left open";
}

TEST_F(PcxTest, FailuresStopWithTheirNumberBeforeAnythingChanges) {
  // A FIFO opened the wrong way would wait for a writer for ever: end the test instead.
  ::alarm(60);
  for (const ErrorCase& error : ErrorCases()) {
    SCOPED_TRACE(error.what);
    fs::remove_all("vq.pcx");
    error.make();
    for (const bool paletteOnly : {false, true}) {
      headless::Reset();
      std::fill_n(Palette, kPaletteBytes, 0x5A);
      for (int i = 0; i < 256; ++i) {
        SetDacColour(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i % 64), 1, 2);
      }
      Picture destination;
      const Witness before = TakeWitness();

      const Outcome outcome = Attempt([&] {
        if (paletteOnly) {
          LoadPalette(error.name);
        } else {
          LoadPcx(error.name, destination.bytes.get());
        }
      });

      const std::string location =
          std::string(paletteOnly ? "LoadPalette(" : "LoadPcx(") + error.name + ")";
      EXPECT_EQ(outcome.exitCode, error.number);
      EXPECT_EQ(outcome.report,
                "Runtime error " + std::to_string(error.number) + " at " + location + ".\n");
      ExpectUnchanged(before);
      EXPECT_EQ(destination.Contents(), Bytes(kPixels, kUnwritten)) << "pixels changed";
    }
  }
  ::alarm(0);
}

// Each file operation of a load failing in turn: the error stop, with the
// open's failure as access denied and any later one as a read error, and the
// file closed on the way out.
TEST_F(PcxTest, EachFailingFileOperationStopsAndClosesTheFile) {
  WriteFile("vq.pcx", PcxFile(Stream().FillWith(1).bytes, TestPalette(2)));
  for (const bool paletteOnly : {false, true}) {
    const auto load = [paletteOnly] {
      Picture destination;
      if (paletteOnly) {
        LoadPalette("vq.pcx");
      } else {
        LoadPcx("vq.pcx", destination.bytes.get());
      }
    };
    headless::Reset();
    load();
    const std::uint32_t operations = files::OperationCount();
    ASSERT_GE(operations, paletteOnly ? 5u : 7u);
    for (std::uint32_t failing = 1; failing <= operations; ++failing) {
      SCOPED_TRACE(testing::Message()
                   << (paletteOnly ? "palette, " : "picture, ") << "operation " << failing);
      headless::Reset();
      const std::size_t descriptors = OpenDescriptors();
      files::SetFault({files::Operation::kAny, failing, EIO, files::FaultKind::kFail});
      const Outcome outcome = Attempt(load);
      EXPECT_EQ(outcome.exitCode, failing == 1 ? 5 : 100) << outcome.report;
      EXPECT_EQ(OpenDescriptors(), descriptors);
    }
  }
}

TEST_F(PcxTest, UnreadableFileIsAccessDenied) {
  WriteFile("vq.pcx", PcxFile(Stream().FillWith(1).bytes, TestPalette(2)));
  ASSERT_EQ(::chmod("vq.pcx", 0), 0);
  if (::geteuid() == 0) {
    // Root reads any file whatever its permissions: the load runs in a child
    // that has become an ordinary user.
    ASSERT_EQ(::chmod(".", 0711), 0);
    constexpr uid_t kNobody = 65534;
    EXPECT_EXIT(
        {
          if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) std::_Exit(99);
          Picture destination;
          try {
            LoadPcx("vq.pcx", destination.bytes.get());
          } catch (const ProgramEnd& end) {
            std::_Exit(end.exitCode);
          }
          std::_Exit(0);
        },
        testing::ExitedWithCode(5), "^Runtime error 5 at LoadPcx\\(vq\\.pcx\\)\\.\n$");
    return;
  }
  Picture destination;
  const Witness before = TakeWitness();
  const Outcome outcome = Attempt([&] { LoadPcx("vq.pcx", destination.bytes.get()); });
  EXPECT_EQ(outcome.exitCode, 5);
  EXPECT_EQ(outcome.report, "Runtime error 5 at LoadPcx(vq.pcx).\n");
  ExpectUnchanged(before);
}

// ---- Malformed files that still load ---------------------------------------------

// Bytes from 128 to the end of the file, all below 192: each is one pixel.
Bytes PlainFile(std::size_t size) {
  Bytes file(size);
  for (std::size_t i = 0; i < size; ++i) file[i] = static_cast<std::uint8_t>((i * 7 + 3) % 192);
  return file;
}

struct OddFile {
  const char* what;
  Bytes file;
  Bytes pixels;  // what the file gives; the rest of the picture is 0
};

std::vector<OddFile> OddFiles() {
  std::vector<OddFile> cases;
  for (const std::size_t size : {768u, 769u, 800u, 895u, 896u, 1128u, 1129u}) {
    const Bytes file = PlainFile(size);
    cases.push_back({"palette overlapping the header or the pixel data", file,
                     Bytes(file.begin() + 128, file.end())});
  }
  {
    // The file's last byte is a count whose value byte never comes.
    Bytes palette = PlainFile(kPaletteBytes);
    palette.back() = 200;
    const Stream stream = Stream().Singles(100, 5);
    Bytes pixels = stream.pixels;
    pixels.push_back(12);
    pixels.insert(pixels.end(), palette.begin(), palette.end() - 1);
    cases.push_back(
        {"a count byte as the file's last byte", PcxFile(stream.bytes, palette), pixels});
  }
  {
    const Bytes palette = PlainFile(kPaletteBytes);
    const Stream stream = Stream().Run(1000, 8).Raw({201, 250}, 9, 250);
    Bytes pixels = stream.pixels;
    pixels.push_back(12);
    pixels.insert(pixels.end(), palette.begin(), palette.end());
    cases.push_back({"pixel data ending early", PcxFile(stream.bytes, palette), pixels});
  }
  {
    // A run at the very end of the file, its value byte being the last byte.
    Bytes file = PcxFile(Stream().Singles(10, 1).bytes, PlainFile(kPaletteBytes));
    file[file.size() - 2] = 255;
    Bytes pixels(10, 1);
    pixels.push_back(12);
    pixels.insert(pixels.end(), file.end() - 768, file.end() - 2);
    pixels.insert(pixels.end(), 63, file.back());
    cases.push_back({"a run ending the file", file, pixels});
  }
  return cases;
}

TEST_F(PcxTest, MalformedFilesGiveTheSamePictureOnEveryLoad) {
  for (const OddFile& odd : OddFiles()) {
    SCOPED_TRACE(testing::Message() << odd.what << ", " << odd.file.size() << " bytes");
    WriteFile("odd.pcx", odd.file);
    Bytes expected = odd.pixels;
    expected.resize(kPixels, 0);
    // Whatever the destination held before must not show through.
    for (const std::uint8_t before : {kUnwritten, std::uint8_t{0x11}}) {
      Background destination(before);
      const Outcome outcome = Attempt([&] { LoadPcx("odd.pcx", destination.bytes.get()); });
      ASSERT_EQ(outcome.exitCode, kNoStop) << outcome.report;
      EXPECT_EQ(destination.Picture(), expected);
      EXPECT_TRUE(destination.RowTwoHundredKept());
      EXPECT_EQ(Span(Palette, kPaletteBytes), Bytes(odd.file.end() - 768, odd.file.end()));
    }
  }
}

TEST_F(PcxTest, HeaderIsNeverRead) {
  const Stream stream = Stream().Singles(500, 17).Run(700, 220).FillWith(40);
  Bytes garbage(128);
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<std::uint8_t>(~i * 13);
  WriteFile("garbage.pcx", PcxFile(stream.bytes, TestPalette(4), garbage));

  Picture destination;
  LoadPcx("garbage.pcx", destination.bytes.get());
  EXPECT_EQ(destination.Contents(), stream.Picture());
  EXPECT_EQ(Span(Palette, kPaletteBytes), TestPalette(4));
}

TEST_F(PcxTest, TruncatedPictureLeavesNothingForTheNextLoad) {
  // The truncated file's last block is short and full of count bytes; the next
  // load must not see any of them.
  const Stream truncated = Stream().Singles(1500, 2).Repeat(300, {255, 9});
  const Stream good = Stream().Singles(1, 4).Singles(998, 6).FillWith(7);
  WriteFile("truncated.pcx", Bytes(truncated.bytes.begin(), truncated.bytes.end() - 1));
  WriteFile("good.pcx", PcxFile(good.bytes, TestPalette(5)));

  Picture destination;
  const Outcome first = Attempt([&] { LoadPcx("truncated.pcx", destination.bytes.get()); });
  ASSERT_EQ(first.exitCode, kNoStop) << first.report;
  LoadPcx("good.pcx", destination.bytes.get());
  EXPECT_EQ(destination.Contents(), good.Picture());
  EXPECT_EQ(Span(Palette, kPaletteBytes), TestPalette(5));
}

TEST_F(PcxTest, HugeFileIsReadOnlyAsFarAsThePictureGoes) {
  const Stream stream = Stream().FillWith(9);
  WriteFile("huge.pcx", PcxFile(stream.bytes, Bytes(kPaletteBytes, 0)));
  // A sparse 100 MB file: all the bytes after the picture read as 0.
  const off_t hugeSize = 100LL * 1024 * 1024;
  ASSERT_EQ(::truncate("huge.pcx", hugeSize), 0);
  const long long readBefore = BytesRead();
  if (readBefore < 0) GTEST_SKIP() << "this system does not count the bytes a process reads";

  Picture destination;
  LoadPcx("huge.pcx", destination.bytes.get());
  const long long readByLoad = BytesRead() - readBefore;

  EXPECT_EQ(destination.Contents(), stream.Picture());
  EXPECT_EQ(Span(Palette, kPaletteBytes), Bytes(kPaletteBytes, 0));
  // The palette and the blocks holding the picture's 2032 bytes, and the
  // reading of the count itself, far below the file's size.
  EXPECT_LT(readByLoad, 768 + 3000 + 4096);
}

// ---- Pictures written by Pillow ------------------------------------------------------

TEST_F(PcxTest, ReadsPicturesWrittenByAnIndependentEncoder) {
  std::vector<std::string> names;
  std::stringstream list(ESCADRILLE_PCX_FIXTURE_NAMES);
  for (std::string name; std::getline(list, name, ',');) names.push_back(name);
  ASSERT_GE(names.size(), 6u);

  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string base = std::string(ESCADRILLE_PCX_FIXTURES) + "/" + name;
    const Bytes sidecar = ReadFile(base + ".raw");
    ASSERT_EQ(sidecar.size(), kPixels + kPaletteBytes);

    Picture destination;
    LoadPcx(base + ".pcx", destination.bytes.get());
    EXPECT_EQ(destination.Contents(), Bytes(sidecar.begin(), sidecar.begin() + kPixels));
    EXPECT_EQ(Span(Palette, kPaletteBytes), Bytes(sidecar.begin() + kPixels, sidecar.end()));
  }
}

// ---- The writer ------------------------------------------------------------------------

struct SavedPicture {
  const char* name;
  Bytes pixels;
  Bytes palette;
};

std::vector<SavedPicture> PicturesToSave() {
  std::vector<SavedPicture> pictures;
  Bytes noisy(kPixels), rows(kPixels), alternating(kPixels);
  std::uint32_t seed = 12345;
  for (std::size_t i = 0; i < kPixels; ++i) {
    seed = seed * 1103515245u + 12345u;
    const std::size_t x = i % 320, y = i / 320;
    noisy[i] = static_cast<std::uint8_t>((x + y) / 2 + (seed >> 29));
    // Each row one value, so every row break falls inside a run of equal pixels.
    rows[i] = static_cast<std::uint8_t>(180 + y / 8);
    alternating[i] = static_cast<std::uint8_t>(i % 2 ? 192 : 191);
  }
  Bytes grey(kPaletteBytes);
  for (std::size_t i = 0; i < kPaletteBytes; ++i) grey[i] = static_cast<std::uint8_t>(i / 3);
  pictures.push_back({"noisy", noisy, TestPalette(6)});
  pictures.push_back({"rows", rows, TestPalette(7)});
  pictures.push_back({"alternating", alternating, grey});
  pictures.push_back({"white", Bytes(kPixels, 255), TestPalette(8)});
  return pictures;
}

void Save(const SavedPicture& picture) {
  std::uint8_t palette[kPaletteBytes];
  std::copy(picture.palette.begin(), picture.palette.end(), palette);
  ASSERT_TRUE(SavePcx(std::string(picture.name) + ".pcx", picture.pixels.data(), palette));
}

TEST_F(PcxTest, SavedPicturesLoadBackUnchanged) {
  for (const SavedPicture& picture : PicturesToSave()) {
    SCOPED_TRACE(picture.name);
    Save(picture);
    const Bytes file = ReadFile(std::string(picture.name) + ".pcx");
    ASSERT_GT(file.size(), 128u + 769u);
    // manufacturer, version, encoding, bits, planes, bytes per line, palette info
    EXPECT_EQ((Bytes{file[0], file[1], file[2], file[3], file[65], file[66], file[67], file[68]}),
              (Bytes{10, 5, 1, 8, 1, 320 % 256, 320 / 256, 1}));
    EXPECT_EQ(file[file.size() - 769], 12);

    Picture destination;
    LoadPcx(std::string(picture.name) + ".pcx", destination.bytes.get());
    EXPECT_EQ(destination.Contents(), picture.pixels);
    EXPECT_EQ(Span(Palette, kPaletteBytes), picture.palette);
  }
}

TEST_F(PcxTest, SavedPicturesReadTheSameInAnIndependentDecoder) {
  std::string command = ESCADRILLE_PYTHON " " ESCADRILLE_PCX_CHECK;
  for (const SavedPicture& picture : PicturesToSave()) {
    Save(picture);
    Bytes sidecar = picture.pixels;
    sidecar.insert(sidecar.end(), picture.palette.begin(), picture.palette.end());
    WriteFile(std::string(picture.name) + ".raw", sidecar);
    command += std::string(" ") + picture.name + ".pcx " + picture.name + ".raw";
  }
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

TEST_F(PcxTest, SaveThatCannotWriteFailsAndLeavesNothing) {
  const std::uint8_t palette[kPaletteBytes] = {};
  const Bytes pixels(kPixels, 1);
  EXPECT_FALSE(SavePcx("missing/picture.pcx", pixels.data(), palette));
  fs::create_directory("taken.pcx");
  EXPECT_FALSE(SavePcx("taken.pcx", pixels.data(), palette));
  EXPECT_TRUE(fs::is_directory("taken.pcx"));
  EXPECT_FALSE(fs::exists("missing"));
  // A write that fails half-way: nothing is removed that was not a picture.
  if (fs::exists("/dev/full")) {
    EXPECT_FALSE(SavePcx("/dev/full", pixels.data(), palette));
    EXPECT_TRUE(fs::exists("/dev/full"));
  }
}

}  // namespace
}  // namespace escadrille
