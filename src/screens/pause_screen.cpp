// The pause: one of three backdrops with two lines of text, from F2 until F2
// is pressed and released again. Nothing of the game changes meanwhile.
#include "input/keyboard.h"
#include "screens/screens.h"
#include "video/font.h"
#include "video/frame_buffers.h"
#include "video/pcx.h"

namespace escadrille {

namespace {

constexpr std::uint16_t kBackdrops = 3;
// Colour 100 of the backdrop's own palette, which every backdrop makes visible.
constexpr std::uint8_t kPauseTextColour = 100;

}  // namespace

void PauseScreen() {
  // The last game frame stays until the F2 that started the pause is up.
  WaitForKeyUp(keyState.f2);
  ClearBuffer(Screen());
  char backdrop[] = "image?.pcx";
  backdrop[5] = static_cast<char>('0' + 1 + Random(kBackdrops));
  LoadPcx(backdrop, BackBuffer());
  DrawText(132, 175, "PAUSE", kPauseTextColour);
  DrawText(70, 185, "APPUYER SUR F2 POUR QUITTER", kPauseTextColour);
  Present();
  // A whole press and release: a second press alone does not end it.
  WaitForKeyDown(keyState.f2);
  WaitForKeyUp(keyState.f2);
  ClearBuffer(Screen());
  LoadPalette("vq.pcx");
}

}  // namespace escadrille
