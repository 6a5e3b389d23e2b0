#pragma once

// Property lists of arrays nested `depth` deep, in XML and in binary form, as a hostile file would hold.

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

// Object i is an array holding object i + 1; the last one is empty. `cycle` makes the last hold the first.
inline std::vector<uint8_t> deepBinaryList(int depth, bool cycle = false)
{
    std::vector<uint8_t> out { 'b', 'p', 'l', 'i', 's', 't', '0', '0' };
    auto put = [&](uint64_t value, int bytes) {
        for (int b = bytes - 1; b >= 0; --b)
            out.push_back(uint8_t(value >> (8 * b)));
    };
    std::vector<uint64_t> offsets;
    for (int i = 0; i < depth; ++i) {
        offsets.push_back(out.size());
        bool last = i == depth - 1;
        if (last && !cycle) {
            out.push_back(0xA0);
        } else {
            out.push_back(0xA1);
            put(last ? 0 : uint64_t(i + 1), 4);
        }
    }
    uint64_t table = out.size();
    for (uint64_t offset : offsets)
        put(offset, 4);
    put(0, 6);
    out.push_back(4); // offset size
    out.push_back(4); // reference size
    put(uint64_t(depth), 8);
    put(0, 8); // the root
    put(table, 8);
    return out;
}

// A chain of `lead` arrays, each holding the next, leads to the first of `levels` arrays that each hold the next
// one twice; the last of those is empty, or a string of `text` letters. Each object is stored once, but the list
// expands to lead + 2^levels - 1 values: a few hundred bytes that a parser copying each reference makes huge.
inline std::vector<uint8_t> sharedBinaryList(int levels, int lead = 0, int text = 0)
{
    std::vector<uint8_t> out { 'b', 'p', 'l', 'i', 's', 't', '0', '0' };
    auto put = [&](uint64_t value, int bytes) {
        for (int b = bytes - 1; b >= 0; --b)
            out.push_back(uint8_t(value >> (8 * b)));
    };
    std::vector<uint64_t> offsets;
    int objects = lead + levels;
    for (int i = 0; i < objects; ++i) {
        offsets.push_back(out.size());
        if (i == objects - 1) {
            if (text == 0) {
                out.push_back(0xA0);
            } else {
                out.push_back(0x5F);
                out.push_back(0x12); // a 4-byte length follows
                put(uint64_t(text), 4);
                out.insert(out.end(), size_t(text), 'a');
            }
            continue;
        }
        out.push_back(i < lead ? 0xA1 : 0xA2);
        put(uint64_t(i + 1), 4);
        if (i >= lead)
            put(uint64_t(i + 1), 4);
    }
    uint64_t table = out.size();
    for (uint64_t offset : offsets)
        put(offset, 4);
    put(0, 6);
    out.push_back(4); // offset size
    out.push_back(4); // reference size
    put(uint64_t(objects), 8);
    put(0, 8); // the root
    put(table, 8);
    return out;
}
