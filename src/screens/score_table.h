// The ten best results of all games and their file "score.vq": exactly one
// image of the table, ten entries of 515 bytes, no header and no checksum.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/one_based.h"
#include "game/world.h"

namespace escadrille {

// One result. In the file: name at byte 0, date at 256, score at 512 (16 bits,
// low byte first), shipType at 514. A struct would be padded to 516 bytes,
// so entries are packed and unpacked byte by byte.
struct ScoreEntry {
  ShortString<255> name;
  ShortString<255> date;  // DD/MM/YYYY as the merge writes it
  std::uint16_t score;
  std::uint8_t shipType;  // 1..4; 0 in an empty entry
};

// Ranks 1..10, best first.
using ScoreTable = OneBased<ScoreEntry, 10>;

extern ScoreTable scoreTable;

inline constexpr std::size_t kScoreEntryBytes = 515;
inline constexpr std::size_t kScoreFileBytes = 10 * kScoreEntryBytes;
using ScoreFileImage = std::uint8_t[kScoreFileBytes];

// The table as it lies in the file, rank r at byte 515 * (r - 1); every byte
// of the strings goes along, also those behind their length.
void PackScoreTable(const ScoreTable& table, ScoreFileImage& image);
void UnpackScoreTable(const ScoreFileImage& image, ScoreTable& table);

// Once a game, on the frame that ends it: reads "score.vq" into scoreTable,
// merges the four craft into it (unless a switch is on) and writes it back.
// No failure is reported: the table in memory is what gets shown.
void SaveScores();

// Set while a demo is played back: its games are merged into the table in
// memory only, and the player's own "score.vq" is neither read nor written.
extern bool scoreFileUntouched;

}  // namespace escadrille
