/*
 * Keeps the set of names added so far and finds the input each came from. The text goes into
 * fixed-size blocks, each name as a length byte and its characters, and an open-addressing hash
 * table leads to it. A table entry is the name's number plus one, so 0 marks an empty slot; the
 * number indexes both the places and the inputs. Names are only added, never removed, which lets a
 * search stop at the first empty slot.
 */
#include "export/batch_names.h"

#include <cstring>

namespace kvo {
namespace {

// FNV-1a, 32 bits: names differ in a few digits, which it spreads over the table.
std::uint32_t hash_of(const std::string& name) {
    std::uint32_t hash = 2166136261u;
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

const char* stored(const BatchNames& names, std::uint32_t place) {
    return names.blocks[place >> 16].get() + (place & 0xFFFF);
}

bool holds(const BatchNames& names, std::uint32_t number, const std::string& name) {
    const char* const text = stored(names, names.places[number]);
    // The cast keeps lengths from 128 to 255 positive where char is signed; one byte holds no
    // longer name.
    return static_cast<unsigned char>(text[0]) == name.size() &&
           std::memcmp(text + 1, name.data(), name.size()) == 0;
}

// The slot of `name` in the table, or the empty slot where it would go.
std::size_t slot_of(const BatchNames& names, const std::string& name) {
    // The size is 1024 doubled some number of times, so the mask replaces a modulo; the table must
    // not be empty here.
    const std::size_t mask = names.table.size() - 1;
    std::size_t slot = hash_of(name) & mask;
    while (names.table[slot] != 0 && !holds(names, names.table[slot] - 1, name)) {
        slot = (slot + 1) & mask;
    }
    return slot;
}

// The table at most half full, so that a search stops within a few slots.
void make_room(BatchNames& names) {
    // With 1024 slots the 512th name still fits (512 * 2 = 1024); the 513th doubles the table to
    // 2048.
    if (!names.table.empty() && (names.places.size() + 1) * 2 <= names.table.size()) return;
    std::vector<std::uint32_t> old;
    old.swap(names.table);
    names.table.assign(old.empty() ? 1024 : old.size() * 2, 0);
    const std::size_t mask = names.table.size() - 1;
    for (const std::uint32_t entry : old) {
        if (entry == 0) continue;
        const char* const text = stored(names, names.places[entry - 1]);
        // The names differ already, so the first empty slot will do without comparing text.
        std::size_t slot =
            hash_of(std::string(text + 1, static_cast<unsigned char>(text[0]))) & mask;
        while (names.table[slot] != 0) slot = (slot + 1) & mask;
        names.table[slot] = entry;
    }
}

}  // namespace

void expect_names(BatchNames& names, std::size_t inputs) {
    names.places.reserve(inputs);
    names.inputs.reserve(inputs);
}

bool find_name(const BatchNames& names, const std::string& name, std::size_t& input) {
    if (names.table.empty()) return false;
    const std::uint32_t entry = names.table[slot_of(names, name)];
    if (entry == 0) return false;
    input = names.inputs[entry - 1];
    return true;
}

void add_name(BatchNames& names, const std::string& name, std::size_t input) {
    // This comes before slot_of, since growing moves the slots.
    make_room(names);
    if (names.block_used + 1 + name.size() > BatchNames::block_size) {
        names.blocks.emplace_back(new char[BatchNames::block_size]);
        names.block_used = 0;
    }
    char* const text = names.blocks.back().get() + names.block_used;
    text[0] = static_cast<char>(name.size());
    std::memcpy(text + 1, name.data(), name.size());
    // Block 2 at offset 40 gives 2 * 65536 + 40 = 131112, which stored() splits again.
    const auto place =
        static_cast<std::uint32_t>((names.blocks.size() - 1) << 16 | names.block_used);
    names.block_used += 1 + name.size();
    names.table[slot_of(names, name)] = static_cast<std::uint32_t>(names.places.size() + 1);
    names.places.push_back(place);
    names.inputs.push_back(static_cast<std::uint32_t>(input));
}

}  // namespace kvo
