/*
 * Refreshes the uninstall entry in the current user's registry after an update. The work is a
 * chain of checks, each of which returns early: the version must be usable, the entry must exist,
 * and its install location, once expanded and canonicalized, must name the updated folder. Values
 * are written only after the last check, so an early return leaves the registry as it was. The
 * version text comes from the context's version record, the other texts from constants and the
 * local date.
 */
#include "updater/uninstall.h"

#include <vector>

#include "platform/desktop/text.h"
#include "updater/log.h"

#ifndef MW_UPDATER_PUBLISHER
#define MW_UPDATER_PUBLISHER "Marvolen"
#endif
#ifndef MW_UPDATER_WEBSITE
#define MW_UPDATER_WEBSITE "https://marvolen.com/"
#endif

namespace updater {

using namespace desktop;

namespace {

constexpr char16_t kProductName[] = u"Marvolen Desktop";
// The empty u"" literal joins with the narrow macro text and makes the whole a UTF-16 literal.
constexpr char16_t kPublisher[] = u"" MW_UPDATER_PUBLISHER;
constexpr char16_t kWebsite[] = u"" MW_UPDATER_WEBSITE;
constexpr uint32_t kBufferChars = 4096;

// A text with its terminator, as the bytes of a REG_SZ value.
std::vector<uint8_t> textValue(std::u16string_view text) {
    // Low byte first, as Windows stores UTF-16: "A" becomes 41 00 00 00 in hexadecimal.
    std::vector<uint8_t> bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// Stops at one character, so a lone "\" survives. "C:\" becomes "C:", which still compares equal
// because both sides are trimmed alike.
std::u16string withoutTrailingSeparators(std::u16string path) {
    while (path.size() > 1 && (path.back() == u'\\' || path.back() == u'/')) path.pop_back();
    return path;
}

struct Key {
    Desktop& os;
    Handle handle;
    ~Key() { os.regCloseKey(handle); }
};

}  // namespace

void updateUninstallEntry(Context& ctx) {
    Desktop& os = ctx.os;
    UpdateVersionRecord& record = ctx.versionRecord;
    if (record.version == 0 || record.version == 0x7FFFFFFF || record.version == 0x7FFFFFFE) {
        return;
    }
    writeLog(ctx, u"Updating registry..");
    // The length counts bytes, and clearing the lowest bit keeps whole UTF-16 units: 13 becomes
    // 12, and the terminator goes into bytes 12 and 13.
    const uint32_t length = record.displayLength & ~1u;  // at most 62
    record.displayVersion[length] = 0;
    record.displayVersion[length + 1] = 0;

    Handle handle = kNullHandle;
    if (os.regOpenKeyEx(kHkeyCurrentUser, kUninstallKey, 0, kKeyQueryValue | kKeySetValue,
                        &handle) != 0) {
        return;
    }
    // From here on every return closes the key.
    Key key{os, handle};
    writeLog(ctx, u"Checking registry install location..");

    std::vector<uint8_t> buffer(kBufferChars * 2);
    uint32_t type = 0;
    uint32_t size = static_cast<uint32_t>(buffer.size());
    if (os.regQueryValueEx(handle, u"InstallLocation", &type, buffer.data(), &size) != 0) return;
    size_t chars = size / 2;
    std::u16string location;
    // Registry text may come without a terminator, so the loop ends at the first zero or at the
    // size read.
    for (size_t i = 0; i < chars; ++i) {
        char16_t c = static_cast<char16_t>(buffer[2 * i] | buffer[2 * i + 1] << 8);
        if (c == 0) break;
        location.push_back(c);
    }
    // A value that fills the whole buffer has no room for its terminator.
    if (chars == kBufferChars && (buffer[buffer.size() - 2] | buffer[buffer.size() - 1]) != 0) {
        return;
    }

    if (type == kRegExpandSz) {
        std::u16string expanded;
        uint32_t needed = os.expandEnvironmentStrings(location, kBufferChars, expanded);
        // When expansion fails or does not fit, the text stays unexpanded and is compared as it
        // stands.
        if (needed != 0 && needed <= kBufferChars) location = expanded;
    } else if (type != kRegSz) {
        return;
    }
    std::u16string canonical;
    if (!os.pathCanonicalize(location, canonical)) return;

    // The entry belongs to the installation that was updated only when its
    // location is that folder; another installation keeps its own values.
    std::u16string updated;
    uint32_t n =
        os.getFullPathName(ctx.updateTo.empty() ? u"." : ctx.updateTo, kBufferChars, updated);
    // GetFullPathName reports a result too long for the buffer by returning the size needed, hence
    // the upper bound.
    if (n == 0 || n >= kBufferChars) return;
    if (!equalsIgnoreAsciiCase(withoutTrailingSeparators(canonical),
                               withoutTrailingSeparators(updated))) {
        writeLog(ctx, u"Install location '" + canonical + u"' is not the updated folder '" +
                          updated + u"'; registry left alone.");
        return;
    }

    SystemTime now = os.getLocalTime();
    // Padding gives eight digits in year, month, day order; month 4 becomes "04".
    std::u16string date =
        decimalPadded(now.year, 4) + decimalPadded(now.month, 2) + decimalPadded(now.day, 2);

    // The two extra bytes are the terminator set above: a length of 12 stores 14 bytes.
    std::vector<uint8_t> display(record.displayVersion, record.displayVersion + length + 2);
    struct Value {
        const char16_t* name;
        std::vector<uint8_t> data;
    };
    const Value values[] = {
        {u"DisplayVersion", display},
        {u"DisplayName", textValue(kProductName)},
        {u"Publisher", textValue(kPublisher)},
        {u"Inno Setup: Icon Group", textValue(kProductName)},
        {u"InstallDate", textValue(date)},
        {u"HelpLink", textValue(kWebsite)},
        {u"URLInfoAbout", textValue(kWebsite)},
        {u"URLUpdateInfo", textValue(kWebsite)},
    };
    // Results are not looked at, so one value that fails does not keep the rest from being
    // written.
    for (const Value& v : values) {
        os.regSetValueEx(handle, v.name, kRegSz, v.data.data(),
                         static_cast<uint32_t>(v.data.size()));
    }
}

}  // namespace updater
