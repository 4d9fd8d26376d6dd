// Windows command lines: any text splits without fault, every argument
// quoted and split again comes back unchanged, and the hand-off numbers
// parse exactly when they are plain decimal digits within 64 bits.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/desktop/command_line.h"
#include "updater/startup.h"

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "updater_command_line: %s\n", what);
        std::abort();
    }
}

}  // namespace

// Each pass of bytes gives one line, whose arguments are tested for the quoting round trip first
// and then, one by one, as hand-off numbers.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace d = platform::desktop;
    std::u16string line;
    for (size_t i = 0; i + 1 < size; i += 2) {
        // Two bytes make one unit, low byte first, so 0x41 0x00 is u'A'. An odd last byte is left
        // out.
        line.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    }
    std::vector<std::u16string> args = d::splitCommandLine(line);
    for (bool always : {false, true}) {
        std::u16string joined;
        // Starts at 1 because args[0] is not quoted back. The second list is therefore one
        // shorter, and again[i] answers to args[i + 1].
        for (size_t i = 1; i < args.size(); ++i) {
            joined += u' ';
            joined += d::quoteArgument(args[i], always);
        }
        std::vector<std::u16string> again = d::splitArguments(joined);
        check(again.size() + 1 == args.size() || (args.empty() && again.empty()),
              "argument count changed");
        for (size_t i = 0; i < again.size(); ++i)
            check(again[i] == args[i + 1], "argument changed");
    }

    for (const std::u16string& arg : args) {
        std::optional<uint64_t> parsed = updater::parseDecimalU64(arg);
        bool digits = !arg.empty();
        // One past the largest 64-bit value. The running value is held here so that a long run of
        // digits cannot overflow: 18446744073709551616 and larger numbers end at past and count as
        // too large.
        const unsigned __int128 past = static_cast<unsigned __int128>(UINT64_MAX) + 1;
        unsigned __int128 value = 0;
        for (char16_t c : arg) {
            if (c < u'0' || c > u'9') digits = false;
            if (digits) value = std::min(value * 10 + (c - u'0'), past);
        }
        // Zero must be refused too: "0" and "000" give no value, while "007" gives 7.
        bool fits = digits && value != 0 && value <= UINT64_MAX;
        check(parsed.has_value() == fits, "decimal accepted wrongly");
        if (parsed) check(*parsed == static_cast<uint64_t>(value), "decimal value wrong");
    }
    return 0;
}
