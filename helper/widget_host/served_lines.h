#pragma once
// The JSON lines that the host side writes for its in-process renderer
// around what the validator gave back. A validated text is inserted as it
// stands: it is neither parsed nor escaped here.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace helper::served {

inline constexpr std::string_view kTimeoutAnswer = R"({"error":"timeout"})";
inline constexpr std::string_view kInvalidQueryAnswer = R"({"error":"invalid query"})";
inline constexpr std::string_view kEmptyList = "[]";
inline constexpr std::string_view kRequestFrameLine = R"({"type":"requestFrame"})";
// The query the host sends once the widget has loaded; the renderer's
// answer with qid -1 is the first-result signal.
inline constexpr std::string_view kViewportQueryLine =
    R"({"type":"query","qid":-1,"query":{"q":"viewport"}})";
// The reason with which a session ends without a frozen page.
inline constexpr std::string_view kTerminated = "terminated";

// A validator result as the lines take it: an empty text (a failed call,
// a stopped thread, an entry that gave nothing) counts as "[]".
inline std::string or_empty_list(std::string result) {
    if (result.empty()) return std::string(kEmptyList);
    return result;
}

std::string listen_line(std::string_view types);
std::string prevent_default_line(std::string_view keys);
// `now_ms` is the clock's time in milliseconds, written with 17
// significant digits.
std::string anim_line(double now_ms, std::string_view anims);
std::string ops_line(std::string_view ops);
std::string query_line(int32_t qid, std::string_view query);
// {"type":"frozen","reason":<label>,"fatal":true}
std::string frozen_line(std::string_view label);

// A validated query that names "matchMedia" (with its quotes) and parses
// as an object whose first "query" entry is a text gets that text
// rewritten by `rewrite`; every other query comes back unchanged.
std::string prepare_media_query(std::string validated,
                                const std::function<std::string(std::string)>& rewrite);

}  // namespace helper::served
