#include "game/flow/save_data.h"

#include <limits>

#include <nlohmann/json.hpp>

namespace game {

std::string toSaveText(const SaveData& data) {
  return "{\"Level\":" + std::to_string(data.Level) + ",\"Coin\":" + std::to_string(data.Coin) + "}";
}

namespace {

// False when the member is there but cannot stand for a 32-bit integer; a member that is not
// there leaves `out` at 0.
bool readMember(const nlohmann::json& doc, const char* name, int32_t& out, std::string* problem) {
  const auto it = doc.find(name);
  if (it == doc.end()) return true;
  if (it->is_number_unsigned()) {
    const auto u = it->get<uint64_t>();
    if (u <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
      out = static_cast<int32_t>(u);
      return true;
    }
  } else if (it->is_number_integer()) {
    const auto i = it->get<int64_t>();
    if (i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max()) {
      out = static_cast<int32_t>(i);
      return true;
    }
  }
  // A nested value is named by its kind: spelling it out could be as long (and as deep) as the record.
  const std::string found = it->is_structured() ? std::string("a JSON ") + it->type_name() : it->dump();
  if (problem) *problem = std::string("the member \"") + name + "\" is " + found + ", not a 32-bit whole number";
  return false;
}

}  // namespace

std::optional<SaveData> parseSaveText(std::string_view text, std::string* problem) {
  const nlohmann::json doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded()) {
    if (problem) *problem = text.empty() ? "the text is empty" : "the text is not JSON";
    return std::nullopt;
  }
  if (!doc.is_object()) {
    if (problem) *problem = std::string("the text is a JSON ") + doc.type_name() + ", not an object";
    return std::nullopt;
  }
  SaveData data;
  if (!readMember(doc, "Level", data.Level, problem) || !readMember(doc, "Coin", data.Coin, problem)) return std::nullopt;
  return data;
}

}  // namespace game
