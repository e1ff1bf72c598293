#include "platform/typed_text.h"

namespace escadrille {
namespace {

// Code page 437 for the letters that French, German and Spanish typing
// produces; the game's own texts are French.
struct CodePageEntry {
  char32_t codePoint;
  std::uint8_t character;
};

// clang-format off
constexpr CodePageEntry kCodePage437[] = {
    {U'Ç', 0x80}, {U'ü', 0x81}, {U'é', 0x82}, {U'â', 0x83}, {U'ä', 0x84}, {U'à', 0x85},
    {U'å', 0x86}, {U'ç', 0x87}, {U'ê', 0x88}, {U'ë', 0x89}, {U'è', 0x8A}, {U'ï', 0x8B},
    {U'î', 0x8C}, {U'ì', 0x8D}, {U'Ä', 0x8E}, {U'Å', 0x8F}, {U'É', 0x90}, {U'æ', 0x91},
    {U'Æ', 0x92}, {U'ô', 0x93}, {U'ö', 0x94}, {U'ò', 0x95}, {U'û', 0x96}, {U'ù', 0x97},
    {U'ÿ', 0x98}, {U'Ö', 0x99}, {U'Ü', 0x9A}, {U'¢', 0x9B}, {U'£', 0x9C}, {U'¥', 0x9D},
    {U'á', 0xA0}, {U'í', 0xA1}, {U'ó', 0xA2}, {U'ú', 0xA3}, {U'ñ', 0xA4}, {U'Ñ', 0xA5},
    {U'ª', 0xA6}, {U'º', 0xA7}, {U'¿', 0xA8}, {U'¡', 0xAD}, {U'«', 0xAE}, {U'»', 0xAF},
    {U'ß', 0xE1}, {U'µ', 0xE6}, {U'°', 0xF8},
};
// clang-format on

std::uint8_t CodePageCharacter(char32_t codePoint) {
  if (codePoint >= 32 && codePoint <= 126) return static_cast<std::uint8_t>(codePoint);
  for (const CodePageEntry& entry : kCodePage437) {
    if (entry.codePoint == codePoint) return entry.character;
  }
  return 0;
}

// The next code point of a UTF-8 string; a malformed sequence yields one
// code point that maps to nothing and skips one byte.
char32_t NextCodePoint(std::string_view text, std::size_t& at) {
  constexpr char32_t kInvalid = 0xFFFFFFFF;
  const auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  std::size_t length = 0;
  char32_t codePoint = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 1;
    codePoint = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 2;
    codePoint = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 3;
    codePoint = lead & 0x07u;
  } else {
    return kInvalid;
  }
  if (text.size() - at < length) return kInvalid;
  for (std::size_t i = 0; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return kInvalid;
    codePoint = codePoint << 6 | (next & 0x3Fu);
  }
  at += length;
  return codePoint;
}

}  // namespace

std::size_t TextToCodePage437(std::string_view utf8, std::uint8_t* out, std::size_t capacity) {
  std::size_t count = 0;
  std::size_t at = 0;
  while (at < utf8.size() && count < capacity) {
    const std::uint8_t character = CodePageCharacter(NextCodePoint(utf8, at));
    if (character != 0) out[count++] = character;
  }
  return count;
}

}  // namespace escadrille
