#include "shell/world_dump.h"

#include <cstdio>
#include <string_view>
#include <type_traits>
#include <utility>

#include "game/world_fields.h"

namespace escadrille {

namespace {

template <typename T>
std::string ValueText(T value) {
  char text[32];
  if constexpr (std::is_same_v<T, double>) {
    std::snprintf(text, sizeof text, "%.17g", value);
  } else if constexpr (std::is_signed_v<T>) {
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
  } else {
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
  }
  return text;
}

// A name as a JSON string: printable ASCII as it is, every other byte escaped.
std::string ValueText(std::string_view name) {
  std::string text = "\"";
  for (const char character : name) {
    const auto byte = static_cast<unsigned char>(character);
    if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
      text += character;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      text += escaped;
    }
  }
  return text + "\"";
}

// Nested JSON: each table an array of objects, in the game's order. A table
// stays open after its record until the next key of the object around it.
class JsonWriter {
 public:
  template <typename T>
  void Field(const char* name, T value) {
    Key(name);
    text_ += ValueText(value);
  }
  void Enter(const char* name, std::size_t index) {
    if (index == 1) {
      Key(name);
      text_ += "[";
    } else {
      text_ += ",";
    }
    text_ += "{";
    levels_.push_back({});
  }
  void Leave() {
    CloseTable();
    text_ += "}";
    levels_.pop_back();
    levels_.back().tableOpen = true;
  }
  std::string Finish() {
    CloseTable();
    return text_ + "}\n";
  }

 private:
  struct Level {
    bool first = true;
    bool tableOpen = false;
  };
  void CloseTable() {
    if (!levels_.back().tableOpen) return;
    text_ += "]";
    levels_.back().tableOpen = false;
  }
  void Key(const char* name) {
    CloseTable();
    if (!levels_.back().first) text_ += ",";
    levels_.back().first = false;
    text_ += "\"";
    text_ += name;
    text_ += "\":";
  }

  std::string text_ = "{";
  std::vector<Level> levels_ = {Level{}};
};

// Each field with its whole path, "players[2].x".
class FlatFields {
 public:
  template <typename T>
  void Field(const char* name, T value) {
    fields.emplace_back(path_ + name, ValueText(value));
  }
  void Enter(const char* name, std::size_t index) {
    path_ = std::string(name) + "[" + std::to_string(index) + "].";
    if (!outer_.empty()) path_ = outer_ + path_;
    outer_ = path_;
  }
  void Leave() {
    // Up one level: drop the last "name[i]." of the path.
    const std::size_t cut = outer_.rfind('.', outer_.size() - 2);
    outer_ = cut == std::string::npos ? "" : outer_.substr(0, cut + 1);
    path_ = outer_;
  }

  std::vector<std::pair<std::string, std::string>> fields;

 private:
  std::string path_, outer_;
};

}  // namespace

std::string WorldJson(const World& state) {
  JsonWriter writer;
  VisitWorld(state, writer);
  return writer.Finish();
}

std::vector<std::string> WorldDifferences(const World& first, const World& second) {
  FlatFields a, b;
  VisitWorld(first, a);
  VisitWorld(second, b);
  std::vector<std::string> differences;
  // A field visited only while set is missing from one list at its end.
  const auto valueAt = [](const FlatFields& fields, std::size_t i) {
    return i < fields.fields.size() ? fields.fields[i].second : std::string("absent");
  };
  for (std::size_t i = 0; i < std::max(a.fields.size(), b.fields.size()); ++i) {
    if (valueAt(a, i) != valueAt(b, i)) {
      const FlatFields& named = i < a.fields.size() ? a : b;
      differences.push_back(named.fields[i].first + ": " + valueAt(a, i) + " / " + valueAt(b, i));
    }
  }
  return differences;
}

}  // namespace escadrille
