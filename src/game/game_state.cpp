#include "game/game_state.h"

namespace escadrille {

GameState game;

// The craft, shots and enemies arrive with the gameplay; until then the
// frame loop runs over an empty sky.
void ResetGame() {}
void UpdatePlayer(std::uint8_t) {}
void SpawnEnemy(std::uint8_t) {}
void UpdateEnemy(std::uint8_t) {}

}  // namespace escadrille
