#include "platform/desktop/state.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/desktop/text.h"
#include "platform/desktop/win32.h"

namespace platform::desktop {
namespace {

std::string hex(const uint8_t* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    if (size == 0) return "-";
    for (size_t i = 0; i < size; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
    }
    return out;
}

std::string hexText(std::u16string_view text) {
    std::string utf8 = toUtf8(text);
    return hex(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size());
}

std::vector<uint8_t> unhex(std::string_view text) {
    std::vector<uint8_t> out;
    if (text == "-") return out;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0) break;
        out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return out;
}

std::u16string unhexText(std::string_view text) {
    std::vector<uint8_t> bytes = unhex(text);
    return fromUtf8(std::string(bytes.begin(), bytes.end()));
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

std::string escape(std::u16string_view text) {
    std::string out;
    for (char c : toUtf8(text)) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::u16string unescape(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            char c = text[++i];
            out.push_back(c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c);
        } else {
            out.push_back(text[i]);
        }
    }
    return fromUtf8(out);
}

}  // namespace

const RegistryValue* RegistryKey::find(std::u16string_view name) const {
    for (const RegistryValue& v : values) {
        if (equalsIgnoreAsciiCase(v.name, name)) return &v;
    }
    return nullptr;
}

void RegistryKey::set(std::u16string_view name, uint32_t type, std::vector<uint8_t> data) {
    for (RegistryValue& v : values) {
        if (equalsIgnoreAsciiCase(v.name, name)) {
            v.type = type;
            v.data = std::move(data);
            return;
        }
    }
    values.push_back({std::u16string(name), type, std::move(data)});
}

DesktopState::DesktopState(std::string folder) : folder_(std::move(folder)) {}

std::string DesktopState::defaultFolder() {
    const char* env = std::getenv("MW_DESKTOP_STATE");
    if (env != nullptr && *env != '\0') return env;
    return "/tmp/marvolen-desktop-sim";
}

std::string DesktopState::file(std::string_view name) const {
    return folder_ + "/" + std::string(name);
}

void DesktopState::ensureFolder() const {
    std::string path;
    for (size_t i = 0; i <= folder_.size(); ++i) {
        if (i == folder_.size() || folder_[i] == '/') {
            if (!path.empty()) mkdir(path.c_str(), 0777);
        }
        if (i < folder_.size()) path.push_back(folder_[i]);
    }
}

std::vector<std::string> DesktopState::readLines(std::string_view name) const {
    std::vector<std::string> lines;
    std::ifstream in(file(name));
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

void DesktopState::writeLines(std::string_view name, const std::vector<std::string>& lines) const {
    ensureFolder();
    // Written to a side file and renamed, so that a reader never sees half.
    std::string target = file(name);
    std::string side = target + ".new";
    {
        std::ofstream out(side, std::ios::trunc);
        for (const std::string& l : lines) out << l << '\n';
    }
    std::rename(side.c_str(), target.c_str());
}

void DesktopState::appendLine(std::string_view name, const std::string& line) const {
    ensureFolder();
    std::ofstream out(file(name), std::ios::app);
    out << line << '\n';
}

std::vector<std::vector<std::string>> DesktopState::settings() const {
    std::vector<std::vector<std::string>> out;
    for (const std::string& line : readLines("desktop.conf")) {
        std::vector<std::string> w = words(line);
        if (!w.empty() && w[0][0] != '#') out.push_back(std::move(w));
    }
    return out;
}

std::optional<std::string> DesktopState::settingValue(
    std::initializer_list<std::string_view> want) const {
    for (const std::vector<std::string>& w : settings()) {
        if (w.size() < want.size()) continue;
        size_t i = 0;
        bool match = true;
        for (std::string_view s : want) {
            if (w[i++] != s) match = false;
        }
        if (match) return w.size() > want.size() ? w[want.size()] : std::string();
    }
    return std::nullopt;
}

bool DesktopState::hasSetting(std::initializer_list<std::string_view> want) const {
    return settingValue(want).has_value();
}

void DesktopState::writeSettings(const std::vector<std::string>& lines) const {
    writeLines("desktop.conf", lines);
}

std::vector<RegistryKey> DesktopState::loadRegistry() const {
    std::vector<RegistryKey> keys;
    for (const std::string& line : readLines("registry")) {
        std::vector<std::string> w = words(line);
        if (w.size() == 2 && w[0] == "key") {
            keys.push_back({unhexText(w[1]), {}});
        } else if (w.size() == 4 && w[0] == "value" && !keys.empty()) {
            keys.back().values.push_back(
                {unhexText(w[1]), static_cast<uint32_t>(std::stoul(w[2])), unhex(w[3])});
        }
    }
    return keys;
}

void DesktopState::saveRegistry(const std::vector<RegistryKey>& keys) const {
    std::vector<std::string> lines;
    for (const RegistryKey& k : keys) {
        lines.push_back("key " + hexText(k.path));
        for (const RegistryValue& v : k.values) {
            lines.push_back("value " + hexText(v.name) + " " + std::to_string(v.type) + " " +
                            hex(v.data.data(), v.data.size()));
        }
    }
    writeLines("registry", lines);
}

RegistryKey* DesktopState::findKey(std::vector<RegistryKey>& keys, std::u16string_view path) {
    for (RegistryKey& k : keys) {
        if (equalsIgnoreAsciiCase(k.path, path)) return &k;
    }
    return nullptr;
}

void DesktopState::createRegistryKey(std::u16string_view keyPath) const {
    std::vector<RegistryKey> keys = loadRegistry();
    if (findKey(keys, keyPath) == nullptr) keys.push_back({std::u16string(keyPath), {}});
    saveRegistry(keys);
}

void DesktopState::setRegistryValue(std::u16string_view keyPath, std::u16string_view name,
                                    uint32_t type, std::vector<uint8_t> data) const {
    std::vector<RegistryKey> keys = loadRegistry();
    RegistryKey* key = findKey(keys, keyPath);
    if (key == nullptr) {
        keys.push_back({std::u16string(keyPath), {}});
        key = &keys.back();
    }
    key->set(name, type, std::move(data));
    saveRegistry(keys);
}

void DesktopState::queueAnswers(const std::vector<int32_t>& answers) const {
    std::vector<std::string> lines = readLines("message-box-answers");
    for (int32_t a : answers) lines.push_back(std::to_string(a));
    writeLines("message-box-answers", lines);
}

int32_t DesktopState::takeAnswer(uint32_t style) const {
    std::vector<std::string> lines = readLines("message-box-answers");
    while (!lines.empty()) {
        std::string first = lines.front();
        lines.erase(lines.begin());
        if (first.empty()) continue;
        writeLines("message-box-answers", lines);
        return static_cast<int32_t>(std::strtol(first.c_str(), nullptr, 10));
    }
    uint32_t buttons = style & 0x0F;
    bool hasCancel = buttons == 1 || buttons == 3 || buttons == 5 || buttons == 6;
    return hasCancel ? kIdCancel : kIdOk;
}

void DesktopState::recordMessageBox(const MessageBoxRecord& box) const {
    appendLine("message-boxes.log", escape(box.caption) + "\t" + std::to_string(box.style) + "\t" +
                                        std::to_string(box.answer) + "\t" + escape(box.text));
}

std::vector<MessageBoxRecord> DesktopState::messageBoxes() const {
    std::vector<MessageBoxRecord> out;
    for (const std::string& line : readLines("message-boxes.log")) {
        std::vector<std::string> fields;
        size_t start = 0;
        for (size_t i = 0; i <= line.size(); ++i) {
            if (i == line.size() || line[i] == '\t') {
                fields.push_back(line.substr(start, i - start));
                start = i + 1;
            }
        }
        if (fields.size() != 4) continue;
        out.push_back({unescape(fields[0]), static_cast<uint32_t>(std::stoul(fields[1])),
                       static_cast<int32_t>(std::stol(fields[2])), unescape(fields[3])});
    }
    return out;
}

void DesktopState::recordPendingDelete(std::u16string_view path) const {
    appendLine("pending-deletes", escape(path));
}

std::vector<std::u16string> DesktopState::pendingDeletes() const {
    std::vector<std::u16string> out;
    for (const std::string& line : readLines("pending-deletes")) out.push_back(unescape(line));
    return out;
}

}  // namespace platform::desktop
