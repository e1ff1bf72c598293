#include "game/gameplay.h"

namespace escadrille {

GameState game;

// Placeholders until the gameplay lands.
void ResetGame() {}
std::uint64_t GameStateHash() { return 0; }
void UpdatePlayer(std::uint8_t) {}
void AdvanceShot(Shot&, std::uint8_t) {}
void UpdatePlayerShots(std::uint8_t) {}
void UpdateEnemyShots(std::uint8_t) {}
void DamageCraft(std::uint8_t) {}
void SpawnEnemy(std::uint8_t) {}
void UpdateEnemy(std::uint8_t) {}
std::uint8_t PointsFor(std::uint8_t) { return 0; }
void DestroyEnemy(std::uint8_t, std::uint8_t) {}
void DropBonus(std::uint8_t) {}
void ApplyBonus(std::uint8_t, std::uint8_t) {}

}  // namespace escadrille
