/*
 * Turns command-line text into arguments and back, working on UTF-16 text alone, with no state and
 * no system calls. A whole line has its program name read by a simpler rule before the rest goes
 * to readRest, which bare parameters enter directly; it skips blanks and calls readArgument until
 * the text ends. The quoting functions go the other way and produce text that these readers take
 * apart again.
 */
#include "platform/desktop/command_line.h"

namespace platform::desktop {
namespace {

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

// Reads one argument from `i` on; `i` ends after it.
std::u16string readArgument(std::u16string_view line, size_t& i) {
    std::u16string arg;
    bool quoted = false;
    while (i < line.size()) {
        char16_t c = line[i];
        if (c == u'\\') {
            size_t n = 0;
            while (i < line.size() && line[i] == u'\\') {
                ++n;
                ++i;
            }
            if (i < line.size() && line[i] == u'"') {
                arg.append(n / 2, u'\\');
                if (n % 2 == 1) {
                    arg.push_back(u'"');
                    ++i;
                }
                // An even count leaves the quote to the loop below.
            } else {
                arg.append(n, u'\\');
            }
            continue;
        }
        if (c == u'"') {
            // Inside a quoted part, "a""b" gives a"b: the pair adds one quote and the part stays
            // open.
            if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
                arg.push_back(u'"');
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        if (!quoted && isBlank(c)) break;
        arg.push_back(c);
        ++i;
    }
    return arg;
}

void readRest(std::u16string_view line, size_t i, std::vector<std::u16string>& out) {
    while (true) {
        while (i < line.size() && isBlank(line[i])) ++i;
        if (i >= line.size()) return;
        // Since i stands on a non-blank character, each call consumes something and the loop ends.
        // A lone "" still adds an argument, an empty one.
        out.push_back(readArgument(line, i));
    }
}

}  // namespace

std::vector<std::u16string> splitCommandLine(std::u16string_view line) {
    std::vector<std::u16string> out;
    size_t i = 0;
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i >= line.size()) return out;
    std::u16string name;
    bool quoted = false;
    while (i < line.size() && (quoted || !isBlank(line[i]))) {
        if (line[i] == u'"') {
            quoted = !quoted;
        } else {
            name.push_back(line[i]);
        }
        ++i;
    }
    out.push_back(std::move(name));
    readRest(line, i, out);
    return out;
}

std::vector<std::u16string> splitArguments(std::u16string_view parameters) {
    std::vector<std::u16string> out;
    readRest(parameters, 0, out);
    return out;
}

std::u16string quoteArgument(std::u16string_view argument, bool always) {
    bool plain = !argument.empty() && !always;
    for (char16_t c : argument) {
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'"') plain = false;
    }
    if (plain) return std::u16string(argument);
    std::u16string out = u"\"";
    size_t backslashes = 0;
    for (char16_t c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        if (c == u'"') {
            out.append(backslashes * 2 + 1, u'\\');
        } else {
            out.append(backslashes, u'\\');
        }
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, u'\\');
    out.push_back(u'"');
    return out;
}

std::u16string quoteProgramName(std::u16string_view name) {
    bool blank = name.empty();
    for (char16_t c : name) {
        if (isBlank(c)) blank = true;
    }
    if (!blank) return std::u16string(name);
    return u"\"" + std::u16string(name) + u"\"";
}

}  // namespace platform::desktop
