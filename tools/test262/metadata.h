#pragma once
// The metadata block of a conformance test ("/*---" ... "---*/", a small
// YAML subset) and what it asks of a run: the harness files to load, the
// modes to run in and the outcome that counts as a pass.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korva::test262 {

enum class Phase : uint8_t { Parse, Resolution, Runtime };

struct Negative {
    Phase phase = Phase::Runtime;
    std::string type;  // the expected error's constructor name
};

struct TestMetadata {
    std::vector<std::string> includes;
    std::vector<std::string> flags;
    std::vector<std::string> features;
    std::optional<Negative> negative;

    bool has_flag(std::string_view flag) const;
    bool has_feature(std::string_view feature) const;
};

// Parses the metadata block of a test's source. A source without a block
// has empty metadata; a block without its end, a negative record without a
// known phase or a type, or a list that never closes is an error text.
struct MetadataResult {
    TestMetadata metadata;
    std::string error;  // empty: parsed
};
MetadataResult parse_metadata(std::string_view source);

// How one run of a test treats its source.
enum class RunMode : uint8_t {
    Sloppy,  // a classic script as written
    Strict,  // a classic script with "use strict"; prepended
    Module,  // a module
    Raw,     // a classic script as written, with no harness files
};
std::string_view mode_name(RunMode mode);

// The runs a test needs, in order: raw and module tests run once, strict-
// or sloppy-only tests once, every other test twice (sloppy, then strict).
std::vector<RunMode> run_modes(const TestMetadata& metadata);

// The harness files loaded before the test, in order: assert.js and sta.js,
// doneprintHandle.js for async tests, then the test's includes; none for a
// raw test.
std::vector<std::string> harness_files(const TestMetadata& metadata);

// The text without blanks (spaces, tabs, carriage returns) at either end.
std::string_view trim(std::string_view s);

// Files whose name holds "_FIXTURE" are loaded by tests, never run alone.
bool is_test_file(std::string_view path);

}  // namespace korva::test262
