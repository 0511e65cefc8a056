#pragma once
// The player's progress as it is kept between launches: one small record, stored as compact JSON
// text under one preferences key. The text form is fixed (older saves must keep loading), so it is
// written and read here by hand rather than by a general serializer.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace game {

struct SaveData {
  int32_t Level = 0;
  int32_t Coin = 0;

  SaveData() = default;
  SaveData(int32_t level, int32_t coin) : Level(level), Coin(coin) {}

  friend bool operator==(const SaveData&, const SaveData&) = default;
};

// {"Level":3,"Coin":0}: no spaces, Level first.
std::string toSaveText(const SaveData& data);

// Reads a stored record. Members are matched by name and others are ignored; a missing member
// reads as 0 (the record starts zeroed, not from any defaults). Anything that is not a JSON object,
// or a member that is not a whole number in 32-bit range, makes the text unreadable: the result is
// empty and `problem` says why.
std::optional<SaveData> parseSaveText(std::string_view text, std::string* problem = nullptr);

}  // namespace game
