#pragma once
// The generated inputs of the JSON rows, made in memory from a fixed seed
// (nothing is kept on disk): object-heavy records, number-heavy map
// polygons and deeply nested small containers.
#include <charconv>
#include <cstdint>
#include <random>
#include <string>

namespace bench {

// Records such as a service answers with: ids, names, flags, short texts
// with an escape now and then, small integers and nulls. About `bytes`.
inline std::string object_heavy_json(size_t bytes) {
    std::mt19937 rng(1031);
    const char* const kWords[] = {
        "alpha",  "beta", "gamma",  "delta",   "status",      "message",      "owner",
        "region", "open", "closed", "pending", "caf\xC3\xA9", "line\\nbreak", "say \\\"hi\\\""};
    std::string out = "[";
    for (uint32_t id = 0; out.size() < bytes; ++id) {
        if (id != 0) out += ",\n";
        out += "{\"id\":" + std::to_string(id) + ",\"name\":\"" + kWords[rng() % 14] + "-" +
               std::to_string(rng() % 10000) + "\",\"active\":" + ((rng() & 1) ? "true" : "false") +
               ",\"owner\":{\"login\":\"" + kWords[rng() % 14] +
               "\",\"id\":" + std::to_string(rng() % 100000) +
               ",\"site_admin\":false},\"labels\":[\"" + kWords[rng() % 14] + "\",\"" +
               kWords[rng() % 14] + "\"],\"comments\":" + std::to_string(rng() % 300) +
               ",\"milestone\":null,\"body\":\"" + kWords[rng() % 14] + " " + kWords[rng() % 14] +
               " " + kWords[rng() % 14] + "\"}";
    }
    out += "]";
    return out;
}

// A map's polygons: features whose rings are [longitude, latitude] pairs
// written in the 15 to 17 digits that their shortest forms take.
inline std::string number_heavy_json(size_t bytes) {
    std::mt19937_64 rng(1032);
    std::uniform_real_distribution<double> lon(-180.0, 180.0), lat(-90.0, 90.0), step(-0.01, 0.01);
    std::string out = "{\"type\":\"FeatureCollection\",\"features\":[";
    char buf[32];
    auto number = [&](double x) { out.append(buf, std::to_chars(buf, buf + sizeof buf, x).ptr); };
    for (uint32_t f = 0; out.size() < bytes; ++f) {
        if (f != 0) out += ",";
        out += "{\"type\":\"Feature\",\"properties\":{\"id\":" + std::to_string(f) +
               "},\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[[";
        double x = lon(rng), y = lat(rng);
        const uint32_t points = 8 + uint32_t(rng() % 120);
        for (uint32_t p = 0; p < points; ++p) {
            if (p != 0) out += ",";
            out += "[";
            number(x);
            out += ",";
            number(y);
            out += "]";
            x += step(rng);
            y += step(rng);
        }
        out += "]]}}";
    }
    out += "]}";
    return out;
}

// Small objects and arrays inside one another down to 40 levels, one to
// three members each, with short keys and scalars at the leaves.
inline std::string nested_json(size_t bytes) {
    std::mt19937 rng(1033);
    const char* const kKeys[] = {"a", "id", "kids", "node", "v", "next"};
    std::string out = "[";
    // Writes one container of the given depth.
    auto container = [&](auto& self, int32_t depth) -> void {
        const bool object = (rng() & 1) != 0;
        out += object ? '{' : '[';
        const uint32_t members = 1 + rng() % 3;
        for (uint32_t m = 0; m < members; ++m) {
            if (m != 0) out += ',';
            if (object) {
                out += '"';
                out += kKeys[rng() % 6];
                out += "\":";
            }
            if (depth < 40 && rng() % 2 == 0) {
                self(self, depth + 1);
            } else {
                switch (rng() % 4) {
                    case 0:
                        out += std::to_string(rng() % 1000);
                        break;
                    case 1:
                        out += "true";
                        break;
                    case 2:
                        out += "null";
                        break;
                    default:
                        out += "\"x\"";
                        break;
                }
            }
        }
        out += object ? '}' : ']';
    };
    for (uint32_t i = 0; out.size() < bytes; ++i) {
        if (i != 0) out += ',';
        container(container, 1);
    }
    out += "]";
    return out;
}

}  // namespace bench
