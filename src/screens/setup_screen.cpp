// The setup screen: the players type their names and choose their ship types
// over the scrolling starfield, until Escape. The game's keyboard handler is
// not in place yet, so keys come from the system's key buffer.
#include "game/step.h"
#include "game/world.h"
#include "screens/screens.h"
#include "video/blitter.h"
#include "video/font.h"
#include "video/frame_buffers.h"
#include "video/sprite_atlas.h"

namespace escadrille {

namespace {

// A key as the screen reads it: the character typed, or 1000 plus the scan
// code for a key the buffer holds as 0 and its scan code.
constexpr std::uint16_t kExtendedKey = 1000;
constexpr std::uint16_t kBackspace = 8;
constexpr std::uint16_t kEnter = 13;
constexpr std::uint16_t kFirstCharacter = 32;
constexpr std::uint16_t kLastCharacter = 255;
constexpr std::uint16_t kUpArrow = kExtendedKey + 72;
constexpr std::uint16_t kDownArrow = kExtendedKey + 80;

constexpr std::uint8_t kNameLength = 8;
constexpr std::uint16_t kFrameMs = 30;
constexpr std::int16_t kTextX = 60;
constexpr std::int16_t kCursorX = 40;
constexpr std::int16_t kPlayerSpacing = 40;  // player p's rows start at y = 40p
constexpr std::int16_t kPreviewX = 230;
constexpr std::int16_t kWidePreviewX = 159;  // ship type 4 is 160 pixels wide

struct SetupState {
  std::uint8_t cursorPlayer;  // 1..4
  std::uint8_t editLength;    // the cursor player's name length, as the screen tracks it
};

SetupState setup;
const SharedSetup* shared = nullptr;

bool TypedHere(std::uint8_t player) {
  return shared == nullptr || (shared->localPlayers(shared->context) >> (player - 1) & 1) != 0;
}

// Up and Down move among the players typed on this machine only.
std::uint8_t NextPlayer(std::uint8_t from, int step) {
  std::uint8_t player = from;
  for (int tries = 0; tries < 4; ++tries) {
    player = static_cast<std::uint8_t>((player - 1 + step + 4) % 4 + 1);
    if (TypedHere(player)) return player;
  }
  return from;
}

std::uint16_t ReadKeyCode() {
  const std::uint8_t character = ReadKey();
  if (character != 0) return character;
  return static_cast<std::uint16_t>(kExtendedKey + ReadKey());
}

// Only a..z have capitals here; every other character is kept as typed.
char UpperCase(std::uint8_t character) {
  if (character >= 'a' && character <= 'z') character = static_cast<std::uint8_t>(character - 32);
  return static_cast<char>(character);
}

void MoveCursor(std::uint8_t player) {
  setup.cursorPlayer = player;
  setup.editLength = world.players[player].name.length;
}

void CycleShipType(PlayerCraft& craft) {
  const std::uint8_t lastType = world.biggerMode ? 4 : 3;
  craft.shipType = craft.shipType >= lastType ? 1 : static_cast<std::uint8_t>(craft.shipType + 1);
}

void HandleKey(std::uint16_t key) {
  ShortString<kNameLength>& name = world.players[setup.cursorPlayer].name;
  if (key == kBackspace) {
    // Only ever the last character: there is no cursor inside a name.
    if (setup.editLength > 0) {
      --setup.editLength;
      name.length = setup.editLength;
    }
  } else if (key >= kFirstCharacter && key <= kLastCharacter) {
    if (setup.editLength < kNameLength) {
      name.characters[setup.editLength] = UpperCase(static_cast<std::uint8_t>(key));
      ++setup.editLength;
      name.length = setup.editLength;
    }
  } else if (key == kEnter) {
    CycleShipType(world.players[setup.cursorPlayer]);
  } else if (key == kUpArrow) {
    MoveCursor(NextPlayer(setup.cursorPlayer, -1));
  } else if (key == kDownArrow) {
    MoveCursor(NextPlayer(setup.cursorPlayer, +1));
  }
  // Anything else (Escape's 27, Tab, other extended keys) is ignored.
}

void DrawPlayer(std::uint8_t player) {
  const PlayerCraft& craft = world.players[player];
  const auto rowY = static_cast<std::int16_t>(kPlayerSpacing * player);
  if (!craft.name.Empty()) {
    // Centred on the row 40p + 10. The setup screen gives every player a
    // type; the height of a type it never gives would be the craft's own.
    const int height = craft.shipType >= 1 && craft.shipType <= 4
                           ? kShipTypes[craft.shipType].height
                           : craft.height;
    const SpriteRect sprite = ShipSprite(craft.shipType, player);
    const std::int16_t x = craft.shipType == 4 ? kWidePreviewX : kPreviewX;
    const auto y = static_cast<std::int16_t>(rowY + 10 - height / 2);
    Blit(sprite.width, sprite.height, SpriteSheet(), static_cast<std::int16_t>(sprite.sx),
         static_cast<std::int16_t>(sprite.sy), BackBuffer(), x, y, BlitMode::transparent);
    TextLine shipText{};
    shipText.Append("SUR RED ").AppendNumber(craft.shipType);
    DrawText(kTextX, static_cast<std::int16_t>(rowY + 15), shipText.View(), craft.colour);
  }
  TextLine nameText{};
  nameText.Append("NOM DU JOUEUR ").AppendNumber(player).Append(" : ").Append(craft.name.View());
  DrawText(kTextX, rowY, nameText.View(), craft.colour);
}

void DrawSetupFrame() {
  ScrollBackground();
  Blit(CursorSprite.width, CursorSprite.height, SpriteSheet(),
       static_cast<std::int16_t>(CursorSprite.sx), static_cast<std::int16_t>(CursorSprite.sy),
       BackBuffer(), kCursorX, static_cast<std::int16_t>(kPlayerSpacing * setup.cursorPlayer),
       BlitMode::transparent);
  StepPulse();
  DrawText(60, 0, "APPUYER SUR ECHAP POUR QUITTER", world.pulse.colour);
  DrawText(72, 10, "ENTREE POUR CHANGER DE RED", world.pulse.colour);
  for (std::uint8_t player = 1; player <= 4; ++player) DrawPlayer(player);
}

}  // namespace

void ShareSetupScreen(const SharedSetup* sharedSetup) { shared = sharedSetup; }

void SetupScreen() {
  StartPulse();
  MoveCursor(TypedHere(1) ? 1 : NextPlayer(1, +1));
  setup.editLength = 0;
  for (PlayerCraft& craft : world.players) craft.shipType = 1;
  // The key buffer is not emptied: keys typed during the intro come first.
  if (shared == nullptr) {
    do {
      if (KeyWaiting()) HandleKey(ReadKeyCode());  // one key a frame
      DrawSetupFrame();
      Present();
      Delay(kFrameMs);
    } while (!EscapeTest());
    return;
  }
  do {
    // The machine's players are known once it has joined.
    if (!TypedHere(setup.cursorPlayer)) MoveCursor(NextPlayer(setup.cursorPlayer, +1));
    std::uint8_t changed = 0;
    if (KeyWaiting()) {
      const std::uint16_t key = ReadKeyCode();
      // A machine with no player of its own here (a spectator) types nothing.
      if (TypedHere(setup.cursorPlayer)) {
        HandleKey(key);
        changed = setup.cursorPlayer;
      }
    }
    shared->exchange(shared->context, changed);
    DrawSetupFrame();
    Present();
    Delay(kFrameMs);
  } while (!shared->finished(shared->context, EscapeTest()));
}

}  // namespace escadrille
