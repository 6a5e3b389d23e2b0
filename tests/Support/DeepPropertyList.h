#pragma once

// Property lists of arrays nested `depth` deep, in XML and in binary form, as a hostile file would hold; and a
// binary list with an integer in the 16-byte form, as another writer stores an unsigned value past the signed range.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline std::string deepXmlList(int depth)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    text.reserve(text.size() + size_t(depth) * 15 + 16);
    for (int i = 0; i < depth; ++i)
        text += "<array>";
    for (int i = 0; i < depth; ++i)
        text += "</array>";
    return text + "</plist>\n";
}

// Writes a binary list object by object, with 4-byte offsets and references; object 0 is the root.
class BinaryListWriter {
public:
    // Starts the next object.
    void object() { m_offsets.push_back(m_out.size()); }
    void byte(uint8_t value) { m_out.push_back(value); }
    void put(uint64_t value, int bytes)
    {
        for (int b = bytes - 1; b >= 0; --b)
            m_out.push_back(uint8_t(value >> (8 * b)));
    }
    void text(size_t length, char letter) { m_out.insert(m_out.end(), length, uint8_t(letter)); }
    // The list: the objects, their offset table and the trailer.
    std::vector<uint8_t> finish()
    {
        uint64_t table = m_out.size();
        for (uint64_t offset : m_offsets)
            put(offset, 4);
        put(0, 6);
        byte(4); // offset size
        byte(4); // reference size
        put(m_offsets.size(), 8);
        put(0, 8); // the root
        put(table, 8);
        return std::move(m_out);
    }

private:
    std::vector<uint8_t> m_out{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<uint64_t> m_offsets;
};

// Object i is an array holding object i + 1; the last one is empty. `cycle` makes the last hold the first.
inline std::vector<uint8_t> deepBinaryList(int depth, bool cycle = false)
{
    BinaryListWriter list;
    for (int i = 0; i < depth; ++i) {
        list.object();
        bool last = i == depth - 1;
        if (last && !cycle) {
            list.byte(0xA0);
        } else {
            list.byte(0xA1);
            list.put(last ? 0 : uint64_t(i + 1), 4);
        }
    }
    return list.finish();
}

// A chain of `lead` arrays, each holding the next, leads to the first of `levels` arrays that each hold the next
// one twice; the last of those is empty, or a string of `text` letters. Each object is stored once, but the list
// expands to lead + 2^levels - 1 values: a few hundred bytes that a parser copying each reference makes huge.
inline std::vector<uint8_t> sharedBinaryList(int levels, int lead = 0, int text = 0)
{
    BinaryListWriter list;
    int objects = lead + levels;
    for (int i = 0; i < objects; ++i) {
        list.object();
        if (i == objects - 1) {
            if (text == 0) {
                list.byte(0xA0);
            } else {
                list.byte(0x5F);
                list.byte(0x12); // a 4-byte length follows
                list.put(uint64_t(text), 4);
                list.text(size_t(text), 'a');
            }
            continue;
        }
        list.byte(i < lead ? 0xA1 : 0xA2);
        list.put(uint64_t(i + 1), 4);
        if (i >= lead)
            list.put(uint64_t(i + 1), 4);
    }
    return list.finish();
}

// `list` (a binary list) with its 8-byte integer object `placeholder` widened to the 16-byte form holding `high`
// and `low` (the high and low 64 bits). The objects after it move on by 8 bytes; the offset table is written anew
// with 8-byte offsets. Empty when the list has no such object.
inline std::vector<uint8_t> widenedInteger(const std::vector<uint8_t>& list, int64_t placeholder, uint64_t high,
    uint64_t low)
{
    auto get = [&](size_t at, size_t bytes) {
        uint64_t v = 0;
        for (size_t i = 0; i < bytes; ++i)
            v = (v << 8) | list[at + i];
        return v;
    };
    if (list.size() < 8 + 32)
        return {};
    size_t trailer = list.size() - 32;
    size_t offsetSize = list[trailer + 6];
    uint64_t count = get(trailer + 8, 8);
    uint64_t table = get(trailer + 24, 8);
    std::vector<uint8_t> wanted{0x13};
    for (int b = 7; b >= 0; --b)
        wanted.push_back(uint8_t(uint64_t(placeholder) >> (8 * b)));
    std::vector<uint64_t> offsets;
    size_t widened = 0;
    for (uint64_t i = 0; i < count; ++i) {
        offsets.push_back(get(size_t(table + i * offsetSize), offsetSize));
        if (std::equal(wanted.begin(), wanted.end(), list.begin() + std::ptrdiff_t(offsets.back())))
            widened = size_t(offsets.back());
    }
    if (widened == 0)
        return {};
    std::vector<uint8_t> out(list.begin(), list.begin() + std::ptrdiff_t(widened));
    out.push_back(0x14);
    for (uint64_t half : {high, low})
        for (int b = 7; b >= 0; --b)
            out.push_back(uint8_t(half >> (8 * b)));
    out.insert(out.end(), list.begin() + std::ptrdiff_t(widened + wanted.size()), list.begin() + std::ptrdiff_t(table));
    auto append = [&](uint64_t value, int bytes) {
        for (int b = bytes - 1; b >= 0; --b)
            out.push_back(uint8_t(value >> (8 * b)));
    };
    uint64_t newTable = out.size();
    for (uint64_t offset : offsets)
        append(offset > widened ? offset + 8 : offset, 8);
    out.insert(out.end(), list.begin() + std::ptrdiff_t(trailer), list.begin() + std::ptrdiff_t(trailer + 6));
    out.push_back(8); // offset size
    out.push_back(list[trailer + 7]); // reference size
    append(count, 8);
    append(get(trailer + 16, 8), 8); // the root
    append(newTable, 8);
    return out;
}
