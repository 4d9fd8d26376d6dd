#pragma once
// Windows command lines: splitting by the rules of CommandLineToArgvW and
// quoting arguments so that they split back unchanged.
#include <string>
#include <string_view>
#include <vector>

namespace platform::desktop {

// Splits a whole command line: the program name first (quotes group, no
// backslash escapes), then the arguments. An empty or blank line gives no
// arguments at all.
std::vector<std::u16string> splitCommandLine(std::u16string_view commandLine);

// Splits a parameter text, every token by the argument rules: 2n backslashes
// before a quote give n backslashes and the quote opens or closes a quoted
// part; 2n+1 give n backslashes and a literal quote; other backslashes stand
// for themselves; a doubled quote inside a quoted part is one literal quote.
std::vector<std::u16string> splitArguments(std::u16string_view parameters);

// Quotes one argument so that `splitArguments` gives it back unchanged;
// with `always`, it stands between double quotes even when it needs none.
std::u16string quoteArgument(std::u16string_view argument, bool always = false);

// Quotes a program name (which holds no double quote) when it has blanks.
std::u16string quoteProgramName(std::u16string_view name);

}  // namespace platform::desktop
