// The score table: read, merged and saved once a game, then drawn over the
// still running game in every frame until F1 or Escape.
#include "screens/score_table.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

#include "platform/files.h"
#include "platform/platform.h"
#include "screens/screens.h"
#include "video/font.h"

namespace escadrille {

ScoreTable scoreTable;

namespace {

// ---- The file's layout ------------------------------------------------------------

constexpr std::size_t kNameAt = 0;
constexpr std::size_t kDateAt = 256;
constexpr std::size_t kScoreAt = 512;
constexpr std::size_t kShipTypeAt = 514;

template <std::size_t Max>
void PackString(const ShortString<Max>& string, std::uint8_t* bytes) {
  bytes[0] = string.length;
  std::memcpy(bytes + 1, string.characters, Max);
}

template <std::size_t Max>
void UnpackString(const std::uint8_t* bytes, ShortString<Max>& string) {
  string.length = bytes[0];
  std::memcpy(string.characters, bytes + 1, Max);
}

}  // namespace

void PackScoreTable(const ScoreTable& table, ScoreFileImage& image) {
  for (std::size_t rank = 1; rank <= ScoreTable::size(); ++rank) {
    const ScoreEntry& entry = table[rank];
    std::uint8_t* bytes = image + kScoreEntryBytes * (rank - 1);
    PackString(entry.name, bytes + kNameAt);
    PackString(entry.date, bytes + kDateAt);
    bytes[kScoreAt] = static_cast<std::uint8_t>(entry.score & 0xFF);
    bytes[kScoreAt + 1] = static_cast<std::uint8_t>(entry.score >> 8);
    bytes[kShipTypeAt] = entry.shipType;
  }
}

void UnpackScoreTable(const ScoreFileImage& image, ScoreTable& table) {
  for (std::size_t rank = 1; rank <= ScoreTable::size(); ++rank) {
    ScoreEntry& entry = table[rank];
    const std::uint8_t* bytes = image + kScoreEntryBytes * (rank - 1);
    UnpackString(bytes + kNameAt, entry.name);
    UnpackString(bytes + kDateAt, entry.date);
    entry.score = static_cast<std::uint16_t>(bytes[kScoreAt] | bytes[kScoreAt + 1] << 8);
    entry.shipType = bytes[kShipTypeAt];
  }
}

namespace {

// ---- The merge --------------------------------------------------------------------

// DD/MM/YYYY: day and month with a "0" in front up to 9, the year as the
// clock gives it. Only the first 10 characters change; the bytes behind keep
// what the field held.
void WriteDate(Date today, ShortString<255>& date) {
  char* out = date.characters;
  char* const end = date.characters + sizeof date.characters;
  const auto twoDigits = [&](unsigned value) {
    if (value <= 9) *out++ = '0';
    out = std::to_chars(out, end, value).ptr;
  };
  twoDigits(today.day);
  *out++ = '/';
  twoDigits(today.month);
  *out++ = '/';
  out = std::to_chars(out, end, unsigned{today.year}).ptr;
  date.length = static_cast<std::uint8_t>(out - date.characters);
}

// The craft goes in below every entry with a score at least as high (16-bit
// unsigned), so a tie ranks below the score already there and 0 never enters.
void EnterCraft(const PlayerCraft& craft) {
  std::size_t rank = 1;
  while (rank <= ScoreTable::size() && scoreTable[rank].score >= craft.score) ++rank;
  if (rank > ScoreTable::size()) return;
  // From the bottom up, whole entries; the old rank 10 is lost.
  for (std::size_t moved = ScoreTable::size() - 1; moved >= rank; --moved) {
    scoreTable[moved + 1] = scoreTable[moved];
  }
  ScoreEntry& entry = scoreTable[rank];
  const std::uint8_t length =
      std::min<std::uint8_t>(craft.name.length, sizeof craft.name.characters);
  entry.name.length = length;
  std::memcpy(entry.name.characters, craft.name.characters, length);
  entry.score = craft.score;
  entry.shipType = craft.shipType;
  WriteDate(Today(), entry.date);
}

// ---- The file ---------------------------------------------------------------------

constexpr std::string_view kScoreFile = "score.vq";
// A save writes the new table into the file's name with this suffix
// ("score.vq.tmp") and renames it over "score.vq" only once
// it is whole on the disk, so a crash, a kill or a full disk can never leave
// the results half written. A save that was killed leaves this file behind;
// the next save removes it.
constexpr std::string_view kNewFileSuffix = ".tmp";
constexpr std::uint32_t kNewFilePermissions = 0666;
constexpr std::uint32_t kAnyWritePermission = 0222;

files::Path NewFileBeside(const files::Path& current) {
  files::Path fresh = current;
  if (fresh.length + kNewFileSuffix.size() <= files::kMaxPath) {
    std::memcpy(fresh.text + fresh.length, kNewFileSuffix.data(), kNewFileSuffix.size());
    fresh.length += kNewFileSuffix.size();
  }
  return fresh;
}

// Both files in the directory where the score file is kept. A score file
// that is a symbolic link is saved through to its target, beside which the
// new file is made, so that the link stays a link.
struct ScoreFilePaths {
  files::Path current = files::FinalTarget(files::PathIn(files::Place::save, kScoreFile).View());
  files::Path fresh = NewFileBeside(current);
};

// What the read found out about the file, for the write that follows.
enum class ScoreFile : std::uint8_t {
  kMissing,   // to be made
  kWritable,  // read, to be replaced
  kKept,      // read-only, not a file, or unreadable: never rewritten
};

// Who owns the file read, for the new file that replaces it.
struct Owner {
  bool known;
  std::uint32_t user, group;
};

// The file is opened for reading and writing, as it always has been: a file
// that may not be written counts as missing. Root may open a read-only file
// for writing all the same, so read-only is judged by its mode. Bytes read
// replace the beginning of the table; the rest of the table keeps its content.
ScoreFile ReadScoreFile(const ScoreFilePaths& paths, std::uint32_t& permissions, Owner& owner) {
  files::File file;
  const int opened = files::OpenForReadingAndWriting(paths.current.View(), file);
  if (opened == ENOENT) return ScoreFile::kMissing;
  if (opened != 0) return ScoreFile::kKept;
  owner.known = files::Owner(file, owner.user, owner.group) == 0;

  ScoreFile found = ScoreFile::kKept;
  if (files::Permissions(file, permissions) == 0 && (permissions & kAnyWritePermission) != 0) {
    ScoreFileImage image;
    PackScoreTable(scoreTable, image);
    std::size_t got = 0;
    // A file that cannot be read may still hold the results: it is left as
    // it is rather than replaced by a table that never saw them.
    if (files::Read(file, image, sizeof image, got) == 0) {
      UnpackScoreTable(image, scoreTable);
      found = ScoreFile::kWritable;
    }
  }
  files::Close(file);
  return found;
}

// Where no new file can be made beside it, the table goes straight into the
// existing file: the same 5150 bytes from its start, flushed.
void WriteInPlace(const ScoreFilePaths& paths, const ScoreFileImage& image) {
  files::File file;
  if (files::OpenForReadingAndWriting(paths.current.View(), file) != 0) return;
  if (files::Write(file, image, sizeof image) == 0 &&
      files::Truncate(file, static_cast<std::int64_t>(sizeof image)) == 0) {
    files::Flush(file);
  }
  files::Close(file);
}

// The new table whole on the disk first, then in the file's place in one
// step. On any failure the new file goes and the old one stays as it was.
void WriteScoreFile(const ScoreFilePaths& paths, ScoreFile found, std::uint32_t permissions,
                    const Owner& owner) {
  files::Remove(paths.fresh.View());
  if (found == ScoreFile::kKept) return;
  // The player's own data directory may not be there yet on a new account.
  if (found == ScoreFile::kMissing) files::MakeDirectory(files::Place::save);

  ScoreFileImage image;
  PackScoreTable(scoreTable, image);
  files::File file;
  // The new file takes the old one's permissions, as a rewrite in place would keep them.
  if (files::CreateNew(paths.fresh.View(), permissions & 0777, file) != 0) {
    if (found == ScoreFile::kWritable) WriteInPlace(paths, image);
    return;
  }
  // The new file keeps the old one's owner and group where the game may set
  // them: a score file shared by a group stays the group's.
  if (owner.known) files::SetOwner(file, owner.user, owner.group);
  bool written = files::Write(file, image, sizeof image) == 0 && files::Flush(file) == 0;
  written = files::Close(file) == 0 && written;
  if (!written || files::Rename(paths.fresh.View(), paths.current.View()) != 0) {
    files::Remove(paths.fresh.View());
    return;
  }
  // The rename itself on the disk; the new table is in place either way.
  files::SyncDirectory(files::DirectoryPart(paths.current));
}

bool AnySwitchOn() { return world.strongMode || world.tankerMode || world.biggerMode; }

// ---- Drawing ----------------------------------------------------------------------

constexpr std::uint8_t kTitleX = 100, kTitleY = 40;
constexpr std::uint8_t kNameX = 26, kScoreX = 80, kDateX = 140, kShipTypeX = 230;

// A name or a date from the file may hold 255 characters: the characters
// whose cells would reach past the right edge of the screen are left out.
void DrawCut(std::uint8_t x, std::uint8_t y, std::string_view text) {
  const int fitting = (kScreenWidth - 1 - kGlyphWidth - x) / kCellWidth;
  DrawText(x, y, text.substr(0, static_cast<std::size_t>(std::max(fitting, 0))),
           world.pulse.colour);
}

}  // namespace

bool scoreFileUntouched = false;

void SaveScores() {
  const ScoreFilePaths paths;
  std::uint32_t permissions = kNewFilePermissions;
  Owner owner{};
  const ScoreFile found =
      scoreFileUntouched ? ScoreFile::kKept : ReadScoreFile(paths, permissions, owner);
  if (!AnySwitchOn()) {
    for (const PlayerCraft& craft : world.players) EnterCraft(craft);
  }
  if (!scoreFileUntouched) WriteScoreFile(paths, found, permissions, owner);
}

void DrawScoreTable() {
  DrawCut(kTitleX, kTitleY, "TABLEAU DES SCORES");
  for (std::size_t rank = 1; rank <= ScoreTable::size(); ++rank) {
    const ScoreEntry& entry = scoreTable[rank];
    const auto y = static_cast<std::uint8_t>(50 + 10 * rank);
    DrawCut(kNameX, y, entry.name.View());
    DrawCut(kScoreX, y, TextLine{}.Append(" : ").AppendNumber(entry.score).View());
    DrawCut(kDateX, y, TextLine{}.Append("LE ").Append(entry.date.View()).View());
    DrawCut(kShipTypeX, y, TextLine{}.Append("SUR RED ").AppendNumber(entry.shipType).View());
  }
}

}  // namespace escadrille
