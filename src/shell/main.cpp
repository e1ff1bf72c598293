// The program entry.
#include <span>

#include "platform/platform.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
  escadrille::StartPlatform();
  const std::span<const char* const> arguments(argv + 1, static_cast<std::size_t>(argc - 1));
  return escadrille::RunEscadrille(arguments);
}
