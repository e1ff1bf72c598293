// libFuzzer target for the picture loader: any bytes as a picture file must
// either load or end in the error stop, never read or write out of bounds,
// and give the same picture whatever the destination held before.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "video/pcx.h"

namespace {

char picturePath[] = "/tmp/escadrille-fuzz-pcx-XXXXXX";

void RemovePicture() { ::unlink(picturePath); }

bool WritePicture(const std::uint8_t* data, std::size_t size) {
  const int descriptor = ::open(picturePath, O_WRONLY | O_TRUNC);
  if (descriptor < 0) return false;
  bool written = true;
  while (size > 0 && written) {
    const ssize_t n = ::write(descriptor, data, size);
    written = n > 0;
    if (written) {
      data += n;
      size -= static_cast<std::size_t>(n);
    }
  }
  return ::close(descriptor) == 0 && written;
}

// The exit code of the error stop, or 0 when the picture loaded.
int Load(std::uint8_t* destination) {
  try {
    escadrille::LoadPcx(picturePath, destination);
  } catch (const escadrille::ProgramEnd& end) {
    return end.exitCode;
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const int descriptor = ::mkstemp(picturePath);
  if (descriptor < 0) std::abort();
  ::close(descriptor);
  std::atexit(RemovePicture);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!WritePicture(data, size)) std::abort();

  // Exactly the size of a picture, so that any write past it is caught.
  constexpr std::size_t kPixels = escadrille::kBufferBytes;
  const auto first = std::make_unique<std::uint8_t[]>(kPixels);
  const auto second = std::make_unique<std::uint8_t[]>(kPixels);
  std::memset(first.get(), 0x00, kPixels);
  std::memset(second.get(), 0xFF, kPixels);

  const int firstOutcome = Load(first.get());
  std::uint8_t firstPalette[escadrille::kPaletteBytes];
  std::memcpy(firstPalette, escadrille::Palette, sizeof firstPalette);
  const int secondOutcome = Load(second.get());

  if (firstOutcome != secondOutcome) std::abort();
  if (firstOutcome == 0) {
    if (std::memcmp(first.get(), second.get(), kPixels) != 0) std::abort();
    if (std::memcmp(firstPalette, escadrille::Palette, sizeof firstPalette) != 0) std::abort();
  } else if (firstOutcome != 100 || size >= escadrille::kPaletteBytes) {
    // The only stop a readable file can cause is a file too short for a palette.
    std::abort();
  }
  return 0;
}
