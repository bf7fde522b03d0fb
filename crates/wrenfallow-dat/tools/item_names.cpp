#include "item_names.hpp"

#include <array>
#include <string_view>

namespace wrenfallow::dat::sample {

namespace {

// Windows-1252 bytes, spelled as escapes so the source's own encoding cannot
// change them; the split literals keep a hex escape from swallowing the
// letter after it.
constexpr std::array<std::string_view, 32> kBaseNames = {
    "\xC9p\xE9" "e",            // Épée
    "Gro\xDFschwert",           // Großschwert
    "Hache \xE0 deux mains",    // Hache à deux mains
    "Arbal\xE8te",              // Arbalète
    "B\xE2ton",                 // Bâton
    "Zweih\xE4nder",            // Zweihänder
    "K\xFCrass",                // Kürass
    "\xC9" "cu",                // Écu
    "Fl\xE9" "au d'armes",      // Fléau d'armes
    "C\x9Cur de dragon",        // Cœur de dragon
    "\x8Cil de lynx",           // Œil de lynx
    "R\xFCstung",               // Rüstung
    "Se\xF1" "al",              // Señal
    "Fa\xE7" "ade",             // Façade
    "Lanze",
    "Dague",
    "Fl\xE8" "che",             // Flèche
    "Sch\xE4" "del",            // Schädel
    "Mj\xF6llnir",              // Mjöllnir
    "Gr\xE8ve",                 // Grève
    "Preis 5 \x80",             // Preis 5 €
    "Ritter \x96 Helm",         // Ritter – Helm
    "\x84Zauberstab\x93",       // „Zauberstab“
    "\x8Alem",                  // Šlem
    "\xC6r\xF8",                // Ærø
    "Torch",
    "Shield of the Drudge",
    "Bl\xFCtenzweig",           // Blütenzweig
    "Couronne \xE9" "toil\xE9" "e",  // Couronne étoilée
    "Lodestone",
    "\xC5sgard-Rune",           // Åsgard-Rune
    "Pi\xE8" "ce d'or",         // Pièce d'or
};

constexpr std::array<std::string_view, 12> kSuffixes = {
    "",          "",           "",        " II",
    " III",      " de feu",    " des Nordens", " (alt)",
    " +1",       " du Roi",    " der Tiefe",   " \xD7 2",  // × 2
};

}  // namespace

std::string item_name(DeterministicRandom& random) {
  std::string name(kBaseNames[random.below(kBaseNames.size())]);
  name += kSuffixes[random.below(kSuffixes.size())];
  if (random.chance(20)) {
    name += ' ';
    name += std::to_string(random.between(2, 99));
  }
  return name;
}

}  // namespace wrenfallow::dat::sample
