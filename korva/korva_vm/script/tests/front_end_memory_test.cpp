// The memory a compile's front end takes (the pattern trees of RegExp
// literals, the syntax tree, its tables) is charged against the heap limit as
// it grows, with the heap measured by the context's meter slot as the
// embedding measures it: a text whose front end would pass the limit ends
// with the out-of-memory stop near the limit, not after taking many times it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "korva/korva_meter/meter.h"
#include "korva/korva_vm/script/tests/engine_fixture.h"

namespace korva::script {
namespace {

constexpr uint32_t kFrontEndLimit = 32u << 20;

std::string repeated(std::string_view piece, size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// An engine whose heap figure is its own meter slot's counter.
struct MeteredEngine : test_engine::Engine {
    korva_meter::MeterSlot slot = korva_meter::claim_slot();
    korva_meter::MeterSlot saved = *korva_meter::MeterSlot::current_cell();

    MeteredEngine() {
        agent.heap_limit = kFrontEndLimit;
        agent.host_hooks.data = &slot;
        agent.host_hooks.measured_heap_bytes = [](void* data) -> std::optional<uint32_t> {
            return korva_meter::MeterSlot::usage(*static_cast<korva_meter::MeterSlot*>(data));
        };
        korva_meter::MeterSlot::set_current(slot);
        korva_meter::MeterSlot::reset_peak(slot);
    }
    ~MeteredEngine() { korva_meter::MeterSlot::set_current(saved); }
    uint32_t peak() const { return korva_meter::MeterSlot::peak(slot); }
};

TEST(FrontEndMemory, ATextWhoseFrontEndPassesTheLimitStopsNearIt) {
    const std::string stopped = "throws Error: Script terminated: out of memory";
    const struct {
        const char* name;
        std::string source;
        std::string completion;
    } cases[] = {
        {"a long literal pattern", "eval('/' + 'x'.repeat(4 << 20) + '/')", stopped},
        {"a pattern of many dots", "eval('/' + '.'.repeat(4 << 20) + '/')", stopped},
        {"a long class", "eval('/[' + 'x'.repeat(4 << 20) + ']/')", stopped},
        {"a long class of the v flag", "eval('/[' + 'x'.repeat(4 << 20) + ']/v')", stopped},
        {"a long class string", "eval('/[\\\\q{' + 'x'.repeat(4 << 20) + '}]/v')", stopped},
        {"a pattern in a Function text", "Function('return /' + 'x'.repeat(4 << 20) + '/')",
         stopped},
        {"a long array literal", "eval('var a = [' + '1,'.repeat(4e6) + '1]; a.length')", stopped},
        {"a long array in a Function text", "Function('return [' + '1,'.repeat(4e6) + '1]')",
         stopped},
        {"a long array in the script", "var a = [" + repeated("1,", 4e6) + "1]", stopped},
        // Texts whose front end fits are compiled as before.
        {"a pattern that fits", "eval('/' + 'x'.repeat(1 << 16) + '/').source.length", "65536"},
        {"an array that fits", "eval('[' + '1,'.repeat(1e5) + '1]').length", "100001"},
    };
    for (const auto& c : cases) {
        MeteredEngine engine;
        EXPECT_EQ(engine.run(c.source), c.completion) << c.name;
        // Twice the limit, and a list of the tree that doubled between two
        // polls.
        EXPECT_LT(engine.peak(), 3 * kFrontEndLimit) << c.name;
    }
}

}  // namespace
}  // namespace korva::script
