/*
 * Translates between upper-case property names and APE item names, and prepares a source file's
 * properties to be carried over. ApeItemName and PropertyForApeItem both consult one shared table
 * of common pairs first. Names outside it pass through: on the way out they are checked, and on
 * the way in they are upper-cased. CarriedFromSource upper-cases every name, drops ReplayGain
 * properties, and then folds separate track and disc totals into their numbers.
 */
#include "id3v2/property_names.h"

#include <cctype>

namespace orvane::id3v2 {
namespace {

struct NamePair {
  const char* property;
  const char* apeItem;
};

// The names that players and the plug-in use for APE items.
constexpr NamePair kCommonNames[] = {
    {"TITLE", "Title"},         {"ARTIST", "Artist"},         {"ALBUM", "Album"},
    {"ALBUMARTIST", "Album Artist"}, {"DATE", "Year"},         {"TRACKNUMBER", "Track"},
    {"DISCNUMBER", "Disc"},     {"GENRE", "Genre"},           {"COMMENT", "Comment"},
    {"COMPOSER", "Composer"},   {"CONDUCTOR", "Conductor"},   {"LYRICIST", "Lyricist"},
    {"COPYRIGHT", "Copyright"}, {"PUBLISHER", "Publisher"},   {"ISRC", "ISRC"},
    {"LYRICS", "Lyrics"},
};

std::string Upper(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Takes the first value of name out of the map; "" when it has none.
std::string Take(Properties* map, const char* name) {
  // The name is erased even when its list is empty, so a present but empty total still leaves the
  // map.
  const auto it = map->find(name);
  if (it == map->end()) return {};
  std::string value = it->second.empty() ? std::string() : it->second.front();
  map->erase(it);
  return value;
}

// "3" and "12" become "3/12"; a number that already has its total keeps it.
void FoldTotal(Properties* map, const char* numberName, const char* totalName,
               const char* otherTotalName) {
  // Both total names are always taken out of the map, and the first wins when both are set. For
  // example, TRACKNUMBER "3" with TRACKTOTAL "12" becomes "3/12". A number of "3/10" stays as it
  // is, and its total is dropped.
  std::string total = Take(map, totalName);
  const std::string other = Take(map, otherTotalName);
  if (total.empty()) total = other;
  auto it = map->find(numberName);
  // With no total, or no number to attach it to, nothing is added, but the totals are already
  // gone.
  if (total.empty() || it == map->end() || it->second.empty()) return;
  std::string& number = it->second.front();
  if (number.find('/') == std::string::npos) number += "/" + total;
}

}  // namespace

std::string ApeItemName(const std::string& property) {
  for (const NamePair& pair : kCommonNames) {
    if (property == pair.property) return pair.apeItem;
  }
  // Outside the table, a name passes only if it has 2 to 255 characters, all printable ASCII
  // (0x20–0x7E), and its upper-case form is none of the four words checked below; otherwise ""
  // means it gets no item.
  if (property.size() < 2 || property.size() > 255) return {};
  for (char c : property) {
    if (c < 0x20 || c > 0x7E) return {};
  }
  const std::string upper = Upper(property);
  if (upper == "ID3" || upper == "TAG" || upper == "OGGS" || upper == "MP+") return {};
  return property;
}

std::string PropertyForApeItem(const std::string& itemName) {
  const std::string upper = Upper(itemName);
  for (const NamePair& pair : kCommonNames) {
    // Matching ignores case, so "album artist" gives "ALBUMARTIST". An item outside the table,
    // such as "Mood", comes back upper-cased as "MOOD".
    if (upper == Upper(pair.apeItem)) return pair.property;
  }
  return upper;
}

Properties CarriedFromSource(const Properties& source) {
  Properties out;
  for (const auto& [name, values] : source) {
    if (StartsWith(Upper(name), "REPLAYGAIN_")) continue;
    // Two names that differ only in case land on one key, and the one later in the map's order
    // overwrites the other.
    out[Upper(name)] = values;
  }
  FoldTotal(&out, "TRACKNUMBER", "TRACKTOTAL", "TOTALTRACKS");
  FoldTotal(&out, "DISCNUMBER", "DISCTOTAL", "TOTALDISCS");
  return out;
}

}  // namespace orvane::id3v2
