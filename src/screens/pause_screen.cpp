// The pause: one of three backdrops with two lines of text, from F2 until F2
// is pressed and released again. Nothing of the game changes meanwhile; the
// world's frames say when the pause begins and ends, and these routines show
// it.
#include "screens/screens.h"
#include "video/font.h"
#include "video/frame_buffers.h"
#include "video/pcx.h"

namespace escadrille {

namespace {

// Colour 100 of the backdrop's own palette, which every backdrop makes visible.
constexpr std::uint8_t kPauseTextColour = 100;

}  // namespace

void ShowPauseScreen(std::uint8_t backdrop) {
  ClearBuffer(Screen());
  char name[] = "image?.pcx";
  name[5] = static_cast<char>('0' + backdrop);
  LoadPcx(name, BackBuffer());
  DrawText(132, 175, "PAUSE", kPauseTextColour);
  DrawText(70, 185, "APPUYER SUR F2 POUR QUITTER", kPauseTextColour);
  Present();
}

void EndPauseScreen() {
  ClearBuffer(Screen());
  LoadPalette("vq.pcx");
}

}  // namespace escadrille
