/*
 * Opens an SDL window whose surface the CPU writes directly, and presents into it either a cleared
 * surface or the Screen scaled through a colour lookup. OpenBenchWindow must come first, since it
 * starts the video subsystem that the window, and every later call, relies on.
 * ScaleAndPresentChanges writes only what differs from the previous frame, so the window must
 * already show that frame. CloseBenchWindow destroys the window and then quits the subsystem.
 */
#include "sdl/bench_window.h"

#include <SDL.h>

namespace escadrille::sdl {

// Callers hold only a pointer to this, never the SDL window itself.
struct BenchWindow {
  SDL_Window* window;
};

BenchWindow* OpenBenchWindow(int width, int height) {
  // The window's own pixels, not a GL texture in their place.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // If the default video driver cannot start, the dummy driver is tried, so the benchmarks still
  // run without a display.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  }
  SDL_Window* window = SDL_CreateWindow("Escadrille bench", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, width, height, 0);
  if (window == nullptr) return nullptr;
  const SDL_Surface* surface = SDL_GetWindowSurface(window);
  // The scaling writes 32-bit pixels, so any other surface format is refused and the window
  // destroyed.
  if (surface == nullptr || surface->format->BytesPerPixel != 4) {
    SDL_DestroyWindow(window);
    return nullptr;
  }
  return new BenchWindow{window};
}

const char* BenchWindowDriver() {
  const char* driver = SDL_GetCurrentVideoDriver();
  // SDL may report no driver; "none" keeps the benchmark label a valid string.
  return driver != nullptr ? driver : "none";
}

void ClearAndPresent(BenchWindow* window) {
  SDL_Surface* surface = SDL_GetWindowSurface(window->window);
  SDL_FillRect(surface, nullptr, 0);
  SDL_UpdateWindowSurface(window->window);
}

void ScaleAndPresent(BenchWindow* window, const std::uint8_t* screen, const ColourLookup& lookup) {
  SDL_Surface* surface = SDL_GetWindowSurface(window->window);
  // Only the 4:3 picture rectangle inside the surface is scaled and updated, not the whole window.
  const Viewport picture = FitPicture(surface->w, surface->h, Aspect::fourThree, false);
  ScaleScreen(screen, lookup, surface->pixels, static_cast<std::size_t>(surface->pitch), picture);
  const SDL_Rect rect{picture.x, picture.y, picture.width, picture.height};
  SDL_UpdateWindowSurfaceRects(window->window, &rect, 1);
}

void ScaleAndPresentChanges(BenchWindow* window, const std::uint8_t* screen,
                            const std::uint8_t* previous, const ColourLookup& lookup) {
  SDL_Surface* surface = SDL_GetWindowSurface(window->window);
  const Viewport picture = FitPicture(surface->w, surface->h, Aspect::fourThree, false);
  const Viewport changed = ScaleScreenChanges(screen, previous, lookup, surface->pixels,
                                              static_cast<std::size_t>(surface->pitch), picture);
  // A width of zero means no pixel changed, so there is nothing to send to the window.
  if (changed.width == 0) return;
  const SDL_Rect rect{changed.x, changed.y, changed.width, changed.height};
  SDL_UpdateWindowSurfaceRects(window->window, &rect, 1);
}

void CloseBenchWindow(BenchWindow* window) {
  // A null window is accepted, so closing after a failed open does nothing.
  if (window == nullptr) return;
  SDL_DestroyWindow(window->window);
  delete window;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace escadrille::sdl
