#include "platform/web/keys.h"

#include "platform/machine.h"

namespace escadrille::web {
namespace {

const CodeEntry* Find(std::string_view code) {
  for (const CodeEntry& entry : kCodeTable) {
    if (entry.code == code) return &entry;
  }
  return nullptr;
}

// The function keys the game never reads, left to the browser.
bool BrowsersFunctionKey(std::uint8_t make) { return make >= 0x3D && make <= 0x44; }

}  // namespace

KeyBytes TranslateCode(std::string_view code, bool pressed) {
  const CodeEntry* entry = Find(code);
  if (entry == nullptr) return {};
  const auto byte =
      static_cast<std::uint8_t>(pressed ? entry->makeCode : entry->makeCode | machine::kBreakBit);
  if (entry->grey) return {2, {machine::kExtendedPrefix, byte}};
  return {1, {byte, 0}};
}

bool TakeFromBrowser(std::string_view code, bool ctrl, bool meta) {
  if (ctrl || meta) return false;
  if (code == kScreenshotCode) return true;
  const CodeEntry* entry = Find(code);
  return entry != nullptr && !BrowsersFunctionKey(entry->makeCode) && entry->makeCode != 0x57 &&
         !(entry->grey && (entry->makeCode == 0x5B || entry->makeCode == 0x5C));
}

}  // namespace escadrille::web
