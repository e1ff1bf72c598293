// The browser build's inih parser against Debian's libinih, which the desktop
// links: the same calls of the handler and the same line reported, for a
// table of tricky files and for many random ones (seeded).
#include <gtest/gtest.h>
#include <ini.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

// The browser's parser, built here under another name beside libinih's.
extern "C" int web_ini_parse_stream(ini_reader reader, void* stream, ini_handler handler,
                                    void* user);

namespace {

struct Stream {
  std::string text;
  std::size_t at;
};

// fgets over a string, as the game's own reader hands lines to inih.
char* NextLine(char* line, int size, void* opaque) {
  auto* stream = static_cast<Stream*>(opaque);
  if (stream->at >= stream->text.size() || size <= 1) return nullptr;
  std::size_t length = 0;
  while (length + 1 < static_cast<std::size_t>(size) && stream->at < stream->text.size()) {
    const char c = stream->text[stream->at++];
    line[length++] = c;
    if (c == '\n') break;
  }
  line[length] = '\0';
  return line;
}

struct Calls {
  std::vector<std::string> seen;
  int refuse;  // the handler says no to every call whose number is a multiple of this (0: never)
};

int Record(void* user, const char* section, const char* name, const char* value) {
  auto* calls = static_cast<Calls*>(user);
  calls->seen.push_back(std::string(section) + "|" + name + "|" + value);
  return calls->refuse != 0 && calls->seen.size() % static_cast<std::size_t>(calls->refuse) == 0
             ? 0
             : 1;
}

struct Result {
  int error;
  std::vector<std::string> seen;
  bool operator==(const Result&) const = default;
};

Result Parse(int (*parse)(ini_reader, void*, ini_handler, void*), const std::string& text,
             int refuse) {
  Stream stream{text, 0};
  Calls calls{{}, refuse};
  const int error = parse(NextLine, &stream, Record, &calls);
  return {error, calls.seen};
}

void ExpectSame(const std::string& text, int refuse = 0) {
  const Result desktop = Parse(ini_parse_stream, text, refuse);
  const Result browser = Parse(web_ini_parse_stream, text, refuse);
  EXPECT_EQ(browser.error, desktop.error) << text;
  EXPECT_EQ(browser.seen, desktop.seen) << text;
}

TEST(IniParseTest, SameAsLibinihOnTrickyFiles) {
  const char* const files[] = {
      "",
      "[window]\nscale = 3\n",
      "\xEF\xBB\xBF[window]\nscale=3\n",  // a byte order mark
      "  [ spaced ]  \n  key  :  value  \n",
      "; comment\n# comment\n[a]\nx = 1 ; inline\ny = 2;not inline\n",
      "[a]\nname = first\n  second line\n\tthird\n",
      "[unclosed\nx = 1\n",
      "no equals here\n[b]\nz = 9\nalso bad\n",
      "=value without a name\n",
      "[a]\nx =\n",
      "[]\nx = 1\n",
      "x = 1\n[a];comment\ny = 2\n",
      "[a] ; trailing\nkey = a = b : c\nk2 : v = w\n",
      "[0123456789012345678901234567890123456789012345678901234567890]\n"
      "01234567890123456789012345678901234567890123456789012345678 = long name\n",
      "   \n\t\n\r\n[a]\r\nx = 1\r\n",
  };
  for (const char* text : files) ExpectSame(text);
  // A line longer than the parser's buffer comes in pieces.
  ExpectSame("[a]\nx = " + std::string(450, 'v') + "\ny = 2\n");
  // The handler's refusal names the line.
  ExpectSame("[a]\nx = 1\ny = 2\nz = 3\n", 2);
}

TEST(IniParseTest, SameAsLibinihOnRandomFiles) {
  std::mt19937 chance(20261213);
  const std::string pieces[] = {"[",     "]",     "=",     ":",    ";",           "#",
                                " ",     "\t",    "\n",    "\r\n", "a",           "key",
                                "value", "[sec]", "x = 1", "  ",   "\xEF\xBB\xBF"};
  for (int file = 0; file < 20000; ++file) {
    std::string text;
    const int count = static_cast<int>(chance() % 40);
    for (int i = 0; i < count; ++i) text += pieces[chance() % std::size(pieces)];
    if (chance() % 8 == 0) text += std::string(chance() % 300, 'w');
    ExpectSame(text, static_cast<int>(chance() % 4));
    if (HasFailure()) return;
  }
}

}  // namespace
