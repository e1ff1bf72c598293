/*
 * Turns a browser key code into the bytes the machine's keyboard sends, and decides which keys the
 * page keeps from the browser. Both look the code up in kCodeTable by a linear search; an unknown
 * code yields no bytes and stays the browser's.
 */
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

// Keys whose browser action stays the browser's: the function keys the game
// never reads (F3..F10, F11), and the system keys.
constexpr std::uint8_t kBrowsersKeys[] = {0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42,
                                          0x43, 0x44, 0x57, 0x5B, 0x5C};

bool LeftToBrowser(const CodeEntry& entry) {
  for (std::uint8_t make : kBrowsersKeys) {
    if (entry.makeCode == make) return true;
  }
  return false;
}

}  // namespace

KeyBytes TranslateCode(std::string_view code, bool pressed) {
  const CodeEntry* entry = Find(code);
  if (entry == nullptr) return {};
  const auto byte =
      static_cast<std::uint8_t>(pressed ? entry->makeCode : entry->makeCode | machine::kBreakBit);
  // A grey key sends the extended prefix before its byte, on release as on press.
  if (entry->grey) return {2, {machine::kExtendedPrefix, byte}};
  return {1, {byte, 0}};
}

bool TakeFromBrowser(std::string_view code, bool ctrl, bool meta) {
  // Any chord with Ctrl or Meta stays with the browser, the screenshot key included.
  if (ctrl || meta) return false;
  // Checked before the lookup, so the screenshot key need not be in kCodeTable.
  if (code == kScreenshotCode) return true;
  const CodeEntry* entry = Find(code);
  return entry != nullptr && !LeftToBrowser(*entry);
}

}  // namespace escadrille::web
