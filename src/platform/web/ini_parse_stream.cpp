// inih's stream parser for the browser build, where Debian's libinih (a
// library for this machine, not for wasm) cannot be linked: the settings
// file is read by the same rules, compiled against Debian's own ini.h with
// its defaults. Comments start a line with ';' or '#', or follow white space
// with ';'; an indented line goes on with the value before it; a UTF-8 byte
// order mark is skipped; lines hold at most INI_MAX_LINE bytes; every line is
// read and the first bad one reported. A test compares it with libinih call
// for call, and the settings tests run against it under node.
#include <ini.h>

#include <cctype>
#include <cstring>

namespace {

constexpr std::size_t kMaxSection = 50;
constexpr std::size_t kMaxName = 50;

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

char* StripRight(char* text) {
  char* end = text + std::strlen(text);
  while (end > text && IsSpace(*(end - 1))) *--end = '\0';
  return text;
}

char* SkipLeft(char* text) {
  while (*text != '\0' && IsSpace(*text)) ++text;
  return text;
}

// The first of `chars` (any of them; nullptr: none), or an inline comment
// (its prefix after white space), or the end.
char* FindCharsOrComment(char* text, const char* chars) {
  bool afterSpace = false;
  while (*text != '\0' && (chars == nullptr || std::strchr(chars, *text) == nullptr) &&
         !(afterSpace && std::strchr(INI_INLINE_COMMENT_PREFIXES, *text) != nullptr)) {
    afterSpace = IsSpace(*text);
    ++text;
  }
  return text;
}

void CopyCut(char* to, const char* from, std::size_t size) {
  std::size_t i = 0;
  for (; i + 1 < size && from[i] != '\0'; ++i) to[i] = from[i];
  to[i] = '\0';
}

}  // namespace

extern "C" int ini_parse_stream(ini_reader reader, void* stream, ini_handler handler, void* user) {
  char line[INI_MAX_LINE];
  char section[kMaxSection] = "";
  char previousName[kMaxName] = "";
  int lineNumber = 0;
  int error = 0;
  while (reader(line, INI_MAX_LINE, stream) != nullptr) {
    ++lineNumber;
    char* start = line;
    if (lineNumber == 1 && static_cast<unsigned char>(start[0]) == 0xEF &&
        static_cast<unsigned char>(start[1]) == 0xBB &&
        static_cast<unsigned char>(start[2]) == 0xBF) {
      start += 3;
    }
    start = SkipLeft(StripRight(start));
    if (std::strchr(INI_START_COMMENT_PREFIXES, *start) != nullptr) {
      // A comment, or an empty line.
    } else if (previousName[0] != '\0' && *start != '\0' && start > line) {
      // An indented line goes on with the value before it, comment and all.
      if (handler(user, section, previousName, start) == 0 && error == 0) error = lineNumber;
    } else if (*start == '[') {
      char* end = FindCharsOrComment(start + 1, "]");
      if (*end == ']') {
        *end = '\0';
        CopyCut(section, start + 1, sizeof section);
        previousName[0] = '\0';
      } else if (error == 0) {
        error = lineNumber;  // no closing ']'
      }
    } else if (*start != '\0') {
      char* end = FindCharsOrComment(start, "=:");
      if (*end == '=' || *end == ':') {
        *end = '\0';
        char* name = StripRight(start);
        char* value = end + 1;
        end = FindCharsOrComment(value, nullptr);
        *end = '\0';
        value = SkipLeft(value);
        StripRight(value);
        CopyCut(previousName, name, sizeof previousName);
        if (handler(user, section, name, value) == 0 && error == 0) error = lineNumber;
      } else if (error == 0) {
        error = lineNumber;  // neither '=' nor ':'
      }
    }
  }
  return error;
}
